#include "platform/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#undef ReplaceFile // the system's macro for ReplaceFileW would rename ours
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>

namespace brikkado {

namespace {

qint64 ProcessId() {
#ifdef _WIN32
    return qint64(GetCurrentProcessId());
#else
    return qint64(getpid());
#endif
}

bool ProcessAlive(qint64 pid) {
#ifdef _WIN32
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

// The temporary file of a save by process pid: "Brikkado.ini.~1234.tmp". One process saves
// one file at a time, so the name is its own.
QString TemporaryName(const QString& fileName, qint64 pid) {
    return QString("%1.~%2.tmp").arg(fileName).arg(pid);
}

// A save killed between making its temporary file and renaming it leaves the file behind;
// the next save takes it away, unless the process that made it is still at work.
void RemoveStaleTemporaries(QDir folder, const QString& fileName) {
    const QString prefix = fileName + ".~";
    for (const QString& entry : folder.entryList({prefix + "*.tmp"}, QDir::Files | QDir::Hidden)) {
        bool number = false;
        const qint64 pid =
            entry.mid(prefix.size(), entry.size() - prefix.size() - 4).toLongLong(&number);
        if (number && (pid == ProcessId() || !ProcessAlive(pid))) folder.remove(entry);
    }
}

bool SyncToDisk(QFile& file) {
#ifdef _WIN32
    return FlushFileBuffers(HANDLE(_get_osfhandle(file.handle())));
#else
    return fsync(file.handle()) == 0;
#endif
}

// The owner, group and permission bits of the file that is replaced, where this process may
// give them (a plain user cannot give a file away; its own is enough then).
bool TakeOverAttributes(QFile& file, const QString& from) {
#ifdef _WIN32
    (void)file, (void)from;
    return true;
#else
    struct stat st {};
    if (stat(QFile::encodeName(from).constData(), &st) != 0) return false;
    if (fchown(file.handle(), st.st_uid, st.st_gid) != 0 && errno != EPERM) return false;
    return fchmod(file.handle(), st.st_mode & 07777) == 0;
#endif
}

bool MoveOver(const QString& from, const QString& to) {
#ifdef _WIN32
    return MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                       reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    // The rename itself reaches the disk with the folder.
    const QString folder = QFileInfo(to).absolutePath();
    const int dir = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
#endif
}

} // namespace

bool WriteAllBytes(QFile& file, std::string_view bytes) {
    return file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

bool ReplaceFile(const QString& name, std::string_view bytes, const TWriteBytes& write) {
    QFileInfo info(name);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (target.isEmpty()) return false; // a link to nothing: no file of ours to replace
        info = QFileInfo(target);
    }
    const bool exists = info.exists();
    constexpr QFile::Permissions anyWrite =
        QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (exists && (!info.isFile() || !(info.permissions() & anyWrite))) return false;

    const QDir folder = info.absoluteDir();
    if (!folder.exists()) return false;
    RemoveStaleTemporaries(folder, info.fileName());
    const QString temporary = folder.filePath(TemporaryName(info.fileName(), ProcessId()));
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) return false;
    bool written = (!exists || TakeOverAttributes(file, info.absoluteFilePath())) &&
                   write(file, bytes) && SyncToDisk(file);
    file.close();
    written = written && file.error() == QFileDevice::NoError &&
              MoveOver(temporary, info.absoluteFilePath());
    if (!written) QFile::remove(temporary);
    return written;
}

} // namespace brikkado
