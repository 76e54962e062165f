// Loading and saving the settings (what a start and a close of the game do) on a 4 MB file,
// against reading and replacing the same bytes with plain file I/O and the same care: a new
// file, written, synced to the disk and renamed over the old one.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "bench/Floor.h"
#include "model/ColorTable.h"
#include "settings/LoadStore.h"

namespace brikkado {
namespace {

constexpr std::size_t FileSize = 4 << 20;

// The game's section, then 4 MB of blank lines or of key=value lines in it.
std::string File(bool keys) {
    std::string text = "[Brikkado]\nFWidth=12\nBitmapName=Holz.bmp\n";
    for (int i = 0; text.size() < FileSize; ++i)
        text += keys ? "Eintrag" + std::to_string(i) + "=Wert " + std::to_string(i) + "\n" : "\n";
    return text;
}

void PlainReadAndReplace() {
    QFile in(SettingsFileName);
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    in.close();
    QFile out("plain.tmp");
    out.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    out.write(bytes);
    fsync(out.handle());
    out.close();
    std::rename("plain.tmp", SettingsFileName);
}

void BM_LoadAndSaveSettings(benchmark::State& state) {
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    {
        QFile file(SettingsFileName);
        file.open(QIODevice::WriteOnly);
        const std::string text = File(state.range(0) != 0);
        file.write(text.data(), qint64(text.size()));
    }
    const auto loadAndSave = [] {
        TSettings settings;
        TColorTable colors = DefaultColors;
        LoadSettings(settings, colors);
        SaveSettings(settings, colors);
    };
    const double plain = bench::FloorSeconds(PlainReadAndReplace, 20);
    const double ours = bench::FloorSeconds(loadAndSave, 20);
    for (auto _ : state) loadAndSave();
    state.counters["x_plain"] = ours / plain;
    state.counters["plain_ms"] = plain * 1e3;
}
BENCHMARK(BM_LoadAndSaveSettings)->ArgName("keys")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace brikkado

BENCHMARK_MAIN();
