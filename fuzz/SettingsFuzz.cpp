// Arbitrary bytes as the settings file: loading must not fail, and what a save writes must
// load back unchanged, the file's other lines left alone.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include "settings/LoadStore.h"

using namespace brikkado;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    static const bool entered = QDir::setCurrent(dir.path());
    if (!entered) std::abort();
    {
        QFile file(SettingsFileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    TSettings settings;
    TColorTable colors{};
    LoadSettings(settings, colors);
    SaveSettings(settings, colors);

    TSettings again;
    TColorTable colorsAgain{};
    LoadSettings(again, colorsAgain);
    for (const auto& s : IntegerSettings)
        if (again.*s.Field != settings.*s.Field) std::abort();
    for (const auto& s : TextSettings)
        if (again.*s.Field != settings.*s.Field) std::abort();
    for (std::size_t i = 0; i < colors.size(); ++i)
        if ((colors[i] & 0xFFFFFF) != colorsAgain[i]) std::abort();
    return 0;
}
