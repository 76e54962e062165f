#include "platform/IniFiles.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <bitset>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <stdexcept>

#include "platform/FileReplace.h"

namespace brikkado {

namespace {

// Offsets are 31 bits, the top bit of a slot's line tells a section from a key; a file that
// would not fit is not read (and so never replaced).
constexpr std::uint32_t SectionFlag = 0x80000000u;
constexpr std::uint32_t EmptySlot = 0xFFFFFFFFu;
constexpr qint64 MaxFileSize = 512 << 20;

#ifdef _WIN32
constexpr std::string_view SystemLineBreak = "\r\n";
constexpr TEncoding NewFileEncoding = TEncoding::Cp1252; // as Windows' own INI functions
#else
constexpr std::string_view SystemLineBreak = "\n";
constexpr TEncoding NewFileEncoding = TEncoding::Utf8;
#endif

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsBreak(char c) {
    return c == '\n' || c == '\r';
}

// Pieces put together in one buffer (g++ 12 warns wrongly about chains of string +).
std::string Join(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (const std::string_view piece : pieces) out.append(piece);
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

// Section and key names match without regard to the case of A..Z.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Byte-parallel scanning, eight bytes a step: the text of a large file is passed over several
// times, and byte loops would cost more than all the rest of reading it.
constexpr std::uint64_t Ones = 0x0101010101010101u;

std::uint64_t Eight(std::string_view text, std::size_t at) {
    std::uint64_t chunk;
    std::memcpy(&chunk, text.data() + at, 8);
    return chunk;
}

// The high bit of every byte of v that is c, exactly (no borrow from one byte to the next).
std::uint64_t BytesOf(std::uint64_t v, char c) {
    constexpr std::uint64_t Low7 = 0x7F * Ones;
    v ^= std::uint8_t(c) * Ones;
    return ~(((v & Low7) + Low7) | v | Low7);
}

// How many bytes of text are a or b.
std::size_t CountOf(std::string_view text, char a, char b) {
    std::size_t n = 0, i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        const std::uint64_t chunk = Eight(text, i);
        n += (((BytesOf(chunk, a) | BytesOf(chunk, b)) >> 7) * Ones) >> 56; // the high bits summed
    }
    for (; i < text.size(); ++i) n += text[i] == a || text[i] == b;
    return n;
}

// Where the line that goes on at from ends: its first CR or LF, or the end of the text.
std::size_t LineEnd(std::string_view text, std::size_t from) {
    std::size_t i = from;
    for (; i + 8 <= text.size(); i += 8) {
        const std::uint64_t chunk = Eight(text, i);
        if (const std::uint64_t found = BytesOf(chunk, '\n') | BytesOf(chunk, '\r')) {
            if constexpr (std::endian::native == std::endian::little)
                return i + std::size_t(std::countr_zero(found)) / 8;
            else
                return i + std::size_t(std::countl_zero(found)) / 8;
        }
    }
    while (i < text.size() && !IsBreak(text[i])) ++i;
    return i;
}

// Eight bytes with A..Z made a..z, all at once: a byte below 0x80 whose low seven bits lie
// in 'A'..'Z' gets bit 5 set.
std::uint64_t LowerEight(std::uint64_t x) {
    const std::uint64_t low = x & (0x7F * Ones);
    const std::uint64_t atLeastA = low + (0x80 - 'A') * Ones, aboveZ = low + (0x7F - 'Z') * Ones;
    return x | (((atLeastA ^ aboveZ) & ~x & (0x80 * Ones)) >> 2);
}

// The names' hash: the section's first, then the key's on top of it, each without regard to
// the case of A..Z, so that a section's part is worked out once for all its keys. Eight
// bytes a step: hashing is most of what reading a large file costs.
std::uint64_t NameHash(std::string_view name, std::uint64_t h = 0x9E3779B97F4A7C15u) {
    constexpr std::uint64_t Mix = 0xFF51AFD7ED558CCDu;
    std::size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        h = (h ^ LowerEight(Eight(name, i))) * Mix;
        h ^= h >> 29;
    }
    const std::size_t rest = name.size() - i;
    std::uint64_t tail = 0;
    if (rest && name.size() >= 8) { // the last eight bytes, those hashed already shifted out
        tail = Eight(name, name.size() - 8);
        if constexpr (std::endian::native == std::endian::little)
            tail >>= 8 * (8 - rest);
        else
            tail <<= 8 * (8 - rest);
    } else {
        for (std::size_t j = i; j < name.size(); ++j) tail = (tail << 8) | std::uint8_t(name[j]);
    }
    h = (h ^ LowerEight(tail) ^ (std::uint64_t(rest) << 59)) * Mix; // ends the name
    return h ^ (h >> 29);
}
// The slot's hash: the two names' hash, its bits mixed, since the table takes its low bits.
std::uint32_t SlotHash(std::uint64_t sectionHash, std::string_view key) {
    std::uint64_t h = NameHash(key, sectionHash);
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53u;
    h ^= h >> 33;
    return std::uint32_t(h);
}
std::uint32_t SlotHash(std::string_view section, std::string_view key) {
    return SlotHash(NameHash(section), key);
}

// A line of the text: from Start to End, then its break, Break bytes long.
struct TLine {
    std::size_t Start, End, Break;
    std::size_t Next() const { return End + Break; }
};

// How long the line end at end is: CR LF, a lone CR or LF, or none at the end of the text.
std::size_t BreakLength(std::string_view text, std::size_t end) {
    if (end == text.size()) return 0;
    return text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
}

TLine LineAt(std::string_view text, std::size_t start) {
    const std::size_t end = LineEnd(text, start);
    return {start, end, BreakLength(text, end)};
}

// "[name]" gives name; anything else is no section header.
bool SectionName(std::string_view line, std::string_view& name) {
    const std::string_view t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    const std::size_t close = t.find(']');
    if (close == std::string_view::npos) return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

// "key = value" gives the key, trimmed, and where the rest of the line starts after the "=";
// comments (";") and other lines give false.
bool KeyOf(std::string_view line, std::string_view& key, std::size_t& rest) {
    std::size_t from = 0;
    while (from < line.size() && IsBlank(line[from])) ++from;
    if (from == line.size() || line[from] == ';') return false;
    const std::size_t eq = line.find('=', from);
    if (eq == std::string_view::npos) return false;
    key = Trim(line.substr(from, eq - from));
    rest = eq + 1;
    return !key.empty();
}

// "key = value" gives both, trimmed.
bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    std::size_t rest = 0;
    if (!KeyOf(line, key, rest)) return false;
    value = Trim(line.substr(rest));
    return true;
}

// One pair of double quotes around a value is taken off, so that a value may keep outer blanks.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
    return v;
}

