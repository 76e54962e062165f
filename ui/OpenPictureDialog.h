// A file-open dialog with a preview of the selected picture, its list in the game's locale.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace brikkado {

// A filter of the form "description|patterns|description|patterns…", each patterns a list
// separated by ";", as the dialog offers it: the descriptions as they stand, and for each the
// patterns, "*.*" (all files, with a dot in the name or not) as "*". A last description
// without patterns is left out.
struct TFileFilter {
    QStringList Descriptions;
    QList<QStringList> Patterns;
};
TFileFilter ParseFilter(const QString& filter);

// A file-open dialog with a preview of the selected picture.
struct TOpenPictureDialog {
    QString Title;
    QString Filter; // pairs of description and pattern, separated by "|"
    QString DefaultExt;
    QString FileName; // the file chosen
    bool Execute(QWidget* parent);
};

} // namespace brikkado
