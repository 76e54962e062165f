#include "ui/Main.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QIcon>
#include <QIconEngine>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

#include "model/Random.h"
#include "platform/Display.h"
#include "platform/Memory.h"
#include "render/FieldChanges.h"
#include "render/FieldPaint.h"
#include "render/LoadPictures.h"
#include "ui/Announcer.h"
#include "ui/Application.h"
#include "ui/ColorWords.h"
#include "ui/FieldAccessible.h"
#include "ui/FixedSize.h"
#include "ui/Setup.h"
#include "ui/StatusTexts.h"
#include "ui/UpDown.h"
#include "ui_Main.h"

// The tool bar's glyphs and the icon live in this library; the call keeps the linker from
// dropping them (it cannot be made from inside a namespace).
static void InitResources() {
    Q_INIT_RESOURCE(brikkado);
}

namespace brikkado {

TMainForm* MainForm = nullptr;
std::function<void(TSettings&, TColorTable&)> TMainForm::ReadSettingsFile = LoadSettings;

namespace {
// Narrower, the window manager drops the title bar's buttons and the tool bar hides its
// buttons behind an extension button; Windows itself keeps windows about this wide.
constexpr int MinWindowWidth = 160;
// The panel's frame, and the field's one-pixel gap at its top left.
constexpr int PanelFrame = 2 + 2 + 1;
constexpr int GlyphSize = 16;

// A glyph none of whose pixels stands out 3:1 from the tool bar (navy on a dark palette's bar)
// is drawn in the palette's button text colour instead, its shape kept; any other as it is.
QPixmap Legible(const QPixmap& glyph) {
    const QPalette palette = QGuiApplication::palette();
    const QColor bar = palette.color(QPalette::Button), ink = palette.color(QPalette::ButtonText);
    QImage image = glyph.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255 &&
                ContrastRatio(QColor::fromRgb(image.pixel(x, y)), bar) >= 3)
                return glyph;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) != 0)
                image.setPixel(x, y, qRgba(ink.red(), ink.green(), ink.blue(), qAlpha(p)));
        }
    return QPixmap::fromImage(image);
}

// A 16-pixel glyph for screens of 1.5, 2 and 3 device pixels a pixel too, each of its pixels
// widened to whole device pixels: scaled smoothly, its edges would blur into new colours.
// Each size is made when it is first asked for, not while the window is built.
class TCrispGlyph final : public QIconEngine {
public:
    explicit TCrispGlyph(QIcon glyph) : FGlyph(std::move(glyph)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QPixmap glyph = FGlyph.pixmap(QSize(GlyphSize, GlyphSize), 1.0, mode, state);
        const QPixmap plain = mode == QIcon::Disabled ? glyph : Legible(glyph);
        return size == plain.size()
                   ? plain
                   : plain.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    // Qt asks with the size in device pixels.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        QPixmap dense = pixmap(size, mode, state);
        dense.setDevicePixelRatio(scale);
        return dense;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal scale = painter->device()->devicePixelRatioF();
        painter->drawPixmap(
            rect, scaledPixmap((QSizeF(rect.size()) * scale).toSize(), mode, state, scale));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new TCrispGlyph(FGlyph); }

private:
    QIcon FGlyph;
};
// The status bar's message leaves this much of its width free, left and right.
constexpr int StatusMargins = 6 + 12;
} // namespace

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent), FUi(std::make_unique<Ui::TMainForm>()) {
    InitResources();
    FUi->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    SetUpToolBar();
    SetUpField();
    SetUpStatusLine();
    ConnectInput();
}

