/*
 * Moves the settings between memory and the INI file by walking the tables IntegerSettings and
 * TextSettings, so a row added there is loaded and saved without a change here. Loading passes
 * each current value as the default, so the caller fills in both arguments beforehand. Loaded
 * integers may lie outside their ranges until ClampSettings has run.
 */
#include "settings/LoadStore.h"

#include <algorithm>
#include <vector>

#include "settings/INIFileEx.h"

namespace brikkado {

namespace {
std::string ColorKey(int i) {
    return "Color" + std::to_string(i);
}
} // namespace

void LoadSettings(TSettings& settings, TColorTable& colors) {
    const TINIFileEx ini(SettingsFileName);
    // Stands before the first assignment, so that a throw leaves both arguments untouched.
    if (ini.Unreadable()) throw std::runtime_error("Brikkado.ini cannot be read");
    for (const auto& s : IntegerSettings)
        settings.*s.Field = ini.ReadInteger(SettingsSection, s.Key, settings.*s.Field);
    for (const auto& s : TextSettings)
        settings.*s.Field = ini.ReadString(SettingsSection, s.Key, settings.*s.Field);
    for (int i = 0; i < int(colors.size()); ++i)
        colors[i] = ini.ReadColor(SettingsSection, ColorKey(i), colors[i]);
}

// All the keys go into the file in one replacement: after a crash it holds the old
// settings or the new ones, never some of each.
// A name that cannot be stored costs only its own key.
void SaveSettings(const TSettings& settings, const TColorTable& colors) {
    TINIFileEx ini(SettingsFileName);
    ini.BeginUpdate();
    for (const auto& s : IntegerSettings)
        ini.WriteInteger(SettingsSection, s.Key, settings.*s.Field);
    std::vector<std::string> refused;
    for (const auto& s : TextSettings) {
        if (ini.Holds(SettingsSection, s.Key, settings.*s.Field))
            ini.WriteString(SettingsSection, s.Key, settings.*s.Field);
        else
            refused.push_back(std::string("„") + s.Title + "“");
    }
    for (int i = 0; i < int(colors.size()); ++i)
        ini.WriteColor(SettingsSection, ColorKey(i), colors[i]);
    ini.EndUpdate();
    // The throw waits until EndUpdate has run, so a refused name does not keep the other keys from
    // the file.
    if (refused.empty()) return;
    std::string names = refused.front();
    // First and last are all the refused names only while TextSettings has two rows.
    if (refused.size() > 1) names += " und " + refused.back();
    throw std::runtime_error("Der Dateiname der Einstellung " + names +
                             " enthält einen Zeilenumbruch oder ein anderes Steuerzeichen und "
                             "konnte nicht gespeichert werden; in Brikkado.ini steht weiter der "
                             "vorige. Alle anderen Einstellungen sind gespeichert.");
}

void ClampSettings(TSettings& settings) {
    // A BWidth of 0 becomes 4 and one of 500 becomes 99; std::clamp needs Min <= Max in every row.
    for (const auto& s : IntegerSettings)
        settings.*s.Field = std::clamp(settings.*s.Field, s.Min, s.Max);
}

} // namespace brikkado
