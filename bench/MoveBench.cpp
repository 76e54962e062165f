// One whole move through the main window, animation included, against the drawing of its
// frames alone; one frame of the animation on the window; the search for a remaining move
// against one pass over the cells; and what the player waits for on a large field (undo, redo,
// a new game, the dialog's OK) against a copy of what the screen shows of it. Run on a screen
// of 1920 x 1080: QT_QPA_PLATFORM=offscreen:configfile=bench/screen-1920x1080.json
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/Floor.h"
#include "bench/Photo.h"
#include "model/Random.h"
#include "render/FieldChanges.h"
#include "render/FieldPaint.h"
#include "ui/Application.h"
#include "ui/Main.h"

namespace brikkado {
namespace {

// The main window on a board of the given size (and block size, without tiles), shown on
// the screen: offscreen, or the display Qt is given.
struct TWindow {
    explicit TWindow(int side, int block = 0, const std::string& background = {}) {
        QDir::setCurrent(dir.path());
        QFile ini("Brikkado.ini");
        ini.open(QIODevice::WriteOnly);
        ini.write("[Brikkado]\n");
        if (side) ini.write(QString("FWidth=%1\nFHeight=%1\n").arg(side).toUtf8());
        if (block) ini.write(QString("BWidth=%1\nBHeight=%1\nBitmapName=\n").arg(block).toUtf8());
        ini.write(("Background=" + background + "\n").c_str());
        ini.close();
        MainForm = new TMainForm;
        MainForm->FormCreate();
        MainForm->show();
    }
    ~TWindow() {
        delete MainForm;
        MainForm = nullptr;
    }
    QTemporaryDir dir;
};

// A fixed game, and the cell of its largest group.
void StartGame(int& col, int& row) {
    Randomize(5);
    MainForm->BNewClick();
    TField copy = MainForm->GameBoard();
    int best = 0;
    for (int r = 0; r < copy.Height(); ++r)
        for (int c = 0; c < copy.Width(); ++c)
            if (const int size = copy.MarkGroup(c, r); size > best) best = size, col = c, row = r;
}

// The frames the move at (col, row) draws, drawn straight with DrawField, on a copy.
void DrawFramesOfMove(int col, int row) {
    TField board = MainForm->GameBoard();
    TCanvas& canvas = MainForm->Box()->Canvas();
    const int bw = MainForm->BWidth, bh = MainForm->BHeight;
    board.MarkGroup(col, row);
    Collapse(board, bw, bh, MainForm->AnimSpeed,
             [&](int dx, int dy) { DrawField(board, canvas, bw, bh, dx, dy); });
}

// The two are compared by their medians: run with --benchmark_repetitions.
void BM_Move(benchmark::State& state) {
    TWindow window(int(state.range(0)));
    int col = 0, row = 0;
    StartGame(col, row);
    for (auto _ : state) {
        state.PauseTiming();
        MainForm->BUndoClick(); // back to the same board
        state.ResumeTiming();
        MainForm->BoxMouseDown(Qt::LeftButton, {}, col * MainForm->BWidth, row * MainForm->BHeight);
    }
}
BENCHMARK(BM_Move)->ArgName("side")->Arg(0)->Arg(99)->Unit(benchmark::kMillisecond);

void BM_FramesOfMove(benchmark::State& state) {
    TWindow window(int(state.range(0)));
    int col = 0, row = 0;
    StartGame(col, row);
    for (auto _ : state) DrawFramesOfMove(col, row);
}
BENCHMARK(BM_FramesOfMove)->ArgName("side")->Arg(0)->Arg(99)->Unit(benchmark::kMillisecond);

// The largest group of at most 20 blocks, as a player's move on a large field removes; where
// the window shows it, if asked.
void StartGameSmallGroup(int& col, int& row, bool inView = false) {
    Randomize(5);
    MainForm->BNewClick();
    const TRect seen = MainForm->Box()->VisibleRect();
    const int columns =
        inView ? std::min(MainForm->FWidth, seen.Right / MainForm->BWidth) : MainForm->FWidth;
    const int rows =
        inView ? std::min(MainForm->FHeight, seen.Bottom / MainForm->BHeight) : MainForm->FHeight;
    int best = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            TField copy = MainForm->GameBoard();
            if (const int size = copy.MarkGroup(c, r); size > best && size <= 20)
                best = size, col = c, row = r;
        }
}

// One frame of a move's animation on the window, without the pacing: as the move draws it
// (the changed part the window shows rendered and copied, then the round trip), or as a
// whole frame each time
// (arg whole = 1, what every frame cost before). Reported per frame, and as a ratio to
// rendering the whole field into the back buffer.
void BM_MoveFrame(benchmark::State& state) {
    TWindow window(int(state.range(0)), int(state.range(1)));
    const bool whole = state.range(2) != 0;
    int col = 0, row = 0;
    StartGameSmallGroup(col, row);
    const int bw = MainForm->BWidth, bh = MainForm->BHeight;
    TCanvas& canvas = MainForm->Box()->Canvas();
    const TField start = MainForm->GameBoard();
    const double render = bench::FloorSeconds([&] { RenderField(start, bw, bh, 0, 0, true); }, 5);
    long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TField board = start;
        DrawField(board, canvas, bw, bh, 0, 0);
        board.MarkGroup(col, row);
        state.ResumeTiming();
        Collapse(board, bw, bh, MainForm->AnimSpeed, [&](int dx, int dy) {
            ++frames;
            if (whole) {
                DrawField(board, canvas, bw, bh, dx, dy);
            } else {
                const TRect part =
                    RenderFieldChanges(board, bw, bh, dx, dy, MainForm->Box()->VisibleRect());
                if (part.Left < part.Right)
                    canvas.Draw(part.Left, part.Top, FieldPaint.FieldBitmap->Image(), part);
            }
        });
    }
    state.counters["frame_ms"] = benchmark::Counter(
        double(frames) / 1e3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["frames"] = double(frames) / double(state.iterations());
    state.counters["render_ms"] = render * 1e3;
}
BENCHMARK(BM_MoveFrame)
    ->ArgNames({"side", "block", "whole"})
    ->Args({0, 0, 0})
    ->Args({0, 0, 1})
    ->Args({99, 32, 0})
    ->Args({99, 32, 1})
    ->Args({99, 99, 0})
    ->Args({99, 99, 1})
    ->Unit(benchmark::kMillisecond);

// A move of the largest group through the window, paced as the game paces it, on whatever
// screen Qt is given (offscreen, Xvfb, a Wayland compositor): over_frames is the move's time
// over its frames' refreshes after the first (1 where every frame lands on its refresh), for
// the slowest move and on average,
// late the frames shown more than a twentieth of a refresh after the one before, max_gap
// the longest time between two frames shown (frames that change nothing in view show none).
void BM_MoveOnTheScreen(benchmark::State& state) {
    const int colours = int(state.range(2));
    TWindow window(int(state.range(0)), int(state.range(1)));
    MainForm->FColors = colours;
    int col = 0, row = 0;
    StartGame(col, row);
    QCoreApplication::processEvents();
    const qreal rate = MainForm->screen()->refreshRate();
    const double interval = 1 / (rate >= 1 && rate <= 1000 ? rate : 60);
    using TClock = std::chrono::steady_clock;
    std::vector<TClock::time_point> shown;
    QObject::connect(MainForm->Box(), &TPaintBox::FrameShown, MainForm,
                     [&] { shown.push_back(TClock::now()); });
    int frames = 0; // every frame the move draws, whether the window shows a change or not
    {
        TField board = MainForm->GameBoard();
        board.MarkGroup(col, row);
        Collapse(board, MainForm->BWidth, MainForm->BHeight, MainForm->AnimSpeed,
                 [&](int, int) { ++frames; });
    }
    double over = 0, sum = 0, gap = 0;
    int late = 0;
    for (auto _ : state) {
        shown.clear();
        const TClock::time_point start = TClock::now();
        MainForm->BoxMouseDown(Qt::LeftButton, {}, col * MainForm->BWidth, row * MainForm->BHeight);
        const double elapsed = std::chrono::duration<double>(TClock::now() - start).count();
        state.PauseTiming();
        over = std::max(over, elapsed / ((frames - 1) * interval));
        sum += elapsed / ((frames - 1) * interval);
        for (std::size_t i = 1; i < shown.size(); ++i) {
            const double apart = std::chrono::duration<double>(shown[i] - shown[i - 1]).count();
            gap = std::max(gap, apart);
            if (apart > interval * 1.05) ++late;
        }
        MainForm->BUndoClick();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["over_frames"] = over;
    state.counters["mean_over_frames"] = sum / double(state.iterations());
    state.counters["frames"] = frames;
    state.counters["late"] = double(late) / double(state.iterations());
    state.counters["max_gap_ms"] = gap * 1e3;
    state.counters["refresh_hz"] = 1 / interval;
}
BENCHMARK(BM_MoveOnTheScreen)
    ->ArgNames({"side", "block", "colours"})
    ->Args({0, 0, 5})
    ->Args({30, 32, 5})
    ->Args({99, 99, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// A field of kB from the process's status: VmRSS (resident now) or VmHWM (its peak).
double ResidentMB(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field) + 1)) / 1024;
    return 0;
}

// From here on, VmHWM counts from the resident size now.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

const std::string& Photo() {
    static QTemporaryDir dir;
    static const std::string name = dir.filePath("photo.jpg").toStdString();
    bench::WritePhoto(name, 4000, 3000, false);
    return name;
}

enum TWork { Undo, Redo, NewGame, Ok };

// The window's work until its first frame after it is on the screen: an undo, a redo, a new
// game, or the dialog's OK with a new size (one column fewer and back by turns); and until
// the window is idle again (until_idle_ms: after OK, the background picture comes then).
// Reported as a multiple of a memcpy of the field's visible part (x_visible; compare the
// default field's row for the ratio to it), OK also with the resident memory at its peak and
// after it.
void BM_WindowWork(benchmark::State& state) {
    const int side = int(state.range(0));
    const auto work = TWork(state.range(3));
    TWindow window(side, int(state.range(1)), state.range(2) ? Photo() : std::string());
    QCoreApplication::processEvents();
    MainForm->LoadDueBackground();
    int col = 0, row = 0;
    StartGameSmallGroup(col, row, true);
    if (work == Undo || work == Redo)
        MainForm->BoxMouseDown(Qt::LeftButton, {}, col * MainForm->BWidth, row * MainForm->BHeight);
    if (work == Redo) MainForm->BUndoClick();
    QCoreApplication::processEvents();
    const QRect visible = MainForm->Box()->visibleRegion().boundingRect();
    std::vector<char> from(4 * std::size_t(visible.width()) * visible.height(), 1);
    std::vector<char> to(from.size());
    const double copy =
        bench::FloorSeconds([&] { std::memcpy(to.data(), from.data(), from.size()); });
    const int width = MainForm->FWidth;
    double peak = 0, kept = 0, idle = 0;
    int turn = 0;
    using TClock = std::chrono::steady_clock;
    TClock::time_point start, shown;
    QObject::connect(MainForm->Box(), &TPaintBox::FrameShown, MainForm, [&] {
        if (shown < start) shown = TClock::now();
    });
    for (auto _ : state) {
        start = TClock::now();
        shown = {};
        switch (work) {
        case Undo:
            MainForm->BUndoClick();
            break;
        case Redo:
            MainForm->BRedoClick();
            break;
        case NewGame:
            MainForm->BNewClick();
            break;
        case Ok:
            MainForm->FWidth = width - (++turn & 1);
            MainForm->Relayout();
            break;
        }
        QCoreApplication::processEvents();
        const TClock::time_point end = TClock::now();
        if (shown < start) shown = end;
        state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
        idle += std::chrono::duration<double>(end - start).count();
        if (work == Ok) {
            peak = std::max(peak, ResidentMB("VmHWM"));
            kept = ResidentMB("VmRSS");
            ResetPeak();
        }
        if (work == Undo) MainForm->BRedoClick();
        if (work == Redo) MainForm->BUndoClick();
        QCoreApplication::processEvents();
    }
    bench::ReportFloorRatio(state, copy);
    state.counters["until_idle_ms"] = 1e3 * idle / double(state.iterations());
    state.counters["x_visible"] = state.counters["x_floor"];
    state.counters.erase("x_floor");
    if (work == Ok) {
        state.counters["peak_MB"] = peak;
        state.counters["kept_MB"] = kept;
        state.counters["peak_x_kept"] = peak / kept;
    }
}
BENCHMARK(BM_WindowWork)
    ->ArgNames({"side", "block", "photo", "work"})
    ->UseManualTime()
    ->ArgsProduct({{0}, {0}, {0, 1}, {Undo, Redo, NewGame, Ok}})
    ->ArgsProduct({{99}, {32, 99}, {0, 1}, {Undo, Redo, NewGame, Ok}})
    ->Unit(benchmark::kMillisecond);

void BM_FindMoveNoneLeft(benchmark::State& state) {
    TField board;
    board.SetSize(99, 99);
    for (int i = 0; i < board.Count(); ++i)
        board.SetCell(i % 99, i / 99, 1 + (i % 99 + i / 99) % 2);
    const double pass = bench::FloorSeconds([&] {
        int sum = 0;
        for (int r = 0; r < 99; ++r)
            for (int c = 0; c < 99; ++c) sum += board.GetCell(c, r);
        benchmark::DoNotOptimize(sum);
    });
    for (auto _ : state) benchmark::DoNotOptimize(HasRemovableGroup(board));
    bench::ReportFloorRatio(state, pass);
}
BENCHMARK(BM_FindMoveNoneLeft)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace brikkado

int main(int argc, char** argv) {
    brikkado::TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