void TMainForm::SetUpToolBar() {
    // A flat bar in the button face, without the style's gradient and etched edge.
    FUi->Toolz->setStyleSheet("QToolBar { border: none; background: palette(button); }");
    FUi->Toolz->setFixedHeight(24);
    FUi->Toolz->layout()->setContentsMargins(0, 0, 0, 0);
    FUi->Toolz->layout()->setSpacing(0);
    // For screen readers: the buttons show no text, the field is drawn, not made of controls.
    const struct {
        QAction* Action;
        const char *Name, *Description;
    } buttons[] = {
        {FUi->BNew, "Neues Spiel", "Startet ein neues Spiel."},
        {FUi->BSetup, "Einstellungen", "Öffnet die Einstellungen."},
        {FUi->BUndo, "Zug zurücknehmen", "Nimmt den letzten Zug zurück."},
        {FUi->BRedo, "Zug wiederholen", "Wiederholt den zurückgenommenen Zug."},
    };
    // Reached by Tab, as every control.
    for (const auto& b : buttons) {
        QWidget* button = FUi->Toolz->widgetForAction(b.Action);
        button->setFixedSize(23, 22);
        button->setAccessibleName(b.Name);
        button->setAccessibleDescription(b.Description);
        button->setFocusPolicy(Qt::TabFocus);
    }
    for (QAction* action : FUi->Toolz->actions()) {
        if (action->isSeparator())
            FUi->Toolz->widgetForAction(action)->setFixedWidth(9);
        else
            action->setIcon(QIcon(new TCrispGlyph(action->icon())));
    }
}

void TMainForm::SetUpField() {
    // The field holds the focus, though it answers no key; a screen reader finds its cells
    // and plays them.
    MakeFieldAccessible(
        *FUi->Box,
        {[this] { return Board ? QSize(FWidth, FHeight) : QSize(); },
         [this](int c, int r) { return QRect(c * BWidth, r * BHeight, BWidth, BHeight); },
         [this](int c, int r) { return CellWord(c, r); },
         [this](int c, int r) { return CellDescription(c, r); },
         [this](int c, int r) {
             FUi->Box->OnMouseDown(Qt::LeftButton, {}, c * BWidth, r * BHeight);
         }});
    FUi->Box->setAccessibleName("Spielfeld");
    FUi->Box->setAccessibleDescription(
        QString("Ein Klick entfernt eine Gruppe von %1 oder mehr Steinen einer Farbe.")
            .arg(LeastGroup));
    FUi->Box->setFocusPolicy(Qt::StrongFocus);
    FUi->PBox->setFocusPolicy(Qt::NoFocus);
    FUi->Box->installEventFilter(this);
    // The panel's black shows in the field's one-pixel gap at its top left; wherever the
    // window is larger than the field (a narrow field, a maximised window), the window's own
    // colour shows where the field ends.
    QPalette black = FUi->Panel->palette();
    black.setColor(QPalette::Window, Qt::black);
    FUi->Panel->setPalette(black);
    FUi->Panel->setAutoFillBackground(true);
    FUi->Panel->setBackgroundRole(QPalette::Window);
    FUi->PBox->viewport()->setBackgroundRole(QPalette::Button);
    FUi->PBox->viewport()->setAutoFillBackground(true);
}

// What the status line says is spoken as it changes (after a move, a new game, the game's
// end), once.
void TMainForm::SetUpStatusLine() {
    FAnnouncer = new TAnnouncer(this);
    connect(FUi->Status, &QStatusBar::messageChanged, FUi->Status,
            [status = FUi->Status, announcer = FAnnouncer](const QString& text) {
                if (text == status->accessibleName()) return;
                status->setAccessibleName(text);
                announcer->Announce(text);
            });
    FitStatusLine();
}

