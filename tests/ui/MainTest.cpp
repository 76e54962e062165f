#include <QAccessible>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "platform/Memory.h"
#include "tests/ui/GameWindow.h"
#include "ui/Announcer.h"
#include "ui/ColorWords.h"
#include "ui/StatusTexts.h"
#include "ui/UpDown.h"

namespace brikkado {
namespace {

using Game = test::GameWindow;
using test::BoardText;

// A board with one group of four (the B cells) whose removal makes one block fall one row
// and one column shift one place: rows A B A / B B A / A B A.
const BoardText OneFallOneShift = {"ABA", "BBA", "ABA"};

// The default colours and the plain ones by the names a player gives them.
TEST(ColorWords, NameTheNearestColour) {
    const QStringList defaults = {"Nachtblau", "Rot",  "Grün",     "Blau",  "Türkis",
                                  "Magenta",   "Gelb", "Hellgrau", "Beige", "Hellblau"};
    for (int k = 0; k <= MaxColors; ++k)
        EXPECT_EQ(ColorWord(DefaultColors[std::size_t(k)]), defaults[k]) << k;
    const std::pair<TColor, const char*> plain[] = {
        {0x000000, "Schwarz"}, {0xFFFFFF, "Weiß"},       {0x0000FF, "Rot"},
        {0x00FF00, "Grün"},    {0xFF0000, "Blau"},       {0x00FFFF, "Gelb"},
        {0x0080FF, "Orange"},  {0x800000, "Dunkelblau"}, {0x808080, "Grau"},
    };
    for (const auto& [colour, word] : plain)
        EXPECT_EQ(ColorWord(colour), QString::fromUtf8(word)) << std::hex << colour;
}

TEST(StatusTexts, SayWhatHappenedInTheGamesOwnWords) {
    EXPECT_EQ(NewGameText(10, 16), "Neues Spiel 10x16 gestartet.");
    EXPECT_EQ(MoveText(3, 12, 40), "Zug Nr. 3 | 12 Steine | Rekord: 40");
    EXPECT_EQ(GameOverText(0), "Game Over – 0 Steine übrig");
    EXPECT_EQ(StatusTextsWith(7),
              QStringList({"Neues Spiel 7x7 gestartet.", "Zug Nr. 7 | 7 Steine | Rekord: 7",
                           "Game Over – 7 Steine übrig"}));
    EXPECT_EQ(LargestStatusNumber({99, 99}), 9801);
    EXPECT_EQ(LargestStatusNumber({0, 5}), 1);
}

TEST_F(Game, StartsANewGameOfTheStoredSizeInAWindowThatFitsIt) {
    TMainForm& form = Start("FWidth=9\nFHeight=5\nBWidth=30\nBHeight=12\nBitmapName=\n");
    EXPECT_EQ(form.StatusText(), "Neues Spiel 9x5 gestartet.");
    EXPECT_EQ(form.GameBoard().Width(), 9);
    EXPECT_EQ(form.GameBoard().HistoryPos(), 0);
    EXPECT_EQ(form.Box()->size(), QSize(270, 60));
    // At least as wide as the longest status text, in whatever font the platform draws.
    EXPECT_EQ(form.size(),
              QSize(std::max(9 * 30 + 5, form.StatusWidthFor({9, 5})), 5 * 12 + 5 + 24 + 19));
    ASSERT_TRUE(FieldPaint.FieldBitmap);
    EXPECT_EQ(FieldPaint.FieldBitmap->Width(), 270);
}

// Each frame as it reaches the window: the group gone, the falling block 2 and 4 pixels
// lower, the shifting column 2 and 4 pixels further left, the settled board; the move's
// status text is there from the first frame on.
TEST_F(Game, AMoveShowsItsFramesInOrderWithItsStatusFromTheFirst) {
    Start(OneFallOneShift, "BitmapName=\nBackground=\nBWidth=4\nBHeight=4\nAnimSpeed=2\n");
    RecordFrames();
    ClickCell(1, 1);
    const struct {
        BoardText board;
        int dx, dy;
    } expected[] = {
        {{"A#A", "##A", "A#A"}, 0, 0}, {{"a.A", "..A", "A.A"}, 0, 2}, {{"a.A", "..A", "A.A"}, 0, 4},
        {{"..a", "A.a", "A.a"}, 2, 0}, {{"..a", "A.a", "A.a"}, 4, 0}, {{".A.", "AA.", "AA."}, 0, 0},
    };
    ASSERT_EQ(Shown.size(), std::size(expected));
    for (std::size_t i = 0; i < Shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Shown[i].Picture, Frame(expected[i].board, expected[i].dx, expected[i].dy));
        EXPECT_EQ(Shown[i].Status, "Zug Nr. 1 | 4 Steine | Rekord: 4");
    }
}

// Input that comes during a move (a click, a tool button) never starts inside it: it waits
// until the move is over and is taken up then, in its order.
TEST_F(Game, InputDuringAMoveWaitsUntilItIsOver) {
    const struct {
        const char* name;
        std::function<void()> input;
        int moves, empty; // the moves made and the empty cells once the input is taken up
    } inputs[] = {
        {"a click", [] { ClickCell(0, 2); }, 2, 9},
        {"a new game", [] { MainForm->findChild<QToolBar*>()->actions()[0]->trigger(); }, 0, 0},
    };
    for (const auto& in : inputs) {
        SCOPED_TRACE(in.name);
        Start(OneFallOneShift, "BitmapName=\nBackground=\nBWidth=4\nBHeight=4\nAnimSpeed=1\n");
        std::vector<BoardText> frames;
        QObject::connect(MainForm->Box(), &TPaintBox::FrameShown, MainForm, [&] {
            if (frames.empty()) in.input();
            frames.push_back(test::Text(MainForm->GameBoard()));
        });
        ClickCell(1, 1);
        EXPECT_EQ(test::Text(MainForm->GameBoard()), (BoardText{".A.", "AA.", "AA."}));
        EXPECT_EQ(MainForm->GameBoard().HistoryPos(), 1);
        const std::size_t moveFrames = frames.size();
        QCoreApplication::processEvents();
        EXPECT_EQ(MainForm->GameBoard().HistoryPos(), in.moves);
        const BoardText after = test::Text(MainForm->GameBoard());
        EXPECT_EQ(std::count(after[0].begin(), after[0].end(), '.') +
                      std::count(after[1].begin(), after[1].end(), '.') +
                      std::count(after[2].begin(), after[2].end(), '.'),
                  in.empty);
        EXPECT_EQ(moveFrames, 1 + 2 * 4 + 1) << "the first move's frames, and only those";
    }
}

// Input held back during a move comes afterwards in the order it came, whatever its kind,
// and each once: a click from the window system in the first frame, then undo from the tool
// bar in the third. Undo first, the click would find no group; twice, it would undo the move
// before.
TEST_F(Game, HeldInputComesInTheOrderItCameAndOnce) {
    Start(OneFallOneShift, "BitmapName=\nBackground=\nBWidth=4\nBHeight=4\nAnimSpeed=1\n");
    MainForm->show();
    QWindow* window = MainForm->windowHandle();
    ASSERT_TRUE(window);
    int frame = 0;
    QObject::connect(MainForm->Box(), &TPaintBox::FrameShown, MainForm, [&] {
        if (++frame == 1) {
            const QPointF at = MainForm->Box()->mapTo(MainForm, QPoint(1, 2 * 4 + 1));
            for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QWindowSystemInterface::handleMouseEvent(
                    window, at, window->mapToGlobal(at),
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                    Qt::LeftButton, type);
        } else if (frame == 3) {
            MainForm->findChild<QToolBar*>()->actions()[3]->trigger(); // undo
        }
    });
    ClickCell(1, 1);
    ASSERT_EQ(MainForm->GameBoard().HistoryPos(), 1);
    for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
    EXPECT_EQ(MainForm->GameBoard().HistoryPos(), 1);
    EXPECT_EQ(test::Text(MainForm->GameBoard()), (BoardText{".A.", "AA.", "AA."}));
    EXPECT_TRUE(MainForm->GameBoard().CanRedo()) << "the click's move was made, then undone";
}

// Held input of every kind in one queue, each taken up in its turn: in a move's frames k, the
// inputs given; afterwards the moves made. Undo and redo make no move, yet what follows them
// still comes; what opens the dialog holds the rest until the dialog is closed, as the mouse
// cannot reach the field then. The board: B removed lets the As
// fall, then the As and the Ds are groups, the Ds' removal empties two columns.
TEST_F(Game, HeldInputOfEveryKindIsTakenUpInItsTurn) {
    const auto undo = [] { MainForm->findChild<QToolBar*>()->actions()[3]->trigger(); };
    const auto redo = [] { MainForm->findChild<QToolBar*>()->actions()[4]->trigger(); };
    const auto setup = [] { MainForm->findChild<QToolBar*>()->actions()[1]->trigger(); };
    const struct {
        const char* name;
        std::map<int, std::vector<std::function<void()>>> inFrame;
        bool dialog; // opened, and closed again
        int moves;
    } cases[] = {
        {"undo, redo, a click", {{1, {undo, redo, [] { ClickCell(0, 1); }}}}, false, 2},
        {"a move, the dialog, a move",
         {{1, {[] { ClickCell(0, 1); }, setup}}, {3, {[] { ClickCell(0, 2); }}}},
         true,
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start({"AAC", "BBC", "DDE"},
              "BitmapName=\nBackground=\nBWidth=4\nBHeight=4\nAnimSpeed=1\n");
        int frame = 0;
        QObject::connect(MainForm->Box(), &TPaintBox::FrameShown, MainForm, [&] {
            if (const auto in = c.inFrame.find(++frame); in != c.inFrame.end())
                for (const auto& input : in->second) input();
        });
        // The board as the dialog comes up, and as it goes.
        struct TAtShow final : QObject {
            BoardText Board;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Show) Board = test::Text(MainForm->GameBoard());
                return false;
            }
        } atShow;
        SetupForm->installEventFilter(&atShow);
        bool dialog = false;
        QTimer dialogWatch;
        QObject::connect(&dialogWatch, &QTimer::timeout, [&] {
            if (!SetupForm->isVisible()) return;
            dialog = true;
            for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
            EXPECT_EQ(test::Text(MainForm->GameBoard()), atShow.Board) << "a move behind it";
            SetupForm->reject();
        });
        dialogWatch.start(10);
        ClickCell(0, 1);
        for (int turn = 0; turn < 50 && MainForm->GameBoard().HistoryPos() < c.moves; ++turn)
            QTest::qWait(5);
        EXPECT_EQ(dialog, c.dialog);
        EXPECT_EQ(MainForm->GameBoard().HistoryPos(), c.moves);
    }
}

