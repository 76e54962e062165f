#include "settings/LoadStore.h"

#include <algorithm>

#include "settings/INIFileEx.h"

namespace brikkado {

namespace {
std::string ColorKey(int i) {
    return "Color" + std::to_string(i);
}
} // namespace

void LoadSettings(TSettings& settings, TColorTable& colors) {
    const TINIFileEx ini(SettingsFileName);
    for (const auto& s : IntegerSettings)
        settings.*s.Field = ini.ReadInteger(SettingsSection, s.Key, settings.*s.Field);
    for (const auto& s : TextSettings)
        settings.*s.Field = ini.ReadString(SettingsSection, s.Key, settings.*s.Field);
    for (int i = 0; i < int(colors.size()); ++i)
        colors[i] = ini.ReadColor(SettingsSection, ColorKey(i), colors[i]);
}

// All eighteen keys go into the file in one replacement: after a crash it holds the old
// settings or the new ones, never some of each.
void SaveSettings(const TSettings& settings, const TColorTable& colors) {
    TINIFileEx ini(SettingsFileName);
    ini.BeginUpdate();
    for (const auto& s : IntegerSettings)
        ini.WriteInteger(SettingsSection, s.Key, settings.*s.Field);
    for (const auto& s : TextSettings) ini.WriteString(SettingsSection, s.Key, settings.*s.Field);
    for (int i = 0; i < int(colors.size()); ++i)
        ini.WriteColor(SettingsSection, ColorKey(i), colors[i]);
    ini.EndUpdate();
}

void ClampSettings(TSettings& settings) {
    for (const auto& s : IntegerSettings)
        settings.*s.Field = std::clamp(settings.*s.Field, s.Min, s.Max);
}

} // namespace brikkado
