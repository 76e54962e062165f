// An INI file bound to one name: sections in square brackets, key=value lines. Reads give a
// default for a missing file, section or key. A write replaces the file in one step and
// leaves every other line as it stood, byte for byte, its line end and the file's encoding
// included; between BeginUpdate and EndUpdate the writes are collected and the file is
// replaced once, with all of them or, on failure, with none.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Encodings.h"
#include "platform/IniIndex.h"
#include "platform/Limits.h"

class QFile;

namespace brikkado {

// A save that could not be done: the text is "Unable to write to <file name>", as the player
// is shown it; Reason is what the system said of it, where it said anything.
class TWriteError : public std::runtime_error {
public:
    TWriteError(const std::string& fileName, int error);
    std::string Reason;
};

class TIniFile {
public:
    // Reads the file once, if it is a regular file; anything else reads as missing. A missing
    // file is no error: it reads as empty and is made by the first write. A file of more than
    // limit bytes, or one that cannot be read, reads as empty and is never replaced.
    explicit TIniFile(std::string fileName, std::int64_t limit = MaxIniFileBytes);
    virtual ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return FFileName; }
    // The file is there but could not be read (past the limit, no permission): it reads as
    // empty and is never replaced.
    bool Unreadable() const { return FUnreadable; }

    // The key's value, or def when the file, the section or the key is missing; an existing
    // key with an empty value gives the empty text.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    // def also for an empty value or one that is no whole number in the 32-bit range.
    int ReadInteger(const std::string& section, const std::string& key, int def) const;

    // Creates file, section and key as needed; the key keeps its place. Throws
    // "Unable to write to <file name>" and changes nothing when the file cannot be replaced,
    // or when the text would not read back (a line break in it, a key that is no key). Bytes
    // that are no UTF-8 are kept as they are: the file then becomes UTF-8 with its mark.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    // Whether a line of the file can hold that key with that value and read it back as
    // written: what WriteString refuses, it does not.
    bool Holds(const std::string& section, const std::string& key, const std::string& value) const;

    // Writes in between change what the object reads, and reach the file only at EndUpdate,
    // all in one replacement; when it throws, none of them has.
    void BeginUpdate();
    void EndUpdate();

protected:
    // How the bytes of a save reach the disk; false on any error. The tests make it fail.
    virtual bool WriteBytes(QFile& file, std::string_view bytes);

private:
    struct TChange {
        std::string Section, Key, Value;
    };
    // Builds the look-up table of all names, when the text is newer than it.
    void Parse() const;
    // Builds a look-up table that holds at least the names of the changes.
    void ParseFor(const std::vector<TChange>& changes) const;
    // Where the key's line starts in FText, or -1; with an empty key, the section's header.
    // Only for names the table holds.
    long Find(std::string_view section, std::string_view key) const;
    // Where a new key of the section goes, or -1 when the file has no such section.
    long InsertionPoint(std::string_view section) const;
    const TChange* Pending(const std::string& section, const std::string& key) const;
    std::string Applied(const std::vector<TChange>& changes) const;
    void Save(const std::vector<TChange>& changes);
    [[noreturn]] void Fail(int error = 0) const;

    std::string FFileName;
    std::string FText; // the file's text in UTF-8, its lines and line ends as they stand
    TEncoding FEncoding;
    std::string FLineBreak; // for lines with none before them: the first line's, else the system's
    bool FUnreadable = false; // there, but not read: it is never replaced
    // The look-up table of the names in FText; built when first needed after the text
    // changed.
    enum class TIndexed { Nothing, Changes, All };
    mutable TIniIndex FIndex;
    mutable TIndexed FIndexed = TIndexed::Nothing;
    std::vector<TChange> FPending;
    bool FUpdating = false;
};

} // namespace brikkado
