#include "ui/Session.h"

#include <QApplication>
#include <QIcon>
#include <QSessionManager>

#include <cstdio>
#include <exception>
#include <filesystem>

#include "platform/EndSignals.h"
#include "platform/IniFiles.h"
#include "ui/Application.h"
#include "ui/Main.h"
#include "ui/Setup.h"

namespace brikkado {

namespace {

// What the player must know of the folder the game keeps its files in: that it could not be
// used, or that pictures could not be copied into it.
QString FolderMessage(const TGameFolder& folder) {
    QStringList lines;
    if (folder.NoPlayerFolder)
        lines << QString("Brikkado findet keinen Ordner für den Spieler: HOME ist nicht gesetzt, "
                         "und das System kennt keinen Heimordner. Brikkado startet mit seinen "
                         "eigenen Bildern; die Einstellungen werden beim Beenden nicht "
                         "gespeichert.");
    if (!folder.Unusable.empty())
        lines << QString("Der Ordner „%1“ kann nicht angelegt oder beschrieben werden. Brikkado "
                         "startet mit seinen eigenen Bildern; die Einstellungen werden beim "
                         "Beenden nicht gespeichert.")
                     .arg(DisplayName(folder.Unusable));
    if (!folder.NotCopied.isEmpty())
        lines << QString("Die Bilder %1 konnten nicht nach „%2“ kopiert werden (ist der "
                         "Datenträger voll?). Beim nächsten Start versucht Brikkado es erneut.")
                     .arg(folder.NotCopied.join(", "), DisplayName(folder.Path));
    return lines.join("\n\n");
}

// The program's icon, at every size drawn; each of its pictures is read here.
QIcon GameIcon() {
    QIcon icon;
    for (const int size : {BRIKKADO_ICON_SIZES})
        icon.addFile(QString(":/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}

// A failed save: on standard error, with the folder and what the system said, since nobody
// may be there to read a box; in a box too where someone is.
void TellFailedSave(const std::exception& e, bool inABox) {
    std::error_code error;
    QString line =
        QString("Brikkado: %1 (%2)")
            .arg(QString::fromUtf8(e.what()), DisplayName(std::filesystem::current_path(error)));
    if (const auto* write = dynamic_cast<const TWriteError*>(&e); write && !write->Reason.empty())
        line += ": " + QString::fromLocal8Bit(write->Reason.c_str());
    std::fprintf(stderr, "%s. Die Einstellungen sind nicht gespeichert.\n",
                 line.toLocal8Bit().constData());
    std::fflush(stderr);
    if (inABox) TApplication::ShowError(QString::fromUtf8(e.what()));
}

// The close's save; a box only where the player closed the window, not where the session
// ended.
int SaveAtTheEnd() {
    try {
        MainForm->FormDestroy();
        return 0;
    } catch (const std::exception& e) {
        TellFailedSave(e, MainForm->ClosedByPlayer());
        return SettingsNotSaved;
    }
}

} // namespace

void SaveForSessionManager(const std::function<bool()>& askToInteract,
                           const std::function<void()>& release) {
    try {
        MainForm->SaveConfirmed();
    } catch (const std::exception& e) {
        const bool interact = askToInteract();
        TellFailedSave(e, interact);
        if (interact) release();
    }
}

int PlayGame(const TGameFolder& folder) {
    if (const QString message = FolderMessage(folder); !message.isEmpty())
        TApplication::ShowWarning(message);
    MainForm = new TMainForm;
    if (!folder.KeepsSettings) MainForm->KeepNoSettings();
    TApplication::Guard([] { MainForm->FormCreate(); });
    SetupForm = new TSetupForm(MainForm); // a dialog of the main window for the window system
    TApplication::Guard([] { SetupForm->FormCreate(); });

    // However the session ends, what the player confirmed is kept: a signal ends the game as
    // its close button does, and after the event loop it closes a box nobody may read.
    bool looping = true;
    const TEndSignals endSignals([&looping] {
        if (looping)
            MainForm->EndSession();
        else if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
#if QT_CONFIG(sessionmanager)
    QObject::connect(
        qApp, &QGuiApplication::commitDataRequest, MainForm,
        [](QSessionManager& manager) {
            SaveForSessionManager([&manager] { return manager.allowsErrorInteraction(); },
                                  [&manager] { manager.release(); });
        },
        Qt::DirectConnection);
#endif
    // Its pictures are read once the first frame is on the screen, as the background's are:
    // the window system shows the icon a moment later, the field sooner.
    QObject::connect(
        MainForm->Box(), &TPaintBox::FrameShown, qApp,
        [] { QApplication::setWindowIcon(GameIcon()); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    MainForm->show();
    const int loop = QApplication::exec();
    looping = false;

    const int saved = SaveAtTheEnd();
    delete SetupForm;
    SetupForm = nullptr;
    delete MainForm;
    MainForm = nullptr;
    return loop != 0 ? loop : saved;
}

} // namespace brikkado
