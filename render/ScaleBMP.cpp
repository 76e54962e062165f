#include "render/ScaleBMP.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BRIKKADO_X86 1
#include <immintrin.h>
#else
#define BRIKKADO_X86 0
#endif

namespace brikkado {

namespace {

// The processor's wider units (fused multiply-add, and AVX's four doubles a step), where it
// has them; the results are the same bit for bit.
#if BRIKKADO_X86
bool UseExtensions = true;
bool HasFusedMultiplyAdd() {
    return UseExtensions && __builtin_cpu_supports("fma");
}
bool HasAvx() {
    return UseExtensions && __builtin_cpu_supports("avx");
}
#endif

// Every value carried from one step to the next is single precision; inside one formula
// the intermediates are extended (x87, 64-bit mantissa) and rounded once at the end.
using Extended = long double;
using TLine = std::vector<float>;

struct TCacheLine {
    TLine Line;
    int Row = -1;
};

enum class TMode { Copy, Linear, Box };

float Single(Extended v) {
    return static_cast<float>(v);
}

int Trunc(float v) {
    return static_cast<int>(v);
}

// The threshold below which a piece of a span adds nothing, as an extended constant.
constexpr Extended MinPiece = 0.001L;

// The formulas here are a * b + c or a * b + c * d, whose products of singles (or bytes) are
// exact in double. So double rounds the exact sum x once, to 53 bits, and extended to 64;
// rounding either further to single gives the same single unless the 53-bit sum lies exactly
// halfway between two singles without being x itself: a 64-bit value on the midpoint would
// round to it in 53 bits too, and off the midpoints both fall between the same two singles.
// Only then is the formula worked out again in extended.
bool IsSingleMidpoint(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x1FFFFFFF) == 0x10000000; // the 29 bits below single's 24 are 1000...
}

// Whether a + b == sum exactly (the error term of the classic two-sum is zero).
bool SumIsExact(double a, double b, double sum) {
    const double bb = sum - a;
    return (a - (sum - bb)) + (b - bb) == 0;
}

template <typename InExtended> float SumToSingle(double a, double b, InExtended inExtended) {
    const double sum = a + b;
    const bool redo = IsSingleMidpoint(sum) & !SumIsExact(a, b, sum);
    if (__builtin_expect(redo, 0)) return Single(inExtended());
    return float(sum);
}

// Rounds to the nearest integer, a half to the even neighbour, then clamps to a byte. The
// additions round in the current (nearest-even) mode at the type's own precision; the
// values are never negative and far below the constant.
std::uint8_t RoundToByte(double v) {
    constexpr double shift = 4503599627370496.0; // 2^52
    const double r = (v + shift) - shift;
    return std::uint8_t(r < 0 ? 0 : r > 255 ? 255 : r);
}
std::uint8_t RoundToByte(Extended v) {
    constexpr Extended shift = 9223372036854775808.0L; // 2^63
    const Extended r = (v + shift) - shift;
    return std::uint8_t(r < 0 ? 0 : r > 255 ? 255 : r);
}

// The bytes as doubles: a look-up is cheaper than a conversion in the innermost loop.
const std::array<double, 256> ByteValues = [] {
    std::array<double, 256> values{};
    for (int i = 0; i < 256; ++i) values[i] = i;
    return values;
}();

// One piece of a box span: source pixel (or row) Index, weighted by Piece.
struct TPiece {
    int Index;
    float Piece;
};

// A destination pixel's pieces, and their weight sum.
struct TSpan {
    std::vector<TPiece> Pieces;
    float Weight = 0;
};

// The span walk of the box reduction: destination pixel or row x covers a .. d, cut at the
// source pixel edges; pieces of 0.001 or less, and any past the source, add nothing. It
// depends only on the sizes, so a call makes it once per axis.
std::vector<TSpan> BoxSpans(int dst, int src, float factor) {
    std::vector<TSpan> spans(dst);
    float a = 0;
    for (int x = 0; x < dst; ++x) {
        const float d = Single(Extended(x + 1) * factor);
        TSpan& span = spans[x];
        for (bool last = false; !last;) {
            const int e = Trunc(a);
            float f = float(e + 1);
            if (f >= d) {
                f = d;
                last = true;
            }
            const float piece = Single(Extended(f) - Extended(a));
            if (piece > MinPiece && e < src) {
                span.Pieces.push_back({e, piece});
                span.Weight = Single(Extended(span.Weight) + Extended(piece));
            }
            a = f;
        }
        a = d;
    }
    return spans;
}

// One destination pixel of the linear enlargement: source pixel Index, and, when Blend, the
// weights Inv and Frac of it and its right neighbour.
struct TTap {
    int Index;
    bool Blend;
    float Inv, Frac;
};

class TScaler {
public:
    TScaler(TBitmap& source, TBitmap& dest) : Source(source), Dest(dest) {}