std::string Quote(const std::string& v) {
    const bool needs = !v.empty() && (IsBlank(v.front()) || IsBlank(v.back()) ||
                                      (v.size() >= 2 && v.front() == '"' && v.back() == '"'));
    return needs ? Join({"\"", v, "\""}) : v;
}

bool HasBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// The file's bytes, if it is a regular file that can be read whole; a FIFO or a device
// would never end, or never start.
enum class TRead { Missing, Read, Unreadable };
TRead ReadFile(const std::string& name, std::string& bytes) {
    const QString fileName = QString::fromStdString(name);
    const QFileInfo info(fileName);
    if (!info.exists()) return info.isSymLink() ? TRead::Unreadable : TRead::Missing;
    if (!info.isFile()) return TRead::Missing;
    QFile file(fileName);
    if (info.size() > MaxFileSize || !file.open(QIODevice::ReadOnly)) return TRead::Unreadable;
    return ReadAtMost(file, MaxFileSize, bytes) ? TRead::Read : TRead::Unreadable;
}

std::string_view Body(std::string_view text, const TLine& line) {
    return text.substr(line.Start, line.End - line.Start);
}

std::string_view SectionOf(std::string_view text, std::uint32_t header) {
    std::string_view name;
    SectionName(Body(text, LineAt(text, header)), name);
    return name;
}

