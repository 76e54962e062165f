// One frame of the field against its floor: one memcpy of the back buffer's bytes, on the
// default field, the largest, and small ones, where a frame's fixed costs weigh most.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/Floor.h"
#include "model/Random.h"
#include "render/FieldPaint.h"

namespace brikkado {
namespace {

// Draws a random board into an off-screen bitmap and reports the frame time and its ratio to a
// plain copy. The global FieldPaint links the steps: the tile switch and tiles go in before the
// first DrawField, and its FieldBitmap is measured afterwards. At 99 by 99 blocks the target is
// 3168 pixels square.
constexpr int Block = 32;

void MakeTiles() {
    for (int k = 0; k < 9; ++k) {
        FieldPaint.BlockBitmaps[k] = std::make_unique<TBitmap>();
        FieldPaint.BlockBitmaps[k]->SetSize(Block, Block);
        // Tile 0 takes Colors[1] and tile 8 takes Colors[9]; entry 0 gets no tile.
        FieldPaint.BlockBitmaps[k]->Canvas().BrushColor = FieldPaint.Colors[k + 1];
        FieldPaint.BlockBitmaps[k]->Canvas().FillRect({2, 2, Block - 2, Block - 2});
    }
}

void BM_DrawField(benchmark::State& state) {
    const int cols = int(state.range(0)), rows = int(state.range(1));
    FieldPaint.UseBlockBitmaps = state.range(2) != 0;
    if (FieldPaint.UseBlockBitmaps) MakeTiles();
    TField board;
    Randomize(11);
    board.NewGame(cols, rows, 5);
    TBitmap target;
    target.SetSize(cols * Block, rows * Block);
    // Must precede the size calculation, which reads FieldBitmap as this draw leaves it; it also
    // keeps first-draw costs out of the timings.
    DrawField(board, target.Canvas(), Block, Block, 0, 0);

    const std::size_t bytes =
        std::size_t(FieldPaint.FieldBitmap->BytesPerLine()) * FieldPaint.FieldBitmap->Height();
    // Filling both buffers touches their memory beforehand, so the timed memcpy does not pay for
    // first-use page faults.
    std::vector<char> from(bytes, 1), to(bytes, 2);
    state.counters["x_floor"] =
        bench::BestRatio([&] { DrawField(board, target.Canvas(), Block, Block, 0, 0); },
                         [&] { std::memcpy(to.data(), from.data(), bytes); });

    for (auto _ : state) {
        DrawField(board, target.Canvas(), Block, Block, 0, 0);
        benchmark::ClobberMemory();
    }
    // The switch is global and would otherwise outlast this run.
    FieldPaint.UseBlockBitmaps = false;
}
BENCHMARK(BM_DrawField)
    ->ArgNames({"cols", "rows", "tiles"})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Args({4, 4, 0})
    ->Args({4, 4, 1})
    ->Args({10, 16, 0})
    ->Args({10, 16, 1})
    ->Args({99, 99, 0})
    ->Args({99, 99, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace brikkado

BENCHMARK_MAIN();
