#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeView>

#include <qpa/qwindowsysteminterface.h>

#include <algorithm>

#include "platform/FileNames.h"
#include "tests/ui/GameWindow.h"
#include "ui/UpDown.h"

namespace brikkado {
namespace {

// The dialog shown from the tool button, with what the test does while it is open.
class Dialog : public test::GameWindow {
protected:
    static TSetupForm& Controls() { return *SetupForm; }

    // Opens the dialog, runs act inside it, and closes it as act leaves it to close.
    void WhileOpen(const std::function<void()>& act) {
        QTimer::singleShot(0, [act] {
            act();
            if (SetupForm->isVisible()) SetupForm->close();
        });
        MainForm->BSetupClick();
    }

    std::string Strip(int tile, const char* name) {
        WriteFile(name, test::BmpBytes(tile, 9 * tile, 24, [](int, int y) {
                      return std::uint32_t(qRgb(y % 256, 0, 0));
                  }));
        return QDir::current().filePath(name).toStdString();
    }

    void Choose(const std::string& file) {
        SetupForm->ShowOpenDialog = [file](TOpenPictureDialog& dialog) {
            dialog.FileName = QString::fromStdString(file);
            return true;
        };
    }
};

TEST_F(Dialog, OpensWithOkDisabledAndCancelOrCloseChangesNothing) {
    TMainForm& form = Start({"AAB", "CDB"}, "BitmapName=\nAnimSpeed=100\n");
    ClickCell(0, 0);
    const QString status = form.StatusText();
    for (const bool viaCancel : {true, false}) {
        WhileOpen([&] {
            EXPECT_EQ(SetupForm->windowTitle(), "Brikkado-Einstellungen");
            EXPECT_FALSE(Controls().BOK->isEnabled());
            EXPECT_TRUE(Controls().BCancel->isEnabled());
            EXPECT_EQ(Controls().CFWidth->Position(), 3);
            Controls().CFWidth->Step(true);
            EXPECT_TRUE(Controls().BOK->isEnabled());
            if (viaCancel) Controls().BCancel->click();
        });
        EXPECT_EQ(form.FWidth, 3);
        EXPECT_EQ(form.GameBoard().HistoryPos(), 1); // no new game
        EXPECT_EQ(form.StatusText(), status);
    }
}

TEST_F(Dialog, ATypedNumberEnablesNothingButIsTakenOverOnOk) {
    TMainForm& form = Start("BitmapName=\nAnimSpeed=3\n");
    WhileOpen([&] {
        Controls().EFWidth->setText("9");
        Controls().EFHeight->setText("abc"); // not a number: the position stays
        Controls().EBWidth->setText("200");  // out of range: the position stays
        EXPECT_FALSE(Controls().BOK->isEnabled());
        Controls().CAnimSpeed->Step(true);
        ASSERT_TRUE(Controls().BOK->isEnabled());
        Controls().BOK->click();
    });
    EXPECT_EQ(form.FWidth, 9);
    EXPECT_EQ(form.FHeight, 16);
    EXPECT_EQ(form.BWidth, 32);
    EXPECT_EQ(form.AnimSpeed, 4);
    EXPECT_EQ(form.StatusText(), "Neues Spiel 9x16 gestartet.");
    EXPECT_EQ(form.size().width(), std::max(9 * 32 + 5, form.StatusWidthFor({9, 16})));
}

// What OK confirms is in the file at once, where the close would write it; a failed write
// says so as the close does.
TEST_F(Dialog, OkSavesAtOnceWhereTheCloseWould) {
    const struct {
        const char* name;
        bool keeps, writable;
        const char* file; // what it holds after OK
    } cases[] = {
        {"the player's folder", true, true, "FWidth=4\n"},
        {"a folder not the game's to write", false, true, "[Brikkado]\nFWidth=3\nBitmapName=\n"},
        {"a file that cannot be written", true, false, nullptr},
    };
    for (const auto& c : cases) {
        TMainForm& form = Start("FWidth=3\nBitmapName=\n");
        if (!c.keeps) form.KeepNoSettings();
        if (!c.writable) {
            ASSERT_TRUE(QFile::remove("Brikkado.ini"));
            ASSERT_TRUE(QDir().mkpath("Brikkado.ini/x"));
        }
        errors.clear();
        TApplication::Guard([&] {
            WhileOpen([&] {
                Controls().CFWidth->Step(true);
                Controls().BOK->click();
            });
        });
        EXPECT_EQ(form.FWidth, 4) << c.name;
        if (c.writable) {
            const std::string saved = SavedFile();
            EXPECT_TRUE(c.keeps ? saved.find(c.file) != std::string::npos : saved == c.file)
                << c.name << saved;
            EXPECT_TRUE(errors.isEmpty()) << c.name;
        } else {
            ASSERT_EQ(errors.size(), 1) << c.name;
            EXPECT_TRUE(errors[0].startsWith("Unable to write to ")) << errors[0].toStdString();
        }
        QDir("Brikkado.ini").removeRecursively();
    }
}

// Names come into the edits as a line of the settings file can hold them: a pasted line
// break or tab is dropped, the rest of the text kept.
TEST_F(Dialog, FileNamesTakeNoControlCharacters) {
    Start("BitmapName=\n");
    for (QLineEdit* edit : {Controls().EBitmap, Controls().EBackground}) {
        edit->setEnabled(true);
        edit->clear();
        edit->insert("Bild\nzwei\t.jpg\r");
        EXPECT_EQ(edit->text(), "Bildzwei.jpg");
    }
}

TEST_F(Dialog, AColourAloneStartsANewGameOfTheSameSize) {
    TMainForm& form = Start({"AABCDE", "FGHIAB", "CDEFGH"}, "BitmapName=\nAnimSpeed=100\n");
    ClickCell(0, 0);
    ASSERT_EQ(form.GameBoard().HistoryPos(), 1);
    WhileOpen([&] {
        SetupForm->ShowColorDialog = [](TColor& color) {
            EXPECT_EQ(color, DefaultColors[3]); // the panel's colour to start from
            color = 0x00123456;
            return true;
        };
        SetupForm->ColorPanels[3]->Clicked();
        EXPECT_EQ(SetupForm->ColorPanels[3]->Color(), 0x00123456u);
        EXPECT_EQ(FieldPaint.Colors[3], DefaultColors[3]); // not before OK
        Controls().BOK->click();
    });
    EXPECT_EQ(FieldPaint.Colors[3], 0x00123456u);
    EXPECT_EQ(form.GameBoard().HistoryPos(), 0);
    EXPECT_EQ(form.StatusText(), "Neues Spiel 6x3 gestartet.");
}

// A swatch is reached by Tab and asks by Space or Return; closed, the colour dialog leaves the
// focus on it, wherever it had moved meanwhile.
TEST_F(Dialog, ASwatchAsksByItsKeysAndKeepsTheFocus) {
    Start("BitmapName=\n");
    MainForm->show();
    WhileOpen([&] {
        TColorPanel* swatch = SetupForm->ColorPanels[2];
        EXPECT_TRUE(swatch->focusPolicy() & Qt::TabFocus);
        // Tab comes to the swatches after the pictures' controls, the rest as it was.
        const auto nextStop = [](QWidget* from) {
            QWidget* next = from->nextInFocusChain();
            while (!(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
            return next;
        };
        EXPECT_EQ(nextStop(Controls().BCancel), Controls().EFWidth);
        EXPECT_EQ(nextStop(Controls().BBackground), SetupForm->ColorPanels[0]);
        EXPECT_EQ(nextStop(SetupForm->ColorPanels[1]), swatch);
        int asked = 0;
        SetupForm->ShowColorDialog = [&](TColor&) {
            ++asked;
            Controls().EFWidth->setFocus(); // as the colour dialog's own controls take it
            return false;
        };
        swatch->setFocus();
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
            QTest::keyClick(swatch, key);
            EXPECT_EQ(SetupForm->focusWidget(), swatch);
        }
        EXPECT_EQ(asked, 2);
    });
}

// Return in the file name's field while its list of completions is open. The window system
// may give the settings dialog the focus as soon as the file dialog hides, before the list
// has gone (with a screen reader running, it does): the dialog must still take the keys, the
// focus on the button the file dialog was asked from.
TEST_F(Dialog, AFileChosenByReturnOverItsCompletionsLeavesTheFocusOnItsButton) {
#ifdef _WIN32
    if (QGuiApplication::platformName() == "offscreen")
        GTEST_SKIP() << "the offscreen platform on Windows drops the focus only after the file "
                        "dialog has hidden, where the race no longer lies";
#endif
    Start("BitmapName=\n");
    Strip(32, "Default32.bmp");
    WhileOpen([&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(SetupForm));
        Controls().CBitmap->setChecked(true);
        Controls().BBitmap->setFocus();
        struct TFocusOnHide : QObject {
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Hide)
                    QWindowSystemInterface::handleWindowActivated<
                        QWindowSystemInterface::SynchronousDelivery>(SetupForm->windowHandle());
                return false;
            }
        } focusOnHide;
        QTimer::singleShot(0, [&focusOnHide] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(files);
            files->installEventFilter(&focusOnHide);
            const auto* list = files->findChild<QTreeView*>("treeView");
            EXPECT_TRUE(
                QTest::qWaitFor([list] { return list->model()->rowCount(list->rootIndex()) > 0; }));
            QTest::keyClicks(files->findChild<QLineEdit*>("fileNameEdit"), "Default32.bmp");
            QWidget* completions = nullptr;
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return completions = QApplication::activePopupWidget(); }));
            if (completions) QTest::keyClick(completions, Qt::Key_Return);
            if (files->isVisible()) files->reject();
        });
        Controls().BBitmap->click();
        EXPECT_EQ(Controls().EBitmap->text(), "Default32.bmp");
        EXPECT_EQ(QApplication::activeWindow(), SetupForm);
        EXPECT_EQ(QApplication::focusWidget(), Controls().BBitmap);
    });
}