// Input that comes once a move is over, before what the move held back is taken up, waits
// behind it: the undo held during the move comes first, and the click then finds the first
// position, where its cell is a single block.
TEST_F(Game, InputAsAMoveEndsWaitsBehindWhatTheMoveHeld) {
    Start(OneFallOneShift, "BitmapName=\nBackground=\nBWidth=4\nBHeight=4\nAnimSpeed=1\n");
    bool held = false;
    QObject::connect(MainForm->Box(), &TPaintBox::FrameShown, MainForm, [&held] {
        if (!std::exchange(held, true)) MainForm->findChild<QToolBar*>()->actions()[3]->trigger();
    });
    ClickCell(1, 1);
    ASSERT_EQ(MainForm->GameBoard().HistoryPos(), 1);
    ClickCell(0, 2); // after the move, the undo not yet taken up
    for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
    EXPECT_EQ(MainForm->GameBoard().HistoryPos(), 0);
    EXPECT_TRUE(MainForm->GameBoard().CanRedo());
}

TEST_F(Game, UndoAndRedoDrawTheStoredPositions) {
    TMainForm& form = Start(OneFallOneShift, "BitmapName=\nBackground=\nAnimSpeed=100\n");
    ClickCell(1, 1);
    RecordFrames();
    form.BUndoClick();
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Picture, Frame(OneFallOneShift));
    form.BUndoClick(); // nothing left to undo: no frame
    form.BRedoClick();
    ASSERT_EQ(Shown.size(), 2u);
    EXPECT_EQ(Shown[1].Picture, Frame({".A.", "AA.", "AA."}));
    form.BRedoClick();
    EXPECT_EQ(Shown.size(), 2u);
    EXPECT_EQ(test::Text(form.GameBoard()), (BoardText{".A.", "AA.", "AA."}));
}

TEST_F(Game, AMoveReportsItsNumberSizeAndRecord) {
    // Groups: five A, three B, two C; D and E alone.
    TMainForm& form = Start({"AAABBC", "AADEBC"}, "BitmapName=\nAnimSpeed=100\n");
    ClickCell(0, 0);
    EXPECT_EQ(form.StatusText(), "Zug Nr. 1 | 5 Steine | Rekord: 5");
    EXPECT_EQ(form.GameBoard().HistoryPos(), 1);
    ASSERT_EQ(test::Text(form.GameBoard()), (BoardText{".BBC..", "DEBC.."}));
    ClickCell(2, 1);
    EXPECT_EQ(form.StatusText(), "Zug Nr. 2 | 3 Steine | Rekord: 5");
    form.BUndoClick();
    form.BUndoClick();
    EXPECT_EQ(form.GameBoard().HistoryPos(), 0);
    EXPECT_EQ(form.Record(), 5); // undoing does not lower the record
    ClickCell(5, 0);             // the two C
    EXPECT_EQ(form.StatusText(), "Zug Nr. 1 | 2 Steine | Rekord: 5");
    form.BNewClick();
    EXPECT_EQ(form.Record(), 0);
}

// On a screen of two device pixels a pixel, a click on the last device pixel of a block comes
// as the block's last pixel + 0.5: it is that block's, not its right neighbour's.
TEST_F(Game, AClickOnHalfAPixelIsThePixelsBlock) {
    TMainForm& form = Start({"AB", "AB"}, "BWidth=20\nBHeight=20\nBitmapName=\nAnimSpeed=100\n");
    const QPointF lastOfFirst(19.5, 19.5);
    QMouseEvent press(QEvent::MouseButtonPress, lastOfFirst, form.Box()->mapToGlobal(lastOfFirst),
                      Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(form.Box(), &press);
    EXPECT_EQ(test::Text(form.GameBoard()), (test::BoardText{"B.", "B."}));
}

// On screens of 1.5, 2 and 3 device pixels a pixel the tool bar's glyphs keep their colours:
// each pixel widened, none smoothed into new ones.
TEST_F(Game, TheGlyphsStayCrispOnDenseScreens) {
    TMainForm& form = Start("BitmapName=\n");
    const auto colours = [](const QImage& image) {
        std::set<QRgb> found;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) found.insert(image.pixel(x, y));
        return found;
    };
    const QList<QAction*> actions = form.findChild<QToolBar*>()->actions();
    int glyphs = 0;
    for (QAction* action : actions) {
        if (action->isSeparator()) continue;
        ++glyphs;
        const QImage plain = action->icon().pixmap(QSize(16, 16), 1.0).toImage();
        ASSERT_EQ(plain.size(), QSize(16, 16));
        for (const qreal ratio : {1.5, 2.0, 3.0}) {
            const QImage dense = action->icon().pixmap(QSize(16, 16), ratio).toImage();
            EXPECT_EQ(dense.size(), QSize(16, 16) * ratio) << ratio;
            EXPECT_EQ(colours(dense), colours(plain)) << action->text().toStdString() << ratio;
        }
    }
    EXPECT_EQ(glyphs, 4);
}

