// Arbitrary bytes as the settings file, and arbitrary text written into it. A file that cannot
// be read is never written; what a save writes must load back unchanged; a value written must read
// back as it went in, or the write must fail and leave the file byte for byte as it was.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "settings/INIFileEx.h"
#include "settings/LoadStore.h"

using namespace brikkado;

namespace {

std::string Contents() {
    QFile file(SettingsFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

void SaveLoadsBack() {
    TSettings settings;
    TColorTable colors{};
    try {
        LoadSettings(settings, colors);
    } catch (const std::runtime_error&) { // a file it cannot read is never written
        const std::string before = Contents();
        try {
            SaveSettings(settings, colors);
            std::abort();
        } catch (const std::runtime_error&) {
        }
        if (Contents() != before) std::abort();
        return;
    }
    SaveSettings(settings, colors);
    TSettings again;
    TColorTable colorsAgain{};
    LoadSettings(again, colorsAgain);
    if (!(again == settings)) std::abort();
    for (std::size_t i = 0; i < colors.size(); ++i)
        if ((colors[i] & 0xFFFFFF) != colorsAgain[i]) std::abort();
}

void WriteReadsBack(const std::string& key, const std::string& value) {
    const std::string before = Contents();
    const std::string other = TIniFile(SettingsFileName).ReadString(SettingsSection, "FWidth", "-");
    try {
        TIniFile(SettingsFileName).WriteString(SettingsSection, key, value);
    } catch (const std::runtime_error&) {
        if (Contents() != before) std::abort();
        return;
    }
    const TIniFile after(SettingsFileName);
    if (after.ReadString(SettingsSection, key, "\x01 missing") != value) std::abort();
    if (key != "FWidth" && after.ReadString(SettingsSection, "FWidth", "-") != other) std::abort();
}

} // namespace

// The input is the file, then (after the last 0xFF byte, if any) a key, a 0 byte and a value.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    static const bool entered = QDir::setCurrent(dir.path());
    if (!entered) std::abort();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t mark = input.rfind('\xFF');
    const std::string file = mark == std::string::npos ? input : input.substr(0, mark);
    const std::string text = mark == std::string::npos ? std::string() : input.substr(mark + 1);
    const std::size_t zero = std::min(text.find('\0'), text.size());
    const std::string key = zero < text.size() ? text.substr(0, zero) : "BitmapName";
    const std::string value = zero < text.size() ? text.substr(zero + 1) : text;
    {
        QFile out(SettingsFileName);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        out.write(file.data(), qint64(file.size()));
    }
    SaveLoadsBack();
    WriteReadsBack(key, value);
    return 0;
}
