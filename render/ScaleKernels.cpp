#include "render/ScaleKernels.h"

#include <cstring>

#include "platform/Processor.h"
#include "render/ExactRounding.h"
#include "render/ScaleBMP.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace brikkado {

namespace kernels {

namespace {
#ifdef __SSE2__
// Sixteen quotients rounded to integers, as bytes, clamped to 0 .. 255; where one of them lay
// halfway between two integers, all sixteen the careful way.
inline void StoreSixteen(const __m128i (&words)[4], bool midpoint, const float* line, float divisor,
                         std::uint8_t* out) {
    if (midpoint) {
        for (int k = 0; k < 16; ++k) out[k] = exact::QuotientToByte(line[k], divisor);
        return;
    }
    // Each pack saturates: a word of 300 stays 300 in 16 bits and becomes 255, and -5 becomes 0.
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(out),
        _mm_packus_epi16(_mm_packs_epi32(words[0], words[1]), _mm_packs_epi32(words[2], words[3])));
}
#endif

bool UseExtensions = true;
} // namespace

#if BRIKKADO_X86
bool HasFusedMultiplyAdd() {
    return UseExtensions && ProcessorFeatures().FusedMultiplyAdd;
}

bool HasAvx() {
    return UseExtensions && ProcessorFeatures().Avx;
}

// The three channels of a pixel in one register (the fourth lane is the next pixel's blue,
// and is dropped); the division is IEEE single.
__attribute__((target("fma"))) void ShrinkRowFused(const TGroupedPieces& grouped, std::size_t first,
                                                   std::size_t end, const float* values,
                                                   float* out) {
    // first and end count groups, not pixels.
    for (std::size_t g = first; g < end; ++g) {
        const TPieceGroup& group = grouped.Groups[g];
        __m128 s[Lanes] = {};
        const int* offsets = grouped.Offsets.data() + group.At;
        const float* pieces = grouped.PiecesSingle.data() + group.At;
        // Four floats are loaded for a pixel of three, so values needs one float past the last
        // sample: for 1000 source pixels the last offset is 2997, and index 3000 is read too.
        for (int k = 0; k < group.Steps; ++k, offsets += Lanes, pieces += Lanes)
            for (int j = 0; j < Lanes; ++j)
                s[j] =
                    _mm_fmadd_ps(_mm_loadu_ps(values + offsets[j]), _mm_set1_ps(pieces[j]), s[j]);
        // Weights holds one entry per destination pixel, so this bound skips the padding lanes of
        // a last group that is not full.
        for (int j = 0; j < Lanes && group.First + j < int(grouped.Weights.size()); ++j) {
            // Stored by way of q because four floats written straight to out would run past the
            // line's end at the last pixel.
            alignas(16) float q[4];
            _mm_store_ps(q, _mm_div_ps(s[j], _mm_set1_ps(grouped.Weights[group.First + j])));
            std::memcpy(out + 3 * (group.First + j), q, 3 * sizeof(float));
        }
    }
}