TEST_F(Game, ClicksThatRemoveNothingChangeNothing) {
    TMainForm& form = Start({"AAB", "CDB"}, "BitmapName=\n");
    QSignalSpy frames(form.Box(), &TPaintBox::FrameShown);
    const QString status = form.StatusText();
    Click(5, 5, Qt::RightButton);
    Click(5, 5, Qt::MiddleButton);
    ClickCell(0, 1); // a lone block
    EXPECT_EQ(frames.count(), 0);
    EXPECT_EQ(form.StatusText(), status);
    EXPECT_EQ(form.GameBoard().HistoryPos(), 0);
    EXPECT_EQ(form.Record(), 0);
    EXPECT_FALSE(form.GameBoard().Marked());
}

TEST_F(Game, GameOverReportsTheBlocksLeft) {
    TMainForm& form = Start("BitmapName=\nFWidth=1\nFHeight=1\n");
    EXPECT_EQ(form.StatusText(), "Game Over – 1 Steine übrig");

    Start({"A", "A"}, "BitmapName=\nAnimSpeed=100\n");
    ClickCell(0, 1);
    EXPECT_EQ(MainForm->StatusText(), "Game Over – 0 Steine übrig");
    // Undo and redo leave the game-over text.
    MainForm->BUndoClick();
    EXPECT_EQ(MainForm->StatusText(), "Game Over – 0 Steine übrig");
    MainForm->BRedoClick();
    EXPECT_EQ(MainForm->StatusText(), "Game Over – 0 Steine übrig");

    Start({"AB", "BB", "CA"}, "BitmapName=\nAnimSpeed=100\n");
    ClickCell(1, 1);
    EXPECT_EQ(MainForm->StatusText(), "Game Over – 3 Steine übrig");
}

// The frames of a move: one after the removal, one at the end, and for each falling or
// shifting step one for every multiple of the animation step up to the block size.
TEST_F(Game, TheAnimationStepSetsTheNumberOfFrames) {
    const std::pair<int, int> cases[] = {{3, 2 + 2 * 10}, {4, 2 + 2 * 8}, {32, 2 + 2}, {100, 2}};
    for (const auto& [speed, frames] : cases) {
        SCOPED_TRACE(speed);
        Start(OneFallOneShift, "BitmapName=\nAnimSpeed=" + std::to_string(speed) + "\n");
        QSignalSpy shown(MainForm->Box(), &TPaintBox::FrameShown);
        ClickCell(1, 1);
        EXPECT_EQ(shown.count(), frames);
    }
}

// A field narrower than the bars gets a window wide enough for all four tool buttons and a
// title bar; the field keeps its place at the top left, after its black one-pixel gap, the
// window's colour beside it.
TEST_F(Game, ANarrowFieldGetsAWindowWideEnoughForItsBars) {
    TMainForm& form = Start("FWidth=1\nFHeight=4\nBWidth=20\nBHeight=20\nBitmapName=\n");
    form.show();
    EXPECT_GE(form.width(), 160);
    EXPECT_EQ(form.height(), 4 * 20 + 5 + 24 + 19);
    EXPECT_EQ(form.Box()->mapTo(&form, QPoint(0, 0)), QPoint(3, 24 + 3));
    const auto* bar = form.findChild<QToolBar*>();
    for (QAction* action : bar->actions()) {
        const QWidget* button = bar->widgetForAction(action);
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(bar->rect().contains(button->geometry()));
    }
    const auto* extension = bar->findChild<QToolButton*>("qt_toolbar_ext_button");
    EXPECT_TRUE(!extension || !extension->isVisible());
    const QImage shot = form.grab().toImage();
    EXPECT_EQ(shot.pixel(100, 24 + 40), form.palette().color(QPalette::Button).rgb());
    EXPECT_EQ(shot.pixel(2, 24 + 40), qRgb(0, 0, 0));
}

// The status line shows every text a field can give whole: the move number, group size,
// record and blocks left up to its cell count, in every digit. Cut, its picture would
// differ from that of a wider line.
TEST_F(Game, TheStatusLineIsNeverCut) {
    const struct {
        int columns, rows, block;
    } fields[] = {{1, 1, 4}, {1, 6, 20}, {5, 20, 32}, {3, 33, 4}, {2, 50, 10}, {99, 99, 4}};
    for (const auto& f : fields) {
        TMainForm& form =
            Start("FWidth=" + std::to_string(f.columns) + "\nFHeight=" + std::to_string(f.rows) +
                  "\nBWidth=" + std::to_string(f.block) + "\nBHeight=" + std::to_string(f.block) +
                  "\nBitmapName=\n");
        form.show();
        auto* status = form.findChild<QStatusBar*>();
        const QSize size = status->size();
        const int digits = int(QString::number(f.columns * f.rows).size());
        for (char d = '1'; d <= '9'; ++d) {
            for (const QString& text : StatusTextsWith(QString(digits, QChar(d)).toInt())) {
                status->showMessage(text);
                const QImage shown = status->grab().toImage();
                status->resize(size + QSize(400, 0));
                const QImage wide = status->grab().toImage();
                status->resize(size);
                EXPECT_EQ(shown, wide.copy(shown.rect()))
                    << f.columns << "x" << f.rows << ": " << text.toStdString();
            }
        }
    }
}

// A larger font, at the start or later, gives the status line the height and the window the
// width its texts need: neither is cut.
TEST_F(Game, ALargerFontWidensTheWindowToItsStatusLine) {
    TMainForm& form = Start("FWidth=4\nFHeight=4\nBWidth=20\nBHeight=20\nBitmapName=\n");
    form.show();
    QFont large = form.font();
    large.setPointSize(20);
    form.setFont(large);
    QCoreApplication::processEvents();
    auto* status = form.findChild<QStatusBar*>();
    const QFontMetrics metrics(status->font());
    EXPECT_GE(status->height(), metrics.height());
    EXPECT_GT(status->width(), metrics.horizontalAdvance(form.StatusText()));
    EXPECT_EQ(form.width(), form.StatusWidthFor({4, 4}));
}

