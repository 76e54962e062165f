#include "platform/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#undef ReplaceFile // the system's macro for ReplaceFileW would rename ours
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#ifdef __linux__
#include <linux/falloc.h>
#endif

namespace brikkado {

namespace {

// The temporary file of one save: "Brikkado.ini.~<16 hexadecimal digits>.tmp". The digits are
// random and the file is made new, never opened where it exists: no other save, in another
// process, container or machine that shares the folder, or in another thread, has its name.
QString TemporaryName(const QString& fileName) {
    return QString("%1.~%2.tmp")
        .arg(fileName)
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QChar('0'));
}

// A save holds its temporary file from its making to its rename: on Unix an advisory lock on
// it, on Windows the open file itself, which no one can remove meanwhile. A temporary file
// that no save holds was left by one that was killed, and goes.
#ifndef _WIN32
bool Hold(int fd) {
    return flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// Held, and still under its name: a save that found it unheld just before may have taken it
// away. Where the file system has no locks, nothing can be held, and nothing is taken away.
bool HoldUnderName(QFile& file) {
    if (!Hold(file.handle()) && errno == EWOULDBLOCK) return false;
    struct stat opened {
    }, named{};
    return fstat(file.handle(), &opened) == 0 &&
           lstat(QFile::encodeName(file.fileName()).constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Open for writing: NFS refuses an exclusive lock on a file open only for reading.
void RemoveIfUnheld(const QDir& folder, const QString& entry) {
    const QByteArray name = QFile::encodeName(folder.filePath(entry));
    const int fd = open(name.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    if (Hold(fd)) unlink(name.constData()); // held meanwhile: no save can take it up again
    close(fd);
}
#else
bool HoldUnderName(QFile&) {
    return true;
}

// The system refuses to take away a file that is open.
void RemoveIfUnheld(const QDir& folder, const QString& entry) {
    QFile::remove(folder.filePath(entry));
}
#endif

void RemoveStaleTemporaries(const QDir& folder, const QString& fileName) {
    for (const QString& entry :
         folder.entryList({fileName + ".~*.tmp"}, QDir::Files | QDir::Hidden))
        RemoveIfUnheld(folder, entry);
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

// How many names the file has: more than one, and a new file under one of them would part it
// from the others.
int LinkCount(const QString& name) {
#ifdef _WIN32
    HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(name.utf16()), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return 1;
    BY_HANDLE_FILE_INFORMATION fileInfo{};
    const bool known = GetFileInformationByHandle(handle, &fileInfo);
    CloseHandle(handle);
    return known ? int(fileInfo.nNumberOfLinks) : 1;
#else
    struct stat st {};
    return stat(QFile::encodeName(name).constData(), &st) == 0 ? int(st.st_nlink) : 1;
#endif
}

// Room on the disk for the file to grow from size to wanted bytes, its bytes unchanged.
bool Reserve(QFile& file, qint64 size, qint64 wanted) {
    if (wanted <= size) return true;
#ifdef _WIN32
    // The file grows to its new size now (the clusters are taken), and back when they are not.
    if (file.resize(wanted)) return true;
#else
#ifdef __linux__
    if (fallocate(file.handle(), FALLOC_FL_KEEP_SIZE, 0, off_t(wanted)) == 0) return true;
    if (errno != EOPNOTSUPP) return false;
#endif
    // Where the file system cannot reserve without growing: zeros at the end, taken away again
    // when they do not fit.
    if (posix_fallocate(file.handle(), off_t(size), off_t(wanted - size)) == 0) return true;
#endif
    file.resize(size);
    return false;
}

bool MoveOver(const QString& from, const QString& to) {
#ifdef _WIN32
    // A file that another save, or a virus scanner, holds open for a moment cannot be
    // replaced in that moment.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                        reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return false;
        Sleep(10);
    }
    return false;
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    // The rename itself reaches the disk with the folder.
    const QString folder = QFileInfo(to).path();
    const int dir = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
#endif
}

// Where no new file can be made beside it (a writable file in a folder that is not), or where
// the file has other names that a new file would leave with the old bytes: the same bytes
// written into the file itself. The room is reserved first, so that a full disk fails before
// a byte changes; a crash in the middle can mix old and new bytes, which renaming avoids.
bool OverwriteFile(const QString& name, std::string_view bytes, const TWriteBytes& write) {
    QFile file(name);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        return false;
    const qint64 size = file.size(), wanted = qint64(bytes.size());
    if (!Reserve(file, size, wanted)) return false;
    const bool written =
        file.seek(0) && write(file, bytes) && file.resize(wanted) && SyncToDisk(file);
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

} // namespace

qint64 ProcessId() {
#ifdef _WIN32
    return qint64(GetCurrentProcessId());
#else
    return qint64(getpid());
#endif
}

bool ReadAtMost(QFile& file, qint64 limit, std::string& bytes) {
    constexpr qint64 Chunk = 1 << 20;
    // The size it reports is a first guess, whole chunks where it says little (some files of
    // the system take only aligned reads); the end of the data decides. The buffer doubles,
    // never past the limit, so that it holds no more than the limit.
    bytes.resize(std::size_t(std::min(std::max(file.size() + 1, Chunk), limit)));
    qint64 got = 0;
    for (;;) {
        if (got == qint64(bytes.size()) && got < limit)
            bytes.resize(std::size_t(std::min(2 * got, limit)));
        if (got == limit) {
            char more = 0;
            if (file.read(&more, 1) == 0) break;
            got = -1; // past the limit, or a failed read
            break;
        }
        const qint64 n = file.read(bytes.data() + got, qint64(bytes.size()) - got);
        if (n <= 0) {
            if (n < 0) got = -1;
            break;
        }
        got += n;
    }
    if (got >= 0) {
        bytes.resize(std::size_t(got));
        return true;
    }
    bytes.clear();
    bytes.shrink_to_fit();
    return false;
}

TFileRead ReadWholeFile(const std::string& name, qint64 limit, std::string& bytes) {
    const QString fileName = QString::fromStdString(name);
    const QFileInfo info(fileName);
    if (!info.exists()) return info.isSymLink() ? TFileRead::Unreadable : TFileRead::Missing;
    if (!info.isFile()) return TFileRead::Missing;
    QFile file(fileName);
    if (info.size() > limit || !file.open(QIODevice::ReadOnly)) return TFileRead::Unreadable;
    return ReadAtMost(file, limit, bytes) ? TFileRead::Read : TFileRead::Unreadable;
}

std::string WhyNotReplaced(const QString& name, int error) {
    const QFileInfo info(name);
    if (info.exists() && !info.isFile() && !info.isDir())
        return "keine gewöhnliche Datei (ein Gerät, eine Pipe oder ein Socket)";
    return error ? std::strerror(error) : "";
}

std::function<bool(QFile&)> SyncToDisk = [](QFile& file) {
#ifdef _WIN32
    return bool(FlushFileBuffers(HANDLE(_get_osfhandle(file.handle()))));
#else
    return fsync(file.handle()) == 0;
#endif
};

bool WriteAllBytes(QFile& file, std::string_view bytes) {
    return file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

bool ReplaceFile(const QString& name, std::string_view bytes, const TWriteBytes& write) {
    // Names stay as given, relative ones too: an absolute name made of the current folder's
    // decoded name would miss a folder whose name is no UTF-8.
    QFileInfo info(name);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (target.isEmpty()) return false; // a link to nothing: no file of ours to replace
        info = QFileInfo(target);
    }
    const bool exists = info.exists();
    constexpr QFile::Permissions anyWrite =
        QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (exists && (!info.isFile() || !(info.permissions() & anyWrite))) {
        errno = info.isFile() ? EACCES : info.isDir() ? EISDIR : 0; // no word for the rest
        return false;
    }
    if (exists && LinkCount(info.filePath()) > 1)
        return OverwriteFile(info.filePath(), bytes, write);

    const QDir folder = info.dir();
    if (!folder.exists()) return false;
    RemoveStaleTemporaries(folder, info.fileName());
    // A temporary file that another save took away as it was made (or, on Windows, after it
    // was closed for its rename) is made anew.
    for (int attempt = 0; attempt < 16; ++attempt) {
        QFile file(folder.filePath(TemporaryName(info.fileName())));
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            if (file.exists()) continue; // a name taken: another made now
            return exists && OverwriteFile(info.filePath(), bytes, write);
        }
        if (!HoldUnderName(file)) {
            // Refused: another save, taking it for a killed one's, may be removing it; where
            // none is, it would stay behind. Its name is this save's alone.
            const int why = errno;
            file.remove();
            errno = why;
            continue;
        }
        bool written = (!exists || TakeOverAttributes(file, info.filePath())) &&
                       write(file, bytes) && SyncToDisk(file);
#ifdef _WIN32
        file.close(); // an open file cannot be renamed there; held until here
#endif
        written = written && file.error() == QFileDevice::NoError &&
                  MoveOver(file.fileName(), info.filePath());
        if (written) return true; // on Unix the lock goes with the file, after the rename
        if (!file.exists()) continue;
        const int why = errno;
        file.remove();
        errno = why;
        return false;
    }
    return false;
}

} // namespace brikkado