void TMainForm::ConnectInput() {
    // Every input goes through WhenIdle. The dialog opens from the event loop, not inside the
    // button's handler: a screen reader's request to press it returns at once.
    const struct {
        QAction* Action;
        void (TMainForm::*Click)();
        Qt::ConnectionType Type;
    } clicks[] = {
        {FUi->BNew, &TMainForm::BNewClick, Qt::AutoConnection},
        {FUi->BSetup, &TMainForm::BSetupClick, Qt::QueuedConnection},
        {FUi->BUndo, &TMainForm::BUndoClick, Qt::AutoConnection},
        {FUi->BRedo, &TMainForm::BRedoClick, Qt::AutoConnection},
    };
    for (const auto& c : clicks)
        connect(
            c.Action, &QAction::triggered, this,
            [this, click = c.Click] { WhenIdle([this, click] { (this->*click)(); }); }, c.Type);
    FUi->Box->OnPaint = [this] { BoxPaint(); };
    FUi->Box->OnMouseDown = [this](Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x,
                                   int y) {
        WhenIdle([=, this] { BoxMouseDown(button, modifiers, x, y); });
    };
    qApp->installEventFilter(this); // the application's quit, which may come during a move
}

TMainForm::~TMainForm() = default;

TPaintBox* TMainForm::Box() const {
    return FUi->Box;
}

QString TMainForm::StatusText() const {
    return FUi->Status->currentMessage();
}

void TMainForm::FormCreate() {
    Randomize(std::uint32_t(QTime::currentTime().msecsSinceStartOfDay()));
    Board = std::make_unique<TField>();
    const bool read = ReadSettings();
    Relayout();
    FStartText = FUi->Status->currentMessage();
    if (!read)
        throw std::runtime_error("Die Einstellungen in Brikkado.ini konnten nicht gelesen "
                                 "werden. Brikkado startet mit den Voreinstellungen und "
                                 "schreibt die Datei beim Beenden nicht.");
}

// The defaults, then what the file holds; a file that cannot be read leaves the defaults and
// is never written, so that what it holds is not lost.
bool TMainForm::ReadSettings() {
    static_cast<TSettings&>(*this) = TSettings();
    try {
        ReadSettingsFile(*this, FieldPaint.Colors);
    } catch (const std::exception&) {
        static_cast<TSettings&>(*this) = TSettings();
        FieldPaint.Colors = DefaultColors;
        KeepNoSettings();
        return false;
    }
    // A hand-edited file may hold anything; the field needs values it can use.
    ClampSettings(*this);
    return true;
}

void TMainForm::FormDestroy() {
    SaveConfirmed();
}

void TMainForm::SaveConfirmed() {
    if (FKeepsSettings) SaveSettings(*this, FieldPaint.Colors);
}

