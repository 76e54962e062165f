// The scaler's innermost loops on the processor's wider units (SSE2, fused multiply-add,
// AVX), where it has them. Each gives the same bits as the plain loops in the scaler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brikkado::kernels {

// The box reduction works on destination pixels four at a time, so that many independent
// sums are under way instead of three; a pixel with fewer pieces than its group's others gets
// pieces of weight 0, which leave a single sum unchanged.
inline constexpr int Lanes = 4;

struct TPieceGroup {
    int First, Steps; // first destination pixel, and the pieces of the longest span
    std::size_t At;   // where its pieces start in Offsets and Pieces
};

// The pieces of every destination pixel of a row, grouped by Lanes: for each step of a
// group, Lanes source sample offsets and their weights.
struct TGroupedPieces {
    std::vector<TPieceGroup> Groups;
    std::vector<int> Offsets;
    std::vector<double> Pieces;
    std::vector<float> PiecesSingle;
    std::vector<float> Weights; // each destination pixel's weight sum
};

bool HasFusedMultiplyAdd();
bool HasAvx();

// Groups first .. end - 1 of a row of the box reduction from the row's samples as floats (one
// more than the row holds: a pixel is read as four), one fused multiply-add a piece. Only
// where HasFusedMultiplyAdd(), and only for factors within ExactBoxFactorLimit.
void ShrinkRowFused(const TGroupedPieces& grouped, std::size_t first, std::size_t end,
                    const float* values, float* out);

// sums[i] = source[i] * w + target[i], rounded through double, for i below n / 4 * 4; answers
// how many were done, and sets redo when some sum lay on a single's midpoint and must be done
// again the careful way.
std::size_t AddScaledSums(const float* source, const float* target, float* sums, std::size_t n,
                          float w, bool& redo);

// Rounds whole samples to bytes, half to even, clamped to 0 .. 255, sixteen at a time;
// answers how many were done.
std::size_t StoreRounded(const float* line, std::size_t n, std::uint8_t* out);

// out[i] = QuotientToByte(line[i], divisor) for i below n / 16 * 16, sixteen at a time;
// answers how many were done.
std::size_t StoreQuotients(const float* line, std::size_t n, float divisor, std::uint8_t* out);

} // namespace brikkado::kernels
