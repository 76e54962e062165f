#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <functional>

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include "settings/LoadStore.h"
#include "tests/BmpFiles.h"
#include "ui/Application.h"
#include "ui/Main.h"
#include "ui/Session.h"
#include "ui/Setup.h"
#include "ui/UpDown.h"

namespace brikkado {
namespace {

// A whole game as the program plays it, in the real event loop: in a folder of its own that
// holds a settings file, which the game may or may not keep.
class Session : public testing::Test {
protected:
    static constexpr const char* Stored = "[Brikkado]\nFWidth=3\nFHeight=3\nBitmapName=\n"
                                          "Background=\nAnimSpeed=1\n";
    void SetUp() override {
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        TApplication::ShowError = [this](const QString& message) { boxes << message; };
        TApplication::ShowWarning = [this](const QString& message) { boxes << message; };
    }
    void TearDown() override { QDir::setCurrent(previous); }

    void Store(bool writable) {
        QFile::setPermissions("Brikkado.ini", QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove("Brikkado.ini");
        test::WriteFile("Brikkado.ini", Stored);
        if (!writable)
            QFile::setPermissions("Brikkado.ini",
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    static std::string File() {
        QFile file("Brikkado.ini");
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<missing>";
    }

    // Plays the game until end ends it, run from the event loop once it is there; gives the
    // exit status, or -1 when the game had not ended after 20 s.
    int Play(const std::function<void()>& end, bool keepsSettings = true,
             const QStringList& notCopied = {}) {
        QTimer::singleShot(0, end);
        bool late = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&late] {
            late = true;
            if (MainForm) MainForm->EndSession();
        });
        watchdog.start(20000);
        const int status =
            PlayGame({QDir::currentPath().toStdString(), {}, notCopied, keepsSettings});
        // The last window's close asks to quit once more; the program would end here, the
        // tests go on.
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
        return late ? -1 : status;
    }

    // One column more through the dialog, confirmed with OK.
    static void OneMoreColumn() {
        QTimer::singleShot(0, [] {
            SetupForm->CFWidth->Step(true);
            SetupForm->BOK->click();
        });
        MainForm->BSetupClick();
    }

    QTemporaryDir dir;
    QString previous;
    QStringList boxes;
};

// The window's close button, as the window system reports it.
void CloseButton() {
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
        MainForm->windowHandle());
}

#ifndef _WIN32
void CloseModalBoxForTest() {
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
}

std::function<void()> Raise(int signal) {
    return [signal] { kill(getpid(), signal); };
}
#endif

// Every ending saves what was confirmed. A save that fails is told on standard error and in
// the exit status; in a box only where the player closed the window, never where the session
// ended (a logout, a closed terminal, Ctrl+C), when nobody may be there to read it.
TEST_F(Session, EveryEndingSavesOrTellsWhyNot) {
    const struct {
        const char* name;
        std::function<void()> end;
        bool byPlayer;
    } endings[] = {
        {"close button", CloseButton, true},
#ifndef _WIN32
        {"SIGTERM", Raise(SIGTERM), false},
        {"SIGHUP", Raise(SIGHUP), false},
        {"SIGINT", Raise(SIGINT), false},
#endif
        {"session end", [] { MainForm->EndSession(); }, false},
    };
    for (const auto& e : endings) {
        for (const bool writable : {true, false}) {
            SCOPED_TRACE(std::string(e.name) + (writable ? ", writable" : ", read-only"));
            Store(writable);
            boxes.clear();
            testing::internal::CaptureStderr();
            const int status = Play(e.end);
            const std::string told = testing::internal::GetCapturedStderr();
            if (writable) {
                EXPECT_EQ(status, 0);
                EXPECT_NE(File().find("AnimSpeed=1\nBWidth=32\n"), std::string::npos) << File();
                EXPECT_NE(File().find("Color9=#"), std::string::npos) << File();
                EXPECT_EQ(boxes, QStringList());
                EXPECT_EQ(told, "");
            } else {
                EXPECT_EQ(status, SettingsNotSaved);
                EXPECT_EQ(File(), Stored);
                const QString failure = QString("Unable to write to ") + SettingsFileName;
                EXPECT_EQ(boxes, e.byPlayer ? QStringList{failure} : QStringList());
                EXPECT_NE(told.find(failure.toStdString() + " ("), std::string::npos) << told;
                EXPECT_NE(told.find("Die Einstellungen sind nicht gespeichert."), std::string::npos)
                    << told;
            }
        }
    }
}

// A folder that is not the game's own (the shipped pictures') is never written: not at OK,
// not at any ending.
TEST_F(Session, AFolderNotTheGamesIsNeverWritten) {
    const struct {
        const char* name;
        std::function<void()> end;
    } endings[] = {
        {"OK, then close",
         [] {
             OneMoreColumn();
             CloseButton();
         }},
#ifndef _WIN32
        {"SIGTERM", Raise(SIGTERM)},
#endif
        {"session end", [] { MainForm->EndSession(); }},
    };
    for (const auto& e : endings) {
        SCOPED_TRACE(e.name);
        Store(true);
        EXPECT_EQ(Play(e.end, false), 0);
        EXPECT_EQ(File(), Stored);
        EXPECT_EQ(boxes, QStringList());
    }
}

#ifndef _WIN32
// A box that tells of a failed save waits for the player, at OK as at the close; a signal that
// ends the session closes it at once, and the game ends, with no box after it.
TEST_F(Session, ASignalEndsTheGameWhileABoxTellsOfAFailedSave) {
    const struct {
        const char* name;
        std::function<void()> end;
    } failures[] = {
        {"at the close", CloseButton},
        {"at OK", OneMoreColumn},
    };
    for (const auto& b : failures) {
        SCOPED_TRACE(b.name);
        Store(false);
        int shown = 0;
        TApplication::ShowError = [&shown](const QString& message) {
            ++shown;
            QTimer::singleShot(100, Raise(SIGTERM));
            QTimer::singleShot(20000, [] { QApplication::activeModalWidget()->close(); });
            QMessageBox::critical(nullptr, "Brikkado", message);
        };
        QElapsedTimer clock;
        clock.start();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Play(b.end), SettingsNotSaved);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(shown, 1);
        EXPECT_LT(clock.elapsed(), 10000);
    }
}
#endif

#ifndef _WIN32
// An ending that comes while a box of the start is up (a folder that could not take the
// pictures, a settings file that could not be read) closes it and ends the game at once,
// before its window shows: the player confirmed nothing, and nothing is written.
TEST_F(Session, AnEndingDuringAStartUpBoxEndsTheGameAtOnce) {
    const struct {
        const char* name;
        std::function<void()> end;
    } endings[] = {
        {"SIGTERM", Raise(SIGTERM)},
        {"SIGHUP", Raise(SIGHUP)},
        {"SIGINT", Raise(SIGINT)},
        {"the session manager's end",
         [] {
             QEvent quit(QEvent::Quit); // as Qt's session management sends it at a "die"
             QCoreApplication::sendEvent(qApp, &quit);
         }},
    };
    const auto readSettings = TMainForm::ReadSettingsFile;
    for (const bool unreadable : {false, true}) {
        for (const auto& e : endings) {
            SCOPED_TRACE(std::string(e.name) + (unreadable ? ", unreadable file" : ", folder"));
            Store(true);
            if (unreadable)
                TMainForm::ReadSettingsFile = [](TSettings&, TColorTable&) {
                    throw std::runtime_error("unreadable");
                };
            int shown = 0;
            const auto box = [&](const QString& message) {
                ++shown;
                QTimer::singleShot(100, e.end);
                QTimer::singleShot(20000, [] { CloseModalBoxForTest(); });
                QMessageBox::warning(nullptr, "Brikkado", message);
            };
            TApplication::ShowWarning = box;
            TApplication::ShowError = box;
            QElapsedTimer clock;
            clock.start();
            bool windowShown = false;
            // Run by the first loop that runs, a box's too; a game that went on to its own
            // loop would run until the watchdog.
            const int status =
                Play([&windowShown] { windowShown = MainForm && MainForm->isVisible(); }, true,
                     unreadable ? QStringList() : QStringList{"Default32.bmp"});
            TMainForm::ReadSettingsFile = readSettings;
            EXPECT_EQ(status, 0);
            EXPECT_EQ(shown, 1);
            EXPECT_FALSE(windowShown) << "the event loop ran";
            EXPECT_LT(clock.elapsed(), 10000);
            EXPECT_EQ(File(), Stored);
        }
    }
}

// A second signal while the first one's ending is under way neither kills the game nor ends
// it twice: the settings are saved once.
TEST_F(Session, TwoEndSignalsInARowEndTheGameOnce) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        Store(true);
        EXPECT_EQ(Play([signal] {
                      kill(getpid(), signal);
                      kill(getpid(), signal);
                  }),
                  0);
        EXPECT_NE(File().find("Color9=#"), std::string::npos) << File();
    }
}

