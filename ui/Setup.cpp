#include "ui/Setup.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QValidator>
#include <QWindow>

#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/Display.h"
#include "platform/FileNames.h"
#include "render/FieldPaint.h"
#include "render/LoadPictures.h"
#include "ui/EditAccessible.h"
#include "ui/FixedSize.h"
#include "ui/UpDown.h"
#include "ui_Setup.h"

namespace brikkado {

TSetupForm* SetupForm = nullptr;

namespace {
const QString GreetingText = "Viel Vergnügen!";
// Each fits the label's width, which is fixed.
const QString ScrollsText = "Spielfeld mit Bildlauf.";
const QString TilesUnusedText = "Zu groß für Bitmapsteine.";

// What the dialog leaves free around its layout, at the font the layout was made for: the
// group boxes' frames reach the layout's edges, and would lie on the dialog's own.
constexpr int DialogMargin = 6;

// A length of the layout made for the font it was drawn with, at a font that much larger.
int Grown(int length, double growth) {
    return int(std::ceil(length * growth));
}

// A file name as a line of the settings file can hold it: whatever is typed or pasted keeps
// its text without line breaks and other control characters.
class TFileNameValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        for (qsizetype i = input.size() - 1; i >= 0; --i) {
            if (input[i].category() != QChar::Other_Control) continue;
            input.remove(i, 1);
            if (i < pos) --pos;
        }
        return Acceptable;
    }
};
} // namespace

TSetupForm::TSetupForm(QWidget* parent) : QDialog(parent), FUi(std::make_unique<Ui::TSetupForm>()) {
    FUi->setupUi(this);
    FLaidOut = size(); // the form's own
    TakeControls();
    for (QLineEdit* name : {EBitmap, EBackground}) MakeEditAccessible(*name);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    BindIntegerSettings();
    FitTitlesAndLabels();
    ConnectControls();
    SetUpPickers();
    FitDialog();
}

// The form's controls under the names the dialog and its tests use.
void TSetupForm::TakeControls() {
    const Ui::TSetupForm& ui = *FUi;
    GFB = ui.GFB, GAnim = ui.GAnim, GBitmap = ui.GBitmap, GBackground = ui.GBackground;
    GColors = ui.GColors;
    LFSize = ui.LFSize, LBSize = ui.LBSize, LPixSize = ui.LPixSize, LFColors = ui.LFColors;
    LAnimSpeed = ui.LAnimSpeed, LCommercial = ui.LCommercial;
    EFWidth = ui.EFWidth, EFHeight = ui.EFHeight, EBWidth = ui.EBWidth, EBHeight = ui.EBHeight;
    EFColors = ui.EFColors, EAnimSpeed = ui.EAnimSpeed;
    CFWidth = ui.CFWidth, CFHeight = ui.CFHeight, CBWidth = ui.CBWidth, CBHeight = ui.CBHeight;
    CFColors = ui.CFColors, CAnimSpeed = ui.CAnimSpeed;
    CBitmap = ui.CBitmap, CBackground = ui.CBackground, EBitmap = ui.EBitmap;
    EBackground = ui.EBackground;
    BBitmap = ui.BBitmap, BBackground = ui.BBackground, BOK = ui.BOK, BCancel = ui.BCancel;
}