TEST_F(Dialog, AChosenStripSetsTheBlockSizeAtOnceAndDisablesCancel) {
    TMainForm& form = Start("FHeight=8\nBitmapName=\n");
    const std::string strip = Strip(48, "Holz48.bmp");
    WhileOpen([&] {
        Controls().CBitmap->setChecked(true);
        Choose(strip);
        Controls().BBitmap->click();
        EXPECT_EQ(Controls().EBitmap->text(), "Holz48.bmp"); // relative to the current folder
        EXPECT_EQ(Controls().CBWidth->Position(), 48);
        EXPECT_EQ(Controls().CBHeight->Position(), 48);
        EXPECT_FALSE(Controls().CBWidth->isEnabled());
        EXPECT_FALSE(Controls().EBHeight->isEnabled());
        EXPECT_FALSE(Controls().BCancel->isEnabled());
        EXPECT_TRUE(FieldPaint.UseBlockBitmaps); // the renderer has the tiles already
        EXPECT_EQ(Controls().LPixSize->text(), QString("%1x%2 Pixel")
                                                   .arg(10 * 48 + SetupForm->ExtraWidth)
                                                   .arg(8 * 48 + SetupForm->ExtraHeight));
        Controls().BOK->click();
    });
    EXPECT_EQ(form.BitmapName, "Holz48.bmp");
    EXPECT_EQ(form.BWidth, 48);
    EXPECT_EQ(form.size().width(), 10 * 48 + 5);
}

