#include "ui/Session.h"

#include <QApplication>
#include <QIcon>
#include <QSessionManager>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <utility>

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

// The folder the game keeps its files in: named in what is told of a failed save, which it
// may no longer be (taken away during the game), when the system can no longer name it.
std::filesystem::path GameFolderPath;
// What was last told of a failed save: the session manager's save and the end's save that
// fail alike are told once.
QString LastToldFailure;

// A failed save: on standard error, with the folder and what the system said, since nobody
// may be there to read a box; in a box too where someone is.
void TellFailedSave(const std::exception& e, bool inABox) {
    std::error_code error;
    QString line =
        QString("Brikkado: %1 (%2)").arg(QString::fromUtf8(e.what()), DisplayName(GameFolderPath));
    if (!std::filesystem::is_directory(GameFolderPath, error))
        line += ": der Ordner ist nicht mehr vorhanden";
    else if (const auto* write = dynamic_cast<const TWriteError*>(&e);
             write && !write->Reason.empty())
        line += ": " + QString::fromLocal8Bit(write->Reason.c_str());
    if (line != std::exchange(LastToldFailure, line)) {
        std::fprintf(stderr, "%s. Die Einstellungen sind nicht gespeichert.\n",
                     line.toLocal8Bit().constData());
        std::fflush(stderr);
    }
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

// Where the session's end finds the game: its start (a box may be up), its event loop, or
// its last save (a box of a failed save may be up).
enum class TStage { Starting, Looping, Ending };

// The session manager's end (its "die") reaches the game as a quit event. During the start it
// would end only the loop that runs, a box's, after which the start would go on, and every
// later loop would return at once: the start takes it as its own ending instead.
class TQuitWatch final : public QObject {
public:
    explicit TQuitWatch(std::function<void()> onQuit) : FOnQuit(std::move(onQuit)) {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != qApp || event->type() != QEvent::Quit) return false;
        FOnQuit();
        return true;
    }

private:
    std::function<void()> FOnQuit;
};

void CloseModalBox() {
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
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

namespace {

#if QT_CONFIG(sessionmanager)
// The session manager's request to save; nothing is there to save before the event loop.
void SaveWhenTheManagerAsks(const TStage& stage) {
    QObject::connect(
        qApp, &QGuiApplication::commitDataRequest, qApp,
        [&stage](QSessionManager& manager) {
            if (stage == TStage::Starting) return;
            SaveForSessionManager([&manager] { return manager.allowsErrorInteraction(); },
                                  [&manager] { manager.release(); });
        },
        Qt::DirectConnection);
}
#else
void SaveWhenTheManagerAsks(const TStage&) {}
#endif

void TakeDown() {
    delete SetupForm;
    SetupForm = nullptr;
    delete MainForm;
    MainForm = nullptr;
}

// Both windows, after what the player must know of the folder: false, with the windows taken
// down again, when the session ended meanwhile.
bool MakeWindows(const TGameFolder& folder, const bool& endedAtStart) {
    if (const QString message = FolderMessage(folder); !message.isEmpty())
        TApplication::ShowWarning(message);
    if (endedAtStart) return false;
    MainForm = new TMainForm;
    if (!folder.KeepsSettings) MainForm->KeepNoSettings();
    TApplication::Guard([] { MainForm->FormCreate(); });
    if (!endedAtStart) {
        SetupForm = new TSetupForm(MainForm); // a dialog of the main window for the window system
        TApplication::Guard([] { SetupForm->FormCreate(); });
    }
    if (!endedAtStart) return true;
    TakeDown();
    return false;
}

// The main window shown, and the event loop until the game ends: its exit status. The icon's
// pictures are read once the first frame is on the screen, as the background's are: the
// window system shows the icon a moment later, the field sooner.
int RunShown() {
    QObject::connect(
        MainForm->Box(), &TPaintBox::FrameShown, qApp,
        [] { QApplication::setWindowIcon(GameIcon()); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    MainForm->show();
    return QApplication::exec();
}

} // namespace

int PlayGame(const TGameFolder& folder) {
    std::error_code error;
    GameFolderPath = std::filesystem::absolute(folder.Path, error);
    LastToldFailure.clear();
    // However the session ends, what the player confirmed is kept: a signal ends the game as
    // its close button does. At the start the player has confirmed nothing: an ending then
    // closes the box that is up, and the game ends at once, writing nothing. After the event
    // loop it closes a box nobody may read.
    TStage stage = TStage::Starting;
    bool endedAtStart = false;
    const TEndSignals endSignals([&stage, &endedAtStart] {
        if (stage == TStage::Looping) return MainForm->EndSession();
        if (stage == TStage::Starting) endedAtStart = true;
        CloseModalBox();
    });
    std::optional<TQuitWatch> quitWatch(std::in_place, [&endedAtStart] {
        endedAtStart = true;
        CloseModalBox();
    });
    SaveWhenTheManagerAsks(stage);
    if (!MakeWindows(folder, endedAtStart)) return 0;
    quitWatch.reset();

    stage = TStage::Looping;
    const int loop = RunShown();
    stage = TStage::Ending;
    const int saved = SaveAtTheEnd();
    TakeDown();
    return loop != 0 ? loop : saved;
}

} // namespace brikkado
