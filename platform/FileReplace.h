// Reading a whole file within a limit, and replacing a file's bytes in one step: the new bytes go
// into a temporary file beside it, reach the disk, and only then take the file's place, so that
// after any failure or crash the file holds either all of its old bytes or all of the new ones.
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <string_view>

class QFile;

namespace brikkado {

// This process's id.
qint64 ProcessId();

// Reads the open file to its end into bytes, however large the file says it is (a file of
// the system's may say 0 and never end); false, with bytes cleared, when it holds more than
// limit bytes or a read fails.
bool ReadAtMost(QFile& file, qint64 limit, std::string& bytes);

// The bytes of the file called name, if it is a regular file that can be read whole within
// limit; a FIFO or a device would never end, or never start, and reads as missing.
enum class TFileRead { Missing, Read, Unreadable };
TFileRead ReadWholeFile(const std::string& name, qint64 limit, std::string& bytes);

// Writes all of bytes to the open file; false on any error. Saves write through it, and the
// tests put a failing one in its place.
using TWriteBytes = std::function<bool(QFile& file, std::string_view bytes)>;
bool WriteAllBytes(QFile& file, std::string_view bytes);

// Makes what was written to the open file reach the disk (fsync); false when the system
// cannot promise it is there. Saves fail then; the tests put a failing one here.
extern std::function<bool(QFile& file)> SyncToDisk;

// Replaces the file called name (or, where name is a symbolic link, the file it points to)
// with bytes, keeping its permission bits. Refuses, and leaves everything as it was, when the
// file is not a regular file, has no write permission bit (whoever asks), or anything on the
// way fails; errno then tells why, where the system said. Temporary files that an earlier
// save left behind when it was killed go first; those of saves at work stay.
bool ReplaceFile(const QString& name, std::string_view bytes,
                 const TWriteBytes& write = WriteAllBytes);

// What a player is told of a failed ReplaceFile: that the name is no file that can be
// replaced (a device, a FIFO), else what the system said (errno), else nothing.
std::string WhyNotReplaced(const QString& name, int error);

} // namespace brikkado
