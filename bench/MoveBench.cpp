// One whole move through the main window, animation included, against the drawing of its
// frames alone; one frame of the animation on the window; and the search for a remaining move
// against one pass over the cells.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "bench/Floor.h"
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
    explicit TWindow(int side, int block = 0) {
        QDir::setCurrent(dir.path());
        QFile ini("Brikkado.ini");
        ini.open(QIODevice::WriteOnly);
        if (side) ini.write(QString("[Brikkado]\nFWidth=%1\nFHeight=%1\n").arg(side).toUtf8());
        if (block) ini.write(QString("BWidth=%1\nBHeight=%1\nBitmapName=\n").arg(block).toUtf8());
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

// The largest group of at most 20 blocks, as a player's move on a large field removes.
void StartGameSmallGroup(int& col, int& row) {
    Randomize(5);
    MainForm->BNewClick();
    int best = 0;
    for (int r = 0; r < MainForm->GameBoard().Height(); ++r)
        for (int c = 0; c < MainForm->GameBoard().Width(); ++c) {
            TField copy = MainForm->GameBoard();
            if (const int size = copy.MarkGroup(c, r); size > best && size <= 20)
                best = size, col = c, row = r;
        }
}

// One frame of a move's animation on the window, without the pacing: as the move draws it
// (the changed part rendered and copied, then the round trip), or as a whole frame each time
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
                const TRect part = RenderFieldChanges(board, bw, bh, dx, dy);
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