    void Run() {
        Source.SetPixelFormat(pf24bit);
        SrcW = Source.Width();
        SrcH = Source.Height();
        Dest.SetPixelFormat(pf24bit);
        DstW = Dest.Width();
        DstH = Dest.Height();
        if (DstW == SrcW && DstH == SrcH) {
            Dest.Canvas().Draw(0, 0, Source);
            return;
        }
        if (DstW == SrcW) {
            HorzMode = TMode::Copy;
        } else if (DstW < SrcW) {
            HorzMode = TMode::Box;
            HorzFactor = Single(Extended(SrcW) / Extended(DstW));
            ColumnSpans = BoxSpans(DstW, SrcW, HorzFactor);
            MakeGroups();
        } else {
            HorzMode = TMode::Linear;
            HorzFactor = Single(Extended(SrcW - 1) / Extended(DstW - 1));
            MakeTaps();
        }
        for (auto& slot : Cache) {
            slot.Line.assign(3 * std::size_t(DstW), 0.0f);
            slot.Row = -1;
        }
        Accumulator.assign(3 * std::size_t(DstW), 0.0f);

        if (DstH == SrcH) {
            CopyRows();
        } else if (DstH < SrcH) {
            VertFactor = Single(Extended(SrcH) / Extended(DstH));
            ShrinkRows();
        } else {
            VertFactor = Single(Extended(SrcH - 1) / Extended(DstH - 1));
            StretchRows();
        }
    }

private:
    void CopyRow(TLine& line, int y) {
        const std::uint8_t* p = Source.ScanLine(y);
        for (std::size_t i = 0; i < line.size(); ++i) line[i] = p[i];
    }

    // Destination pixels are worked on four at a time, so that many independent sums are
    // under way instead of three; a pixel with fewer pieces than its group's others gets
    // pieces of weight 0, which leave a single sum unchanged.
    static constexpr int Lanes = 4;
    struct TPieceGroup {
        int First, Steps; // first destination pixel, and the pieces of the longest span
        std::size_t At;   // where its pieces start in GroupOffsets and GroupPieces
    };

    void MakeGroups() {
        for (int first = 0; first < DstW; first += Lanes) {
            std::size_t steps = 0;
            for (int j = first; j < std::min(first + Lanes, DstW); ++j)
                steps = std::max(steps, ColumnSpans[j].Pieces.size());
            Groups.push_back({first, int(steps), GroupPieces.size()});
            for (std::size_t k = 0; k < steps; ++k)
                for (int j = first; j < first + Lanes; ++j) {
                    const bool real = j < DstW && k < ColumnSpans[j].Pieces.size();
                    GroupOffsets.push_back(real ? 3 * ColumnSpans[j].Pieces[k].Index : 0);
                    GroupPieces.push_back(real ? ColumnSpans[j].Pieces[k].Piece : 0.0);
                    GroupPiecesSingle.push_back(float(GroupPieces.back()));
                }
        }
    }