// The size shown is the size the window takes: the narrow window's least width, the real
// edge of tiles beyond the up-downs' range; a field too large for the screen shows its whole
// size and that it will scroll.
TEST_F(Dialog, ThePredictedSizeIsTheSizeTheWindowTakes) {
    TMainForm& form = Start("FWidth=1\nFHeight=3\nBWidth=20\nBHeight=20\nBitmapName=\n");
    form.show();
    const auto shown = [&] {
        const QSize size = form.frameGeometry().size();
        return QString("%1x%2 Pixel").arg(size.width()).arg(size.height());
    };
    WhileOpen([&] { EXPECT_EQ(Controls().LPixSize->text(), shown()); });
    const std::string strip = Strip(120, "Gross120.bmp");
    QString predicted;
    WhileOpen([&] {
        Controls().CFWidth->SetPosition(3);
        Controls().CBitmap->setChecked(true);
        Choose(strip);
        Controls().BBitmap->click();
        EXPECT_EQ(Controls().CBWidth->Position(), 99);
        predicted = Controls().LPixSize->text();
        Controls().BOK->click();
    });
    EXPECT_EQ(form.BWidth, 120);
    EXPECT_EQ(predicted, shown());
    WhileOpen([&] {
        while (Controls().CFWidth->Position() < 99) Controls().CFWidth->Step(true);
        while (Controls().CFHeight->Position() < 99) Controls().CFHeight->Step(true);
        EXPECT_EQ(Controls().LPixSize->text(), QString("%1x%2 Pixel")
                                                   .arg(99 * 120 + SetupForm->ExtraWidth)
                                                   .arg(99 * 120 + SetupForm->ExtraHeight));
        EXPECT_EQ(Controls().LCommercial->text(), "Spielfeld mit Bildlauf.");
        // Without the tiles the up-downs' block size counts again.
        Controls().CBitmap->setChecked(false);
        EXPECT_EQ(Controls().LPixSize->text(), QString("%1x%2 Pixel")
                                                   .arg(99 * 99 + SetupForm->ExtraWidth)
                                                   .arg(99 * 99 + SetupForm->ExtraHeight));
        while (Controls().CFWidth->Position() > 1) Controls().CFWidth->Step(false);
        while (Controls().CFHeight->Position() > 3) Controls().CFHeight->Step(false);
        EXPECT_EQ(Controls().LCommercial->text(), "Viel Vergnügen!");
    });
    // Tiles that would make the field too large are not used: the prediction is the up-downs'
    // block size, the player is told, and the window takes the size foretold.
    const std::string huge = Strip(200, "Gross200.bmp");
    WhileOpen([&] {
        while (Controls().CFWidth->Position() < 99) Controls().CFWidth->Step(true);
        Choose(huge);
        Controls().BBitmap->click();
        EXPECT_EQ(Controls().LPixSize->text(), QString("%1x%2 Pixel")
                                                   .arg(99 * 99 + SetupForm->ExtraWidth)
                                                   .arg(3 * 99 + SetupForm->ExtraHeight));
        EXPECT_EQ(Controls().LCommercial->text(), "Zu groß für Bitmapsteine.");
        predicted = Controls().LPixSize->text();
        Controls().BOK->click();
    });
    EXPECT_EQ(form.BWidth, 99);
    EXPECT_FALSE(FieldPaint.UseBlockBitmaps);
    EXPECT_EQ(form.Box()->size(), QSize(99 * 99, 3 * 99));
}

