// A photograph as the background, against decoding the whole file the way djpeg does (every
// row, in a row buffer, nothing kept): the time of each, and the memory of each in a fresh
// process (peak resident size above a process that loads nothing). Both sides of every ratio
// are measured in the same run. The photographs are written once, row by row, into a
// temporary folder.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstdio> // before the decoder's header, which needs FILE
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench/Floor.h"
#include "bench/Photo.h"
#include "render/FieldPaint.h"
#include "render/LoadPictures.h"

namespace brikkado {
namespace {

struct TCase {
    const char* Name;
    int PhotoW, PhotoH;
    bool Progressive;
    int FieldW, FieldH;
};
constexpr TCase Cases[] = {
    {"landscape_on_portrait", 8000, 6000, false, 320, 512},
    {"portrait_on_wide", 6000, 8000, false, 3168, 320},
    {"landscape_on_3168", 8000, 6000, false, 3168, 3168},
    {"200MP_on_default", 16384, 12288, false, 320, 512},
    {"progressive_on_portrait", 8000, 6000, true, 320, 512},
};

std::string PhotoName(const QTemporaryDir& dir, const TCase& c) {
    return dir
        .filePath(QString("%1x%2%3.jpg").arg(c.PhotoW).arg(c.PhotoH).arg(c.Progressive ? "p" : ""))
        .toStdString();
}

// djpeg's work: every row of the whole picture decoded from the file, none kept.
void DecodeWhole(const std::string& name) {
    std::FILE* file = std::fopen(name.c_str(), "rb");
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    std::vector<JSAMPLE> row(std::size_t(info.output_width) * info.output_components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
    }
    benchmark::DoNotOptimize(row.data());
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
}

// Peak resident size in MB of this program started again with the arguments: a fresh
// process that does only that one thing and tells its own high-water mark (the kernel's
// resource usage would count the copy of this process that it starts as).
double PeakMegabytes(const std::vector<std::string>& arguments) {
    std::string command = "/proc/" + std::to_string(getpid()) + "/exe";
    for (const std::string& a : arguments) command += " '" + a + "'";
    std::FILE* child = popen(command.c_str(), "r");
    double kib = 0;
    if (child && std::fscanf(child, "%lf", &kib) != 1) kib = 0;
    if (child) pclose(child);
    return kib / 1024;
}

// This process's peak resident size in KiB.
long HighWaterKiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    long kib = 0;
    while (status && std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    if (status) std::fclose(status);
    return kib;
}

void BM_Background(benchmark::State& state, const TCase& c, const QTemporaryDir& dir) {
    const std::string photo = PhotoName(dir, c);
    bench::WritePhoto(photo, c.PhotoW, c.PhotoH, c.Progressive);
    const auto load = [&] {
        if (!LoadBackground(photo, c.FieldW, c.FieldH)) state.SkipWithError("no background");
        FieldPaint.BackBitmap.reset();
    };
    const double djpeg = bench::FloorSeconds([&] { DecodeWhole(photo); }, 7);
    const double ours = bench::FloorSeconds(load, 7);
    for (auto _ : state) load();
    const std::string field = std::to_string(c.FieldW), height = std::to_string(c.FieldH);
    const double bare = PeakMegabytes({"--peak", "none", photo, field, height});
    // The result: the 24-bit field and its device-format copy.
    const double result = c.FieldW * double(c.FieldH) * (3 + 4) / (1024 * 1024);
    state.counters["ms_djpeg"] = djpeg * 1000;
    state.counters["ms_load"] = ours * 1000;
    state.counters["x_djpeg"] = ours / djpeg;
    state.counters["MB_load"] = PeakMegabytes({"--peak", "load", photo, field, height}) - bare;
    state.counters["MB_djpeg"] = PeakMegabytes({"--peak", "djpeg", photo, field, height}) - bare;
    state.counters["MB_result"] = result;
}

} // namespace
} // namespace brikkado

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // --peak WHAT PHOTO W H: one load (or djpeg's decoding, or nothing) in this fresh process.
    if (argc == 6 && std::strcmp(argv[1], "--peak") == 0) {
        if (std::strcmp(argv[2], "load") == 0)
            brikkado::LoadBackground(argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
        else if (std::strcmp(argv[2], "djpeg") == 0)
            brikkado::DecodeWhole(argv[3]);
        std::printf("%ld\n", brikkado::HighWaterKiB());
        return 0;
    }
    static QTemporaryDir dir;
    for (const brikkado::TCase& c : brikkado::Cases)
        benchmark::RegisterBenchmark(
            c.Name, [&c](benchmark::State& state) { brikkado::BM_Background(state, c, dir); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