// Each integer setting has the up-down and the edit named after its key ("C" and "E" before
// it); the up-down steps the edit within the setting's valid range, and a step changes the
// predicted size where the setting sizes the field. A screen reader knows both by the
// setting's name. The colour count keeps the maximum it is laid out with until FormCreate.
void TSetupForm::BindIntegerSettings() {
    for (std::size_t i = 0; i < std::size(IntegerSettings); ++i) {
        const TIntegerSetting& setting = IntegerSettings[i];
        TUpDown* upDown = findChild<TUpDown*>(QString("C") + setting.Key);
        QLineEdit* edit = findChild<QLineEdit*>(QString("E") + setting.Key);
        if (!upDown || !edit) throw std::logic_error(std::string("no control for ") + setting.Key);
        IntegerControls[i] = {setting.Field, upDown};
        upDown->SetMin(setting.Min);
        if (upDown != CFColors) upDown->SetMax(setting.Max);
        MakeEditAccessible(*edit, upDown); // before anything asks for the edit's interface
        upDown->SetAssociate(edit);
        upDown->SetAccessibleName(QString::fromUtf8(setting.Name));
        connect(upDown, &TUpDown::Click, this, [this, upDown, sizes = setting.SizesTheField] {
            if (sizes)
                SizeChange(upDown);
            else
                SomethingElseChanged(upDown);
        });
    }
}

// The check boxes cover their group boxes' top edges, as the groups' titles. They and the
// labels take the size of their text, which differs with the font in use.
void TSetupForm::FitTitlesAndLabels() {
    for (QCheckBox* box : {CBitmap, CBackground}) {
        box->setAutoFillBackground(true);
        box->resize(std::max(box->width(), box->sizeHint().width()), box->height());
        box->raise();
    }
    for (QLabel* label : {LFSize, FUi->LFx, LBSize, FUi->LBx, LFColors, LAnimSpeed})
        label->adjustSize();
}

// How much larger than laid out the dialog must be for its texts in the font in use: 1 where
// every text fits its control (the layout as it stands), more where a text would be cut.
double TSetupForm::FontGrowth() const {
    double growth = 1;
    const auto need = [&growth](double needed, double room) {
        if (room > 0) growth = std::max(growth, needed / room);
    };
    for (const QWidget* w : findChildren<QWidget*>()) {
        const QFontMetrics metrics(w->font());
        const QWidget* in = w->parentWidget();
        if (const auto* label = qobject_cast<const QLabel*>(w); label && !label->text().isEmpty()) {
            need(metrics.height(), label->height());
            need(label->geometry().right() + 1, in->width());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w);
                   button && !button->text().isEmpty()) {
            const int mark = qobject_cast<const QCheckBox*>(button) ? 20 : 4; // box, edges
            need(metrics.horizontalAdvance(button->text()) + mark, button->width());
            need(metrics.height(), button->height());
            need(button->geometry().right() + 1, in->width());
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
            need(metrics.height() + 4, edit->height());
        }
    }
    return growth;
}