// The dialog opens where it opened the first time, centred on the screen.
TEST_F(Dialog, OpensInTheSamePlaceEveryTime) {
    Start("BitmapName=\n");
    MainForm->show();
    QList<QRect> places;
    for (int i = 0; i < 3; ++i) WhileOpen([&] { places << SetupForm->geometry(); });
    EXPECT_EQ(places[1], places[0]);
    EXPECT_EQ(places[2], places[0]);
    EXPECT_EQ(places[0].center(), SetupForm->screen()->availableGeometry().center());
}

// The dialog is made for its own size alone: maximised anyway, it returns to it at once.
TEST_F(Dialog, AMaximisedDialogReturnsToItsSize) {
    Start("BitmapName=\n");
    MainForm->show();
    WhileOpen([&] {
        const QSize size = SetupForm->size();
        SetupForm->setWindowState(Qt::WindowMaximized);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_FALSE(SetupForm->windowState() & Qt::WindowMaximized);
        EXPECT_EQ(SetupForm->size(), size);
    });
}

// Every text of the label below the colours shows whole in its fixed width.
TEST_F(Dialog, TheHintsFitTheirLabel) {
#ifdef _WIN32
    if (QGuiApplication::platformName() == "offscreen")
        GTEST_SKIP() << "the offscreen platform has no real fonts on Windows";
#endif
    Start("BitmapName=\n");
    const QLabel& label = *Controls().LCommercial;
    for (const QString text :
         {"Viel Vergnügen!", "Spielfeld mit Bildlauf.", "Zu groß für Bitmapsteine."})
        EXPECT_LE(label.fontMetrics().horizontalAdvance(text), label.width()) << text.toStdString();
}

TEST_F(Dialog, OpensWithTheFocusOnTheFirstUsableButton) {
    Start("BitmapName=\n");
    WhileOpen([&] { EXPECT_EQ(SetupForm->focusWidget(), Controls().BCancel); });
}

