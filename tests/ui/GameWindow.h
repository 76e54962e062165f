// A main window started as the program starts it, in a folder of its own whose settings
// file the test writes first.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "render/FieldPaint.h"
#include "tests/BmpFiles.h"
#include "ui/Application.h"
#include "ui/Main.h"
#include "ui/Setup.h"

namespace brikkado::test {

class GameWindow : public testing::Test {
protected:
    void SetUp() override {
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        Colors = DefaultColors;
        TApplication::ShowError = [this](const QString& message) { errors << message; };
    }
    void TearDown() override {
        delete SetupForm;
        SetupForm = nullptr;
        delete MainForm;
        MainForm = nullptr;
        BackBitmap.reset();
        FieldBitmap.reset();
        UseBlockBitmaps = false;
        QDir::setCurrent(previous);
    }

    // Writes the settings file (the section's lines), then starts the windows.
    TMainForm& Start(const std::string& settings = "") {
        WriteFile("Brikkado.ini", "[Brikkado]\n" + settings);
        MainForm = new TMainForm;
        TApplication::Guard([] { MainForm->FormCreate(); });
        SetupForm = new TSetupForm;
        SetupForm->FormCreate();
        return *MainForm;
    }

    static void Click(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(MainForm->Box(), button, {}, QPoint(x, y));
    }

    // The size of the group at a cell, read from a copy of the board.
    static int GroupAt(int col, int row) {
        TField copy = MainForm->GameBoard();
        return copy.MarkGroup(col, row);
    }

    // Some cell whose group has at least min blocks (and, if given, fewer than below).
    static bool FindGroup(int& col, int& row, int min, int below = 1 << 30) {
        const TField& board = MainForm->GameBoard();
        for (row = 0; row < board.Height(); ++row)
            for (col = 0; col < board.Width(); ++col) {
                const int size = GroupAt(col, row);
                if (size >= min && size < below) return true;
            }
        return false;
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
};

} // namespace brikkado::test