// A font larger than the layout was made for (a desktop's 20-point font, which may come only
// once the program runs) makes the whole layout larger by as much as its longest text needs,
// so that none is cut; at the font it was made for it stays as it is. A margin goes round it.
// Where the title bar is as wide as the dialog and cuts a longer title (Qt's own on Wayland),
// the dialog is wider, its controls in the middle.
void TSetupForm::FitDialog() {
    const auto shiftControls = [this](QPoint by) {
        if (!by.isNull())
            for (QWidget* control : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                control->move(control->pos() + by);
    };
    const double growth = FontGrowth();
    shiftControls(-FShift);
    if (growth > 1) {
        const auto scaled = [growth](int v) { return Grown(v, growth); };
        for (QWidget* w : findChildren<QWidget*>()) {
            if (w->isWindow() || qobject_cast<TUpDown*>(w->parentWidget())) continue;
            const QRect r = w->geometry();
            w->setGeometry(QRect(QPoint(scaled(r.left()), scaled(r.top())),
                                 QPoint(scaled(r.right() + 1) - 1, scaled(r.bottom() + 1) - 1)));
        }
        FLaidOut = QSize(scaled(FLaidOut.width()), scaled(FLaidOut.height()));
        FGrowth *= growth;
        FitTitlesAndLabels();
    }
    const int margin = Grown(DialogMargin, FGrowth);
    const QSize framed = FLaidOut + QSize(2 * margin, 2 * margin);
    FSize = framed.expandedTo({TitleBarWidth(*this), 0});
    FShift = QPoint(margin + (FSize.width() - framed.width()) / 2, margin);
    shiftControls(FShift);
    KeepFixedSize(*this, FSize);
}

void TSetupForm::ConnectControls() {
    connect(CBitmap, &QCheckBox::toggled, this, [this] { CBitmapClick(CBitmap); });
    connect(CBackground, &QCheckBox::toggled, this, [this] { CBackgroundClick(CBackground); });
    for (QLineEdit* name : {EBitmap, EBackground}) name->setValidator(new TFileNameValidator(name));
    connect(BBitmap, &QPushButton::clicked, this, &TSetupForm::BBitmapClick);
    connect(BBackground, &QPushButton::clicked, this, &TSetupForm::BBackgroundClick);
    connect(BOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The file dialogs and the colour dialog, as the dialog shows them, and what a screen reader
// calls the controls that pick a file.
void TSetupForm::SetUpPickers() {
    EBitmap->setAccessibleName("Datei der Steine-Bitmap");
    BBitmap->setAccessibleName("Steine-Bitmap auswählen …");
    EBackground->setAccessibleName("Datei des Hintergrundbilds");
    BBackground->setAccessibleName("Hintergrundbild auswählen …");
    OpenBitmap = {
        "Steine-Bitmap auswählen", "Bitmaps (*.bmp)|*.bmp|Alle Dateien (*.*)|*.*", "bmp", {}};
    OpenBackground = {"Hintergrundbild auswählen",
                      "JPEG-Dateien (*.jpg,*.jpeg)|*.jpg;*.jpeg|Alle Dateien (*.*)|*.*",
                      "jpg",
                      {}};
    // Closed, the file dialog leaves the focus where it was opened from.
    ShowOpenDialog = [this](TOpenPictureDialog& dialog) {
        QWidget* from = focusWidget();
        const bool chosen = dialog.Execute(this);
        activateWindow();
        if (from) from->setFocus();
        return chosen;
    };
    ShowColorDialog = [this](TColor& color) {
        const QColor chosen = QColorDialog::getColor(QColorOf(color), this, QString(),
                                                     QColorDialog::DontUseNativeDialog);
        if (!chosen.isValid()) return false;
        color = TColorOf(chosen);
        return true;
    };
}

TSetupForm::~TSetupForm() = default;

void TSetupForm::FormCreate() {
    CFColors->SetMax(IntegerSetting(&TSettings::FColors).Max);
    for (int i = 0; i < int(ColorPanels.size()); ++i) {
        auto* panel = new TColorPanel(GColors);
        const auto grown = [this](int v) { return Grown(v, FGrowth); };
        panel->setGeometry(grown(8 + 20 * (i % 5)), grown(16 + 20 * (i / 5)), grown(20), grown(20));
        panel->setToolTip(i == 0 ? QString("Hintergrundfarbe") : QString("Farbe Nr. %1").arg(i));
        connect(panel, &TColorPanel::Clicked, this, [this, panel] { ColorPanelClick(panel); });
        ColorPanels[i] = panel;
    }
    // In the tab order after the pictures' controls, before OK again.
    QWidget* before = BBackground;
    for (TColorPanel* panel : ColorPanels) setTabOrder(std::exchange(before, panel), panel);
}

void TSetupForm::showEvent(QShowEvent* event) {
    FormShow();
    FitDialog(); // the font may have come after the dialog was made; told anew each showing
    // Centred by its client area: the frame is not known before the first showing, and a
    // position with the frame would put the dialog elsewhere every later time.
    if (const QScreen* s = screen())
        setGeometry(QRect(s->availableGeometry().center() - rect().center(), size()));
    QDialog::showEvent(event);
    BCancel->setFocus(); // the first control of the tab order that can take it: OK is off
}

void TSetupForm::ReadFrom(const TSettings& settings, const TColorTable& colors, bool tilesInUse,
                          bool backgroundInUse, QSize extras, TWindowSizeFor windowSizeFor) {
    FSettings = settings;
    FColors = colors;
    FTilesInUse = tilesInUse;
    FBackgroundInUse = backgroundInUse;
    ExtraWidth = extras.width();
    ExtraHeight = extras.height();
    FWindowSizeFor = std::move(windowSizeFor);
}

void TSetupForm::FormShow() {
    FStripChosen = false;
    FTileSize = FTilesInUse ? FSettings.BWidth : 0;
    for (const auto& [field, upDown] : IntegerControls) upDown->SetPosition(FSettings.*field);
    CBitmap->setChecked(FTilesInUse);
    EBitmap->setText(QString::fromStdString(FSettings.BitmapName));
    CBackground->setChecked(FBackgroundInUse);
    EBackground->setText(QString::fromStdString(FSettings.Background));
    BOK->setEnabled(false);
    BCancel->setEnabled(true);
    for (int i = 0; i < int(ColorPanels.size()); ++i) ColorPanels[i]->SetColor(FColors[i]);
    CBitmapClick(nullptr); // and the predicted size with it
    CBackgroundClick(nullptr);
}

// The size the window will have: at least as wide as its bars need, at most its screen's free
// area. A field larger than that shows its whole size, and the line below the colours says
// that it will scroll.
void TSetupForm::SizeChange(QObject* sender) {
    const QSize cells(CFWidth->Position(), CFHeight->Position());
    // The tiles' size may pass the up-downs' range; tiles the field cannot take are left
    // out, as the relayout will do.
    const bool chosen = CBitmap->isChecked() && FTileSize > 0;
    const bool tiles = chosen && TilesFit(cells.width(), cells.height(), FTileSize);
    const QSize field(cells.width() * (tiles ? FTileSize : CBWidth->Position()),
                      cells.height() * (tiles ? FTileSize : CBHeight->Position()));
    bool scrolls = false;
    const QSize window = FWindowSizeFor ? FWindowSizeFor(field, cells, &scrolls) : field;
    const QSize shown = scrolls ? field + QSize(ExtraWidth, ExtraHeight) : window;
    LPixSize->setText(QString("%1x%2 Pixel").arg(shown.width()).arg(shown.height()));
    LCommercial->setText(chosen && !tiles ? TilesUnusedText : scrolls ? ScrollsText : GreetingText);
    if (sender) BOK->setEnabled(true);
}

// Each up-down's position read as the 16-bit number it is; a picture's name only where its
// box is checked; each panel's colour.
void TSetupForm::WriteTo(TSettings& settings, TColorTable& colors) {
    for (const auto& [field, upDown] : IntegerControls) settings.*field = upDown->Position();
    settings.BitmapName = CBitmap->isChecked() ? EBitmap->text().toStdString() : std::string();
    settings.Background =
        CBackground->isChecked() ? EBackground->text().toStdString() : std::string();
    for (std::size_t i = 0; i < colors.size(); ++i) colors[i] = ColorPanels[i]->Color();
}

void TSetupForm::SomethingElseChanged(QObject* sender) {
    if (sender) BOK->setEnabled(true);
}

void TSetupForm::CBitmapClick(QObject* sender) {
    const bool c = CBitmap->isChecked();
    EBitmap->setEnabled(c);
    BBitmap->setEnabled(c);
    for (QWidget* size : std::initializer_list<QWidget*>{EBWidth, CBWidth, EBHeight, CBHeight})
        size->setEnabled(!c); // with tiles, the block size is the tiles' edge length
    SizeChange(nullptr);      // without them, the up-downs' block size counts again
    if (sender) BOK->setEnabled(true);
}

void TSetupForm::BBitmapClick() {
    if (!ShowOpenDialog(OpenBitmap)) return;
    EBitmap->setText(RelativeFileName(OpenBitmap.FileName));
    BOK->setEnabled(true);
    BCancel->setEnabled(false);
    FStripChosen = true;
    const int n = LoadBlockBitmap(EBitmap->text().toStdString());
    if (n == 0) {
        CBitmap->setChecked(false);
        CBitmapClick(nullptr);
    } else {
        FTileSize = n;
        CBWidth->SetPosition(n);
        CBHeight->SetPosition(n);
        SizeChange(nullptr); // the predicted window size follows the tiles
    }
}

void TSetupForm::CBackgroundClick(QObject* sender) {
    const bool c = CBackground->isChecked();
    EBackground->setEnabled(c);
    BBackground->setEnabled(c);
    if (sender) BOK->setEnabled(true);
}

void TSetupForm::BBackgroundClick() {
    if (!ShowOpenDialog(OpenBackground)) return;
    EBackground->setText(RelativeFileName(OpenBackground.FileName));
    BOK->setEnabled(true);
}

// Closed, the colour dialog leaves the focus on the swatch it was asked from.
void TSetupForm::ColorPanelClick(TColorPanel* sender) {
    TColor color = sender->Color();
    const bool chosen = ShowColorDialog(color);
    activateWindow();
    sender->setFocus();
    if (!chosen) return;
    sender->SetColor(color);
    BOK->setEnabled(true);
}

// The title bar's close button is the one way out once a tile strip has gone into the
// renderer: the strip of the settings the dialog was shown is put back, so that the field is never
// drawn with tiles its settings do not describe.
void TSetupForm::reject() {
    std::exception_ptr noTiles; // the dialog closes all the same, then the player is told
    if (FStripChosen) {
        try {
            // In use again as they were when the dialog was shown, if they load.
            LoadBlockBitmap(FSettings.BitmapName);
            FieldPaint.UseBlockBitmaps = FieldPaint.UseBlockBitmaps && FTilesInUse;
        } catch (const std::exception&) {
            noTiles = std::current_exception();
        }
        FStripChosen = false;
    }
    QDialog::reject();
    if (noTiles) std::rethrow_exception(noTiles);
}

// The dialog keeps its size. A title bar that maximises it anyway (Qt's own on a Wayland
// compositor without decorations, whatever the flags) or the compositor's keys get it the
// size the compositor gives, as the protocol wants, and at once back to normal: the dialog is
// not made for another size. Full screen, which the player asked the compositor for, stays.
void TSetupForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange) FitDialog();
    if (event->type() != QEvent::WindowStateChange) return;
    KeepFixedSize(*this, FSize);
    if (!(windowState() & Qt::WindowMaximized)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            QWindow* handle = windowHandle();
            if (!(windowState() & Qt::WindowMaximized)) return;
            if (!handle || !AskToLeaveMaximised(*handle))
                setWindowState(windowState() & ~Qt::WindowMaximized);
        },
        Qt::QueuedConnection);
}

// Neither Enter nor Escape closes the dialog.
void TSetupForm::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) return;
    QDialog::keyPressEvent(event);
}

QString RelativeFileName(const QString& name) {
    QString dir = UniversalName(QDir::toNativeSeparators(QDir::current().absolutePath()));
    if (!dir.endsWith(QDir::separator())) dir += QDir::separator();
    const QString full =
        UniversalName(QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath()));
#ifdef _WIN32
    // Windows file names ignore the case of A to Z; every other character must match.
    auto fold = [](QChar c) { return c >= 'A' && c <= 'Z' ? QChar(c.unicode() + 32) : c; };
    bool inside = full.size() >= dir.size();
    for (qsizetype i = 0; inside && i < dir.size(); ++i) inside = fold(full[i]) == fold(dir[i]);
#else
    // Elsewhere a folder whose name differs only in case is another folder.
    const bool inside = full.startsWith(dir);
#endif
    return inside ? full.mid(dir.size()) : name;
}

} // namespace brikkado
