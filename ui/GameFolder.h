// Where the game keeps its settings file and pictures: chosen once at the start and made the
// current folder, since the settings and the picture names are relative to it.
#pragma once

#include <QString>
#include <QStringList>

namespace brikkado {

// The pictures the game ships with and copies into a player's new folder.
inline const QStringList ShippedPictures = {"Default32.bmp", "Symbole32.bmp", "DefaultBack.jpg"};

struct TGameFolder {
    QString Path;     // the folder to make current
    QString Unusable; // the player's folder when it could not be made or written, else empty
};

// The executable's own folder when it holds Brikkado.ini or Default32.bmp (an unpacked copy of
// the game, portable); else dataFolder, made on the first start, with a copy of each shipped
// picture it lacks (a player's own files are never overwritten). When dataFolder cannot be
// made or written: the first folder of the shipped pictures, and Unusable names dataFolder.
TGameFolder ChooseGameFolder(const QString& executableFolder, const QString& dataFolder,
                             const QStringList& shippedFolders);

// The player's folder: "brikkado" in the generic data location ($XDG_DATA_HOME).
QString PlayerDataFolder();

// Where the shipped pictures are: beside the executable's installed place (bin or games →
// share/brikkado), then in the data locations' "brikkado" folders.
QStringList ShippedPictureFolders(const QString& executableFolder);

} // namespace brikkado
