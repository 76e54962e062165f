// The board's costs against its floor: one plain pass over the cells.
#include <benchmark/benchmark.h>

#include "model/Field.h"
#include "model/Random.h"

namespace brikkado {
namespace {

// Times three workloads: reading the cells, marking from the centre of a one-colour board, and
// playing whole games. A game repeats until FirstMove finds no pair. FirstMove hands the cell over
// through col and row, MarkGroup marks there, and Collapse needs that mark.
constexpr int Side = 99;

void BM_CellPass(benchmark::State& state) {
    TField board;
    Randomize(1);
    board.NewGame(Side, Side, 9);
    for (auto _ : state) {
        int sum = 0;
        for (int r = 0; r < Side; ++r)
            for (int c = 0; c < Side; ++c) sum += board.GetCell(c, r);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CellPass);

void BM_MarkGroupOneColour(benchmark::State& state) {
    TField board;
    board.NewGame(Side, Side, 1);
    for (auto _ : state) benchmark::DoNotOptimize(board.MarkGroup(Side / 2, Side / 2));
}
BENCHMARK(BM_MarkGroupOneColour);

// The first cell, in index order, that has a same-coloured right or lower neighbour.
bool FirstMove(const TField& board, int& col, int& row) {
    for (row = 0; row < board.Height(); ++row)
        for (col = 0; col < board.Width(); ++col) {
            const int v = board.GetCell(col, row);
            // Looking right and down suffices, since a pair is met first at its left or upper
            // cell. At column 98 this asks for column 99, so GetCell must answer there without
            // matching a colour.
            if (v > 0 && (board.GetCell(col + 1, row) == v || board.GetCell(col, row + 1) == v))
                return true;
        }
    return false;
}

void BM_WholeGame(benchmark::State& state) {
    int moves = 0;
    for (auto _ : state) {
        TField board;
        // Seeding inside the loop replays one game, so moves, zeroed each time, is a per-game
        // count.
        Randomize(7);
        board.NewGame(Side, Side, 9);
        int col, row;
        moves = 0;
        while (FirstMove(board, col, row)) {
            board.MarkGroup(col, row);
            Collapse(board, 1, 1, 1, [](int, int) {});
            ++moves;
        }
        benchmark::DoNotOptimize(board.HistoryPos());
    }
    state.counters["moves"] = moves;
}
BENCHMARK(BM_WholeGame)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace brikkado

BENCHMARK_MAIN();
