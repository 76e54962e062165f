// The look-up index of an INI file's names, and the fast walk over its lines: a file's text is
// passed over several times, and byte loops would cost more than all the rest of reading it.
// The grammar of the lines is IniGrammar's; this is only how fast it is applied.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/IniGrammar.h"

namespace brikkado {

// A section's slot has this bit on its line's offset; offsets therefore keep to 31 bits, and
// a text that would not fit is not indexed.
inline constexpr std::uint32_t SectionFlag = 0x80000000u;

namespace ini {

// Byte-parallel scanning, eight bytes a step: the text of a large file is passed over several
// times, and byte loops would cost more than all the rest of reading it.
inline constexpr std::uint64_t Ones = 0x0101010101010101u;

inline std::uint64_t Eight(std::string_view text, std::size_t at) {
    std::uint64_t chunk;
    std::memcpy(&chunk, text.data() + at, 8);
    return chunk;
}

// The high bit of every byte of v that is c, exactly (no borrow from one byte to the next).
inline std::uint64_t BytesOf(std::uint64_t v, char c) {
    constexpr std::uint64_t Low7 = 0x7F * Ones;
    v ^= std::uint8_t(c) * Ones;
    return ~(((v & Low7) + Low7) | v | Low7);
}

// How many bytes of text are a or b.
inline std::size_t CountOf(std::string_view text, char a, char b) {
    std::size_t n = 0, i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        const std::uint64_t chunk = Eight(text, i);
        n += (((BytesOf(chunk, a) | BytesOf(chunk, b)) >> 7) * Ones) >> 56; // the high bits summed
    }
    for (; i < text.size(); ++i) n += text[i] == a || text[i] == b;
    return n;
}

// Where the line that goes on at from ends: its first CR or LF, or the end of the text.
inline std::size_t LineEnd(std::string_view text, std::size_t from) {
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

// A line of the text: from Start to End, then its break, Break bytes long.
struct TLine {
    std::size_t Start, End, Break;
    std::size_t Next() const { return End + Break; }
};

// How long the line end at end is: CR LF, a lone CR or LF, or none at the end of the text.
inline std::size_t BreakLength(std::string_view text, std::size_t end) {
    if (end == text.size()) return 0;
    return text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
}

inline TLine LineAt(std::string_view text, std::size_t start) {
    const std::size_t end = LineEnd(text, start);
    return {start, end, BreakLength(text, end)};
}

inline std::string_view Body(std::string_view text, const TLine& line) {
    return text.substr(line.Start, line.End - line.Start);
}

} // namespace ini

// Where each section and key of a text lies, by name: open addressing over offsets into the
// text, built in one pass, so that a look-up costs the same in a file of any size.
class TIniIndex {
public:
    // The names of text: all of them, or, where names is given, at least those (a save of a
    // few keys then costs no slot for each line of a large file). A key with an empty name
    // stands for its section.
    void Build(std::string_view text,
               const std::vector<std::pair<std::string_view, std::string_view>>* names);
    // Where the key's line starts in text, or -1; with an empty key, the section's header.
    // Only for names the index holds.
    long Find(std::string_view text, std::string_view section, std::string_view key) const;
    // Where a new key of the section goes, or -1 when the text has no such section.
    long InsertionPoint(std::string_view text, std::string_view section) const;

    // A slot: for a key, the offsets of its line and of its section's header; for a
    // section (SectionFlag on the line), its header's and where a new key goes.
    struct TSlot {
        std::uint32_t Line = 0xFFFFFFFFu, Extra = 0, Hash = 0;
    };

private:
    std::vector<TSlot> Slots;
};

} // namespace brikkado
