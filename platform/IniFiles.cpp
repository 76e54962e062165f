#include "platform/IniFiles.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "platform/FileReplace.h"
#include "platform/IniGrammar.h"
#include "platform/IniIndex.h"

namespace brikkado {

using namespace ini;

namespace {

#ifdef _WIN32
constexpr std::string_view SystemLineBreak = "\r\n";
constexpr TEncoding NewFileEncoding = TEncoding::Cp1252; // as Windows' own INI functions
#else
constexpr std::string_view SystemLineBreak = "\n";
constexpr TEncoding NewFileEncoding = TEncoding::Utf8;
#endif

// One change of a file's text: bytes replaced by others, or lines put in.
struct TEdit {
    std::size_t At, End; // the bytes replaced; At == End for an insertion
    std::string Text;
    bool NewLines;     // whole lines put in at a line's start, else a value replaced
    std::string Break; // for new lines after a last line that has no line end
};

// The text with the edits made, in text order; at one place (only the end of a file without
// a final line end), the value of its last line first, then the new lines in the order
// written.
std::string Splice(std::string_view text, std::vector<TEdit> edits) {
    std::stable_sort(edits.begin(), edits.end(), [](const TEdit& a, const TEdit& b) {
        return a.At != b.At ? a.At < b.At : a.NewLines < b.NewLines;
    });
    std::string out;
    std::size_t size = text.size();
    for (const TEdit& edit : edits) size += edit.Break.size() + edit.Text.size();
    out.reserve(size);
    std::size_t done = 0;
    for (const TEdit& edit : edits) {
        out.append(text.substr(done, edit.At - done));
        // The last line of a file without a final line end gets one first.
        if (edit.NewLines && !out.empty() && !IsBreak(out.back())) out.append(edit.Break);
        out.append(edit.Text);
        done = edit.End;
    }
    out.append(text.substr(done));
    return out;
}

} // namespace

TIniFile::TIniFile(std::string fileName, std::int64_t limit)
    : FFileName(std::move(fileName)), FEncoding(NewFileEncoding), FLineBreak(SystemLineBreak) {
    std::string bytes;
    const TFileRead read = ReadWholeFile(FFileName, limit, bytes);
    FUnreadable = read == TFileRead::Unreadable;
    if (read == TFileRead::Read) {
        FEncoding = DetectEncoding(bytes, NewFileEncoding);
        FText = Decode(std::move(bytes), FEncoding);
        // Too large for the index, or in an encoding not read here: never replaced.
        if (FText.size() >= SectionFlag || !IsSettingsText(FText)) {
            FText.clear();
            FUnreadable = true;
        }
    }
    if (const TLine first = LineAt(FText, 0); first.Break)
        FLineBreak = FText.substr(first.End, first.Break);
}

TIniFile::~TIniFile() = default;

void TIniFile::Parse() const {
    if (FIndexed == TIndexed::All) return;
    FIndex.Build(FText, nullptr);
    FIndexed = TIndexed::All;
}

void TIniFile::ParseFor(const std::vector<TChange>& changes) const {
    if (FIndexed == TIndexed::All) return;
    std::vector<std::pair<std::string_view, std::string_view>> wanted;
    for (const TChange& change : changes) {
        wanted.push_back({change.Section, change.Key});
        wanted.push_back({change.Section, {}});
    }
    FIndex.Build(FText, &wanted);
    FIndexed = TIndexed::Changes;
}

long TIniFile::Find(std::string_view section, std::string_view key) const {
    return FIndex.Find(FText, section, key);
}

long TIniFile::InsertionPoint(std::string_view section) const {
    return FIndex.InsertionPoint(FText, section);
}

const TIniFile::TChange* TIniFile::Pending(const std::string& section,
                                           const std::string& key) const {
    for (const TChange& change : FPending)
        if (SameName(change.Section, section) && SameName(change.Key, key)) return &change;
    return nullptr;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
    if (const TChange* change = Pending(section, key)) return change->Value;
    Parse();
    const long at = Find(section, key);
    if (at < 0) return def;
    std::string_view k, value;
    KeyValue(Body(FText, LineAt(FText, std::size_t(at))), k, value);
    return std::string(Unquote(value));
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    const std::string read = ReadString(section, key, std::string());
    std::string_view text = Trim(read);
    if (text.size() > 1 && text[0] == '+' && text[1] >= '0' && text[1] <= '9')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return def;
    return value;
}

TWriteError::TWriteError(const std::string& fileName, int error)
    : std::runtime_error("Unable to write to " + fileName),
      Reason(WhyNotReplaced(QString::fromStdString(fileName), error)) {}

void TIniFile::Fail(int error) const {
    throw TWriteError(FFileName, error);
}

// A line break would start a line of its own, and the section's name, the key and the value
// must come out of their lines as they went in.
bool TIniFile::Holds(const std::string& section, const std::string& key,
                     const std::string& value) const {
    // A NUL would leave the file in no text the game reads.
    for (const std::string* text : {&section, &key, &value})
        if (HasBreak(*text) || text->find('\0') != std::string::npos) return false;
    std::string_view name, k, v;
    if (!SectionName(Join({"[", section, "]"}), name) || name != section) return false;
    const std::string line = Join({key, "=", Quote(value)}); // "[k=a]" would be a section
    return !SectionName(line, name) && KeyValue(line, k, v) && k == key && Unquote(v) == value;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    if (!Holds(section, key, value)) Fail();
    if (FUpdating) {
        const auto known = std::find_if(FPending.begin(), FPending.end(), [&](const TChange& c) {
            return SameName(c.Section, section) && SameName(c.Key, key);
        });
        if (known != FPending.end())
            known->Value = value;
        else
            FPending.push_back({section, key, value});
        return;
    }
    Save({{section, key, value}});
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::BeginUpdate() {
    FUpdating = true;
}

void TIniFile::EndUpdate() {
    FUpdating = false;
    std::vector<TChange> changes;
    changes.swap(FPending);
    if (!changes.empty()) Save(changes);
}

// The text with the changes made: a key that exists gets its new value in its own line, the
// rest of the line before the value as it was; a new key goes after the last key of its
// section, a new section at the end. Each new line takes the line end of the line before it.
std::string TIniFile::Applied(const std::vector<TChange>& changes) const {
    std::vector<TEdit> edits;
    std::vector<std::pair<std::string, std::vector<std::string>>> newSections; // name, lines
    ParseFor(changes);
    const std::string_view text = FText;
    // The line end of the line that ends at at, or the file's own for new lines.
    const auto breakBefore = [&](std::size_t at) -> std::string {
        std::size_t end = at;
        if (end > 0 && text[end - 1] == '\n') --end;
        if (end > 0 && text[end - 1] == '\r') --end;
        return end < at ? std::string(text.substr(end, at - end)) : FLineBreak;
    };
    for (const TChange& change : changes) {
        if (const long at = Find(change.Section, change.Key); at >= 0) {
            const TLine line = LineAt(text, std::size_t(at));
            // Keep what stands before the value: the key as written, the blanks around "=".
            std::string_view key;
            std::size_t from = 0;
            KeyOf(Body(text, line), key, from);
            from += line.Start;
            while (from < line.End && IsBlank(text[from])) ++from;
            edits.push_back({from, line.End, Quote(change.Value), false, {}});
        } else if (const long end = InsertionPoint(change.Section); end >= 0) {
            const std::string brk = breakBefore(std::size_t(end));
            edits.push_back({std::size_t(end), std::size_t(end),
                             Join({change.Key, "=", Quote(change.Value), brk}), true, brk});
        } else {
            auto known = std::find_if(newSections.begin(), newSections.end(), [&](const auto& s) {
                return SameName(s.first, change.Section);
            });
            if (known == newSections.end()) {
                newSections.push_back({change.Section, {Join({"[", change.Section, "]"})}});
                known = newSections.end() - 1;
            }
            known->second.push_back(Join({change.Key, "=", Quote(change.Value)}));
        }
    }
    for (const auto& [name, lines] : newSections) {
        const std::size_t at = text.size();
        const std::string brk = breakBefore(at);
        std::string block;
        for (const std::string& line : lines) block += Join({line, brk});
        edits.push_back({at, at, block, true, brk});
    }
    return Splice(text, std::move(edits));
}

void TIniFile::Save(const std::vector<TChange>& changes) {
    if (FUnreadable) Fail(); // what is there was never read: replacing it would lose it
    std::string text = Applied(changes);
    std::string encoded;
    std::string_view bytes;
    const TEncoding encoding = EncodeToReadBack(text, FEncoding, encoded, bytes);
    const TWriteBytes write = [this](QFile& file, std::string_view b) {
        return WriteBytes(file, b);
    };
    errno = 0;
    if (!ReplaceFile(QString::fromStdString(FFileName), bytes, write)) Fail(errno);
    FText = std::move(text);
    FEncoding = encoding;
    FIndexed = TIndexed::Nothing;
}

bool TIniFile::WriteBytes(QFile& file, std::string_view bytes) {
    return WriteAllBytes(file, bytes);
}

} // namespace brikkado