// The text in the first encoding, of the file's own and then UTF-8 without and with its mark,
// that can hold it and whose bytes would be read in it again. A character the old encoding
// lacks, or bytes that would look like another encoding (Windows-1252 that became valid UTF-8,
// a mark that a new length makes look like UTF-16), turn the whole file into UTF-8, its text
// unchanged. UTF-8 text is its own bytes.
TEncoding EncodeToReadBack(const std::string& text, TEncoding own, std::string& encoded,
                           std::string_view& bytes) {
    for (const TEncoding encoding : {own, TEncoding::Utf8}) {
        if (encoding == TEncoding::Utf8)
            bytes = text;
        else if (Encode(text, encoding, encoded))
            bytes = encoded;
        else
            continue;
        if (DetectEncoding(bytes, encoding) == encoding) return encoding;
    }
    Encode(text, TEncoding::Utf8Bom, encoded); // its mark is never read as anything else
    bytes = encoded;
    return TEncoding::Utf8Bom;
}

// The next line at or after start that may be a section header or a key line: one holding
// a "[" or an "=". Blank lines, comments and other text between are passed over with memchr.
class TCandidates {
public:
    explicit TCandidates(std::string_view text) : Text(text) {}

    bool Next(std::size_t start, TLine& line) {
        NextBracket = Refresh(NextBracket, start, '[');
        NextEquals = Refresh(NextEquals, start, '=');
        const std::size_t at = std::min(NextBracket, NextEquals);
        if (at >= Text.size()) return false;
        // Mostly the line at start holds it: then one scan finds its end too.
        std::size_t end = LineEnd(Text, start);
        if (end < at) {
            start = at;
            while (!IsBreak(Text[start - 1])) --start;
            end = LineEnd(Text, at);
        }
        line = {start, end, BreakLength(Text, end)};
        return true;
    }

private:
    std::size_t Refresh(std::size_t known, std::size_t start, char c) const {
        if (known >= start && (known != NotSearched)) return known;
        const void* found = std::memchr(Text.data() + start, c, Text.size() - start);
        return found ? std::size_t(static_cast<const char*>(found) - Text.data()) : Text.size();
    }
    static constexpr std::size_t NotSearched = std::size_t(-1);
    std::string_view Text;
    std::size_t NextBracket = NotSearched, NextEquals = NotSearched;
};

} // namespace

// A slot of the look-up table: for a key, the offsets of its line and of its section's
// header; for a section (SectionFlag on the line), its header's and where a new key of the
// section goes. Hash places the slot, and spares most probes reading the text.
struct TIniFile::TSlot {
    std::uint32_t Line = EmptySlot, Extra = 0, Hash = 0;
};

namespace {

// The names a slot stands for: the section's, and the key's (empty for a section).
template <typename TSlot>
std::pair<std::string_view, std::string_view> NamesOf(std::string_view text, const TSlot& slot) {
    if (slot.Line & SectionFlag) return {SectionOf(text, slot.Line & ~SectionFlag), {}};
    std::string_view key;
    std::size_t rest = 0;
    KeyOf(Body(text, LineAt(text, slot.Line)), key, rest);
    return {SectionOf(text, slot.Extra), key};
}

// The slot of the names in the open-addressing table, or where they would go.
template <typename TSlot>
std::size_t Probe(const std::vector<TSlot>& table, std::string_view text, std::string_view section,
                  std::string_view key, std::uint32_t hash) {
    const std::size_t mask = table.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const TSlot& slot = table[i];
        if (slot.Line == EmptySlot) return i;
        if (slot.Hash != hash) continue;
        const auto [s, k] = NamesOf(text, slot);
        if (SameName(k, key) && SameName(s, section)) return i;
    }
}

