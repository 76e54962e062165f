#include "ui/Setup.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

#include "render/FieldPaint.h"
#include "ui/Main.h"
#include "ui/UpDown.h"
#include "ui_Setup.h"

namespace brikkado {

TSetupForm* SetupForm = nullptr;

TColorPanel::TColorPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
}

void TColorPanel::SetColor(TColor color) {
    FColor = color & 0xFFFFFF;
    QPalette p = palette();
    p.setColor(QPalette::Window, QColorOf(FColor));
    setPalette(p);
}

void TColorPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
}

bool TOpenPictureDialog::Execute(QWidget* parent) {
    QFileDialog dialog(parent, Title, ".");
    dialog.setOption(QFileDialog::DontUseNativeDialog); // the native one has no preview here
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix(DefaultExt);

    // The filter is pairs of a description, shown as it stands, and its patterns.
    const QStringList parts = Filter.split('|');
    QStringList descriptions;
    QList<QStringList> patterns;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        descriptions << parts[i];
        QStringList list = parts[i + 1].split(';');
        for (QString& p : list)
            if (p == "*.*") p = "*"; // all files, with a dot in the name or not
        patterns << list;
    }
    dialog.setNameFilters(descriptions);
    auto usePatterns = [&](const QString& description) {
        if (auto* model = dialog.findChild<QFileSystemModel*>())
            model->setNameFilters(patterns.value(descriptions.indexOf(description)));
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, usePatterns);
    usePatterns(descriptions.value(0));

    // No places bar; a preview beside the file list.
    dialog.setSidebarUrls({});
    if (auto* sidebar = dialog.findChild<QWidget*>("sidebar")) sidebar->hide();
    auto* preview = new QLabel(&dialog);
    preview->setFixedSize(160, 160);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(preview, 1, grid->columnCount(), 1, 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview,
                     [preview](const QString& path) {
                         QImageReader reader(path);
                         reader.setAllocationLimit(64);
                         const QSize size = reader.size();
                         if (size.isValid() && (size.width() > 160 || size.height() > 160))
                             reader.setScaledSize(size.scaled(160, 160, Qt::KeepAspectRatio));
                         const QImage image = reader.read();
                         preview->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
                     });

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    FileName = dialog.selectedFiles().first();
    return true;
}