// The window keeps the field's size; a title bar that maximises it anyway, or a compositor
// that makes it full screen, gives it the size it asks for, the field unchanged at its top
// left, and back to normal the window fits the field again.
TEST_F(Game, AMaximisedWindowKeepsItsField) {
    TMainForm& form = Start("FWidth=6\nFHeight=7\nBitmapName=\n");
    form.show();
    const QSize size = form.size(), field = form.Box()->size();
    for (const Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowFullScreen}) {
        form.setWindowState(state);
        QCoreApplication::processEvents();
        EXPECT_EQ(form.windowState(), state);
        EXPECT_GT(form.width(), size.width()); // the screen's size, as the platform gives it
        // Nothing holds it to the field's size: a compositor that insists is obeyed.
        EXPECT_LT(form.minimumWidth(), size.width());
        EXPECT_GE(form.maximumWidth(), form.screen()->geometry().width());
        EXPECT_EQ(form.size(), form.windowHandle()->size());
        EXPECT_EQ(form.Box()->size(), field);
        EXPECT_EQ(form.Box()->mapTo(&form, QPoint(0, 0)), QPoint(3, 24 + 3));
        form.setWindowState(Qt::WindowNoState);
        QCoreApplication::processEvents();
        EXPECT_EQ(form.size(), size);
        EXPECT_EQ(form.minimumSize(), size);
        EXPECT_EQ(form.maximumSize(), size);
    }
}

// The window's size by the field and the room: each scroll bar takes room, and one can make
// the other needed.
TEST(WindowFit, ScrollBarsAndTheLeastWidth) {
    struct TCase {
        QSize field, room;
        QSize size;
        bool scrolls;
    } cases[] = {
        {{320, 512}, {1000, 800}, {325, 517 + 43}, false},       // fits
        {{100, 50}, {1000, 800}, {160, 55 + 43}, false},         // narrow: the least width
        {{2000, 300}, {1000, 800}, {1000, 305 + 16 + 43}, true}, // across only
        {{300, 2000}, {1000, 800}, {305 + 16, 800 + 43}, true},  // down only
        {{990, 790}, {1000, 800}, {995, 795 + 43}, false},       // just fits
        {{996, 790}, {1000, 800}, {1000, 800 + 43}, true},       // across makes down needed too
        {{5000, 5000}, {1000, 800}, {1000, 800 + 43}, true},
    };
    for (const TCase& c : cases) {
        const TWindowFit fit = FitWindow(c.field, c.room, 5, 43, 16, 160);
        EXPECT_EQ(fit.Size, c.size) << c.field.width() << "x" << c.field.height();
        EXPECT_EQ(fit.Scrolls, c.scrolls) << c.field.width() << "x" << c.field.height();
    }
}

// A field larger than the screen scrolls in a window that fits the screen's free area; its
// pixels and cells stay where they are.
TEST_F(Game, AFieldLargerThanTheScreenScrolls) {
    TMainForm& form = Start("FWidth=99\nFHeight=99\nBWidth=20\nBHeight=20\nBitmapName=\n");
    form.show();
    const QRect room = form.screen()->availableGeometry();
    EXPECT_LE(form.frameGeometry().width(), room.width());
    EXPECT_LE(form.frameGeometry().height(), room.height());
    EXPECT_EQ(form.Box()->size(), QSize(99 * 20, 99 * 20));
    auto* area = form.findChild<QScrollArea*>();
    ASSERT_TRUE(area->horizontalScrollBar()->isVisible());
    ASSERT_TRUE(area->verticalScrollBar()->isVisible());
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    const QPoint corner = area->viewport()->mapTo(
        &form, QPoint(area->viewport()->width() - 2, area->viewport()->height() - 2));
    EXPECT_EQ(form.childAt(corner), form.Box());
    const QPoint at = form.Box()->mapFrom(&form, corner);
    EXPECT_EQ(QPoint(at.x() / 20, at.y() / 20), QPoint(98, 98));
    // A new field, still too large, shows its top left, not where the old one was scrolled.
    form.FWidth = form.FHeight = 90;
    form.Relayout();
    EXPECT_EQ(area->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);
}

// A field larger than the screen draws what the window shows of a new game or an undo at
// once, the rest as it scrolls into view: wherever the window is scrolled to, it shows the
// current frame.
TEST_F(Game, WhatScrollsIntoViewShowsTheCurrentFrame) {
    TMainForm& form = Start("FWidth=99\nFHeight=99\nBWidth=20\nBHeight=20\nBitmapName=\n");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* area = form.findChild<QScrollArea*>();
    const auto frame = [&] {
        std::unique_ptr<TBitmap> kept = std::move(FieldPaint.FieldBitmap);
        const TDrawnFrame drawn = FieldPaint.Drawn;
        RenderField(form.GameBoard(), 20, 20, 0, 0, false);
        const QImage whole = FieldPaint.FieldBitmap->Image().copy();
        FieldPaint.FieldBitmap = std::move(kept);
        FieldPaint.Drawn = drawn;
        return whole;
    };
    const auto shows = [&](const char* step) {
        QCoreApplication::processEvents();
        const QRect seen = form.Box()->visibleRegion().boundingRect();
        EXPECT_EQ(form.Box()->grab(seen).toImage().convertToFormat(QImage::Format_RGB32),
                  frame().copy(seen))
            << step;
    };
    for (const auto& [step, act] :
         std::initializer_list<std::pair<const char*, std::function<void()>>>{
             {"a new game", [&] { form.BNewClick(); }},
             {"a move", [&] { ClickCell(0, 98); }},
             {"an undo", [&] { form.BUndoClick(); }}}) {
        area->horizontalScrollBar()->setValue(0);
        area->verticalScrollBar()->setValue(0);
        act();
        EXPECT_TRUE(FieldPaint.Drawn.Owed.Any()) << step << ": nothing left for later";
        shows(step);
        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        shows(step);
    }
}

// The background is fitted to the field the tiles make, not to the block size in the file.
TEST_F(Game, TilesSetTheBlockSize) {
    test::WriteFile("Tiles40.bmp", test::BmpBytes(40, 360, 24, [](int x, int y) {
                        return std::uint32_t(qRgb(x * 6, y % 256, 90));
                    }));
    QImage(100, 80, QImage::Format_RGB32).save("back.jpg");
    TMainForm& form = Start("BWidth=20\nBHeight=25\nBitmapName=Tiles40.bmp\nBackground=back.jpg\n");
    EXPECT_EQ(form.BWidth, 40);
    EXPECT_EQ(form.BHeight, 40);
    EXPECT_EQ(form.size(),
              QSize(std::max(10 * 40 + 5, form.StatusWidthFor({10, 16})), 16 * 40 + 5 + 24 + 19));
    EXPECT_TRUE(FieldPaint.UseBlockBitmaps);
    ASSERT_TRUE(FieldPaint.BackBitmap);
    EXPECT_EQ(FieldPaint.BackBitmap->Image().size(), QSize(10 * 40, 16 * 40));
}