// A save that fails is told once, with the folder's name, and what is wrong: here the folder
// was taken away during the game.
TEST_F(Session, AFailedSaveIsToldOnceWithItsFolder) {
    QTemporaryDir gone;
    ASSERT_TRUE(QDir::setCurrent(gone.path()));
    test::WriteFile("Brikkado.ini", Stored);
    testing::internal::CaptureStderr();
    const int status = Play([&gone] {
        gone.remove();
        SaveForSessionManager([] { return false; }, [] {});
        MainForm->EndSession();
    });
    const std::string told = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_EQ(status, SettingsNotSaved);
    const std::string line = "Brikkado: Unable to write to " + std::string(SettingsFileName) +
                             " (" + gone.path().toStdString() +
                             "): der Ordner ist nicht mehr vorhanden. Die Einstellungen sind "
                             "nicht gespeichert.\n";
    EXPECT_EQ(told, line);
}
#endif

// The session manager's request saves. Where that fails, the game asks to interact only
// then, shows the box only when the manager allows it and releases it after; else it tells
// the failure on standard error and answers at once.
TEST_F(Session, TheSessionManagersRequestSaves) {
    const struct {
        bool writable, allowed;
        int asked, released, shown;
    } cases[] = {
        {true, true, 0, 0, 0},
        {false, true, 1, 1, 1},
        {false, false, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.writable ? "writable" : "read-only") +
                     (c.allowed ? ", interaction allowed" : ", no interaction"));
        Store(c.writable);
        boxes.clear();
        int asked = 0, released = 0;
        testing::internal::CaptureStderr();
        const int status = Play([&] {
            SaveForSessionManager(
                [&] {
                    ++asked;
                    return c.allowed;
                },
                [&] { ++released; });
            if (c.writable) {
                EXPECT_NE(File().find("Color9=#"), std::string::npos) << File();
                QFile::setPermissions("Brikkado.ini", QFile::ReadOwner);
            }
            MainForm->EndSession();
        });
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, SettingsNotSaved); // the end's save meets a read-only file either way
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(released, c.released);
        EXPECT_EQ(boxes.size(), c.shown) << boxes.join(" / ").toStdString();
    }
}

} // namespace
} // namespace brikkado