TEST_F(Dialog, AFileThatIsNoBitmapUnchecksTheTiles) {
    TMainForm& form = Start("BitmapName=\n");
    WriteFile("text.bmp", "kein Bild");
    WhileOpen([&] {
        Controls().CBitmap->setChecked(true);
        Choose(QDir::current().filePath("text.bmp").toStdString());
        Controls().BBitmap->click();
        EXPECT_FALSE(Controls().CBitmap->isChecked());
        EXPECT_EQ(Controls().EBitmap->text(), "text.bmp");
        EXPECT_TRUE(Controls().CBWidth->isEnabled());
        EXPECT_TRUE(Controls().EBWidth->isEnabled());
        EXPECT_FALSE(Controls().BCancel->isEnabled());
        Controls().BOK->click();
    });
    EXPECT_EQ(form.BitmapName, "");
}

TEST_F(Dialog, UncheckingThePicturesEmptiesTheirSettings) {
    Strip(32, "Default32.bmp");
    QImage(64, 64, QImage::Format_RGB32).save("DefaultBack.jpg", "JPEG");
    TMainForm& form = Start("BWidth=32\n");
    ASSERT_TRUE(FieldPaint.UseBlockBitmaps);
    ASSERT_TRUE(FieldPaint.BackBitmap);
    WhileOpen([&] {
        EXPECT_TRUE(Controls().CBitmap->isChecked());
        EXPECT_TRUE(Controls().CBackground->isChecked());
        Controls().CBitmap->setChecked(false);
        Controls().CBackground->setChecked(false);
        EXPECT_TRUE(Controls().BOK->isEnabled());
        Controls().CBWidth->Step(false);
        Controls().BOK->click();
    });
    EXPECT_EQ(form.BitmapName, "");
    EXPECT_EQ(form.Background, "");
    EXPECT_FALSE(FieldPaint.UseBlockBitmaps);
    EXPECT_FALSE(FieldPaint.BackBitmap);
    EXPECT_EQ(form.BWidth, 31);
}

TEST_F(Dialog, ClosingAfterAChosenStripPutsTheWindowsTilesBack) {
    const std::string own = Strip(32, "Default32.bmp");
    const std::string other = Strip(40, "Other.bmp");
    TMainForm& form = Start("");
    ASSERT_EQ(form.BWidth, 32);
    WhileOpen([&] {
        Choose(other);
        Controls().BBitmap->click();
        EXPECT_EQ(FieldPaint.BlockBitmaps[0]->Width(), 40);
    }); // closed by the title bar
    EXPECT_EQ(form.BitmapName, "Default32.bmp");
    EXPECT_TRUE(FieldPaint.UseBlockBitmaps);
    EXPECT_EQ(FieldPaint.BlockBitmaps[0]->Width(), 32);
    // Tiles the field could not take stay out of use.
    Strip(200, "Gross200.bmp");
    Start("FWidth=99\nBitmapName=Gross200.bmp\n");
    ASSERT_FALSE(FieldPaint.UseBlockBitmaps);
    WhileOpen([&] {
        Choose(other);
        Controls().BBitmap->click();
    });
    EXPECT_FALSE(FieldPaint.UseBlockBitmaps);
}

TEST_F(Dialog, TheControlsKeepTheirRangesAndHints) {
    Start("BitmapName=\nFColors=8\n");
    MainForm->ShowSettingsIn(*SetupForm);
    SetupForm->FormShow();
    TUpDown& colours = *Controls().CFColors;
    EXPECT_EQ(colours.Max(), 9);
    QSignalSpy clicks(&colours, &TUpDown::Click);
    colours.Step(true);
    colours.Step(true); // no wrapping at the end, and no event without a change
    EXPECT_EQ(colours.Position(), 9);
    EXPECT_EQ(clicks.count(), 1);
    colours.SetPosition(3); // from code: no event
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(Controls().EFColors->text(), "3");
    QTest::keyClick(Controls().EFColors, Qt::Key_Down);
    EXPECT_EQ(colours.Position(), 2);
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(SetupForm->ColorPanels[0]->toolTip(), "Hintergrundfarbe");
    EXPECT_EQ(SetupForm->ColorPanels[9]->toolTip(), "Farbe Nr. 9");
    EXPECT_EQ(SetupForm->ColorPanels[6]->geometry(), QRect(28, 36, 20, 20));
    EXPECT_TRUE(Controls().BOK->text() == "OK" && Controls().BCancel->text() == "Abbrechen");
    EXPECT_EQ(Controls().BBitmap->text(), QString(QChar(0x2026)));
}