// A new game, at the start and after the dialog's OK, draws its first frame without the
// background picture, which no cell of a new game shows, and loads it once that frame is on
// the screen; a move before then finds it loaded all the same.
TEST_F(Game, TheBackgroundFollowsTheFirstFrame) {
    QImage picture(100, 80, QImage::Format_RGB32);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) picture.setPixel(x, y, qRgb(x * 2, y * 3, 200));
    ASSERT_TRUE(picture.save("back.jpg"));
    WriteFile("Brikkado.ini", "[Brikkado]\nFWidth=4\nFHeight=3\nBWidth=20\nBHeight=20\n"
                              "BitmapName=\nBackground=back.jpg\n");
    const auto groupGoes = [] {
        TField& board = MainForm->GameBoard();
        test::SetBoard(board, {"AABC", "BCAB", "CABC"});
        board.SaveState();
        ClickCell(0, 0);
        ASSERT_TRUE(FieldPaint.BackBitmap);
        EXPECT_EQ(FieldPaint.BackBitmap->Image().size(), QSize(4 * 20, 3 * 20));
        WholeFrame();
        const QImage frame = FieldPaint.FieldBitmap->Image();
        EXPECT_EQ(frame.pixel(5, 5), FieldPaint.BackBitmap->Image().pixel(5, 5));
        EXPECT_NE(frame.pixel(5, 5), QColorOf(FieldPaint.Colors[0]).rgb());
    };
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "the first frame shown" : "a move first");
        Stop();
        FieldPaint.Reset();
        MainForm = new TMainForm;
        MainForm->FormCreate();
        EXPECT_FALSE(FieldPaint.BackBitmap);
        const test::PictureText first = WholeFrame();
        if (shown) {
            MainForm->show();
            for (int i = 0; i < 100 && !FieldPaint.BackBitmap; ++i) QTest::qWait(10);
            ASSERT_TRUE(FieldPaint.BackBitmap);
            // The same first frame as with the picture behind it.
            MainForm->DrawBoard(0, 0);
            EXPECT_EQ(WholeFrame(), first);
            // The dialog's OK: a new game, its frame first again.
            MainForm->FWidth = 5;
            MainForm->Relayout();
            EXPECT_FALSE(FieldPaint.BackBitmap);
            for (int i = 0; i < 100 && !FieldPaint.BackBitmap; ++i) QTest::qWait(10);
            ASSERT_TRUE(FieldPaint.BackBitmap);
            EXPECT_EQ(FieldPaint.BackBitmap->Image().size(), QSize(5 * 20, 3 * 20));
            MainForm->FWidth = 4;
            MainForm->Relayout();
        }
        groupGoes();
    }
}

// Pictures that cannot be loaded (missing, no picture, tiles too small to play with) are
// left out, and their names kept for a later start that may find them.
// No memory for the tiles: the player is told in German, and the field is laid out and
// played with coloured blocks of the stored size.
TEST_F(Game, TilesThereIsNoMemoryForAreTold) {
    test::WriteFile("Tiles40.bmp", test::BmpBytes(40, 360, 24, [](int, int) { return 0xFF0000u; }));
    const auto allocate = TBitmap::Allocate;
    const auto restore = qScopeGuard([&] { TBitmap::Allocate = allocate; });
    TBitmap::Allocate = [allocate](int width, int height, QImage::Format format) {
        return width == 40 && height == 40 ? QImage() : allocate(width, height, format);
    };
    TMainForm& form = Start("FWidth=4\nFHeight=3\nBWidth=20\nBHeight=20\nBitmapName=Tiles40.bmp\n");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "Nicht genug Speicher für ein Bild von 40 x 40 Pixeln.");
    EXPECT_FALSE(FieldPaint.UseBlockBitmaps);
    EXPECT_EQ(form.BWidth, 20);
    EXPECT_EQ(form.Box()->size(), QSize(4 * 20, 3 * 20));
    EXPECT_EQ(form.GameBoard().Width(), 4);
}

// Under a limit on the process's memory, a field is played with the largest blocks whose back
// buffer it holds, and without the background where that does not fit beside it; the player
// is told, and the size played is the one kept. A field there is no limit for is played whole.
TEST_F(Game, AFieldTheMemoryCannotHoldIsPlayedSmaller) {
    QImage(40, 30, QImage::Format_RGB32).save("Bild.jpg");
    QStringList warnings;
    TApplication::ShowWarning = [&warnings](const QString& message) { warnings << message; };
    const auto memoryLeft = MemoryLeft;
    const auto restore = qScopeGuard([&] { MemoryLeft = memoryLeft; });
    constexpr std::int64_t MiB = 1 << 20, reserve = MemoryReserveMiB * MiB;
    const struct {
        const char* name;
        std::function<std::int64_t()> left;
        int blocks; // the block size played
        bool background;
        const char* told;
    } cases[] = {
        {"no limit", [] { return INT64_MAX; }, 99, true, nullptr},
        {"room for both", [] { return reserve + 40 * MiB; }, 99, true, nullptr},
        {"room for the field alone",
         [] { return reserve + (FieldPaint.FieldBitmap ? 1 : 20) * MiB; }, 99, false,
         "Für das Hintergrundbild reicht der Arbeitsspeicher nicht. Brikkado spielt ohne."},
        // 20 x 72 pixels a side: 8 294 400 bytes, and 8 MiB is 8 388 608.
        {"room for smaller blocks", [] { return reserve + 8 * MiB; }, 72, true,
         "Für ein Spielfeld von 20 x 20 Steinen zu 99 x 99 Pixeln reicht der Arbeitsspeicher "
         "nicht. Brikkado spielt es mit Steinen zu 72 x 72 Pixeln."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        warnings.clear();
        Stop();
        FieldPaint.Reset(); // as at a start: no picture yet
        MemoryLeft = c.left;
        TMainForm& form = Start(
            "FWidth=20\nFHeight=20\nBWidth=99\nBHeight=99\nBitmapName=\nBackground=Bild.jpg\n");
        QCoreApplication::processEvents(); // what is told after the first frame
        EXPECT_EQ(warnings, c.told ? QStringList{QString::fromUtf8(c.told)} : QStringList());
        EXPECT_EQ(form.Box()->size(), QSize(20 * c.blocks, 20 * c.blocks));
        ASSERT_TRUE(FieldPaint.FieldBitmap);
        EXPECT_EQ(FieldPaint.FieldBitmap->Width(), 20 * c.blocks);
        EXPECT_EQ(FieldPaint.BackBitmap != nullptr, c.background);
        form.FormDestroy();
        EXPECT_NE(SavedFile().find("BWidth=" + std::to_string(c.blocks) + "\n"), std::string::npos);
    }
}

TEST_F(Game, FailedPicturesKeepTheirNames) {
    test::WriteFile("broken.jpg", "kein Bild");
    test::WriteFile("Tiny2.bmp", test::BmpBytes(2, 18, 24, [](int, int) { return 0xFF0000u; }));
    for (const char* strip : {"missing.bmp", "Tiny2.bmp"}) {
        TMainForm& form =
            Start(std::string("BitmapName=") + strip + "\nBackground=broken.jpg\nBWidth=20\n");
        EXPECT_EQ(form.BWidth, 20) << strip;
        EXPECT_FALSE(FieldPaint.UseBlockBitmaps);
        EXPECT_FALSE(FieldPaint.BackBitmap);
        form.FormDestroy();
        const std::string saved = SavedFile();
        EXPECT_NE(saved.find(std::string("BitmapName=") + strip + "\n"), std::string::npos)
            << saved;
        EXPECT_NE(saved.find("Background=broken.jpg\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("BWidth=20\n"), std::string::npos) << saved;
    }
}

TEST_F(Game, HandEditedValuesComeIntoRange) {
    TMainForm& form = Start("FWidth=0\nFHeight=500\nBWidth=-4\nBHeight=1000\nFColors=12\n"
                            "AnimSpeed=0\nBitmapName=\n");
    EXPECT_EQ(form.FWidth, 1);
    EXPECT_EQ(form.FHeight, 99);
    EXPECT_EQ(form.BWidth, 4);
    EXPECT_EQ(form.BHeight, 99);
    EXPECT_EQ(form.FColors, 9);
    EXPECT_EQ(form.AnimSpeed, 1);
}

// Like any strip that cannot be loaded: tiles off, the block size and the name kept, and no
// message that would come back at every start.
TEST_F(Game, TilesTooLargeForTheFieldAreLeftOutSilently) {
    test::WriteFile("Huge.bmp", test::BmpBytes(
                                    400, 3600, 8, [](int, int) { return 1u; },
                                    [](int) { return qRgb(200, 0, 0); }));
    TMainForm& form = Start("FWidth=50\nBWidth=30\nBitmapName=Huge.bmp\n");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
    EXPECT_EQ(form.BWidth, 30);
    EXPECT_EQ(form.BitmapName, "Huge.bmp");
    EXPECT_FALSE(FieldPaint.UseBlockBitmaps);
    EXPECT_EQ(form.Box()->width(), 50 * 30);
    EXPECT_EQ(form.StatusText(), "Neues Spiel 50x16 gestartet.");
}

// A settings file that cannot be read (here: no memory left for it, half way through): the
// game starts with the defaults, says so in German, and leaves the file as it was.
TEST_F(Game, ASettingsFileThatCannotBeReadIsNeverWrittenOver) {
    const auto read = TMainForm::ReadSettingsFile;
    const auto restore = qScopeGuard([&] { TMainForm::ReadSettingsFile = read; });
    TMainForm::ReadSettingsFile = [](TSettings& settings, TColorTable& colors) {
        settings.FWidth = 7;
        colors[0] = 0x0000FF;
        throw std::bad_alloc();
    };
    TMainForm& form = Start("FWidth=7\nFHeight=9\nColor0=#FF0000\n");
    TMainForm::ReadSettingsFile = read;
    EXPECT_EQ(form.FWidth, 10);
    EXPECT_EQ(form.FHeight, 16);
    EXPECT_EQ(FieldPaint.Colors, DefaultColors);
    EXPECT_EQ(form.Box()->width(), 10 * form.BWidth) << "a field to play on, not an empty window";
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Die Einstellungen in Brikkado.ini konnten nicht gelesen "
                                     "werden."))
        << errors[0].toStdString();
    TApplication::Guard([] { MainForm->FormDestroy(); });
    EXPECT_EQ(SavedFile(), "[Brikkado]\nFWidth=7\nFHeight=9\nColor0=#FF0000\n");
}

#ifndef _WIN32
// A settings file that is there but cannot be read (here a link to nothing; a file past the
// read limit or without permission reads the same) is told at the start, not first at the
// close, and nothing is written over it.
TEST_F(Game, AnUnreadableSettingsFileIsToldAtTheStart) {
    ASSERT_TRUE(QFile::link("nowhere/Brikkado.ini", "Brikkado.ini"));
    MainForm = new TMainForm;
    TApplication::Guard([] { MainForm->FormCreate(); });
    EXPECT_EQ(MainForm->FWidth, 10);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Die Einstellungen in Brikkado.ini konnten nicht gelesen "
                                     "werden."))
        << errors[0].toStdString();
    MainForm->FWidth = 12;
    TApplication::Guard([] { MainForm->FormDestroy(); });
    EXPECT_EQ(errors.size(), 1) << "the close says nothing more";
    EXPECT_EQ(QFileInfo("Brikkado.ini").symLinkTarget(),
              QDir::current().absoluteFilePath("nowhere/Brikkado.ini"));
    EXPECT_FALSE(QFileInfo::exists("nowhere"));
}
#endif