    // While every sum stays below 2^20 on the grid of 2^-33 (pieces exceed 0.001, so they and
    // all sums of their products with whole bytes lie on it), p * piece + s has at most 53
    // bits: double holds it exactly, as extended does, and the one rounding to single is the
    // same. That holds for factors up to 4000 (255 * (4000 + 1) < 2^20); beyond, SumToSingle
    // decides. A fused multiply-add in single precision rounds that exact value once too.
    template <bool Exact> void ShrinkRowIn(TLine& line, int y) {
        const std::uint8_t* p = Source.ScanLine(y);
        float* out = line.data();
#if BRIKKADO_X86
        if (Exact && HasFusedMultiplyAdd()) {
            RowValues.resize(3 * std::size_t(SrcW) + 1); // one more: a pixel is read as four
            for (int i = 0; i < 3 * SrcW; ++i) RowValues[i] = p[i];
            ShrinkRowFused(RowValues.data(), out);
            return;
        }
#endif
        for (const TPieceGroup& group : Groups) {
            float s[Lanes][3] = {};
            const int* offsets = GroupOffsets.data() + group.At;
            const double* pieces = GroupPieces.data() + group.At;
            for (int k = 0; k < group.Steps; ++k, offsets += Lanes, pieces += Lanes)
                for (int j = 0; j < Lanes; ++j)
                    for (int c = 0; c < 3; ++c) {
                        const std::uint8_t v = p[offsets[j] + c];
                        if constexpr (Exact)
                            s[j][c] = float(ByteValues[v] * pieces[j] + s[j][c]);
                        else
                            s[j][c] = SumToSingle(v * pieces[j], s[j][c], [&] {
                                return Extended(v) * Extended(pieces[j]) + s[j][c];
                            });
                    }
            // A quotient of two singles, rounded to single through double or extended alike
            // (both hold more than twice single's 24 bits, plus two).
            for (int j = 0; j < Lanes && group.First + j < DstW; ++j) {
                const double w = ColumnSpans[group.First + j].Weight;
                for (int c = 0; c < 3; ++c) out[3 * (group.First + j) + c] = float(s[j][c] / w);
            }
        }
    }

#if BRIKKADO_X86
    // The three channels of a pixel in one register (the fourth lane is the next pixel's
    // blue, and is dropped), one fused multiply-add a piece; the division is IEEE single.
    __attribute__((target("fma"))) void ShrinkRowFused(const float* values, float* out) const {
        for (const TPieceGroup& group : Groups) {
            __m128 s[Lanes] = {};
            const int* offsets = GroupOffsets.data() + group.At;
            const float* pieces = GroupPiecesSingle.data() + group.At;
            for (int k = 0; k < group.Steps; ++k, offsets += Lanes, pieces += Lanes)
                for (int j = 0; j < Lanes; ++j)
                    s[j] = _mm_fmadd_ps(_mm_loadu_ps(values + offsets[j]), _mm_set1_ps(pieces[j]),
                                        s[j]);
            for (int j = 0; j < Lanes && group.First + j < DstW; ++j) {
                alignas(16) float q[4];
                _mm_store_ps(q, _mm_div_ps(s[j], _mm_set1_ps(ColumnSpans[group.First + j].Weight)));
                std::memcpy(out + 3 * (group.First + j), q, 3 * sizeof(float));
            }
        }
    }
    std::vector<float> RowValues;
#endif

    void ShrinkRow(TLine& line, int y) {
        if (HorzFactor <= 4000.0f)
            ShrinkRowIn<true>(line, y);
        else
            ShrinkRowIn<false>(line, y);
    }

    void MakeTaps() {
        Taps.resize(DstW);
        for (int x = 0; x < DstW; ++x) {
            const float pos = Single(Extended(x) * Extended(HorzFactor));
            const int i = Trunc(pos);
            TTap& tap = Taps[x];
            tap.Index = i;
            tap.Blend = !(pos == float(i) || i + 1 >= SrcW);
            if (!tap.Blend) continue;
            tap.Frac = Single(Extended(pos) - Extended(i));
            tap.Inv = Single(1.0L - Extended(tap.Frac));
        }
    }

    void StretchRow(TLine& line, int y) {
        const std::uint8_t* p = Source.ScanLine(y);
        float* out = line.data();
        for (const TTap& tap : Taps) {
            const std::uint8_t* px = p + 3 * tap.Index;
            for (int c = 0; c < 3; ++c) {
                if (!tap.Blend) {
                    out[c] = px[c];
                    continue;
                }
                const std::uint8_t p0 = px[c], p1 = px[3 + c];
                out[c] = SumToSingle(double(p0) * tap.Inv, double(p1) * tap.Frac, [&] {
                    return Extended(p0) * tap.Inv + Extended(p1) * tap.Frac;
                });
            }
            out += 3;
        }
    }

    void ResampleRow(TLine& line, int y) {
        switch (HorzMode) {
        case TMode::Copy:
            CopyRow(line, y);
            break;
        case TMode::Box:
            ShrinkRow(line, y);
            break;
        case TMode::Linear:
            StretchRow(line, y);
            break;
        }
    }

    // Two slots: the nearer one (slot 1 on a tie) if it holds row y, else the other one is
    // loaded with it. Rows are asked for in non-decreasing order, so each is loaded once.
    TCacheLine& GetCachedLine(int y) {
        int nearest = 0;
        if (std::abs(y - Cache[1].Row) < std::abs(y - Cache[0].Row)) nearest = 1;
        if (Cache[nearest].Row == y) return Cache[nearest];
        TCacheLine& other = Cache[1 - nearest];
        other.Row = y;
        ResampleRow(other.Line, y);
        return other;
    }