// Holding the focus, but for a click's, the field shows it (at the start, by the keyboard, back
// from the dialog): its frame in the palette's highlight, as wide as the sunken frame it stands
// for, so that nothing moves. A click, or the focus going elsewhere, puts the sunken frame
// back; the field's own pixels are never touched.
// The session manager's end and the last window's close come as the application's quit: during
// a move that ends the game too.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::Quit && FInMove) FEndAfterMove = true;
    if (watched == FUi->Box) {
        const QEvent::Type type = event->type();
        if (type == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::MouseFocusReason)
                FUi->PBox->setStyleSheet(
                    "QScrollArea#PBox { border: 2px solid palette(highlight); }");
        } else if (type == QEvent::FocusOut || type == QEvent::MouseButtonPress) {
            FUi->PBox->setStyleSheet(QString());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Only the window system's close is the player's (its close button, Alt+F4): the end of the
// event loop closes every window too, whatever ended it.
void TMainForm::closeEvent(QCloseEvent* event) {
    if (event->spontaneous()) FClosedByPlayer = true;
    if (FInMove) FEndAfterMove = true;
    QMainWindow::closeEvent(event);
}

void TMainForm::EndSession() {
    if (FInMove)
        FEndAfterMove = true;
    else
        QCoreApplication::quit(); // closes the dialog, if open, and this window
}

// The strip first: its tiles set the block size, and the background is fitted to the field's
// final size.
void TMainForm::Relayout() {
    // A strip whose tiles there is no memory for leaves the tiles off; the field is laid out
    // all the same, then the player is told.
    std::exception_ptr noTiles;
    int n = 0;
    try {
        n = LoadBlockBitmap(BitmapName);
    } catch (const std::exception&) {
        noTiles = std::current_exception();
    }
    // Tiles that would make the field too large count as a strip that cannot be loaded.
    if (n > 0 && !TilesFit(FWidth, FHeight, n)) {
        FieldPaint.UseBlockBitmaps = false;
    } else if (n > 0) {
        BWidth = n;
        BHeight = n;
    }
    // A picture that cannot be loaded now (a drive not mounted at this start) keeps its name,
    // as a strip does: the next start may find it. The new game's first frame shows no
    // background, since a new game has a block in every cell: the picture is loaded once that
    // frame is on the screen (at the start as soon as a plain window's would be, after OK at
    // once), or before anything else is drawn. The old pictures go before the new ones come.
    DropBackground();
    FitBackBuffer(FWidth * BWidth, FHeight * BHeight);
    const QString shrunk = FitBlocksToMemory();
    const int w = FWidth * BWidth, h = FHeight * BHeight;
    FBackgroundDue = true;
    connect(
        FUi->Box, &TPaintBox::FrameShown, this, &TMainForm::LoadDueBackground,
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection | Qt::UniqueConnection));
    FUi->Box->setFixedSize(w, h);
    FUi->Panel->setFixedSize(w + 1, h + 1);
    FitToScreen();
    FUi->PBox->horizontalScrollBar()->setValue(0); // a new field starts at its top left
    FUi->PBox->verticalScrollBar()->setValue(0);
    BNewClick();
    if (!shrunk.isEmpty()) TApplication::ShowWarning(shrunk);
    if (noTiles) std::rethrow_exception(noTiles);
}

// Blocks no larger than the memory the process may still take holds the field's back buffer
// for: smaller, the longer side first, down to the least block size, and without tiles, which
// have their own size. Where they shrank, answers what the player is told.
QString TMainForm::FitBlocksToMemory() {
    if (FieldPaint.FieldBitmap) return {}; // kept: the field's size did not change
    const std::int64_t room = MemoryRoom();
    const auto fits = [&] { return std::int64_t(FWidth) * BWidth * FHeight * BHeight * 4 <= room; };
    if (fits()) return {};
    const int asked[] = {BWidth, BHeight}, least = IntegerSetting(&TSettings::BWidth).Min;
    while (!fits() && std::max(BWidth, BHeight) > least) --(BWidth >= BHeight ? BWidth : BHeight);
    FieldPaint.UseBlockBitmaps = false;
    return QString("Für ein Spielfeld von %1 x %2 Steinen zu %3 x %4 Pixeln reicht der "
                   "Arbeitsspeicher nicht. Brikkado spielt es mit Steinen zu %5 x %6 Pixeln.")
        .arg(FWidth)
        .arg(FHeight)
        .arg(asked[0])
        .arg(asked[1])
        .arg(BWidth)
        .arg(BHeight);
}

QSize TMainForm::WindowExtras() const {
    return {PanelFrame, PanelFrame + FUi->Toolz->height() + FUi->Status->height()};
}

TWindowFit FitWindow(QSize field, QSize room, int frame, int bars, int scrollBar, int minWidth) {
    const QSize need = field + QSize(frame, frame);
    bool across = false, down = false; // the scroll bars; one can make the other needed
    for (int pass = 0; pass < 2; ++pass) {
        across = need.width() + (down ? scrollBar : 0) > room.width();
        down = need.height() + (across ? scrollBar : 0) > room.height();
    }
    const int width = std::min(need.width() + (down ? scrollBar : 0), room.width());
    const int height = std::min(need.height() + (across ? scrollBar : 0), room.height());
    return {{std::max(width, minWidth), height + bars}, across || down};
}