TEST_F(Game, AnErrorOnTheWayOutIsShown) {
    TMainForm& form = Start("BitmapName=\n");
    ASSERT_TRUE(QFile::remove("Brikkado.ini"));
    ASSERT_TRUE(QDir().mkpath("Brikkado.ini/x")); // nothing can be written there now
    form.FWidth = 33;
    TApplication::Guard([] { MainForm->FormDestroy(); });
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Unable to write to ")) << errors[0].toStdString();
}

// However the game ends, the event loop that runs it ends, with exit status 0: its close
// (right after each kind of relayout too), or the session's end (a signal, the session
// manager, its close) idle, during a move, which goes to its end with no frame more, or with
// the dialog open, whose changes are dropped.
TEST_F(Game, EveryEndingEndsTheEventLoop) {
    test::WriteFile("Sixteen.bmp", test::BmpBytes(16, 144, 24, [](int, int y) {
                        return std::uint32_t(qRgb(y % 256, 0, 0));
                    }));
    QImage(40, 30, QImage::Format_RGB32).save("Bild.jpg");
    const auto okWith = [](std::function<void()> change) {
        return [change] {
            QTimer::singleShot(0, [change] {
                change();
                SetupForm->BOK->click();
            });
            MainForm->BSetupClick();
            MainForm->close();
        };
    };
    // An ending in the move's first frame: the move goes to its end, and no frame of it is
    // drawn after that, however many were still due.
    int framesAfterTheEnd = 0;
    const auto endDuringTheMove = [&framesAfterTheEnd](std::function<void()> ending) {
        return [&framesAfterTheEnd, ending] {
            auto ended = std::make_shared<bool>(false);
            QObject::connect(MainForm->Box(), &TPaintBox::FrameShown,
                             [ended, ending, &framesAfterTheEnd] {
                                 if (std::exchange(*ended, true))
                                     ++framesAfterTheEnd;
                                 else
                                     ending();
                             });
            ClickCell(1, 1);
        };
    };
    const auto endWithTheDialogOpen = [] {
        QTimer::singleShot(0, [] {
            SetupForm->CFWidth->Step(true);
            MainForm->EndSession();
        });
        MainForm->BSetupClick();
    };
    const struct {
        const char* name;
        std::function<void()> end;
        int columns, moves; // the field and the moves made when the loop has ended
    } cases[] = {
        {"close", [] { MainForm->close(); }, 3, 0},
        {"close after a new size", okWith([] { SetupForm->CFWidth->Step(true); }), 4, 0},
        {"close after a new strip", okWith([] {
             SetupForm->CBitmap->setChecked(true);
             SetupForm->EBitmap->setText("Sixteen.bmp");
         }),
         3, 0},
        {"close after a new background", okWith([] {
             SetupForm->CBackground->setChecked(true);
             SetupForm->EBackground->setText("Bild.jpg");
         }),
         3, 0},
        {"session end", [] { MainForm->EndSession(); }, 3, 0},
        {"session end during a move", endDuringTheMove([] { MainForm->EndSession(); }), 3, 1},
        {"close during a move", endDuringTheMove([] { MainForm->close(); }), 3, 1},
        {"session manager's end during a move", endDuringTheMove(QCoreApplication::quit), 3, 1},
        {"session end with the dialog open", endWithTheDialogOpen, 3, 0},
    };
    for (const auto& c : cases) {
        TMainForm& form = Start(OneFallOneShift, "BitmapName=\nBackground=\nAnimSpeed=1\n");
        form.show();
        QTimer::singleShot(0, c.end);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        watchdog.start(20000);
        EXPECT_EQ(QApplication::exec(), 0) << c.name;
        // The last window's close asks to quit once more; the program would end here, the
        // tests go on.
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
        EXPECT_FALSE(SetupForm->isVisible()) << c.name;
        EXPECT_EQ(form.FWidth, c.columns) << c.name;
        EXPECT_EQ(form.GameBoard().HistoryPos(), c.moves) << c.name;
        EXPECT_EQ(framesAfterTheEnd, 0) << c.name;
    }
}

