#include <QSignalSpy>

#include "platform/Random.h"
#include "tests/ui/GameWindow.h"

namespace brikkado {
namespace {

using Game = test::GameWindow;

TEST_F(Game, StartsANewGameOfTheStoredSizeInAWindowThatFitsIt) {
    TMainForm& form = Start("FWidth=7\nFHeight=5\nBWidth=20\nBHeight=12\nBitmapName=\n");
    EXPECT_EQ(form.StatusText(), "Neues Spiel 7x5 gestartet.");
    EXPECT_EQ(form.GameBoard().Width(), 7);
    EXPECT_EQ(form.GameBoard().HistoryPos(), 0);
    EXPECT_EQ(form.Box()->size(), QSize(140, 60));
    EXPECT_EQ(form.size(), QSize(7 * 20 + 5, 5 * 12 + 5 + 24 + 19));
    ASSERT_TRUE(FieldBitmap);
    EXPECT_EQ(FieldBitmap->Width(), 140);
}

TEST_F(Game, AMoveReportsItsNumberSizeAndRecord) {
    TMainForm& form = Start("BitmapName=\nAnimSpeed=100\n");
    int col, row;
    ASSERT_TRUE(FindGroup(col, row, 2));
    const int first = GroupAt(col, row);
    ClickCell(col, row);
    EXPECT_EQ(form.StatusText(), QString("Zug Nr. 1 | %1 Steine | Rekord: %1").arg(first));
    EXPECT_EQ(form.GameBoard().HistoryPos(), 1);

    // A smaller group afterwards keeps the record.
    if (FindGroup(col, row, 2, first)) {
        const int second = GroupAt(col, row);
        ClickCell(col, row);
        EXPECT_EQ(form.StatusText(),
                  QString("Zug Nr. 2 | %1 Steine | Rekord: %2").arg(second).arg(first));
    }
    form.BUndoClick();
    form.BUndoClick();
    EXPECT_EQ(form.GameBoard().HistoryPos(), 0);
    EXPECT_EQ(form.Record(), first); // undoing does not lower the record
    ASSERT_TRUE(FindGroup(col, row, 2));
    const int again = GroupAt(col, row);
    ClickCell(col, row);
    EXPECT_EQ(form.StatusText(),
              QString("Zug Nr. 1 | %1 Steine | Rekord: %2").arg(again).arg(std::max(again, first)));
    form.BNewClick();
    EXPECT_EQ(form.Record(), 0);
}

TEST_F(Game, ClicksThatRemoveNothingChangeNothing) {
    TMainForm& form = Start("BitmapName=\nFWidth=12\nFHeight=12\n");
    int col = 0, row = 0;
    ASSERT_TRUE(FindGroup(col, row, 2));
    QSignalSpy frames(form.Box(), &TPaintBox::FrameShown);
    const QString status = form.StatusText();
    Click(col * 32 + 5, row * 32 + 5, Qt::RightButton);
    Click(col * 32 + 5, row * 32 + 5, Qt::MiddleButton);
    int lone = -1;
    for (int c = 0; c < 12 && lone < 0; ++c)
        if (GroupAt(c, 0) == 1) lone = c;
    if (lone >= 0) Click(lone * 32 + 5, 5);
    EXPECT_EQ(frames.count(), 0);
    EXPECT_EQ(form.StatusText(), status);
    EXPECT_EQ(form.GameBoard().HistoryPos(), 0);
    EXPECT_FALSE(form.GameBoard().Marked());
}

TEST_F(Game, GameOverReportsTheBlocksLeft) {
    TMainForm& form = Start("BitmapName=\nFWidth=1\nFHeight=1\n");
    EXPECT_EQ(form.StatusText(), "Game Over – 1 Steine übrig");

    form.FHeight = 2;
    form.FColors = 2;
    do form.BNewClick(); // until both blocks have one colour
    while (GroupAt(0, 0) != 2);
    ClickCell(0, 1);
    EXPECT_EQ(form.StatusText(), "Game Over – 0 Steine übrig");
    // Undo and redo leave the game-over text.
    form.BUndoClick();
    EXPECT_EQ(form.StatusText(), "Game Over – 0 Steine übrig");
    form.BRedoClick();
    EXPECT_EQ(form.StatusText(), "Game Over – 0 Steine übrig");
}

// Frames drawn in a move: one after the removal, one at the end, and for every falling or
// shifting step one for each multiple of the animation step up to the block size.
TEST_F(Game, AMoveDrawsItsAnimationFrames) {
    for (const int speed : {3, 4, 100}) {
        SCOPED_TRACE(speed);
        TMainForm& form =
            Start("BitmapName=\nFColors=3\nAnimSpeed=" + std::to_string(speed) + "\n");
        int col, row;
        ASSERT_TRUE(FindGroup(col, row, 2));
        TField copy = form.GameBoard();
        copy.MarkGroup(col, row);
        copy.ClearMarked();
        int falls = 0, shifts = 0;
        while (copy.MarkFalling()) copy.DropMarked(), ++falls;
        while (copy.MarkShifting()) copy.ShiftMarked(), ++shifts;
        QSignalSpy frames(form.Box(), &TPaintBox::FrameShown);
        ClickCell(col, row);
        EXPECT_EQ(frames.count(), 2 + (falls + shifts) * (32 / speed));
        delete SetupForm;
        SetupForm = nullptr;
        delete MainForm;
        MainForm = nullptr;
    }
}

TEST_F(Game, TilesSetTheBlockSize) {
    test::WriteFile("Tiles40.bmp", test::BmpBytes(40, 360, 24, [](int x, int y) {
                        return std::uint32_t(qRgb(x * 6, y % 256, 90));
                    }));
    TMainForm& form = Start("BWidth=20\nBHeight=25\nBitmapName=Tiles40.bmp\n");
    EXPECT_EQ(form.BWidth, 40);
    EXPECT_EQ(form.BHeight, 40);
    EXPECT_EQ(form.size(), QSize(10 * 40 + 5, 16 * 40 + 5 + 24 + 19));
    EXPECT_TRUE(UseBlockBitmaps);
}

TEST_F(Game, FailedPicturesKeepTheTileNameAndDropTheBackground) {
    test::WriteFile("broken.jpg", "kein Bild");
    TMainForm& form = Start("BitmapName=missing.bmp\nBackground=broken.jpg\nBWidth=20\n");
    EXPECT_EQ(form.BWidth, 20);
    EXPECT_FALSE(UseBlockBitmaps);
    EXPECT_FALSE(BackBitmap);
    form.FormDestroy();
    const std::string saved = SavedFile();
    EXPECT_NE(saved.find("BitmapName=missing.bmp\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Background=\n"), std::string::npos) << saved;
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

TEST_F(Game, TilesTooLargeForTheFieldAreRefusedWithAMessage) {
    test::WriteFile("Huge.bmp", test::BmpBytes(
                                    400, 3600, 8, [](int, int) { return 1u; },
                                    [](int) { return qRgb(200, 0, 0); }));
    TMainForm& form = Start("FWidth=50\nBWidth=30\nBitmapName=Huge.bmp\n");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("zu groß")) << errors[0].toStdString();
    EXPECT_EQ(form.BWidth, 30);
    EXPECT_FALSE(UseBlockBitmaps);
    EXPECT_EQ(form.size().width(), 50 * 30 + 5);
    EXPECT_EQ(form.StatusText(), "Neues Spiel 50x16 gestartet.");
}

TEST_F(Game, AnErrorOnTheWayOutIsShown) {
    TMainForm& form = Start("BitmapName=\n");
    ASSERT_TRUE(QFile::remove("Brikkado.ini"));
    ASSERT_TRUE(QDir().mkpath("Brikkado.ini/x")); // nothing can be written there now
    form.FWidth = 33;
    TApplication::Guard([] { MainForm->FormDestroy(); });
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Unable to write to ")) << errors[0].toStdString();
}

TEST_F(Game, AnErrorInAHandlerIsShownAndTheProgramGoesOn) {
    Start("BitmapName=\n");
    struct TThrower : QObject {
        bool event(QEvent*) override { throw std::runtime_error("Fehler im Test"); }
    } object;
    QEvent event(QEvent::User);
    QApplication::sendEvent(&object, &event);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "Fehler im Test");
}

} // namespace
} // namespace brikkado
