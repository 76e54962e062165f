// The scaler on the sizes the game meets, and LoadBackground against decoding its JPEG alone.
// With --write-sources DIR the source pictures are also written there as PPM files, so that
// bench/compare-scaler can time another library on exactly the same pixels.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstring>
#include <fstream>
#include <string>

#include "bench/Floor.h"
#include "platform/Jpeg.h"
#include "render/FieldPaint.h"
#include "render/LoadPictures.h"
#include "render/ScaleBMP.h"

namespace brikkado {
namespace {

struct TCase {
    int SrcW, SrcH, DstW, DstH;
};
constexpr TCase Cases[] = {{1875, 3000, 320, 512}, {640, 480, 320, 512}, {1920, 1080, 3168, 3168}};

// Smooth shapes with some noise, like a photograph more than like a test card.
std::uint8_t Sample(int x, int y, int c) {
    const unsigned h = unsigned(x) * 73856093u ^ unsigned(y) * 19349663u ^ unsigned(c) * 83492791u;
    return std::uint8_t((x * (c + 1) / 7 + y * (3 - c) / 5 + (h >> 28)) & 0xFF);
}

std::unique_ptr<TBitmap> Source(int w, int h) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(w, h);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = b->ScanLine(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) row[3 * x + c] = Sample(x, y, 2 - c); // blue first
    }
    return b;
}

void WriteSources(const std::string& dir) {
    for (const TCase& tc : Cases) {
        std::ofstream out(dir + "/src_" + std::to_string(tc.SrcW) + "x" + std::to_string(tc.SrcH) +
                              ".ppm",
                          std::ios::binary);
        out << "P6\n" << tc.SrcW << " " << tc.SrcH << "\n255\n";
        for (int y = 0; y < tc.SrcH; ++y)
            for (int x = 0; x < tc.SrcW; ++x)
                for (int c = 0; c < 3; ++c) out.put(char(Sample(x, y, c)));
    }
}

void BM_ScaleBitmap(benchmark::State& state) {
    const TCase& tc = Cases[state.range(0)];
    auto src = Source(tc.SrcW, tc.SrcH);
    TBitmap dst;
    dst.SetPixelFormat(pf24bit);
    dst.SetSize(tc.DstW, tc.DstH);
    for (auto _ : state) ScaleBitmap(src.get(), &dst);
    state.SetLabel(std::to_string(tc.SrcW) + "x" + std::to_string(tc.SrcH) + "->" +
                   std::to_string(tc.DstW) + "x" + std::to_string(tc.DstH));
}
BENCHMARK(BM_ScaleBitmap)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The default field, 10 x 16 blocks of 32 pixels, behind a 4000 x 3000 photograph.
void BM_LoadBackground(benchmark::State& state) {
    QTemporaryDir dir;
    const QString name = dir.filePath("photo.jpg");
    QImage photo(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(Sample(x, y, 0), Sample(x, y, 1), Sample(x, y, 2)));
    photo.save(name, "JPEG", 90);
    const std::string file = name.toStdString();

    // Both sides by their fastest of ten runs, which a busy machine disturbs least.
    const double decode = bench::FloorSeconds(
        [&] {
            TJPEGImage jpeg;
            jpeg.LoadFromFile(file);
        },
        10);
    const double load = bench::FloorSeconds([&] { LoadBackground(file, 320, 512); }, 10);
    for (auto _ : state) benchmark::DoNotOptimize(LoadBackground(file, 320, 512));
    state.counters["x_decode"] = load / decode;
}
BENCHMARK(BM_LoadBackground)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace brikkado

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--write-sources") == 0) {
            brikkado::WriteSources(argv[i + 1]);
            return 0;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
