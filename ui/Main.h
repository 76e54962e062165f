// The main window: tool bar, field and status line, and the game flow from a click to the
// collapse animation, the game-over test, undo and redo.
#pragma once

#include <QMainWindow>

#include <deque>
#include <functional>
#include <memory>

#include "model/Field.h"
#include "settings/LoadStore.h"
#include "ui/FramePacer.h"
#include "ui/PaintBox.h"

namespace Ui {
class TMainForm;
}

namespace brikkado {

class TAnnouncer;
class TSetupForm;

class TMainForm : public QMainWindow, public TSettings {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    void FormCreate();
    void FormDestroy();
    // The settings into the file, where the game keeps them; throws as SaveSettings does.
    // At the close, after the dialog's OK and when the session ends.
    void SaveConfirmed();
    // The session ends (a signal, the session manager): the game closes as from its close
    // button, a move under way first taken to its end without its frames.
    void EndSession();
    // Whether the player closed the window (its close button), not the session's end.
    bool ClosedByPlayer() const { return FClosedByPlayer; }
    // How the settings file is read; the tests make it fail.
    static std::function<void(TSettings&, TColorTable&)> ReadSettingsFile;
    // The settings file is read but never written: its folder is not the player's, or it
    // could not be read (the defaults would replace what it holds).
    void KeepNoSettings() { FKeepsSettings = false; }

    void Relayout();
    void DrawBoard(int dx, int dy);
    // The background picture, where the layout left it for after the new game's first
    // frame; called once that frame is on the screen, and before any frame that may show it.
    void LoadDueBackground();
    bool FindMove();
    void CheckGameOver();

    void BoxPaint();
    void BoxMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void BNewClick();
    void BSetupClick();
    // What the settings dialog is to show of this window: its settings and what it needs to
    // foretell the window's size.
    void ShowSettingsIn(TSetupForm& dialog);
    void BUndoClick();
    void BRedoClick();

    // The window's size for a field of that many pixels and cells: never narrower than its
    // tool bar, title bar and longest status text need, never larger than its screen's free
    // area; a field that does not fit then scrolls.
    QSize WindowSizeFor(QSize field, QSize cells, bool* scrolls = nullptr) const;
    // How wide the window must be for the longest status text a field of that many cells
    // can give.
    int StatusWidthFor(QSize cells) const;
    // What the window adds to a field that fits: the panel's frame, the tool bar and the
    // status line; and what the window system adds around the window.
    QSize WindowExtras() const;
    QSize FrameExtras() const;
    // What of the screen the frame takes, which may be more than the frame (FrameRoom there).
    QSize FrameRoom() const;

    // For the tests and the settings dialog: the controls and the state they show.
    TPaintBox* Box() const;
    QString StatusText() const;
    TField& GameBoard() { return *Board; }
    int Record() const { return BestGroup; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // The window's parts, as its constructor makes them.
    void SetUpToolBar();
    void SetUpField();
    void SetUpStatusLine();
    void ConnectInput();

    bool ReadSettings();
    void FitToScreen();
    QString FitBlocksToMemory();
    void FitStatusLine();
    void DrawMoveFrame(int dx, int dy);
    void WhenIdle(std::function<void()> work);
    void TakeUpHeldInput();
    void ShowStatus(const QString& text);
    QString CellWord(int column, int row) const;
    QString CellDescription(int column, int row) const;

    std::unique_ptr<Ui::TMainForm> FUi;
    std::unique_ptr<TField> Board;
    int BestGroup = 0;
    QSize FFittedFrame; // the frame the window's size was last fitted with
    bool FKeepsSettings = true;
    bool FInMove = false;
    bool FEndAfterMove = false;
    std::deque<std::function<void()>> FHeldInput; // came during a move, in its order
    bool FTakeUpPosted = false;
    bool FClosedByPlayer = false;
    bool FToldStart = false;
    QString FStartText; // the status line at the start, spoken once the window is active
    TAnnouncer* FAnnouncer = nullptr; // what the screen reader is to say
    bool FBackgroundDue = false;      // the background picture waits for the new game's frame
    TFramePacer FPacer;
};

// The window's size for a field of that many pixels: the field, its panel's frame around it
// and the bars below and above; never wider or taller than room (the screen's free area less
// the window system's frame, the bars' height taken off), never narrower than minWidth. A
// field that does not fit scrolls, and its scroll bars take room too.
struct TWindowFit {
    QSize Size;
    bool Scrolls;
};
TWindowFit FitWindow(QSize field, QSize room, int frame, int bars, int scrollBar, int minWidth);

// The one main window, from the program start to its end.
extern TMainForm* MainForm;

} // namespace brikkado
