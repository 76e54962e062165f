#include "ui/GameFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace brikkado {

namespace {

bool Holds(const QString& folder, const QString& name) {
    return QFileInfo(QDir(folder).filePath(name)).isFile();
}

// The folder exists and a file can be made in it (permission bits alone do not tell: a
// read-only file system or an ACL may refuse it).
bool Writable(const QString& folder) {
    if (!QDir().mkpath(folder)) return false;
    QFile probe(QDir(folder).filePath(".brikkado-probe"));
    if (!probe.open(QIODevice::WriteOnly)) return false;
    probe.close();
    return probe.remove();
}

} // namespace

TGameFolder ChooseGameFolder(const QString& executableFolder, const QString& dataFolder,
                             const QStringList& shippedFolders) {
    if (Holds(executableFolder, "Brikkado.ini") || Holds(executableFolder, "Default32.bmp"))
        return {executableFolder, {}};
    if (!Writable(dataFolder)) return {shippedFolders.value(0, executableFolder), dataFolder};
    for (const QString& picture : ShippedPictures) {
        if (QFileInfo::exists(QDir(dataFolder).filePath(picture))) continue;
        for (const QString& shipped : shippedFolders)
            if (Holds(shipped, picture)) {
                const QString copy = QDir(dataFolder).filePath(picture);
                // A copy keeps the shipped file's read-only bits; the player's copy is theirs.
                if (QFile::copy(QDir(shipped).filePath(picture), copy))
                    QFile::setPermissions(copy, QFile::permissions(copy) | QFile::WriteOwner);
                break;
            }
    }
    return {dataFolder, {}};
}

QString PlayerDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/brikkado";
}

QStringList ShippedPictureFolders(const QString& executableFolder) {
    QStringList folders = {QDir::cleanPath(executableFolder + "/" BRIKKADO_SHIPPED_RELATIVE)};
    for (const QString& folder : QStandardPaths::locateAll(
             QStandardPaths::GenericDataLocation, "brikkado", QStandardPaths::LocateDirectory))
        if (!folders.contains(QDir::cleanPath(folder))) folders << QDir::cleanPath(folder);
    return folders;
}

} // namespace brikkado
