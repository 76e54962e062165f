// A move's frames through the pacer at 60 Hz on the real clock, with the display's cost of
// taking each frame (its round trip) injected: the counter "frames" is the move's time over
// its frames' refreshes, 1 where every frame lands on its refresh.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "ui/FramePacer.h"

namespace brikkado {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::nanoseconds Refresh{16'666'667};
constexpr int Frames = 12; // the group gone, ten steps, landed

void BM_MoveOverItsFrames(benchmark::State& state) {
    const std::chrono::milliseconds display(state.range(0));
    double ratio = 0;
    for (auto _ : state) {
        TFramePacer pacer;
        pacer.StartMove();
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < Frames; ++frame) {
            std::this_thread::sleep_for(1ms); // drawing the frame
            pacer.BeforeFrame(Refresh);
            std::this_thread::sleep_for(display); // the display takes it
            pacer.AfterFrame();
        }
        // The last frame stays up for its refresh too.
        const auto elapsed = std::chrono::steady_clock::now() - start;
        ratio = std::chrono::duration<double>(elapsed - display).count() /
                std::chrono::duration<double>((Frames - 1) * Refresh + 1ms).count();
    }
    state.counters["frames"] = ratio;
}
BENCHMARK(BM_MoveOverItsFrames)
    ->Arg(0)
    ->Arg(5)
    ->Arg(10)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
} // namespace brikkado

BENCHMARK_MAIN();