// A screen reader finds every control by a name of its own, the numbers with their ranges,
// and each colour swatch as a button named by its colour, whose press asks for another.
// The number fields are spin buttons with their value and range, which a screen reader can
// set as the arrows step it (the field's size foretold, OK enabled); every field gives its
// whole text in one run of attributes.
TEST_F(Dialog, AScreenReaderReadsAndSetsTheNumbersAndReadsNamesWhole) {
    Start("BitmapName=Default32.bmp\n");
    WhileOpen([&] {
        QAccessibleInterface* width = QAccessible::queryAccessibleInterface(Controls().EFWidth);
        EXPECT_EQ(width->role(), QAccessible::SpinBox);
        QAccessibleValueInterface* value = width->valueInterface();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->currentValue().toInt(), 10);
        EXPECT_EQ(value->minimumValue().toInt(), 1);
        EXPECT_EQ(value->maximumValue().toInt(), 99);
        const QString before = Controls().LPixSize->text();
        value->setCurrentValue(12);
        EXPECT_EQ(Controls().EFWidth->text(), "12");
        EXPECT_NE(Controls().LPixSize->text(), before) << "the size foretold anew";
        EXPECT_TRUE(Controls().BOK->isEnabled());
        value->setCurrentValue(500);
        EXPECT_EQ(value->currentValue().toInt(), 99);
        for (QLineEdit* edit : {Controls().EBitmap, Controls().EFHeight}) {
            QAccessibleTextInterface* text =
                QAccessible::queryAccessibleInterface(edit)->textInterface();
            ASSERT_NE(text, nullptr);
            const int count = text->characterCount();
            for (const int offset : {0, count - 1, count}) {
                int start = -1, end = -1;
                text->attributes(offset, &start, &end);
                EXPECT_EQ(std::pair(start, end), std::pair(0, count)) << offset;
            }
            EXPECT_EQ(text->text(0, count), edit->text());
        }
        EXPECT_EQ(QAccessible::queryAccessibleInterface(Controls().EBitmap)->role(),
                  QAccessible::EditableText);
        int start = 0, end = 0;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(Controls().EBitmap)
                      ->textInterface()
                      ->textAtOffset(3, QAccessible::WordBoundary, &start, &end),
                  "Default32");
    });
}

TEST_F(Dialog, AScreenReaderNamesEveryControl) {
    Start("BitmapName=\n");
    int asked = 0;
    WhileOpen([&] {
        EXPECT_EQ(test::UnnamedControls(*SetupForm), QStringList());
        QAccessibleInterface* width = QAccessible::queryAccessibleInterface(Controls().EFWidth);
        EXPECT_EQ(width->text(QAccessible::Name), "Spielfeldgröße: Breite");
        EXPECT_EQ(width->text(QAccessible::Description), "Von 1 bis 99");
        EXPECT_EQ(
            QAccessible::queryAccessibleInterface(Controls().BBackground)->text(QAccessible::Name),
            "Hintergrundbild auswählen …");
        QAccessibleInterface* swatch =
            QAccessible::queryAccessibleInterface(SetupForm->ColorPanels[3]);
        EXPECT_EQ(swatch->role(), QAccessible::Button);
        EXPECT_EQ(swatch->text(QAccessible::Name), "Farbe Nr. 3: Blau, #0000C0");
        EXPECT_EQ(QAccessible::queryAccessibleInterface(SetupForm->ColorPanels[0])
                      ->text(QAccessible::Name),
                  "Hintergrundfarbe: Nachtblau, #102030");
        SetupForm->ShowColorDialog = [&asked](TColor&) { return ++asked, false; };
        swatch->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(asked, 0) << "the press returns before the colour dialog opens";
        QCoreApplication::processEvents();
    });
    EXPECT_EQ(asked, 1);
}

