// A file-open dialog with a preview of the selected picture, its list in the game's locale.
#pragma once

#include <QString>

class QWidget;

namespace brikkado {

// A file-open dialog with a preview of the selected picture.
struct TOpenPictureDialog {
    QString Title;
    QString Filter; // pairs of description and pattern, separated by "|"
    QString DefaultExt;
    QString FileName; // the file chosen
    bool Execute(QWidget* parent);
};

} // namespace brikkado
