// Where the game keeps its settings file and pictures: chosen once at the start and made the
// current folder, since the settings and the picture names are relative to it. Folder names
// are the system's own (bytes on Linux, which need not be UTF-8), never a decoded text.
#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <vector>

namespace brikkado {

// The pictures the game ships with and copies into a player's new folder.
inline const QStringList ShippedPictures = {"Default32.bmp", "Symbole32.bmp", "DefaultBack.jpg"};

struct TGameFolder {
    std::filesystem::path Path;     // the folder to make current
    std::filesystem::path Unusable; // the player's folder when it could not be made or written
    QStringList NotCopied;          // shipped pictures that could not go into the player's folder
    // False when Path is the shipped pictures' own folder: the settings are read, never written.
    bool KeepsSettings = true;
    bool NoPlayerFolder = false; // the player has no folder of their own (no home folder)
};

// In this order: the current folder when it holds Brikkado.ini or Default32.bmp; else the
// executable's own folder when it does (an unpacked copy started from elsewhere); else
// dataFolder, made on the first start, with a copy of each shipped picture it lacks (a
// player's own files are never overwritten). When dataFolder cannot be made or written: the
// first folder of the shipped pictures, with Unusable naming dataFolder; the same, with
// NoPlayerFolder, when dataFolder is empty.
TGameFolder ChooseGameFolder(const std::filesystem::path& currentFolder,
                             const std::filesystem::path& executableFolder,
                             const std::filesystem::path& dataFolder,
                             const std::vector<std::filesystem::path>& shippedFolders);

// The folder of the running program, as the system names it.
std::filesystem::path ExecutableFolder();

// The player's folder: "brikkado" in $XDG_DATA_HOME, else in ~/.local/share (on Windows in
// the local application data folder); empty when the player has no home folder. Never a
// relative name, which would put it below whatever folder the game was started in.
std::filesystem::path PlayerDataFolder();

#ifndef _WIN32
// $HOME where it names a folder from the root, else the one the system records for the user
// where that does, else none (empty).
std::filesystem::path HomeFolder();
// The home folder the system records for the user (the password database), as it stands
// there, or empty; the tests put other records here.
extern std::function<std::filesystem::path()> RecordedHome;
#endif

// Where the shipped pictures are: beside the executable's installed place (bin or games →
// share/brikkado), then in the data locations' "brikkado" folders.
std::vector<std::filesystem::path>
ShippedPictureFolders(const std::filesystem::path& executableFolder);

// A folder's name for a message: the system's bytes as far as they are text.
QString DisplayName(const std::filesystem::path& folder);

} // namespace brikkado