// Every control where the layout puts it, the layout 6 pixels inside the dialog's edges, so
// that the group boxes' frames are not the dialog's edge; labels take the size of their text,
// so only their place counts, and the predicted size keeps to one line.
TEST_F(Dialog, TheControlsLieWhereTheLayoutPutsThem) {
    Start("BitmapName=\n");
    MainForm->ShowSettingsIn(*SetupForm);
    SetupForm->FormShow();
    const TSetupForm& d = Controls();
    const std::pair<const QWidget*, QRect> sized[] = {
        {d.GFB, {0, 1, 109, 161}},         {d.EFWidth, {8, 32, 25, 21}},
        {d.CFWidth, {33, 32, 15, 21}},     {d.EFHeight, {60, 32, 25, 21}},
        {d.CFHeight, {85, 32, 15, 21}},    {d.EBWidth, {8, 72, 25, 21}},
        {d.CBWidth, {33, 72, 15, 21}},     {d.EBHeight, {60, 72, 25, 21}},
        {d.CBHeight, {85, 72, 15, 21}},    {d.EFColors, {8, 128, 25, 21}},
        {d.CFColors, {33, 128, 15, 21}},   {d.GAnim, {0, 168, 109, 65}},
        {d.EAnimSpeed, {8, 32, 25, 21}},   {d.CAnimSpeed, {33, 32, 15, 21}},
        {d.GBitmap, {116, 1, 159, 49}},    {d.EBitmap, {8, 20, 121, 21}},
        {d.BBitmap, {130, 20, 21, 21}},    {d.GBackground, {116, 56, 159, 49}},
        {d.EBackground, {8, 20, 121, 21}}, {d.BBackground, {130, 20, 21, 21}},
        {d.GColors, {116, 111, 159, 66}},  {d.LCommercial, {116, 188, 159, 13}},
        {d.BOK, {120, 208, 75, 25}},       {d.BCancel, {200, 208, 75, 25}},
    };
    // The layout's own places of the dialog's direct children, inside its margin.
    const auto inDialog = [&](const QWidget* control, QPoint at) {
        return control->parentWidget() == SetupForm ? at + QPoint(6, 6) : at;
    };
    EXPECT_EQ(SetupForm->size(), QSize(275 + 12, 233 + 12));
    for (const auto& [control, where] : sized)
        EXPECT_EQ(control->geometry(), QRect(inDialog(control, where.topLeft()), where.size()))
            << control->objectName().toStdString();
    const std::pair<const QWidget*, QPoint> placed[] = {
        {d.LFSize, {8, 18}},        {d.LBSize, {8, 58}},     {d.LPixSize, {8, 96}},
        {d.LFColors, {8, 114}},     {d.LAnimSpeed, {8, 18}}, {d.CBitmap, {124, 0}},
        {d.CBackground, {124, 55}},
    };
    for (const auto& [control, where] : placed)
        EXPECT_EQ(control->pos(), inDialog(control, where)) << control->objectName().toStdString();
    EXPECT_LE(d.LPixSize->geometry().bottom(), d.LFColors->geometry().top() - 1);
    EXPECT_EQ(d.LPixSize->text().count('\n'), 0);
}

// With a 20-point font the whole layout grows as much as its longest text needs: every text
// fits its control, the controls keep their places relative to each other.
TEST_F(Dialog, ALargerFontGrowsTheLayoutSoNothingIsCut) {
    const QFont plain = QApplication::font();
    QFont large = plain;
    large.setPointSize(20);
    QApplication::setFont(large);
    const auto restore = qScopeGuard([&] { QApplication::setFont(plain); });
    Start("BitmapName=\n");
    WhileOpen([&] {
        const TSetupForm& d = Controls();
        EXPECT_GT(SetupForm->width(), 275);
        EXPECT_GT(SetupForm->height(), 233);
        for (const QAbstractButton* button :
             std::initializer_list<const QAbstractButton*>{d.BOK, d.BCancel, d.CBitmap}) {
            const QFontMetrics metrics(button->font());
            EXPECT_GE(button->width(), metrics.horizontalAdvance(button->text()))
                << button->objectName().toStdString();
            EXPECT_GE(button->height(), metrics.height());
        }
        for (const QLabel* label : {d.LFSize, d.LBSize, d.LPixSize, d.LFColors, d.LAnimSpeed}) {
            EXPECT_LE(label->geometry().right(), label->parentWidget()->width())
                << label->objectName().toStdString();
            EXPECT_GE(label->height(), QFontMetrics(label->font()).height());
        }
        EXPECT_LT(d.EFWidth->geometry().right(), d.CFWidth->geometry().left() + 1);
        EXPECT_LE(d.BCancel->geometry().right(), SetupForm->width());
        EXPECT_LE(SetupForm->ColorPanels[9]->geometry().right(), d.GColors->width());
    });
}

