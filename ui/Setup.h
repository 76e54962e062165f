// The settings dialog: field and block size, colours in play, animation step, tile strip,
// background picture and the ten colours. It edits copies; only OK hands them back.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

#include "model/Field.h"
#include "platform/Graphics.h"
#include "settings/LoadStore.h"
#include "ui/ColorPanel.h"
#include "ui/OpenPictureDialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TSetupForm;
}

namespace brikkado {

class TUpDown;

class TSetupForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetupForm(QWidget* parent = nullptr);
    ~TSetupForm() override;

    void FormCreate();
    void FormShow();
    void SizeChange(QObject* sender);
    void SomethingElseChanged(QObject* sender);
    void CBitmapClick(QObject* sender);
    void BBitmapClick();
    void CBackgroundClick(QObject* sender);
    void BBackgroundClick();
    void ColorPanelClick(TColorPanel* sender);

    // The window's outer size for a field of that many pixels and cells, and whether the
    // field then scrolls.
    using TWindowSizeFor = std::function<QSize(QSize field, QSize cells, bool* scrolls)>;
    // What the dialog shows when it is next shown: the settings, the colour table, whether
    // tiles and a background picture are in use, what the window adds to a field that fits
    // it (its frame included) and the window's size for a field.
    void ReadFrom(const TSettings& settings, const TColorTable& colors, bool tilesInUse,
                  bool backgroundInUse, QSize extras, TWindowSizeFor windowSizeFor);
    // What the dialog shows, written into the settings and the colour table (on OK).
    void WriteTo(TSettings& settings, TColorTable& colors);

    // What the window adds to a field that fits it, as ReadFrom gave it.
    int ExtraWidth = 0;
    int ExtraHeight = 0;
    std::array<TColorPanel*, MaxColors + 1> ColorPanels{};

    // The controls as the form lays them out, for the tests; what OK confirms goes back
    // through WriteTo.
    QGroupBox *GFB, *GAnim, *GBitmap, *GBackground, *GColors;
    QLabel *LFSize, *LBSize, *LPixSize, *LFColors, *LAnimSpeed, *LCommercial;
    QLineEdit *EFWidth, *EFHeight, *EBWidth, *EBHeight, *EFColors, *EAnimSpeed;
    TUpDown *CFWidth, *CFHeight, *CBWidth, *CBHeight, *CFColors, *CAnimSpeed;
    QCheckBox *CBitmap, *CBackground;
    QLineEdit *EBitmap, *EBackground;
    QPushButton *BBitmap, *BBackground, *BOK, *BCancel;

    TOpenPictureDialog OpenBitmap, OpenBackground;
    // How the file and colour dialogs are shown; the tests answer in their place.
    std::function<bool(TOpenPictureDialog&)> ShowOpenDialog;
    std::function<bool(TColor&)> ShowColorDialog;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

public slots:
    void reject() override;

private:
    void TakeControls();
    void BindIntegerSettings();
    void FitTitlesAndLabels();
    double FontGrowth() const;
    void FitDialog();
    void ConnectControls();
    void SetUpPickers();

    std::unique_ptr<Ui::TSetupForm> FUi;
    QSize FSize;        // the dialog's fixed size
    QSize FLaidOut;     // the layout's own size, grown with the font
    QPoint FShift;      // the controls moved by the margin and to the middle of a wider title bar
    double FGrowth = 1; // how much larger than laid out, for the font in use
    // Each integer setting and the up-down that shows it, in the settings table's order.
    struct TIntegerControl {
        int TSettings::*Field;
        TUpDown* UpDown;
    };
    std::array<TIntegerControl, std::size(IntegerSettings)> IntegerControls{};
    // What ReadFrom gave.
    TSettings FSettings;
    TColorTable FColors{};
    bool FTilesInUse = false, FBackgroundInUse = false;
    TWindowSizeFor FWindowSizeFor;
    bool FStripChosen = false; // a tile strip went into the renderer during this showing
    int FTileSize = 0;         // the edge of the tiles the field would have, 0 for none
};

// A file name relative to the current folder where the file lies in or below it, else the
// name as given.
QString RelativeFileName(const QString& name);

extern TSetupForm* SetupForm;

} // namespace brikkado
