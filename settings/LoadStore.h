// The game's settings and the colour table in the settings file Brikkado.ini.
#pragma once

#include <array>
#include <stdexcept>
#include <string>

#include "model/ColorTable.h"
#include "model/Field.h"

namespace brikkado {

// The settings, named after their keys; the main window holds them.
struct TSettings {
    int FWidth = 10;                            // columns
    int FHeight = 16;                           // rows
    int BWidth = 32;                            // block width in pixels
    int BHeight = 32;                           // block height in pixels
    int FColors = 5;                            // block colours in a new game
    int AnimSpeed = 3;                          // pixels between two animation frames
    std::string BitmapName = "Default32.bmp";   // tile strip; empty: none
    std::string Background = "DefaultBack.jpg"; // background picture; empty: none

    bool operator==(const TSettings&) const = default;
};

// The integer settings in the order of the file: key, field, valid range, the name the
// player knows it by, and whether it sets the field's size in pixels.
struct TIntegerSetting {
    const char* Key;
    int TSettings::*Field;
    int Min, Max;
    const char* Name;
    bool SizesTheField;
};
inline constexpr TIntegerSetting IntegerSettings[] = {
    {"FWidth", &TSettings::FWidth, 1, 99, "Spielfeldgröße: Breite", true},
    {"FHeight", &TSettings::FHeight, 1, 99, "Spielfeldgröße: Höhe", true},
    {"BWidth", &TSettings::BWidth, 4, 99, "Blockgröße: Breite", true},
    {"BHeight", &TSettings::BHeight, 4, 99, "Blockgröße: Höhe", true},
    {"FColors", &TSettings::FColors, 2, MaxColors, "Farben", false},
    {"AnimSpeed", &TSettings::AnimSpeed, 1, 100, "Animationen: Geschwindigkeit", false},
};

// The table's row of an integer setting.
constexpr const TIntegerSetting& IntegerSetting(int TSettings::*field) {
    for (const auto& s : IntegerSettings)
        if (s.Field == field) return s;
    throw std::logic_error("no such setting");
}

// The text settings: key, field, and the name the dialog shows the player.
struct TTextSetting {
    const char* Key;
    std::string TSettings::*Field;
    const char* Title;
};
inline constexpr TTextSetting TextSettings[] = {
    {"BitmapName", &TSettings::BitmapName, "Bitmapsteine"},
    {"Background", &TSettings::Background, "Hintergrundbild"},
};

inline constexpr const char* SettingsSection = "Brikkado";
#ifdef _WIN32
inline constexpr const char* SettingsFileName = ".\\Brikkado.ini";
#else
inline constexpr const char* SettingsFileName = "Brikkado.ini";
#endif

// Every key that is missing or unreadable leaves its value as it is; nothing is checked.
// Throws, changing nothing, when the file is there but cannot be read.
void LoadSettings(TSettings& settings, TColorTable& colors);
// Throws "Unable to write to ..." when the file cannot be written; then none of the keys is,
// and the file stays as it was. A file name that no line of the file can hold (a line break
// in it) keeps its key's old line: every other key is written, then it throws, in German,
// naming the setting.
void SaveSettings(const TSettings& settings, const TColorTable& colors);

// Brings every integer setting into its valid range (a hand-edited file may hold anything).
void ClampSettings(TSettings& settings);

} // namespace brikkado
