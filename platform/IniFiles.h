// An INI file bound to one name: sections in square brackets, key=value lines. Reads give a
// default for a missing file, section or key; every write goes to the file at once and
// leaves every other line as it stood.
#pragma once

#include <string>
#include <vector>

namespace brikkado {

class TIniFile {
public:
    // A missing file is no error: it reads as empty and is made by the first write.
    explicit TIniFile(std::string fileName);
    virtual ~TIniFile();

    const std::string& FileName() const { return FFileName; }

    // The key's value, or def when the file, the section or the key is missing; an existing
    // key with an empty value gives the empty text.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    // def also for an empty value or one that is no whole number in the 32-bit range.
    int ReadInteger(const std::string& section, const std::string& key, int def) const;

    // Creates file, section and key as needed; the key keeps its place. Throws
    // "Unable to write to <file name>" when the file cannot be written, which leaves it as it
    // was before this write.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);

private:
    struct TLocation {
        int Section = -1; // line index of the section header, -1 for none
        int Key = -1;     // line index of the key, -1 for none
    };
    TLocation Find(const std::string& section, const std::string& key) const;
    struct TLine {
        std::string Text;  // the bytes of the line
        std::string Break; // "\n", "\r\n", or empty at the end of a file without one
    };
    void Save(const std::vector<TLine>& lines) const;

    std::string FFileName;
    std::vector<TLine> FLines;
    std::string FLineBreak;       // for new lines: the first line's, else the system's
    bool FLegacyEncoding = false; // Windows-1252 instead of UTF-8
};

} // namespace brikkado
