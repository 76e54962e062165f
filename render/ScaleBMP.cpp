#include "render/ScaleBMP.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "render/ExactRounding.h"
#include "render/RowsAhead.h"
#include "render/ScaleKernels.h"

namespace brikkado {

namespace {

using namespace exact;
using kernels::Lanes;
using TLine = std::vector<float>;

struct TCacheLine {
    TLine Line;
    int Row = -1;
};

enum class TMode { Copy, Linear, Box };

// From this many source pixels on, a second thread pays for itself.
constexpr std::int64_t AheadFromPixels = 1 << 20;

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
    TScaler(const TScaleSource& source, TBitmap& dest) : Source(source), Dest(dest) {}

    void Run() {
        SrcW = Source.Width;
        SrcH = Source.Height;
        Dest.SetPixelFormat(pf24bit);
        DstW = Dest.Width();
        DstH = Dest.Height();
        if (DstW == SrcW && DstH == SrcH) {
            for (int y = 0; y < DstH; ++y)
                std::memcpy(Dest.ScanLine(y), Source.Row(y), 3 * std::size_t(DstW));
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
        // A large picture's rows are resampled across on a second thread, ahead of the pass
        // down that takes them: each row the same way, so the same bits.
        if (std::int64_t(SrcW) * SrcH >= AheadFromPixels)
            Ahead.emplace(SrcH, TLine(3 * std::size_t(DstW)),
                          [this](int y, TLine& line) { ResampleRow(line, y); });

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
        const std::uint8_t* p = Source.Row(y);
        for (std::size_t i = 0; i < line.size(); ++i) line[i] = p[i];
    }

    void MakeGroups() {
        for (int first = 0; first < DstW; first += Lanes) {
            std::size_t steps = 0;
            for (int j = first; j < std::min(first + Lanes, DstW); ++j)
                steps = std::max(steps, ColumnSpans[j].Pieces.size());
            Grouped.Groups.push_back({first, int(steps), Grouped.Pieces.size()});
            for (std::size_t k = 0; k < steps; ++k)
                for (int j = first; j < first + Lanes; ++j) {
                    const bool real = j < DstW && k < ColumnSpans[j].Pieces.size();
                    Grouped.Offsets.push_back(real ? 3 * ColumnSpans[j].Pieces[k].Index : 0);
                    Grouped.Pieces.push_back(real ? ColumnSpans[j].Pieces[k].Piece : 0.0);
                    Grouped.PiecesSingle.push_back(float(Grouped.Pieces.back()));
                }
        }
        for (const TSpan& span : ColumnSpans) Grouped.Weights.push_back(span.Weight);
    }

    // Exact: the factor is within ExactBoxFactorLimit, and double serves without a check.
    template <bool Exact> void ShrinkRowIn(TLine& line, int y) {
        const std::uint8_t* p = Source.Row(y);
        float* out = line.data();
        if (Exact && kernels::HasFusedMultiplyAdd()) {
            RowValues.resize(3 * std::size_t(SrcW) + 1); // one more: a pixel is read as four
            for (int i = 0; i < 3 * SrcW; ++i) RowValues[i] = p[i];
            kernels::ShrinkRowFused(Grouped, RowValues.data(), out);
            return;
        }
        for (const kernels::TPieceGroup& group : Grouped.Groups) {
            float s[Lanes][3] = {};
            const int* offsets = Grouped.Offsets.data() + group.At;
            const double* pieces = Grouped.Pieces.data() + group.At;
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
                const double w = Grouped.Weights[group.First + j];
                for (int c = 0; c < 3; ++c) out[3 * (group.First + j) + c] = float(s[j][c] / w);
            }
        }
    }

    void ShrinkRow(TLine& line, int y) {
        if (HorzFactor <= ExactBoxFactorLimit)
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
        const std::uint8_t* p = Source.Row(y);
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
        if (Ahead)
            other.Line.swap(Ahead->Take(y));
        else
            ResampleRow(other.Line, y);
        return other;
    }

    static void ClearLine(TLine& line) { std::fill(line.begin(), line.end(), 0.0f); }

    // The product of two singles is exact in double; one rounding, as in extended.
    static void SetScaledLine(const TLine& source, TLine& target, float w) {
        for (std::size_t i = 0; i < target.size(); ++i)
            target[i] = float(double(source[i]) * double(w));
    }

    // The sums go into a second line, several at a time; only when some sum needs it (see
    // SumToSingle) are they all done again one by one.
    void AddScaledLine(const TLine& source, TLine& target, float w) {
        const std::size_t n = target.size();
        Sums.resize(n);
        bool redo = false;
        std::size_t i =
            kernels::AddScaledSums(source.data(), target.data(), Sums.data(), n, w, redo);
        for (; i < n; ++i) Sums[i] = float(double(source[i]) * w + double(target[i]));
        // The tail, and every sample when a sum needs it, the careful way.
        const std::size_t from = redo ? 0 : (n / 4) * 4;
        for (std::size_t k = from; k < n; ++k)
            Sums[k] = SumToSingle(double(source[k]) * w, target[k],
                                  [&] { return Extended(source[k]) * w + Extended(target[k]); });
        target.swap(Sums);
    }

    void StoreLine(const TLine& line, int y, float divisor) {
        std::uint8_t* out = Dest.ScanLine(y);
        if (divisor == 1.0f) {
            std::size_t i = kernels::StoreRounded(line.data(), line.size(), out);
            for (; i < line.size(); ++i) out[i] = RoundToByte(double(line[i]));
        } else {
            // Only a double quotient exactly halfway between two integers is redone.
            for (std::size_t i = 0; i < line.size(); ++i) {
                const double q = double(line[i]) / divisor;
                out[i] = IsIntegerMidpoint(q) ? RoundToByte(Extended(line[i]) / Extended(divisor))
                                              : RoundToByte(q);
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

    const TScaleSource& Source;
    TBitmap& Dest;
    int SrcW = 0, SrcH = 0, DstW = 0, DstH = 0;
    TMode HorzMode = TMode::Copy;
    float HorzFactor = 0, VertFactor = 0;
    std::vector<TSpan> ColumnSpans;
    kernels::TGroupedPieces Grouped;
    std::vector<float> RowValues;
    std::vector<TTap> Taps;
    TCacheLine Cache[2];
    TLine Accumulator;
    TLine Sums;
    // For a large picture; last, so that its thread ends before what it uses goes.
    std::optional<TRowsAhead<TLine>> Ahead;
};

} // namespace

void ScaleBitmap(TBitmap* Source, TBitmap* Dest) {
    if (!Source || !Dest) return;
    Source->SetPixelFormat(pf24bit);
    const TBitmap* rows = Source; // read only
    ScaleRows({rows->Width(), rows->Height(), [rows](int y) { return rows->ScanLine(y); }}, Dest);
}

void ScaleRows(const TScaleSource& Source, TBitmap* Dest) {
    if (!Dest) return;
    TScaler(Source, *Dest).Run();
}

} // namespace brikkado
