// The program start: the application, the game's folder, the main window, the settings
// dialog, the event loop; on the way out the settings are written.
#include <QIcon>
#include <QMessageBox>
#include <QSessionManager>

#include "platform/EndSignals.h"

#include "platform/GameFolder.h"
#include "ui/Application.h"
#include "ui/Main.h"
#include "ui/Setup.h"

using namespace brikkado;

namespace {

// What the player must know of the folder the game keeps its files in: that it could not be
// used, or that pictures could not be copied into it.
QString FolderMessage(const TGameFolder& folder) {
    QStringList lines;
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

// Makes the game's folder the current one, and tells the player what they must know of it.
TGameFolder EnterGameFolder() {
    const std::filesystem::path executable = ExecutableFolder();
    std::error_code error;
    TGameFolder folder = ChooseGameFolder(std::filesystem::current_path(error), executable,
                                          PlayerDataFolder(), ShippedPictureFolders(executable));
    std::filesystem::current_path(folder.Path, error);
    if (const QString message = FolderMessage(folder); !message.isEmpty())
        QMessageBox::warning(nullptr, "Brikkado", message);
    return folder;
}

// However the session ends, what the player confirmed is kept: a signal closes the game as
// its close button does, and the session manager's request to save is a save.
void KeepWhatEndsTheSession(TApplication& app) {
    WatchEndSignals([] { MainForm->EndSession(); });
#if QT_CONFIG(sessionmanager)
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, MainForm,
        [](QSessionManager&) { TApplication::Guard([] { MainForm->SaveConfirmed(); }); },
        Qt::DirectConnection);
#else
    (void)app;
#endif
}

} // namespace

int main(int argc, char** argv) {
    // Whole device pixels on a high-density screen: the field is scaled, never blurred.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
    TApplication app(argc, argv);
    QApplication::setApplicationName("Brikkado");
    QGuiApplication::setDesktopFileName("io.github.brikkado.Brikkado"); // docks find the icon
    const TGameFolder folder = EnterGameFolder();

    MainForm = new TMainForm;
    if (!folder.KeepsSettings) MainForm->KeepNoSettings();
    TApplication::Guard([] { MainForm->FormCreate(); });
    SetupForm = new TSetupForm(MainForm); // a dialog of the main window for the window system
    TApplication::Guard([] { SetupForm->FormCreate(); });
    KeepWhatEndsTheSession(app);
    // Its pictures are read once the first frame is on the screen, as the background's are:
    // the window system shows the icon a moment later, the field sooner.
    QObject::connect(
        MainForm->Box(), &TPaintBox::FrameShown, &app,
        [] { QApplication::setWindowIcon(GameIcon()); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    MainForm->show();
    const int result = app.exec();

    TApplication::Guard([] { MainForm->FormDestroy(); });
    delete SetupForm;
    delete MainForm;
    return result;
}