// Qt's own dialogs show their dates as every other text of the game: in German.
// A screen reader names every control and reads the status line; nothing of it shows.
TEST_F(Game, AScreenReaderNamesEveryControl) {
    TMainForm& form = Start(OneFallOneShift, "BitmapName=\nAnimSpeed=100\n");
    const auto name = [](QObject* object) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
        return face ? face->text(QAccessible::Name) : QString("<none>");
    };
    const auto* bar = form.findChild<QToolBar*>();
    QStringList names;
    for (QAction* action : bar->actions()) {
        if (action->isSeparator()) continue;
        QWidget* button = bar->widgetForAction(action);
        names << name(button);
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(button)
                         ->text(QAccessible::Description)
                         .isEmpty());
    }
    EXPECT_EQ(names,
              QStringList({"Neues Spiel", "Einstellungen", "Zug zurücknehmen", "Zug wiederholen"}));
    EXPECT_EQ(name(form.Box()), "Spielfeld");
    form.show();
    EXPECT_EQ(test::UnnamedControls(form), QStringList());
    // The field holds the focus; what the status line says comes as a notification (how
    // often, only a real screen reader's bus shows: the offscreen platform sends no events).
    QApplication::setActiveWindow(&form);
    EXPECT_EQ(QApplication::focusWidget(), form.Box());
    QAccessibleInterface* notice =
        QAccessible::queryAccessibleInterface(form.findChild<TAnnouncer*>());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->role(), QAccessible::Notification);
    ClickCell(1, 1);
    EXPECT_EQ(notice->text(QAccessible::Name), "Zug Nr. 1 | 4 Steine | Rekord: 4");
    ClickCell(0, 2);
    EXPECT_EQ(notice->text(QAccessible::Name), "Game Over – 0 Steine übrig");
    EXPECT_EQ(name(form.findChild<QStatusBar*>()), "Game Over – 0 Steine übrig");
}

// What the notification says each time it shows, as a screen reader hears it.
class Heard final : public QObject {
public:
    explicit Heard(QWidget* notice) { notice->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) Said << static_cast<QWidget*>(watched)->accessibleName();
        return false;
    }
    QStringList Said;
};

// The field is a table of cells for a screen reader: each at its place on the screen, named
// by its colour in words with its row and column, its text the colour alone (one word to a
// reader's review, in one run), its group's size described, and pressed as a click plays it,
// from the event loop; after a move the cells are the new position's.
TEST_F(Game, AScreenReaderReviewsAndPlaysTheFieldByItsCells) {
    TMainForm& form = Start({"AB.", "AAB", "BBB"}, "BitmapName=\nBWidth=20\nBHeight=20\n"
                                                   "AnimSpeed=100\n");
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(form.Box());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->role(), QAccessible::Table);
    QAccessibleTableInterface* table = field->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->columnCount(), 3);
    EXPECT_EQ(field->childCount(), 9);
    const auto cell = [&](int row, int column) { return table->cellAt(row, column); };
    const struct {
        int Row, Column;
        const char *Name, *Word, *Description;
    } cells[] = {
        {0, 0, "Rot, Zeile 1, Spalte 1", "Rot", "Gruppe von 3 Steinen"},
        {0, 1, "Grün, Zeile 1, Spalte 2", "Grün", "Einzelner Stein"},
        {0, 2, "leer, Zeile 1, Spalte 3", "leer", ""},
        {2, 0, "Grün, Zeile 3, Spalte 1", "Grün", "Gruppe von 4 Steinen"},
    };
    for (const auto& c : cells) {
        QAccessibleInterface* face = cell(c.Row, c.Column);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::Cell);
        EXPECT_EQ(face->text(QAccessible::Name), QString::fromUtf8(c.Name));
        EXPECT_EQ(face->text(QAccessible::Description), QString::fromUtf8(c.Description));
        QAccessibleTextInterface* text = face->textInterface();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(0, text->characterCount()), QString::fromUtf8(c.Word));
        int start = -1, end = -1;
        text->attributes(text->characterCount() - 1, &start, &end);
        EXPECT_EQ(std::pair(start, end), std::pair(0, text->characterCount()));
        EXPECT_EQ(text->characterRect(0), face->rect());
        EXPECT_EQ(face->rect(),
                  QRect(form.Box()->mapToGlobal(QPoint(c.Column * 20, c.Row * 20)), QSize(20, 20)));
        EXPECT_EQ(field->indexOfChild(face), c.Row * 3 + c.Column);
        EXPECT_EQ(face->tableCellInterface()->rowIndex(), c.Row);
    }
    EXPECT_EQ(field->childAt(cell(2, 1)->rect().center().x(), cell(2, 1)->rect().center().y()),
              cell(2, 1));
    // Pressed, the cell plays once the request has returned.
    cell(2, 0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(form.GameBoard().HistoryPos(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.GameBoard().HistoryPos(), 1);
    EXPECT_EQ(test::Text(form.GameBoard()), (BoardText{"...", "AB.", "AA."}));
    EXPECT_EQ(cell(0, 0)->text(QAccessible::Name), "leer, Zeile 1, Spalte 1");
    EXPECT_EQ(cell(2, 1)->text(QAccessible::Name), "Rot, Zeile 3, Spalte 2");
    EXPECT_EQ(cell(2, 1)->text(QAccessible::Description), "Gruppe von 3 Steinen");
}

// Undo, redo and a new game, even one like the game before, are told as a move is; and so is
// a move made again after its undo, whose text the status line still shows.
TEST_F(Game, UndoRedoAndEveryNewGameAreTold) {
    TMainForm& form = Start(OneFallOneShift, "BitmapName=\nAnimSpeed=100\nFColors=2\n");
    ClickCell(1, 1);
    Heard heard(form.findChild<TAnnouncer*>());
    form.BUndoClick();
    form.BRedoClick();
    form.BUndoClick();
    ClickCell(1, 1);
    form.BNewClick();
    form.BNewClick();
    EXPECT_EQ(heard.Said,
              QStringList({"Zug Nr. 1 zurückgenommen", "Zug Nr. 1 wiederholt",
                           "Zug Nr. 1 zurückgenommen", "Zug Nr. 1 | 4 Steine | Rekord: 4",
                           "Neues Spiel 3x3 gestartet.", "Neues Spiel 3x3 gestartet."}));
}

// The field's table on a field that is not square: every cell by its index both ways and by
// its row and column, after a change of size too; any other row, column or index is answered
// (a cell of no place, an empty description, no child), never with a cell it is not; and a
// press behind the dialog, where the mouse cannot reach the field, plays nothing.
TEST_F(Game, TheFieldsTableAnswersEveryQuestion) {
    TMainForm& form =
        Start({"AABB", "BAAB"}, "BitmapName=\nBWidth=10\nBHeight=10\nAnimSpeed=100\n");
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(form.Box());
    QAccessibleTableInterface* table = field->tableInterface();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(std::pair(table->rowCount(), table->columnCount()), std::pair(2, 4));
    for (int i = 0; i < 8; ++i) {
        QAccessibleInterface* cell = field->child(i);
        ASSERT_NE(cell, nullptr) << i;
        EXPECT_EQ(field->indexOfChild(cell), i);
        EXPECT_EQ(cell, table->cellAt(i / 4, i % 4)) << i;
        EXPECT_EQ(cell->tableCellInterface()->rowIndex(), i / 4);
        EXPECT_EQ(cell->tableCellInterface()->columnIndex(), i % 4);
    }
    EXPECT_EQ(field->child(-1), nullptr);
    EXPECT_EQ(field->child(8), nullptr);
    const std::pair<int, int> outside[] = {{-1, -1}, {-1, 0}, {2, 0}, {0, 4}, {INT_MAX, INT_MAX}};
    for (const auto& [row, column] : outside) {
        QAccessibleInterface* cell = table->cellAt(row, column);
        ASSERT_NE(cell, nullptr) << row << "," << column;
        ASSERT_NE(cell->tableCellInterface(), nullptr);
        EXPECT_FALSE(cell->isValid());
        EXPECT_EQ(cell->tableCellInterface()->rowExtent(), 1);
        EXPECT_FALSE(cell->tableCellInterface()->isSelected());
        EXPECT_EQ(cell->text(QAccessible::Name), QString());
        EXPECT_EQ(field->indexOfChild(cell), -1);
    }
    EXPECT_EQ(table->rowDescription(1), "Zeile 2");
    for (const int past : {-1, 2, INT_MAX}) EXPECT_EQ(table->rowDescription(past), QString());
    for (const int past : {-1, 4, INT_MAX}) EXPECT_EQ(table->columnDescription(past), QString());

    // A new size, the change not told (no screen reader was listening): each cell is still
    // the one at its place.
    form.FWidth = 3;
    form.FHeight = 5;
    form.Relayout();
    ASSERT_EQ(std::pair(table->rowCount(), table->columnCount()), std::pair(5, 3));
    for (int i = 0; i < 15; ++i) {
        QAccessibleInterface* cell = table->cellAt(i / 3, i % 3);
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(cell->text(QAccessible::Name)
                        .endsWith(QString("Zeile %1, Spalte %2").arg(i / 3 + 1).arg(i % 3 + 1)))
            << cell->text(QAccessible::Name).toStdString();
        EXPECT_EQ(field->child(i), cell);
        EXPECT_EQ(field->indexOfChild(cell), i);
    }
    form.FWidth = 4;
    form.FHeight = 2;
    form.Relayout();
    test::SetBoard(form.GameBoard(), {"AABB", "BAAB"});
    form.GameBoard().SaveState();

    const auto press = [&] {
        table->cellAt(0, 1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCoreApplication::processEvents();
    };
    QTimer::singleShot(0, [&] {
        press();
        EXPECT_EQ(form.GameBoard().HistoryPos(), 0) << "a move behind the dialog";
        SetupForm->reject();
    });
    form.BSetupClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.GameBoard().HistoryPos(), 0);
    press();
    EXPECT_EQ(form.GameBoard().HistoryPos(), 1);
}

// On a dark palette's tool bar the navy glyphs are drawn in the palette's text colour: every
// glyph stands out 3:1 or more, in the light palette as it is.
TEST_F(Game, TheToolGlyphsStandOutOnAnyPalette) {
    TMainForm& form = Start(OneFallOneShift, "BitmapName=\n");
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, Qt::white);
    const auto luminance = [](const QColor& c) {
        const auto f = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * f(c.redF()) + 0.7152 * f(c.greenF()) + 0.0722 * f(c.blueF());
    };
    const auto* bar = form.findChild<QToolBar*>();
    for (const QPalette& palette : {light, dark}) {
        QApplication::setPalette(palette);
        const double back = luminance(palette.color(QPalette::Button));
        for (QAction* action : bar->actions()) {
            if (action->isSeparator()) continue;
            const QImage glyph = action->icon().pixmap(QSize(16, 16)).toImage();
            double best = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    if (qAlpha(glyph.pixel(x, y)) < 255) continue;
                    const double ink = luminance(QColor::fromRgb(glyph.pixel(x, y)));
                    best =
                        std::max(best, (std::max(ink, back) + 0.05) / (std::min(ink, back) + 0.05));
                }
            EXPECT_GE(best, 3.0) << action->objectName().toStdString() << " on "
                                 << palette.color(QPalette::Button).name().toStdString();
        }
    }
    QApplication::setPalette(light);
}