// The table kept at most half full, so that a probe for names that are not there ends soon.
// Keys are queued a few lines deep, their slots fetched from memory meanwhile: in a large
// file nearly every first probe misses the cache, and waiting for each is most of the cost.
template <typename TSlot> class TNameTable {
public:
    // Sized once for at most that many names.
    TNameTable(std::vector<TSlot>& table, std::string_view text, std::size_t most)
        : Slots(table), Text(text) {
        std::size_t size = 64;
        while (size < 2 * most) size *= 2;
        Slots.assign(size, TSlot{});
        Mask = size - 1;
    }

    // The names go in after those queued before them, unless they had a slot already.
    void Queue(std::string_view section, std::string_view key, std::uint32_t hash,
               std::uint32_t line, std::uint32_t extra) {
        if (Queued == Depth) AddFirstQueued();
        __builtin_prefetch(&Slots[hash & Mask]);
        // Field by field: a whole struct would go through the stack, and stall reading it back.
        TQueued& q = Waiting[(First + Queued++) % Depth];
        q.Section = section;
        q.Key = key;
        q.Hash = hash;
        q.Line = line;
        q.Extra = extra;
    }

    // The names' slot, made with line and extra when they had none; null when they had.
    TSlot* Add(std::string_view section, std::string_view key, std::uint32_t hash,
               std::uint32_t line, std::uint32_t extra) {
        Flush();
        TSlot& slot = Slots[Probe(Slots, Text, section, key, hash)];
        if (slot.Line != EmptySlot) return nullptr;
        slot = {line, extra, hash};
        return &slot;
    }

    // The slot of names that are there.
    TSlot& Find(std::string_view section, std::string_view key) {
        Flush();
        return Slots[Probe(Slots, Text, section, key, SlotHash(section, key))];
    }

    void Flush() {
        while (Queued) AddFirstQueued();
    }

private:
    struct TQueued {
        std::string_view Section, Key;
        std::uint32_t Hash, Line, Extra;
    };
    static constexpr std::size_t Depth = 16;

    void AddFirstQueued() {
        const TQueued q = Waiting[First];
        First = (First + 1) % Depth;
        --Queued;
        TSlot& slot = Slots[Probe(Slots, Text, q.Section, q.Key, q.Hash)];
        if (slot.Line == EmptySlot) slot = {q.Line, q.Extra, q.Hash};
    }

    std::vector<TSlot>& Slots;
    std::string_view Text;
    std::size_t Mask = 0;
    TQueued Waiting[Depth];
    std::size_t First = 0, Queued = 0;
};

} // namespace

// The names a save looks up, when the table needs to hold no others: replacing a few keys
// of a large file then costs no slot for each of its lines.
class TIniFile::TWantedNames {
public:
    void Add(std::string_view section, std::string_view key) {
        const std::uint32_t hash = SlotHash(section, key);
        Names.push_back({section, key, hash});
        Seen[hash % Seen.size()] = true;
    }
    bool Has(std::string_view section, std::string_view key, std::uint32_t hash) const {
        if (!Seen[hash % Seen.size()]) return false;
        return std::any_of(Names.begin(), Names.end(), [&](const TName& n) {
            return n.Hash == hash && SameName(n.Key, key) && SameName(n.Section, section);
        });
    }
    std::size_t Size() const { return Names.size(); }

private:
    struct TName {
        std::string_view Section, Key;
        std::uint32_t Hash;
    };
    std::vector<TName> Names;
    std::bitset<1024> Seen; // spares the list for nearly every line
};

TIniFile::TIniFile(std::string fileName)
    : FFileName(std::move(fileName)), FEncoding(NewFileEncoding), FLineBreak(SystemLineBreak) {
    std::string bytes;
    const TRead read = ReadFile(FFileName, bytes);
    FUnreadable = read == TRead::Unreadable;
    if (read == TRead::Read) {
        FEncoding = DetectEncoding(bytes, NewFileEncoding);
        FText = Decode(std::move(bytes), FEncoding);
        if (FText.size() >= SectionFlag) {
            FText.clear();
            FUnreadable = true;
        }
    }
    if (const TLine first = LineAt(FText, 0); first.Break)
        FLineBreak = FText.substr(first.End, first.Break);
}

TIniFile::~TIniFile() = default;