namespace {
// The midpoint test compares the low bits as doubles: both sides are then subnormal or zero,
// which compare exactly while subnormals are kept (the default).
__attribute__((target("avx"))) bool AddScaledSumsAvx(const float* source, const float* target,
                                                     float* sums, std::size_t n, float w) {
    const __m256d weight = _mm256_set1_pd(w), zero = _mm256_setzero_pd();
    // A double has 53 significant bits and a single 24; the mask keeps the 29 that rounding drops,
    // and midpoint is the pattern of exactly half.
    const __m256d mask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x1FFFFFFF));
    const __m256d midpoint = _mm256_castsi256_pd(_mm256_set1_epi64x(0x10000000));
    __m256d flags = zero;
    // n must be a multiple of four. Results go to sums and leave target as it was, since a redo
    // needs the old values.
    for (std::size_t i = 0; i < n; i += 4) {
        const __m256d a = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(source + i)), weight);
        const __m256d b = _mm256_cvtps_pd(_mm_loadu_ps(target + i));
        const __m256d sum = _mm256_add_pd(a, b), bb = _mm256_sub_pd(sum, a);
        // What the addition lost when it rounded to double, recovered exactly from the operands.
        const __m256d error =
            _mm256_add_pd(_mm256_sub_pd(a, _mm256_sub_pd(sum, bb)), _mm256_sub_pd(b, bb));
        const __m256d onMid = _mm256_cmp_pd(_mm256_and_pd(sum, mask), midpoint, _CMP_EQ_OQ);
        // A true sum just above 1 + 2^-24 can round to that midpoint in double and then to 1 in
        // single, though 1 + 2^-23 is nearer. A midpoint with no error is a real tie and rounds
        // correctly.
        flags = _mm256_or_pd(flags, _mm256_and_pd(onMid, _mm256_cmp_pd(error, zero, _CMP_NEQ_UQ)));
        _mm_storeu_ps(sums + i, _mm256_cvtpd_ps(sum));
    }
    return _mm256_movemask_pd(flags) != 0;
}
// Four quotients at a time. A double quotient q rounds to the integer r; it lies halfway
// between two integers exactly where |q - r| = 0.5 (the difference is exact). A block of
// sixteen with such a quotient is done one by one.
__attribute__((target("avx"))) void StoreQuotientsAvx(const float* line, std::size_t n,
                                                      float divisor, std::uint8_t* out) {
    const __m256d d = _mm256_set1_pd(divisor), big = _mm256_set1_pd(exact::TwoTo52);
    // -0.0 has only the sign bit set, so the and-not below yields an absolute value.
    const __m256d half = _mm256_set1_pd(0.5), magnitude = _mm256_set1_pd(-0.0);
    for (std::size_t i = 0; i < n; i += 16) {
        __m128i words[4];
        __m256d midpoints = _mm256_setzero_pd();
        for (int k = 0; k < 4; ++k) {
            const __m256d q = _mm256_div_pd(_mm256_cvtps_pd(_mm_loadu_ps(line + i + 4 * k)), d);
            // Near 2^52 doubles are whole numbers, so adding big rounds to an integer, halves to
            // even, and subtracting it brings the integer back: 2.7 gives 3, 2.5 gives 2 and is
            // flagged below.
            const __m256d r = _mm256_sub_pd(_mm256_add_pd(q, big), big);
            const __m256d off = _mm256_andnot_pd(magnitude, _mm256_sub_pd(q, r));
            midpoints = _mm256_or_pd(midpoints, _mm256_cmp_pd(off, half, _CMP_EQ_OQ));
            words[k] = _mm256_cvttpd_epi32(r);
        }
        StoreSixteen(words, _mm256_movemask_pd(midpoints) != 0, line + i, divisor, out + i);
    }
}
} // namespace
#else
bool HasFusedMultiplyAdd() {
    return false;
}

bool HasAvx() {
    return false;
}

// Only lets callers link: HasFusedMultiplyAdd is false here, and it is asked first.
void ShrinkRowFused(const TGroupedPieces&, std::size_t, std::size_t, const float*, float*) {}
#endif

std::size_t AddScaledSums(const float* source, const float* target, float* sums, std::size_t n,
                          float w, bool& redo) {
    redo = false;
    // With n = 10, eight sums are made and 8 is returned; the caller adds the last two.
    const std::size_t whole = n / 4 * 4;
#if BRIKKADO_X86
    if (HasAvx()) {
        redo = AddScaledSumsAvx(source, target, sums, whole, w);
        return whole;
    }
#endif
#ifdef __SSE2__
    const __m128d weight = _mm_set1_pd(w), zero = _mm_setzero_pd();
    // SSE2 has no 64-bit integer compare, so each double is tested as two 32-bit halves; the upper
    // half is masked to 0 and matches 0.
    const __m128i mask = _mm_set_epi32(0, 0x1FFFFFFF, 0, 0x1FFFFFFF);
    const __m128i midpoint = _mm_set_epi32(0, 0x10000000, 0, 0x10000000);
    __m128i flags = _mm_setzero_si128();
    auto twoSums = [&](__m128 s, __m128 t) {
        const __m128d a = _mm_mul_pd(_mm_cvtps_pd(s), weight), b = _mm_cvtps_pd(t);
        const __m128d sum = _mm_add_pd(a, b), bb = _mm_sub_pd(sum, a);
        const __m128d error = _mm_add_pd(_mm_sub_pd(a, _mm_sub_pd(sum, bb)), _mm_sub_pd(b, bb));
        // Both 32-bit halves compare equal exactly where the low 29 bits are 1000...
        const __m128i onMid = _mm_cmpeq_epi32(_mm_and_si128(_mm_castpd_si128(sum), mask), midpoint);
        // 0xB1 swaps the halves within each double, so a lane stays set only if both matched.
        const __m128i both = _mm_and_si128(onMid, _mm_shuffle_epi32(onMid, 0xB1));
        flags =
            _mm_or_si128(flags, _mm_and_si128(both, _mm_castpd_si128(_mm_cmpneq_pd(error, zero))));
        return _mm_cvtpd_ps(sum);
    };
    for (std::size_t i = 0; i < whole; i += 4) {
        const __m128 s = _mm_loadu_ps(source + i), t = _mm_loadu_ps(target + i);
        // The conversion to double takes just the lower two floats, so movehl brings the upper two
        // down.
        const __m128 low = twoSums(s, t), high = twoSums(_mm_movehl_ps(s, s), _mm_movehl_ps(t, t));
        _mm_storeu_ps(sums + i, _mm_movelh_ps(low, high));
    }
    redo = _mm_movemask_epi8(flags) != 0;
    return whole;
#else
    (void)source, (void)target, (void)sums, (void)w;
    return 0;
#endif
}