TEST_F(Dialog, NeitherEnterNorEscapeClosesIt) {
    TMainForm& form = Start("BitmapName=\n");
    WhileOpen([&] {
        Controls().CFWidth->Step(true);
        QTest::keyClick(SetupForm, Qt::Key_Return);
        QTest::keyClick(SetupForm, Qt::Key_Escape);
        EXPECT_TRUE(SetupForm->isVisible());
    });
    EXPECT_EQ(form.FWidth, 10);
}

// The file dialogs' filters as the dialog offers them.
TEST(FileFilter, DescriptionsAsTheyStandAndPatternsForEach) {
    const struct {
        const char* filter;
        QStringList descriptions;
        QList<QStringList> patterns;
    } cases[] = {
        {"Bitmaps (*.bmp)|*.bmp|Alle Dateien (*.*)|*.*",
         {"Bitmaps (*.bmp)", "Alle Dateien (*.*)"},
         {{"*.bmp"}, {"*"}}},
        {"JPEG-Dateien (*.jpg,*.jpeg)|*.jpg;*.jpeg|Alle Dateien (*.*)|*.*",
         {"JPEG-Dateien (*.jpg,*.jpeg)", "Alle Dateien (*.*)"},
         {{"*.jpg", "*.jpeg"}, {"*"}}},
        {"Nur|*.a|Rest ohne Muster", {"Nur"}, {{"*.a"}}},
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        const TFileFilter parsed = ParseFilter(c.filter);
        EXPECT_EQ(parsed.Descriptions, c.descriptions) << c.filter;
        EXPECT_EQ(parsed.Patterns, c.patterns) << c.filter;
    }
}

TEST(RelativeFileName, KeepsOnlyWhatLiesBelowTheCurrentFolder) {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir(dir.path()).mkpath("game/Steine"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("gameplus"));
    ASSERT_TRUE(QDir::setCurrent(dir.filePath("game")));
    const QString game = QDir::currentPath();
    const std::pair<QString, QString> cases[] = {
        {game + "/Holz.bmp", "Holz.bmp"},
        {game + "/Steine/Holz.bmp", QDir::toNativeSeparators("Steine/Holz.bmp")},
        {game + "/Steine/../Holz.bmp", "Holz.bmp"},
        {"Holz.bmp", "Holz.bmp"},
        {dir.filePath("Holz.bmp"), dir.filePath("Holz.bmp")}, // elsewhere: as given
        {dir.filePath("gameplus/Holz.bmp"), dir.filePath("gameplus/Holz.bmp")}, // a name prefix
#ifdef _WIN32
        {dir.filePath("GAME/Holz.bmp"), "Holz.bmp"}, // Windows ignores the case of A to Z
#else
        {dir.filePath("GAME/Holz.bmp"), dir.filePath("GAME/Holz.bmp")}, // another case: elsewhere
#endif
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(RelativeFileName(name), expected) << name.toStdString();
    QDir::setCurrent(previous);
}

// A drive letter that stands for a network share counts as the share: a file reached through
// another drive for the same share lies in the current folder too.
TEST(RelativeFileName, ComparesNetworkDrivesByTheirShares) {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    for (const char* folder : {"game", "alias", "other"})
        ASSERT_TRUE(QDir(dir.path()).mkpath(folder));
    const QString native = QDir::toNativeSeparators(dir.path()), sep = QDir::separator();
    // Put back however the test ends: a failed assertion must not leave the stand-in for the
    // tests that follow.
    const auto restore = qScopeGuard([kept = UniversalName, previous] {
        UniversalName = kept;
        QDir::setCurrent(previous);
    });
    UniversalName = [&](const QString& full) {
        for (const char* drive : {"game", "alias"})
            if (full.startsWith(native + sep + drive))
                return "\\\\server\\spiele" + full.mid((native + sep + drive).size());
        return full;
    };
    ASSERT_TRUE(QDir::setCurrent(dir.filePath("game")));
    EXPECT_EQ(RelativeFileName(dir.filePath("alias/Holz.bmp")), "Holz.bmp");
    EXPECT_EQ(RelativeFileName(dir.filePath("game/Holz.bmp")), "Holz.bmp");
    EXPECT_EQ(RelativeFileName(dir.filePath("other/Holz.bmp")), dir.filePath("other/Holz.bmp"));
}

} // namespace
} // namespace brikkado