// Every number of a status text has at most as many digits as the largest; each is taken as
// that many of the widest digit (of 1 to 9: a number of nothing but zeros would be 0).
int TMainForm::StatusWidthFor(QSize cells) const {
    const QFontMetricsF metrics(FUi->Status->font(), FUi->Status);
    QChar widest = '9';
    for (char digit = '1'; digit <= '8'; ++digit)
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widest))
            widest = QChar(digit);
    const QString number(QString::number(LargestStatusNumber(cells)).size(), widest);
    qreal text = 0;
    for (const QString& s : StatusTextsWith(number.toInt()))
        text = std::max(text, metrics.horizontalAdvance(s));
    return int(std::ceil(text)) + 1 + StatusMargins; // a pixel for the rounding of glyphs
}

QSize TMainForm::WindowSizeFor(QSize field, QSize cells, bool* scrolls) const {
    const int bars = WindowExtras().height() - PanelFrame;
    QSize room(INT_MAX / 2, INT_MAX / 2);
    if (const QScreen* s = screen())
        room = s->availableGeometry().size() - FrameRoom() - QSize(0, bars);
    const TWindowFit fit =
        FitWindow(field, room, PanelFrame, bars, style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                  std::max({MinWindowWidth, StatusWidthFor(cells), TitleBarWidth(*this)}));
    if (scrolls) *scrolls = fit.Scrolls;
    return fit.Size;
}

// The size for the field; a window that grew past the screen's free area right or below
// moves back onto it, its top-left corner kept otherwise.
void TMainForm::FitToScreen() {
    FFittedFrame = FrameExtras();
    if (!KeepFixedSize(*this, WindowSizeFor(FUi->Box->size(), {FWidth, FHeight}))) return;
    const QScreen* s = screen();
    if (!isVisible() || !s) return;
    const QRect area = s->availableGeometry(), frame = frameGeometry();
    QPoint to = frame.topLeft();
    if (frame.right() > area.right())
        to.setX(std::max(area.left(), area.right() + 1 - frame.width()));
    if (frame.bottom() > area.bottom())
        to.setY(std::max(area.top(), area.bottom() + 1 - frame.height()));
    if (to != frame.topLeft()) move(to);
}

// The title bar and borders the window system gives the window: known once it has framed the
// window, which happens after it was shown, and then none where it gives no frame at all;
// until then the style's guess. A Wayland compositor that draws the frame itself never tells
// it, so there the guess stays.
QSize TMainForm::FrameExtras() const {
    const QSize known = frameGeometry().size() - size();
    if (!known.isEmpty() || (isVisible() && !FixedSizeIsAWish())) return known;
    const int border = 2 * style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    return {border, border + style()->pixelMetric(QStyle::PM_TitleBarHeight)};
}

// What of the screen the window's frame takes: the frame, and where the compositor draws a
// frame it never tells (sway), the title bar once more, as such a compositor centres a window
// by its contents and the title bar above them leaves as much room below.
QSize TMainForm::FrameRoom() const {
    const bool untold = FixedSizeIsAWish() && (frameGeometry().size() - size()).isEmpty();
    return FrameExtras() + QSize(0, untold ? style()->pixelMetric(QStyle::PM_TitleBarHeight) : 0);
}

// The frame decides how much of the screen the contents may have. The field has the focus from
// the start: a player with the keyboard, or a screen reader, finds the game there.
void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FitToScreen();
    if (!focusWidget()) FUi->Box->setFocus(Qt::OtherFocusReason);
}

// The window's size is the field's. Where a title bar offers to maximise it anyway (Qt's own
// on a Wayland compositor without decorations) or the compositor makes it full screen or
// tiles it, the window takes the size it is given, as the protocol wants, and the field
// stays as it is; back to normal, the window fits the field again.
// A font that changes while the game runs (a desktop's settings) refits the window too.
void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The start's status is spoken once the window is active (a screen reader speaks what
    // the active window tells), unless something else was told by then (a click activated the
    // window and made a move).
    if (event->type() == QEvent::ActivationChange && isActiveWindow() &&
        !std::exchange(FToldStart, true) && FUi->Status->currentMessage() == FStartText)
        FAnnouncer->Announce(FStartText);
    if (event->type() == QEvent::FontChange) FitStatusLine();
    if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::FontChange)
        FitToScreen();
}

