// The INI file class with colours in the notation #RRGGBB.
#pragma once

#include "platform/Graphics.h"
#include "platform/IniFiles.h"

namespace brikkado {

class TINIFileEx : public TIniFile {
public:
    using TIniFile::TIniFile;

    // "#" and two upper-case hexadecimal digits each for red, green, blue; the top byte of
    // the colour is not stored.
    void WriteColor(const std::string& section, const std::string& key, TColor value);
    // The colour the key holds, or def unless it holds exactly "#" and six hexadecimal
    // digits (either case).
    TColor ReadColor(const std::string& section, const std::string& key, TColor def) const;
};

} // namespace brikkado
