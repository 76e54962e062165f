#include "platform/Encodings.h"

#include <cstdint>
#include <cstring>

namespace brikkado {

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LEMark = "\xFF\xFE";
constexpr std::string_view Utf16BEMark = "\xFE\xFF";

// Windows-1252 from 0x80 to 0x9F; 0 where the code page assigns nothing (those five bytes
// stand for the control characters of the same number, as Windows maps them).
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) { // surrogates too: a lone one from UTF-16 is kept as it is
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The code point at text[i] of well-formed UTF-8 (lone surrogates allowed), advancing i; -1
// for a malformed sequence.
long NextCodePoint(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return std::uint8_t(text[k]); };
    const std::uint8_t b = byte(i);
    int length;
    char32_t c;
    if (b < 0x80) {
        ++i;
        return b;
    } else if (b >= 0xC2 && b <= 0xDF) {
        length = 2, c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, c = b & 0x07;
    } else {
        return -1;
    }
    if (i + length > text.size()) return -1;
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return -1;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10FFFF) return -1;
    i += length;
    return long(c);
}

bool IsSurrogate(long c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// Eight bytes a step: a settings file of megabytes is mostly plain ASCII.
bool AllAscii(std::string_view bytes) {
    std::size_t i = 0;
    for (std::uint64_t word; i + 8 <= bytes.size(); i += 8) {
        std::memcpy(&word, bytes.data() + i, 8);
        if (word & 0x8080808080808080u) return false;
    }
    for (; i < bytes.size(); ++i)
        if (std::uint8_t(bytes[i]) >= 0x80) return false;
    return true;
}

bool StartsWith(std::string_view bytes, std::string_view mark) {
    return bytes.substr(0, mark.size()) == mark;
}

std::string DecodeUtf16(std::string_view bytes, bool littleEndian) {
    std::string out;
    out.reserve(bytes.size() / 2);
    const auto unit = [&](std::size_t i) -> char16_t {
        const std::uint8_t a = std::uint8_t(bytes[i]), b = std::uint8_t(bytes[i + 1]);
        return littleEndian ? char16_t(a | b << 8) : char16_t(a << 8 | b);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const char16_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, u);
    }
    return out;
}

bool EncodeUtf16(std::string_view text, bool littleEndian, std::string& out) {
    out.clear();
    out.reserve(2 * text.size() + 2);
    out += littleEndian ? Utf16LEMark : Utf16BEMark;
    const auto put = [&](char16_t u) {
        const char low = char(u & 0xFF), high = char(u >> 8);
        out += littleEndian ? low : high;
        out += littleEndian ? high : low;
    };
    for (std::size_t i = 0; i < text.size();) {
        const long c = NextCodePoint(text, i);
        if (c < 0) return false;
        if (c >= 0x10000) {
            put(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            put(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            put(char16_t(c));
        }
    }
    return true;
}

std::string DecodeCp1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const std::uint8_t b = std::uint8_t(ch);
        if (b < 0x80)
            out += ch;
        else if (b < 0xA0 && Cp1252High[b - 0x80])
            AppendUtf8(out, Cp1252High[b - 0x80]);
        else
            AppendUtf8(out, b);
    }
    return out;
}

int Cp1252Byte(long c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
    if (c < 0xA0) return Cp1252High[c - 0x80] ? -1 : int(c); // the five unassigned codes
    for (int i = 0; i < 32; ++i)
        if (Cp1252High[i] == c) return 0x80 + i;
    return -1;
}

bool EncodeCp1252(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const long c = NextCodePoint(text, i);
        const int b = c < 0 ? -1 : Cp1252Byte(c);
        if (b < 0) return false;
        out += char(b);
    }
    return true;
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (std::uint8_t(text[i]) < 0x80) { // the common case, without a call
            ++i;
            continue;
        }
        const long c = NextCodePoint(text, i);
        if (c < 0 || IsSurrogate(c)) return false;
    }
    return true;
}

} // namespace

TEncoding DetectEncoding(std::string_view bytes, TEncoding asciiDefault) {
    // A UTF-16 file holds whole units; an odd length is no UTF-16, whatever its start.
    if (bytes.size() % 2 == 0 && StartsWith(bytes, Utf16LEMark)) return TEncoding::Utf16LE;
    if (bytes.size() % 2 == 0 && StartsWith(bytes, Utf16BEMark)) return TEncoding::Utf16BE;
    if (StartsWith(bytes, Utf8Mark)) return TEncoding::Utf8Bom;
    if (AllAscii(bytes)) return asciiDefault;
    return IsValidUtf8(bytes) ? TEncoding::Utf8 : TEncoding::Cp1252;
}

std::string Decode(std::string&& bytes, TEncoding encoding) {
    switch (encoding) {
    case TEncoding::Utf8:
        return std::move(bytes);
    case TEncoding::Utf8Bom:
        bytes.erase(0, Utf8Mark.size());
        return std::move(bytes);
    case TEncoding::Cp1252:
        return DecodeCp1252(bytes);
    case TEncoding::Utf16LE:
    case TEncoding::Utf16BE:
        return DecodeUtf16(std::string_view(bytes).substr(2), encoding == TEncoding::Utf16LE);
    }
    return {};
}

bool IsSettingsText(std::string_view text) {
    return text.find('\0') == std::string_view::npos && !StartsWith(text, Utf8Mark);
}

bool Encode(std::string_view text, TEncoding encoding, std::string& out) {
    switch (encoding) {
    case TEncoding::Utf8:
    case TEncoding::Utf8Bom:
        out = encoding == TEncoding::Utf8Bom ? Utf8Mark : std::string_view();
        out += text;
        return true;
    case TEncoding::Cp1252:
        return EncodeCp1252(text, out);
    case TEncoding::Utf16LE:
    case TEncoding::Utf16BE:
        return EncodeUtf16(text, encoding == TEncoding::Utf16LE, out);
    }
    return false;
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

} // namespace brikkado