std::size_t StoreRounded(const float* line, std::size_t n, std::uint8_t* out) {
    std::size_t i = 0;
#ifdef __SSE2__
    // The conversion rounds halves to even (the default mode), and the two packs clamp to
    // 0 .. 255.
    for (; i + 16 <= n; i += 16) {
        const float* v = line + i;
        // No midpoint check is needed: a single is rounded once, straight to an integer, so 2.5
        // gives 2 and 3.5 gives 4.
        const __m128i a = _mm_cvtps_epi32(_mm_loadu_ps(v)),
                      b = _mm_cvtps_epi32(_mm_loadu_ps(v + 4)),
                      c = _mm_cvtps_epi32(_mm_loadu_ps(v + 8)),
                      d = _mm_cvtps_epi32(_mm_loadu_ps(v + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
    }
#else
    (void)line, (void)n, (void)out;
#endif
    return i;
}

std::size_t StoreQuotients(const float* line, std::size_t n, float divisor, std::uint8_t* out) {
    const std::size_t whole = n / 16 * 16;
#if BRIKKADO_X86
    if (HasAvx()) {
        StoreQuotientsAvx(line, whole, divisor, out);
        return whole;
    }
#endif
#ifdef __SSE2__
    const __m128d d = _mm_set1_pd(divisor), big = _mm_set1_pd(exact::TwoTo52);
    const __m128d half = _mm_set1_pd(0.5), magnitude = _mm_set1_pd(-0.0);
    for (std::size_t i = 0; i < whole; i += 16) {
        __m128i words[4];
        __m128d midpoints = _mm_setzero_pd();
        // Two quotients, rounded, as two integers in the low half.
        const auto two = [&](__m128 pair) {
            const __m128d q = _mm_div_pd(_mm_cvtps_pd(pair), d);
            const __m128d r = _mm_sub_pd(_mm_add_pd(q, big), big);
            const __m128d off = _mm_andnot_pd(magnitude, _mm_sub_pd(q, r));
            midpoints = _mm_or_pd(midpoints, _mm_cmpeq_pd(off, half));
            return _mm_cvttpd_epi32(r);
        };
        for (int k = 0; k < 4; ++k) {
            const __m128 v = _mm_loadu_ps(line + i + 4 * k);
            // The two calls may run in either order, as they share only midpoints, into which both
            // merely OR their flags.
            words[k] = _mm_unpacklo_epi64(two(v), two(_mm_movehl_ps(v, v)));
        }
        StoreSixteen(words, _mm_movemask_pd(midpoints) != 0, line + i, divisor, out + i);
    }
    return whole;
#else
    (void)line, (void)divisor, (void)out;
    return 0;
#endif
}

} // namespace kernels

// Forbidding extensions leaves the SSE2 loops in use. The answer can be false even when allowed,
// if the processor has neither FMA nor AVX.
bool ScalerUsesExtensions(bool allowed) {
    kernels::UseExtensions = allowed;
    return kernels::HasFusedMultiplyAdd() || kernels::HasAvx();
}

} // namespace brikkado
