// A main window started as the program starts it, in a folder of its own whose settings
// file the test writes first, and on a board the test lays out.
#pragma once

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "model/Random.h"
#include "render/FieldChanges.h"
#include "render/FieldPaint.h"
#include "tests/BmpFiles.h"
#include "tests/BoardText.h"
#include "tests/Pictures.h"
#include "ui/Application.h"
#include "ui/Main.h"
#include "ui/Setup.h"

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace brikkado::test {

// What a screen reader finds wrong with a window: each control a player can reach (shown, and
// taking the focus or offering an action) that has no name, or a name another one has too.
inline QStringList UnnamedControls(QWidget& window) {
    QStringList wrong, names;
    std::vector<QAccessibleInterface*> todo = {QAccessible::queryAccessibleInterface(&window)};
    while (!todo.empty()) {
        QAccessibleInterface* face = todo.back();
        todo.pop_back();
        for (int i = 0; i < face->childCount(); ++i)
            if (QAccessibleInterface* child = face->child(i)) todo.push_back(child);
        const QAccessible::State state = face->state();
        const QAccessibleActionInterface* action = face->actionInterface();
        const bool reachable =
            !state.invisible && (state.focusable || (action && !action->actionNames().isEmpty()));
        if (face->object() == &window || !reachable) continue;
        const QString name = face->text(QAccessible::Name);
        const QObject* object = face->object(); // none for the field's cells
        const QString what =
            object ? QString("%1 %2").arg(object->metaObject()->className(), object->objectName())
                   : "the cell " + face->text(QAccessible::Name);
        if (name.isEmpty())
            wrong << what + " has no name";
        else if (names.contains(name))
            wrong << what + " shares the name " + name;
        names << name;
    }
    return wrong;
}

class GameWindow : public testing::Test {
protected:
    void SetUp() override {
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        FieldPaint.Reset();
        TApplication::ShowError = [this](const QString& message) { errors << message; };
    }
    void TearDown() override {
        Stop();
        FieldPaint.Reset();
        QDir::setCurrent(previous);
    }

    static void Stop() {
        delete SetupForm;
        SetupForm = nullptr;
        delete MainForm;
        MainForm = nullptr;
    }

    // Writes the settings file (the section's lines), then starts the windows anew.
    TMainForm& Start(const std::string& settings = "") {
        Stop();
        WriteFile("Brikkado.ini", "[Brikkado]\n" + settings);
        MainForm = new TMainForm;
        TApplication::Guard([] {
            MainForm->FormCreate();
            MainForm->LoadDueBackground(); // as once the first frame is on the screen
        });
        Randomize(20261222); // the clock seeded the first game; every later one is fixed
        SetupForm = new TSetupForm;
        SetupForm->FormCreate();
        return *MainForm;
    }

    static void Click(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(MainForm->Box(), button, {}, QPoint(x, y));
    }

    // Starts the windows on a field of the board's size, then lays the board out as the
    // game's first position and draws it in the window, shown: the game draws what the
    // screen shows.
    TMainForm& Start(const BoardText& rows, const std::string& settings) {
        Start("FWidth=" + std::to_string(rows[0].size()) +
              "\nFHeight=" + std::to_string(rows.size()) + "\n" + settings);
        TField& board = MainForm->GameBoard();
        SetBoard(board, rows);
        board.SaveState();
        MainForm->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(MainForm)); // its first paint done
        MainForm->DrawBoard(0, 0);
        return *MainForm;
    }

    // The whole frame in the back buffer, what lies outside the screen's view drawn too.
    static PictureText WholeFrame() {
        RenderOwed(MainForm->GameBoard(), Everywhere);
        return Picture(*FieldPaint.FieldBitmap);
    }

    // The frame DrawField makes of the board at these offsets with the window's block size;
    // the game's own back buffer is left as it was.
    static PictureText Frame(const BoardText& rows, int dx = 0, int dy = 0) {
        TField board;
        SetBoard(board, rows);
        std::unique_ptr<TBitmap> kept = std::move(FieldPaint.FieldBitmap);
        RenderField(board, MainForm->BWidth, MainForm->BHeight, dx, dy, false);
        const PictureText picture = Picture(*FieldPaint.FieldBitmap);
        FieldPaint.FieldBitmap = std::move(kept);
        return picture;
    }

    // From now on every frame that reaches the paint box goes into Shown, with the status
    // text as the frame goes up.
    struct TShown {
        PictureText Picture;
        QString Status;
    };
    void RecordFrames() {
        Shown.clear();
        QObject::connect(MainForm->Box(), &TPaintBox::FrameShown, MainForm, [this] {
            Shown.push_back({Picture(*FieldPaint.FieldBitmap), MainForm->StatusText()});
        });
    }

    static void ClickCell(int col, int row) {
        Click(col * MainForm->BWidth + 1, row * MainForm->BHeight + 1);
    }

    static void WriteFile(const QString& name, const std::string& bytes) {
        test::WriteFile(name, bytes);
    }

    static std::string SavedFile() {
        QFile file("Brikkado.ini");
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<missing>";
    }

    QTemporaryDir dir;
    QString previous;
    QStringList errors;
    std::vector<TShown> Shown;
};

} // namespace brikkado::test
