// Places where writing fails for real, for the tests of failed saves: a folder this process
// cannot write to, and a file system that is full. Root may write anywhere, so for root they
// are mounts, where the machine lets the tests mount; Ready() tells whether the place is there.
// A Windows program cannot mount: under Wine, scripts/test-windows gives it a small file
// system's folder in BRIKKADO_SMALL_DISK.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#ifdef __linux__
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace brikkado::test {

// The folder, unwritable for as long as the object lives: without write permission for a
// plain user, mounted read-only over itself for root. A file in it named as writable stays
// so (for root, mounted writable over itself).
class TReadOnlyFolder {
public:
    explicit TReadOnlyFolder(const QString& path, const QString& writableFile = {})
        : Path(QFile::encodeName(path)), File(QFile::encodeName(writableFile)) {
#ifdef __linux__
        if (geteuid() != 0) {
            Mode = chmod(Path, 0555) == 0 ? Chmod : None;
        } else if (mount(Path, Path, nullptr, MS_BIND, nullptr) == 0) {
            Mode = mount(nullptr, Path, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0
                       ? Mounted
                       : None;
            if (Mode == None) umount(Path);
            // The file's own mount starts read-only as the folder's, and is made writable.
            if (Mode == Mounted && !File.isEmpty() &&
                mount(File, File, nullptr, MS_BIND, nullptr) == 0 &&
                mount(nullptr, File, nullptr, MS_REMOUNT | MS_BIND, nullptr) != 0)
                umount(File);
            if (Mode == Mounted && !File.isEmpty() && access(File, W_OK) != 0) {
                umount(Path);
                Mode = None;
            }
        }
#endif
    }
    ~TReadOnlyFolder() {
#ifdef __linux__
        if (Mode == Chmod) chmod(Path, 0755);
        if (Mode == Mounted && !File.isEmpty()) umount(File);
        if (Mode == Mounted) umount(Path);
#endif
    }
    TReadOnlyFolder(const TReadOnlyFolder&) = delete;
    TReadOnlyFolder& operator=(const TReadOnlyFolder&) = delete;
    bool Ready() const {
        return Mode != None;
    }

private:
    enum { None, Chmod, Mounted } Mode = None;
    QByteArray Path, File;
};

// A file system of the given size mounted on the (empty) folder, for root only; on Windows
// the given one, wherever it is. Folder() is where it is.
class TSmallDisk {
public:
    TSmallDisk(const QString& path, int kib) : Path(QFile::encodeName(path)) {
#ifdef __linux__
        const QByteArray options = "size=" + QByteArray::number(kib) + "k";
        Mounted = geteuid() == 0 && mount("tmpfs", Path, "tmpfs", 0, options.constData()) == 0;
#else
        (void)kib;
        Path = qgetenv("BRIKKADO_SMALL_DISK");
        Mounted = !Path.isEmpty();
#endif
    }
    ~TSmallDisk() {
#ifdef __linux__
        if (Mounted) umount(Path);
#else
        // The next test run finds the disk empty again.
        QDir disk(Folder());
        for (const QString& name : disk.entryList(QDir::Files | QDir::Hidden)) disk.remove(name);
#endif
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;
    bool Ready() const {
        return Mounted;
    }
    QString Folder() const {
        return QString::fromLocal8Bit(Path);
    }

    // Fills what is left with one file, so that any further write finds no room.
    void Fill() const {
        QFile filler(QDir(Folder()).filePath("filler"));
        filler.open(QIODevice::WriteOnly);
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        const QByteArray byte(1, 'x');
        while (filler.write(byte) == 1 && filler.flush()) {
        }
    }

private:
    bool Mounted = false;
    QByteArray Path;
};

} // namespace brikkado::test