// The start's status is spoken once the window is active, once.
TEST_F(Game, TheStartIsToldOnceTheWindowIsActive) {
    TMainForm& form = Start("BitmapName=\n");
    form.show();
    Heard heard(form.findChild<TAnnouncer*>());
    for (int i = 0; i < 2; ++i) {
        QApplication::setActiveWindow(&form);
        QCoreApplication::processEvents();
        QApplication::setActiveWindow(nullptr);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(heard.Said, QStringList({"Neues Spiel 10x16 gestartet."}));
}

// Every control is reached by Tab, the tool buttons too.
TEST_F(Game, TabReachesTheToolButtons) {
    TMainForm& form = Start(OneFallOneShift, "BitmapName=\n");
    QApplication::setActiveWindow(&form);
    auto* area = form.findChild<QScrollArea*>();
    const auto frame = [area] { return area->grab().toImage().pixel(0, 0); };
    const QRgb highlight = QApplication::palette().color(QPalette::Highlight).rgb();
    // From the start the field has the focus and shows it.
    EXPECT_EQ(QApplication::focusWidget(), form.Box());
    EXPECT_EQ(frame(), highlight);
    std::set<QWidget*> reached;
    for (int i = 0; i < 6; ++i) {
        reached.insert(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    const auto* bar = form.findChild<QToolBar*>();
    for (QAction* action : bar->actions()) {
        if (action->isSeparator()) continue;
        EXPECT_TRUE(reached.count(bar->widgetForAction(action)))
            << action->objectName().toStdString();
    }
    EXPECT_TRUE(reached.count(form.Box()));
    // Reached by Tab, the field shows its focus in its frame, nothing moved; a click takes
    // the mark away.
    const QPoint place = form.Box()->mapTo(&form, QPoint(0, 0));
    while (QApplication::focusWidget() != form.Box())
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(frame(), highlight);
    EXPECT_EQ(form.Box()->mapTo(&form, QPoint(0, 0)), place);
    ClickCell(2, 2);
    EXPECT_NE(frame(), highlight);
}

TEST_F(Game, DatesAndQtsOwnTextsAreGerman) {
    EXPECT_EQ(QLocale().monthName(12, QLocale::ShortFormat), "Dez.");
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 22), QLocale::ShortFormat), "22.12.26");
    const QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), "Abbrechen");
    EXPECT_EQ(QCoreApplication::translate("QColorDialog", "Select Color"), "Farbauswahl");
}

TEST_F(Game, AnErrorInAHandlerIsShownAndTheProgramGoesOn) {
    Start("BitmapName=\n");
    struct TThrower : QObject {
        bool event(QEvent* e) override {
            if (e->type() == QEvent::User) throw std::runtime_error("Fehler im Test");
            throw std::bad_alloc();
        }
    } object;
    QEvent event(QEvent::User), other(QEvent::Type(QEvent::User + 1));
    QApplication::sendEvent(&object, &event);
    QApplication::sendEvent(&object, &other); // out of memory, said in German too
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0], "Fehler im Test");
    EXPECT_EQ(errors[1], "Für diesen Schritt reicht der Arbeitsspeicher nicht.");
}

} // namespace
} // namespace brikkado