    static void ClearLine(TLine& line) {
        std::fill(line.begin(), line.end(), 0.0f);
    }

    // The product of two singles is exact in double; one rounding, as in extended.
    static void SetScaledLine(const TLine& source, TLine& target, float w) {
        for (std::size_t i = 0; i < target.size(); ++i)
            target[i] = float(double(source[i]) * double(w));
    }

    // The sums go into a second line, four at a time on SSE2; only when some sum needs it
    // (see SumToSingle) are they all done again one by one.
    void AddScaledLine(const TLine& source, TLine& target, float w) {
        const std::size_t n = target.size();
        Sums.resize(n);
        std::size_t i = 0;
        bool redo = false;
#if BRIKKADO_X86
        if (HasAvx()) {
            i = n / 4 * 4;
            redo = AddScaledSumsAvx(source.data(), target.data(), Sums.data(), i, w);
        }
#endif
#ifdef __SSE2__
        if (i == 0) {
            const __m128d weight = _mm_set1_pd(w), zero = _mm_setzero_pd();
            const __m128i mask = _mm_set_epi32(0, 0x1FFFFFFF, 0, 0x1FFFFFFF);
            const __m128i midpoint = _mm_set_epi32(0, 0x10000000, 0, 0x10000000);
            __m128i flags = _mm_setzero_si128();
            auto twoSums = [&](__m128 s, __m128 t) {
                const __m128d a = _mm_mul_pd(_mm_cvtps_pd(s), weight), b = _mm_cvtps_pd(t);
                const __m128d sum = _mm_add_pd(a, b), bb = _mm_sub_pd(sum, a);
                const __m128d error =
                    _mm_add_pd(_mm_sub_pd(a, _mm_sub_pd(sum, bb)), _mm_sub_pd(b, bb));
                // Both 32-bit halves compare equal exactly where the low 29 bits are 1000...
                const __m128i onMid =
                    _mm_cmpeq_epi32(_mm_and_si128(_mm_castpd_si128(sum), mask), midpoint);
                const __m128i both = _mm_and_si128(onMid, _mm_shuffle_epi32(onMid, 0xB1));
                flags = _mm_or_si128(
                    flags, _mm_and_si128(both, _mm_castpd_si128(_mm_cmpneq_pd(error, zero))));
                return _mm_cvtpd_ps(sum);
            };
            for (; i + 4 <= n; i += 4) {
                const __m128 s = _mm_loadu_ps(source.data() + i),
                             t = _mm_loadu_ps(target.data() + i);
                const __m128 low = twoSums(s, t),
                             high = twoSums(_mm_movehl_ps(s, s), _mm_movehl_ps(t, t));
                _mm_storeu_ps(Sums.data() + i, _mm_movelh_ps(low, high));
            }
            redo = _mm_movemask_epi8(flags) != 0;
        }
#endif
        for (; i < n; ++i) Sums[i] = float(double(source[i]) * w + double(target[i]));
        // The tail, and every sample when a sum needs it, the careful way.
        const std::size_t from = redo ? 0 : (n / 4) * 4;
        for (std::size_t k = from; k < n; ++k)
            Sums[k] = SumToSingle(double(source[k]) * w, target[k],
                                  [&] { return Extended(source[k]) * w + Extended(target[k]); });
        target.swap(Sums);
    }

#if BRIKKADO_X86
    // The same four doubles at a time. The midpoint test compares the low bits as doubles:
    // both sides are then subnormal or zero, which compare exactly while subnormals are kept
    // (the default).
    __attribute__((target("avx"))) static bool AddScaledSumsAvx(const float* source,
                                                                const float* target, float* sums,
                                                                std::size_t n, float w) {
        const __m256d weight = _mm256_set1_pd(w), zero = _mm256_setzero_pd();
        const __m256d mask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x1FFFFFFF));
        const __m256d midpoint = _mm256_castsi256_pd(_mm256_set1_epi64x(0x10000000));
        __m256d flags = zero;
        for (std::size_t i = 0; i < n; i += 4) {
            const __m256d a = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(source + i)), weight);
            const __m256d b = _mm256_cvtps_pd(_mm_loadu_ps(target + i));
            const __m256d sum = _mm256_add_pd(a, b), bb = _mm256_sub_pd(sum, a);
            const __m256d error =
                _mm256_add_pd(_mm256_sub_pd(a, _mm256_sub_pd(sum, bb)), _mm256_sub_pd(b, bb));
            const __m256d onMid = _mm256_cmp_pd(_mm256_and_pd(sum, mask), midpoint, _CMP_EQ_OQ);
            flags =
                _mm256_or_pd(flags, _mm256_and_pd(onMid, _mm256_cmp_pd(error, zero, _CMP_NEQ_UQ)));
            _mm_storeu_ps(sums + i, _mm256_cvtpd_ps(sum));
        }
        return _mm256_movemask_pd(flags) != 0;
    }