// The status line is 19 pixels high, or as high as a larger font needs: its text is never cut.
void TMainForm::FitStatusLine() {
    FUi->Status->setFixedHeight(std::max(19, QFontMetrics(FUi->Status->font()).height() + 2));
}

void TMainForm::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (FrameExtras() != FFittedFrame) FitToScreen();
}

void TMainForm::BNewClick() {
    Board->NewGame(FWidth, FHeight, FColors);
    DrawBoard(0, 0);
    BestGroup = 0;
    ShowStatus(NewGameText(FWidth, FHeight));
    CheckGameOver();
}

// A text like the one the status line shows is spoken all the same (a second new game, a move
// made again after its undo): the status line tells only a change.
void TMainForm::ShowStatus(const QString& text) {
    if (text == FUi->Status->currentMessage()) FAnnouncer->Announce(text);
    FUi->Status->showMessage(text);
}

// A cell as a screen reader tells it: what it holds, its block's colour in words (or "leer");
// and the size of its group.
QString TMainForm::CellWord(int column, int row) const {
    const int cell = Board->GetCell(column, row) & ~MarkedBit;
    return cell >= 1 && cell <= MaxColors ? ColorWord(FieldPaint.Colors[cell]) : QString("leer");
}

QString TMainForm::CellDescription(int column, int row) const {
    const int size = GroupSize(*Board, column, row);
    if (size == 0) return {};
    return size == 1 ? QString("Einzelner Stein") : QString("Gruppe von %1 Steinen").arg(size);
}

// A new game, an undo and a redo draw what changed where the screen shows it, the rest as it
// comes into view.
void TMainForm::DrawBoard(int dx, int dy) {
    DrawFieldChanges(*Board, FUi->Box->Canvas(), BWidth, BHeight, dx, dy, {},
                     FUi->Box->VisibleRect());
    FieldCellsChanged(*FUi->Box);
}

void TMainForm::LoadDueBackground() {
    if (!std::exchange(FBackgroundDue, false)) return;
    SyncWithDisplay(); // the first frame on the screen, not only sent, before the wait
    const int w = FWidth * BWidth, h = FHeight * BHeight;
    // Told once the game's own input is done with: this may come in a click.
    if (!Background.empty() && !MemoryFits(std::int64_t(w) * h * 4)) {
        QTimer::singleShot(0, this, [] {
            TApplication::ShowWarning("Für das Hintergrundbild reicht der Arbeitsspeicher nicht. "
                                      "Brikkado spielt ohne.");
        });
        return;
    }
    LoadBackground(Background, w, h);
}

// A frame of a move: what changed goes to the screen, and the frames keep pace with the
// screen's refresh (60 Hz where the screen reports none). Between frames the window system's
// events are served (another window that covered the field went away), input too, so that it
// is held back in the order it came, whatever its kind; it is taken up once the move is over.
// Once the game is ending, the frames still due are not drawn: the move goes straight to its
// end, which is what is kept.
void TMainForm::DrawMoveFrame(int dx, int dy) {
    if (FEndAfterMove) return;
    const qreal rate = screen() ? screen()->refreshRate() : 0;
    const std::chrono::nanoseconds interval(qint64(1e9 / (rate >= 1 && rate <= 1000 ? rate : 60)));
    DrawFieldChanges(
        *Board, FUi->Box->Canvas(), BWidth, BHeight, dx, dy, [&] { FPacer.BeforeFrame(interval); },
        FUi->Box->VisibleRect());
    FPacer.AfterFrame();
    QCoreApplication::processEvents();
}

