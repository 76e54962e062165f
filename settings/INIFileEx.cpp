/*
 * Turns a colour into hexadecimal text and back on top of the base class's string calls; a colour
 * written and read again comes back equal except for its top byte, which is then 0.
 */
#include "settings/INIFileEx.h"

namespace brikkado {

void TINIFileEx::WriteColor(const std::string& section, const std::string& key, TColor value) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text = "#";
    for (const int shift : {0, 8, 16}) { // red, green, blue
        const unsigned channel = (value >> shift) & 0xFF;
        text += Digits[channel >> 4];
        text += Digits[channel & 0xF];
    }
    WriteString(section, key, text);
}

TColor TINIFileEx::ReadColor(const std::string& section, const std::string& key, TColor def) const {
    const std::string s = ReadString(section, key, std::string());
    // The exact length keeps the loop's six reads inside the string and v within 24 bits.
    if (s.size() != 7 || s[0] != '#') return def;
    std::uint32_t v = 0;
    for (std::size_t i = 1; i < 7; ++i) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return def;
        // "#4080FF" makes v 0x4080FF, which the return below turns into 0xFF8040.
        v = v * 16 + std::uint32_t(d);
    }
    // The text is red first; a TColor holds red in its lowest byte.
    return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
}

} // namespace brikkado
