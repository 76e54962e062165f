#include "platform/GameFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#endif

#include "platform/FileReplace.h"

namespace brikkado {

namespace fs = std::filesystem;

namespace {

fs::path PathOf(const QString& name) {
#ifdef _WIN32
    return fs::path(name.toStdWString());
#else
    return fs::path(QFile::encodeName(name).toStdString());
#endif
}

bool Holds(const fs::path& folder, const QString& name) {
    std::error_code error;
    return fs::is_regular_file(folder / PathOf(name), error);
}

bool HoldsTheGame(const fs::path& folder) {
    return Holds(folder, "Brikkado.ini") || Holds(folder, "Default32.bmp");
}

// A name no other start of the game (nor anything else) uses at the same moment.
fs::path UniqueName(const fs::path& folder, const char* role) {
    static std::atomic<unsigned> serial{0};
    const long long pid = ProcessId();
    const auto clock = std::chrono::steady_clock::now().time_since_epoch().count();
    return folder / (std::string(".brikkado-") + role + "-" + std::to_string(pid) + "-" +
                     std::to_string(clock) + "-" + std::to_string(serial++));
}

// Makes a new file under that name, never opening one that exists (a link included).
bool CreateExclusively(const fs::path& name, bool& taken) {
#ifdef _WIN32
    const int fd = _wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
    taken = fd < 0 && errno == EEXIST;
    if (fd >= 0) _close(fd);
#else
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    taken = fd < 0 && errno == EEXIST;
    if (fd >= 0) close(fd);
#endif
    return fd >= 0;
}

// The folder exists and a file can be made in it (permission bits alone do not tell: a
// read-only file system or an ACL may refuse it).
bool Writable(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder, error)) return false;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const fs::path probe = UniqueName(folder, "probe");
        bool taken = false;
        if (CreateExclusively(probe, taken)) return fs::remove(probe, error);
        if (!taken) return false;
    }
    return false;
}

// A whole copy or none, written as a save is: a full disk or a crash must not leave half a
// picture that a later start takes for the player's own.
bool CopyPicture(const fs::path& from, const QString& to) {
    std::ifstream in(from, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    return (in.good() || in.eof()) && ReplaceFile(to, bytes);
}

// The copies are named relative to the data folder, which is the current one meanwhile: its
// own name may be no UTF-8, and no file name of Qt's can hold that.
void CopyShippedPictures(const fs::path& dataFolder, const std::vector<fs::path>& shippedFolders,
                         QStringList& notCopied) {
    std::error_code error;
    const fs::path before = fs::current_path(error);
    std::vector<std::pair<fs::path, QString>> copies; // from, picture
    for (const QString& picture : ShippedPictures) {
        if (fs::exists(fs::symlink_status(dataFolder / PathOf(picture), error))) continue;
        for (const fs::path& shipped : shippedFolders) {
            if (!Holds(shipped, picture)) continue;
            copies.push_back({fs::absolute(shipped / PathOf(picture), error), picture});
            break;
        }
    }
    if (copies.empty()) return;
    fs::current_path(dataFolder, error);
    const bool inside = !error;
    for (const auto& [from, picture] : copies)
        if (!inside || !CopyPicture(from, picture)) notCopied << picture;
    if (inside && !before.empty()) fs::current_path(before, error);
}

} // namespace

TGameFolder ChooseGameFolder(const fs::path& currentFolder, const fs::path& executableFolder,
                             const fs::path& dataFolder,
                             const std::vector<fs::path>& shippedFolders) {
    if (HoldsTheGame(currentFolder)) return {currentFolder, {}, {}, true};
    if (HoldsTheGame(executableFolder)) return {executableFolder, {}, {}, true};
    if (dataFolder.empty() || !Writable(dataFolder))
        return {shippedFolders.empty() ? executableFolder : shippedFolders.front(),
                dataFolder,
                {},
                false,
                dataFolder.empty()};
    TGameFolder folder{dataFolder, {}, {}, true};
    CopyShippedPictures(dataFolder, shippedFolders, folder.NotCopied);
    return folder;
}

fs::path ExecutableFolder() {
#ifdef __linux__
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (!error) return executable.parent_path();
#endif
    return PathOf(QCoreApplication::applicationDirPath());
}

fs::path PlayerDataFolder() {
#ifdef _WIN32
    return PathOf(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) /
           "brikkado";
#else
    // The environment's bytes as they are: a decoded text would name another folder.
    const fs::path xdg = qgetenv("XDG_DATA_HOME").toStdString();
    if (xdg.is_absolute()) return xdg / "brikkado";
    const fs::path home = HomeFolder();
    return home.empty() ? fs::path() : home / ".local/share/brikkado";
#endif
}

#ifndef _WIN32
std::function<fs::path()> RecordedHome = [] {
    std::vector<char> buffer(16384);
    passwd entry{}, *found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return fs::path();
    return fs::path(found->pw_dir);
};

fs::path HomeFolder() {
    fs::path home = qgetenv("HOME").toStdString();
    if (home.is_absolute()) return home;
    // A service, a cron job or a stripped environment: the system's own record of the user.
    const fs::path recorded = RecordedHome();
    return recorded.is_absolute() ? recorded : fs::path();
}
#endif

std::vector<fs::path> ShippedPictureFolders(const fs::path& executableFolder) {
    std::vector<fs::path> folders = {
        (executableFolder / BRIKKADO_SHIPPED_RELATIVE).lexically_normal()};
    for (const QString& folder : QStandardPaths::locateAll(
             QStandardPaths::GenericDataLocation, "brikkado", QStandardPaths::LocateDirectory)) {
        const fs::path path = PathOf(folder).lexically_normal();
        if (std::find(folders.begin(), folders.end(), path) == folders.end())
            folders.push_back(path);
    }
    return folders;
}

QString DisplayName(const fs::path& folder) {
#ifdef _WIN32
    return QString::fromStdWString(folder.native()).replace('/', '\\');
#else
    return QString::fromLocal8Bit(folder.native());
#endif
}

} // namespace brikkado