void TMainForm::BoxMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    if (button != Qt::LeftButton) return;
    const int size = Board->MarkGroup(x / BWidth, y / BHeight);
    if (size < LeastGroup) {
        Board->Unmark();
        return;
    }
    LoadDueBackground(); // where the group goes, it shows
    if (size > BestGroup) BestGroup = size;
    ShowStatus(MoveText(Board->HistoryPos() + 1, size, BestGroup));
    FPacer.StartMove();
    {
        FInMove = true;
        const auto moved = qScopeGuard([this] { FInMove = false; });
        Collapse(*Board, BWidth, BHeight, AnimSpeed,
                 [this](int dx, int dy) { DrawMoveFrame(dx, dy); });
    }
    FieldCellsChanged(*FUi->Box);
    CheckGameOver();
    if (FEndAfterMove) return QCoreApplication::quit();
    TakeUpHeldInput();
}

// Input that arrives during a move (a click, a tool button, a screen reader's request) waits
// until the move is over, and so does what comes while some of it waits: nothing starts
// inside a move, and nothing overtakes what came before it.
void TMainForm::WhenIdle(std::function<void()> work) {
    if (FInMove || !FHeldInput.empty())
        FHeldInput.push_back(std::move(work));
    else
        work();
}

// The oldest held input, one at a time from the event loop: a held click may be a move whose
// own held input then queues behind the rest. Each runs once.
void TMainForm::TakeUpHeldInput() {
    if (FHeldInput.empty() || FTakeUpPosted) return;
    FTakeUpPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FTakeUpPosted = false;
            if (FInMove || FHeldInput.empty()) return;
            std::function<void()> work = std::move(FHeldInput.front());
            FHeldInput.pop_front();
            // A move takes up what follows at its end; anything else, here.
            const auto next = qScopeGuard([this] { TakeUpHeldInput(); });
            work();
        },
        Qt::QueuedConnection);
}

bool TMainForm::FindMove() {
    return HasRemovableGroup(*Board);
}

void TMainForm::CheckGameOver() {
    if (FindMove()) return;
    Board->Unmark();
    FUi->Status->showMessage(GameOverText(BlocksLeft(*Board)));
}

// What the player confirmed is on the disk at once: a logout, a lost display or a crash
// later cannot take it away.
void TMainForm::BSetupClick() {
    ShowSettingsIn(*SetupForm);
    if (SetupForm->exec() != QDialog::Accepted) return;
    SetupForm->WriteTo(*this, FieldPaint.Colors);
    Relayout();
    SaveConfirmed();
}

void TMainForm::ShowSettingsIn(TSetupForm& dialog) {
    dialog.ReadFrom(*this, FieldPaint.Colors, FieldPaint.UseBlockBitmaps,
                    FieldPaint.BackBitmap != nullptr, FrameExtras() + WindowExtras(),
                    [this](QSize field, QSize cells, bool* scrolls) {
                        return WindowSizeFor(field, cells, scrolls) + FrameExtras();
                    });
}

// A position of the game may show the background: it is there before. The status line
// keeps its text; what happened is spoken.
void TMainForm::BUndoClick() {
    if (!Board->Undo()) return;
    LoadDueBackground();
    DrawBoard(0, 0);
    FAnnouncer->Announce(UndoneText(Board->HistoryPos() + 1));
}

void TMainForm::BRedoClick() {
    if (!Board->Redo()) return;
    LoadDueBackground();
    DrawBoard(0, 0);
    FAnnouncer->Announce(RedoneText(Board->HistoryPos()));
}

// What comes into view is drawn first where the field owes it.
void TMainForm::BoxPaint() {
    if (!FieldPaint.FieldBitmap) return;
    const TRect area = FUi->Box->PaintRect();
    RenderOwed(*Board, area);
    FUi->Box->Canvas().Draw(area.Left, area.Top, FieldPaint.FieldBitmap->Image(), area);
}

} // namespace brikkado
