#include "platform/IniIndex.h"

#include <algorithm>
#include <bit>
#include <bitset>

namespace brikkado {

using namespace ini;

namespace {

constexpr std::uint32_t EmptySlot = 0xFFFFFFFFu;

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

std::string_view SectionOf(std::string_view text, std::uint32_t header) {
    std::string_view name;
    SectionName(Body(text, LineAt(text, header)), name);
    return name;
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

// The names a save looks up, when the table needs to hold no others: replacing a few keys
// of a large file then costs no slot for each of its lines.
class TWantedNames {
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

} // namespace

// One pass over the text: the first header of every section and the first line of every
// key go into the table by their names (or only the wanted ones), so that a look-up costs the
// same in a file of any size. Lines that can be neither cost only the memchr that passes them.
void TIniIndex::Build(std::string_view text,
                      const std::vector<std::pair<std::string_view, std::string_view>>* names) {
    TWantedNames wantedNames;
    if (names)
        for (const auto& [section, key] : *names) wantedNames.Add(section, key);
    const TWantedNames* wanted = names ? &wantedNames : nullptr;
    // Each name has a "[" or an "=" in its line, and a line of its own.
    const std::size_t size =
        wanted ? wanted->Size() : std::min(CountOf(text, '[', '='), CountOf(text, '\n', '\r') + 1);
    TNameTable<TSlot> table(Slots, text, size);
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

long TIniIndex::Find(std::string_view text, std::string_view section, std::string_view key) const {
    const TSlot& slot = Slots[Probe(Slots, text, section, key, SlotHash(section, key))];
    return slot.Line == EmptySlot ? -1 : long(slot.Line & ~SectionFlag);
}

long TIniIndex::InsertionPoint(std::string_view text, std::string_view section) const {
    const TSlot& slot = Slots[Probe(Slots, text, section, {}, SlotHash(section, {}))];
    return slot.Line == EmptySlot ? -1 : long(slot.Extra);
}

} // namespace brikkado