#endif

    void StoreLine(const TLine& line, int y, float divisor) {
        std::uint8_t* out = Dest.ScanLine(y);
        if (divisor == 1.0f) {
            std::size_t i = 0;
#ifdef __SSE2__
            // Sixteen at a time: the conversion rounds halves to even (the default mode), and
            // the two packs clamp to 0 .. 255.
            for (; i + 16 <= line.size(); i += 16) {
                const float* v = line.data() + i;
                const __m128i a = _mm_cvtps_epi32(_mm_loadu_ps(v)),
                              b = _mm_cvtps_epi32(_mm_loadu_ps(v + 4)),
                              c = _mm_cvtps_epi32(_mm_loadu_ps(v + 8)),
                              d = _mm_cvtps_epi32(_mm_loadu_ps(v + 12));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                                 _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
            }
#endif
            for (; i < line.size(); ++i) out[i] = RoundToByte(double(line[i]));
        } else {
            // The quotient is rounded to an integer, and the same argument holds one level
            // down: only a double quotient exactly halfway between two integers is redone.
            for (std::size_t i = 0; i < line.size(); ++i) {
                const double q = double(line[i]) / divisor;
                const double twice = 2 * q;
                const bool half = (twice + 4503599627370496.0) - 4503599627370496.0 == twice &&
                                  std::int64_t(twice) % 2 != 0;
                out[i] = half ? RoundToByte(Extended(line[i]) / Extended(divisor)) : RoundToByte(q);
            }
        }
    }

    void CopyRows() {
        for (int y = 0; y < DstH; ++y) StoreLine(GetCachedLine(y).Line, y, 1);
    }

    void ShrinkRows() {
        const std::vector<TSpan> rowSpans = BoxSpans(DstH, SrcH, VertFactor);
        for (int y = 0; y < DstH; ++y) {
            ClearLine(Accumulator);
            for (const auto [e, piece] : rowSpans[y].Pieces)
                AddScaledLine(GetCachedLine(e).Line, Accumulator, piece);
            StoreLine(Accumulator, y, rowSpans[y].Weight);
        }
    }

    void StretchRows() {
        for (int y = 0; y < DstH; ++y) {
            const float pos = Single(Extended(y) * Extended(VertFactor));
            const int i = Trunc(pos);
            if (pos == float(i) || i + 1 >= SrcH) {
                StoreLine(GetCachedLine(i).Line, y, 1);
                continue;
            }
            const float frac = Single(Extended(pos) - Extended(i));
            SetScaledLine(GetCachedLine(i).Line, Accumulator, Single(1.0L - Extended(frac)));
            AddScaledLine(GetCachedLine(i + 1).Line, Accumulator, frac);
            StoreLine(Accumulator, y, 1);
        }
    }

    TBitmap& Source;
    TBitmap& Dest;
    int SrcW = 0, SrcH = 0, DstW = 0, DstH = 0;
    TMode HorzMode = TMode::Copy;
    float HorzFactor = 0, VertFactor = 0;
    std::vector<TSpan> ColumnSpans;
    std::vector<TPieceGroup> Groups;
    std::vector<int> GroupOffsets;
    std::vector<double> GroupPieces;
    std::vector<float> GroupPiecesSingle;
    std::vector<TTap> Taps;
    TCacheLine Cache[2];
    TLine Accumulator;
    TLine Sums;
};

} // namespace

bool ScalerUsesExtensions(bool allowed) {
#if BRIKKADO_X86
    UseExtensions = allowed;
    return HasFusedMultiplyAdd() || HasAvx();
#else
    (void)allowed;
    return false;
#endif
}

void ScaleBitmap(TBitmap* Source, TBitmap* Dest) {
    if (!Source || !Dest) return;
    TScaler(*Source, *Dest).Run();
}

} // namespace brikkado
