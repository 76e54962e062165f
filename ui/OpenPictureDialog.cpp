#include "ui/OpenPictureDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLocale>
#include <QTreeView>

#include "render/LoadPictures.h"

namespace brikkado {

namespace {

// The file list's sizes and dates in the game's locale: the system's model takes the system's
// (English where it is not set), while every other text of the game is German.
class TLocalFileList final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() == 0 || index.column() == 2)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex file = mapToSource(index);
        if (index.column() == 3)
            return QLocale().toString(files->lastModified(file), QLocale::ShortFormat);
        return files->isDir(file) ? QVariant()
                                  : QVariant(QLocale().formattedDataSize(files->size(file)));
    }
};

// A file dialog that closes its popups (the name field's list of completions) before it hides.
// Return over that list accepts the dialog while the list is still up; the window system may
// then give the window below the focus before the list has gone, and Qt, still in a popup,
// leaves no window active: none of that window's controls takes a key any more.
class TPictureFileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void done(int result) override {
        while (QWidget* popup = QApplication::activePopupWidget())
            if (!popup->close()) break;
        QFileDialog::done(result);
    }
};

} // namespace

TFileFilter ParseFilter(const QString& filter) {
    const QStringList parts = filter.split('|');
    TFileFilter parsed;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        parsed.Descriptions << parts[i];
        QStringList list = parts[i + 1].split(';');
        for (QString& p : list)
            if (p == "*.*") p = "*";
        parsed.Patterns << list;
    }
    return parsed;
}

bool TOpenPictureDialog::Execute(QWidget* parent) {
    TPictureFileDialog dialog(parent, Title, ".");
    dialog.setOption(QFileDialog::DontUseNativeDialog); // the native one has no preview here
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix(DefaultExt);
    dialog.setProxyModel(new TLocalFileList(&dialog));

    const TFileFilter filter = ParseFilter(Filter);
    dialog.setNameFilters(filter.Descriptions);
    auto usePatterns = [&](const QString& description) {
        if (auto* model = dialog.findChild<QFileSystemModel*>())
            model->setNameFilters(filter.Patterns.value(filter.Descriptions.indexOf(description)));
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, usePatterns);
    usePatterns(filter.Descriptions.value(0));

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
                         preview->setPixmap(QPixmap());
                         if (!QFileInfo(path).isFile()) return; // a folder, or nothing to read
                         const QImage image = PreviewPicture(path.toStdString(), 160);
                         preview->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
                     });

    // Wide enough for the folder's path, the list's columns and the preview; the columns
    // take the width of what they show, the names the rest.
    dialog.resize(760, 440);
    if (auto* list = dialog.findChild<QTreeView*>("treeView")) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    FileName = dialog.selectedFiles().first();
    return true;
}

} // namespace brikkado