TSetupForm::TSetupForm(QWidget* parent) : QDialog(parent), FUi(std::make_unique<Ui::TSetupForm>()) {
    FUi->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(275, 233);

    const std::pair<TUpDown*, QLineEdit*> pairs[] = {
        {FUi->CFWidth, FUi->EFWidth},   {FUi->CFHeight, FUi->EFHeight},
        {FUi->CBWidth, FUi->EBWidth},   {FUi->CBHeight, FUi->EBHeight},
        {FUi->CFColors, FUi->EFColors}, {FUi->CAnimSpeed, FUi->EAnimSpeed}};
    for (const auto& [upDown, edit] : pairs) upDown->SetAssociate(edit);
    for (TUpDown* size : {FUi->CFWidth, FUi->CFHeight, FUi->CBWidth, FUi->CBHeight})
        connect(size, &TUpDown::Click, this, [this, size] { SizeChange(size); });
    for (TUpDown* other : {FUi->CFColors, FUi->CAnimSpeed})
        connect(other, &TUpDown::Click, this, [this, other] { SomethingElseChanged(other); });
    // The check boxes cover their group boxes' top edges, as the groups' titles. They and
    // the labels take the size of their text, which differs with the font in use.
    for (QCheckBox* box : {FUi->CBitmap, FUi->CBackground}) {
        box->setAutoFillBackground(true);
        box->resize(std::max(box->width(), box->sizeHint().width()), box->height());
        box->raise();
    }
    for (QLabel* label :
         {FUi->LFSize, FUi->LFx, FUi->LBSize, FUi->LBx, FUi->LFColors, FUi->LAnimSpeed})
        label->adjustSize();
    connect(FUi->CBitmap, &QCheckBox::toggled, this, [this] { CBitmapClick(FUi->CBitmap); });
    connect(FUi->CBackground, &QCheckBox::toggled, this,
            [this] { CBackgroundClick(FUi->CBackground); });
    connect(FUi->BBitmap, &QPushButton::clicked, this, &TSetupForm::BBitmapClick);
    connect(FUi->BBackground, &QPushButton::clicked, this, &TSetupForm::BBackgroundClick);
    connect(FUi->BOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(FUi->BCancel, &QPushButton::clicked, this, &QDialog::reject);

    OpenBitmap = {
        "Steine-Bitmap auswählen", "Bitmaps (*.bmp)|*.bmp|Alle Dateien (*.*)|*.*", "bmp", {}};
    OpenBackground = {"Hintergrundbild auswählen",
                      "JPEG-Dateien (*.jpg,*.jpeg)|*.jpg;*.jpeg|Alle Dateien (*.*)|*.*",
                      "jpg",
                      {}};
    ShowOpenDialog = [this](TOpenPictureDialog& dialog) { return dialog.Execute(this); };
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
    FUi->CFColors->SetMax(9);
    for (int i = 0; i < 10; ++i) {
        auto* panel = new TColorPanel(FUi->GColors);
        panel->setGeometry(8 + 20 * (i % 5), 16 + 20 * (i / 5), 20, 20);
        panel->setToolTip(i == 0 ? QString("Hintergrundfarbe") : QString("Farbe Nr. %1").arg(i));
        connect(panel, &TColorPanel::Clicked, this, [this, panel] { ColorPanelClick(panel); });
        ColorPanels[i] = panel;
    }
}

void TSetupForm::showEvent(QShowEvent* event) {
    FormShow();
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TSetupForm::FormShow() {
    FStripChosen = false;
    ExtraWidth = MainForm->frameGeometry().width() - MainForm->FWidth * MainForm->BWidth;
    ExtraHeight = MainForm->frameGeometry().height() - MainForm->FHeight * MainForm->BHeight;
    FUi->CFWidth->SetPosition(MainForm->FWidth);
    FUi->CFHeight->SetPosition(MainForm->FHeight);
    FUi->CBWidth->SetPosition(MainForm->BWidth);
    FUi->CBHeight->SetPosition(MainForm->BHeight);
    FUi->CFColors->SetPosition(MainForm->FColors);
    FUi->CAnimSpeed->SetPosition(MainForm->AnimSpeed);
    FUi->CBitmap->setChecked(UseBlockBitmaps);
    FUi->EBitmap->setText(QString::fromStdString(MainForm->BitmapName));
    FUi->CBackground->setChecked(BackBitmap != nullptr);
    FUi->EBackground->setText(QString::fromStdString(MainForm->Background));
    FUi->BOK->setEnabled(false);
    FUi->BCancel->setEnabled(true);
    for (int i = 0; i < 10; ++i) ColorPanels[i]->SetColor(Colors[i]);
    CBitmapClick(nullptr);
    CBackgroundClick(nullptr);
    SizeChange(nullptr);
}

void TSetupForm::SizeChange(QObject* sender) {
    const int w = FUi->CFWidth->Position() * FUi->CBWidth->Position() + ExtraWidth;
    const int h = FUi->CFHeight->Position() * FUi->CBHeight->Position() + ExtraHeight;
    FUi->LPixSize->setText(QString("%1x%2 Pixel").arg(w).arg(h));
    if (sender) FUi->BOK->setEnabled(true);
}

void TSetupForm::SomethingElseChanged(QObject* sender) {
    if (sender) FUi->BOK->setEnabled(true);
}

void TSetupForm::CBitmapClick(QObject* sender) {
    const bool c = FUi->CBitmap->isChecked();
    FUi->EBitmap->setEnabled(c);
    FUi->BBitmap->setEnabled(c);
    for (QWidget* size :
         std::initializer_list<QWidget*>{FUi->EBWidth, FUi->CBWidth, FUi->EBHeight, FUi->CBHeight})
        size->setEnabled(!c); // with tiles, the block size is the tiles' edge length
    if (sender) FUi->BOK->setEnabled(true);
}

void TSetupForm::BBitmapClick() {
    if (!ShowOpenDialog(OpenBitmap)) return;
    FUi->EBitmap->setText(RelativeFileName(OpenBitmap.FileName));
    FUi->BOK->setEnabled(true);
    FUi->BCancel->setEnabled(false);
    FStripChosen = true;
    const int n = LoadBlockBitmap(FUi->EBitmap->text().toStdString());
    if (n == 0) {
        FUi->CBitmap->setChecked(false);
        CBitmapClick(nullptr);
    } else {
        FUi->CBWidth->SetPosition(n);
        FUi->CBHeight->SetPosition(n);
        SizeChange(nullptr); // the predicted window size follows the tiles
    }
}

void TSetupForm::CBackgroundClick(QObject* sender) {
    const bool c = FUi->CBackground->isChecked();
    FUi->EBackground->setEnabled(c);
    FUi->BBackground->setEnabled(c);
    if (sender) FUi->BOK->setEnabled(true);
}

void TSetupForm::BBackgroundClick() {
    if (!ShowOpenDialog(OpenBackground)) return;
    FUi->EBackground->setText(RelativeFileName(OpenBackground.FileName));
    FUi->BOK->setEnabled(true);
}

void TSetupForm::ColorPanelClick(TColorPanel* sender) {
    TColor color = sender->Color();
    if (!ShowColorDialog(color)) return;
    sender->SetColor(color);
    FUi->BOK->setEnabled(true);
}

// The title bar's close button is the one way out once a tile strip has gone into the
// renderer: the main window's own strip is put back, so that the field is never drawn with
// tiles its settings do not describe.
void TSetupForm::reject() {
    if (FStripChosen) {
        const int n = LoadBlockBitmap(MainForm->BitmapName);
        if (n > 0 && (n != MainForm->BWidth || n != MainForm->BHeight)) UseBlockBitmaps = false;
        FStripChosen = false;
    }
    QDialog::reject();
}

// Neither Enter nor Escape closes the dialog.
void TSetupForm::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) return;
    QDialog::keyPressEvent(event);
}

void TMainForm::BSetupClick() {
    if (SetupForm->exec() != QDialog::Accepted) return;
    const Ui::TSetupForm& ui = *SetupForm->FUi;
    FWidth = ui.CFWidth->Position();
    FHeight = ui.CFHeight->Position();
    BWidth = ui.CBWidth->Position();
    BHeight = ui.CBHeight->Position();
    FColors = ui.CFColors->Position();
    AnimSpeed = ui.CAnimSpeed->Position();
    BitmapName = ui.CBitmap->isChecked() ? ui.EBitmap->text().toStdString() : std::string();
    Background = ui.CBackground->isChecked() ? ui.EBackground->text().toStdString() : std::string();
    for (int i = 0; i < 10; ++i) Colors[i] = SetupForm->ColorPanels[i]->Color();
    Relayout();
}

QString RelativeFileName(const QString& name) {
    QString dir = QDir::toNativeSeparators(QDir::current().absolutePath());
    if (!dir.endsWith(QDir::separator())) dir += QDir::separator();
    const QString full = QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath());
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