// One pass over the text: the first header of every section and the first line of every
// key go into the table by their names (or only the wanted ones), so that a look-up costs the
// same in a file of any size. Lines that can be neither cost only the memchr that passes them.
void TIniFile::Index(const TWantedNames* wanted) const {
    const std::string_view text = FText;
    // Each name has a "[" or an "=" in its line, and a line of its own.
    const std::size_t names =
        wanted ? wanted->Size() : std::min(CountOf(text, '[', '='), CountOf(text, '\n', '\r') + 1);
    TNameTable<TSlot> table(FSlots, text, names);
    const auto isWanted = [&](std::string_view section, std::string_view key, std::uint32_t hash) {
        return !wanted || wanted->Has(section, key, hash);
    };
    std::string_view section;
    std::uint64_t sectionHash = 0;
    std::uint32_t header = EmptySlot; // the current section's header line
    bool first = false;               // whether it is the section's first header
    std::uint32_t insertAt = 0;       // where a new key of the section goes
    const auto endSection = [&] {
        if (first) table.Find(section, {}).Extra = insertAt;
    };
    TCandidates candidates(text);
    TLine line;
    for (std::size_t start = 0; candidates.Next(start, line); start = line.Next()) {
        std::string_view name, key;
        std::size_t rest = 0;
        if (SectionName(Body(text, line), name)) {
            endSection();
            section = name;
            sectionHash = NameHash(section);
            header = std::uint32_t(line.Start);
            insertAt = std::uint32_t(line.Next());
            const std::uint32_t hash = SlotHash(sectionHash, {});
            first = isWanted(section, {}, hash) &&
                    table.Add(section, {}, hash, header | SectionFlag, insertAt) != nullptr;
        } else if (header != EmptySlot && KeyOf(Body(text, line), key, rest)) {
            const std::uint32_t hash = SlotHash(sectionHash, key);
            if (isWanted(section, key, hash))
                table.Queue(section, key, hash, std::uint32_t(line.Start), header);
            insertAt = std::uint32_t(line.Next());
        }
    }
    endSection();
    table.Flush();
}

void TIniFile::Parse() const {
    if (FIndexed == TIndexed::All) return;
    Index(nullptr);
    FIndexed = TIndexed::All;
}

void TIniFile::ParseFor(const std::vector<TChange>& changes) const {
    if (FIndexed == TIndexed::All) return;
    TWantedNames wanted;
    for (const TChange& change : changes) {
        wanted.Add(change.Section, change.Key);
        wanted.Add(change.Section, {});
    }
    Index(&wanted);
    FIndexed = TIndexed::Changes;
}

long TIniFile::Find(std::string_view section, std::string_view key) const {
    const TSlot& slot = FSlots[Probe(FSlots, FText, section, key, SlotHash(section, key))];
    return slot.Line == EmptySlot ? -1 : long(slot.Line & ~SectionFlag);
}

long TIniFile::InsertionPoint(std::string_view section) const {
    const TSlot& slot = FSlots[Probe(FSlots, FText, section, {}, SlotHash(section, {}))];
    return slot.Line == EmptySlot ? -1 : long(slot.Extra);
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

void TIniFile::Fail() const {
    throw std::runtime_error("Unable to write to " + FFileName);
}

// Text that would not read back as written is refused: a line break would start a line of
// its own, and the section's name, the key and the value must come out of their lines as
// they went in.
void TIniFile::Check(const std::string& section, const std::string& key,
                     const std::string& value) const {
    for (const std::string* text : {&section, &key, &value})
        if (HasBreak(*text)) Fail();
    std::string_view name, k, v;
    if (!SectionName(Join({"[", section, "]"}), name) || name != section) Fail();
    const std::string line = Join({key, "=", Quote(value)}); // "[k=a]" would be a section
    if (SectionName(line, name) || !KeyValue(line, k, v) || k != key || Unquote(v) != value) Fail();
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    Check(section, key, value);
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
    struct TEdit {
        std::size_t At, End; // the bytes replaced; At == End for an insertion
        std::string Text;
        bool NewLines;     // whole lines put in at a line's start, else a value replaced
        std::string Break; // for new lines after a last line that has no line end
    };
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
    // In text order; at one place (only the end of a file without a final line end), the
    // value of its last line first, then the new lines in the order written.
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

void TIniFile::Save(const std::vector<TChange>& changes) {
    if (FUnreadable) Fail(); // what is there was never read: replacing it would lose it
    std::string text = Applied(changes);
    std::string encoded;
    std::string_view bytes;
    const TEncoding encoding = EncodeToReadBack(text, FEncoding, encoded, bytes);
    const TWriteBytes write = [this](QFile& file, std::string_view b) {
        return WriteBytes(file, b);
    };
    if (!ReplaceFile(QString::fromStdString(FFileName), bytes, write)) Fail();
    FText = std::move(text);
    FEncoding = encoding;
    FIndexed = TIndexed::Nothing;
}

bool TIniFile::WriteBytes(QFile& file, std::string_view bytes) {
    return WriteAllBytes(file, bytes);
}

} // namespace brikkado
