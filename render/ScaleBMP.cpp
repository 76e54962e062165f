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

// A share of a row's destination pixels, resampled on one thread: pixels First .. End - 1
// (First a multiple of Lanes: whole groups of the box reduction), the source samples From ..
// To - 1 that they read, and that thread's own copy of those as floats.
struct TColumns {
    int First = 0, End = 0;
    int From = 0, To = 0;
    std::vector<float> Values;
};

// A source row on its way between the two threads that share its pixels: its samples, and
// the line with the first thread's share done.
struct TPartRow {
    std::vector<std::uint8_t> Samples;
    TLine Line;
};

// One destination pixel of the linear enlargement: source pixel Index, and, when Blend, the
// weights Inv and Frac of it and its right neighbour.
struct TTap {
    int Index;
    bool Blend;
    float Inv, Frac;
};

class TScaler {
public:
    TScaler(const TScaleSource& source, TBitmap& dest, bool toDevice)
        : Source(source), Dest(dest), ToDevice(toDevice) {}

    void Run() {
        SrcW = Source.Width;
        SrcH = Source.Height;
        Dest.SetPixelFormat(ToDevice ? pfDevice : pf24bit);
        DstW = Dest.Width();
        DstH = Dest.Height();
        if (ToDevice) DeviceRow.resize(3 * std::size_t(DstW));
        if (DstW == SrcW && DstH == SrcH) {
            for (int y = 0; y < DstH; ++y) {
                std::memcpy(RowOut(y), Source.Row(y), 3 * std::size_t(DstW));
                RowDone(y);
            }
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
        Whole = ColumnsOf(0, DstW);
        if (std::int64_t(SrcW) * SrcH >= AheadFromPixels) ResampleAhead();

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
    TColumns ColumnsOf(int first, int end) const {
        TColumns part;
        part.First = first;
        part.End = end;
        if (HorzMode != TMode::Box || first == end) return part;
        const std::size_t endGroup = (end + Lanes - 1) / Lanes;
        const std::size_t from = Grouped.Groups[first / Lanes].At;
        const std::size_t to =
            endGroup < Grouped.Groups.size() ? Grouped.Groups[endGroup].At : Grouped.Offsets.size();
        const auto [low, high] =
            std::minmax_element(Grouped.Offsets.begin() + from, Grouped.Offsets.begin() + to);
        part.From = *low;
        part.To = *high + 3;
        return part;
    }

    // A large picture's rows are resampled across ahead of the pass down that takes them, on
    // two threads that share each row's pixels: the first hands the row on to the second
    // with its share done. Each pixel is made the same way, so the same bits.
    void ResampleAhead() {
        const int half = DstW / 2 / Lanes * Lanes;
        Left = ColumnsOf(0, half);
        Right = ColumnsOf(half, DstW);
        const TPartRow blank{std::vector<std::uint8_t>(3 * std::size_t(SrcW)),
                             TLine(3 * std::size_t(DstW))};
        LeftAhead.emplace(SrcH, blank, [this](int y, TPartRow& row) {
            const std::uint8_t* p = Source.Row(y);
            std::memcpy(row.Samples.data(), p, row.Samples.size());
            ResampleRow(row.Line, p, Left);
        });
        Ahead.emplace(SrcH, TLine(3 * std::size_t(DstW)), [this](int y, TLine& line) {
            TPartRow& row = LeftAhead->Take(y);
            ResampleRow(row.Line, row.Samples.data(), Right);
            line.swap(row.Line);
        });
    }

    void CopyRow(TLine& line, const std::uint8_t* p, const TColumns& part) {
        for (int i = 3 * part.First; i < 3 * part.End; ++i) line[i] = p[i];
    }

    void MakeGroups() {
        for (int first = 0; first < DstW; first += Lanes) {
            std::size_t steps = 0;
            for (int j = first; j < std::min(first + Lanes, DstW); ++j)
                steps = std::max(steps, ColumnSpans[j].Pieces.size());
            Grouped.Groups.push_back({first, int(steps), Grouped.Pieces.size()});
            // A piece of weight 0 reads its pixel's last sample, or the row's last pixel's, so
            // that a share of the row reads only the samples of its own pixels.
            for (std::size_t k = 0; k < steps; ++k)
                for (int j = first; j < first + Lanes; ++j) {
                    const std::vector<TPiece>& pieces = ColumnSpans[std::min(j, DstW - 1)].Pieces;
                    const bool real = j < DstW && k < pieces.size();
                    Grouped.Offsets.push_back(3 * pieces[real ? k : pieces.size() - 1].Index);
                    Grouped.Pieces.push_back(real ? ColumnSpans[j].Pieces[k].Piece : 0.0);
                    Grouped.PiecesSingle.push_back(float(Grouped.Pieces.back()));
                }
        }
        for (const TSpan& span : ColumnSpans) Grouped.Weights.push_back(span.Weight);
    }

    // Exact: the factor is within ExactBoxFactorLimit, and double serves without a check.
    template <bool Exact> void ShrinkRowIn(TLine& line, const std::uint8_t* p, TColumns& part) {
        float* out = line.data();
        const std::size_t first = part.First / Lanes, end = (part.End + Lanes - 1) / Lanes;
        if (Exact && kernels::HasFusedMultiplyAdd()) {
            part.Values.resize(3 * std::size_t(SrcW) + 1); // one more: a pixel is read as four
            for (int i = part.From; i < part.To; ++i) part.Values[i] = p[i];
            kernels::ShrinkRowFused(Grouped, first, end, part.Values.data(), out);
            return;
        }
        for (std::size_t g = first; g < end; ++g) {
            const kernels::TPieceGroup& group = Grouped.Groups[g];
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

    void ShrinkRow(TLine& line, const std::uint8_t* p, TColumns& part) {
        if (HorzFactor <= ExactBoxFactorLimit)
            ShrinkRowIn<true>(line, p, part);
        else
            ShrinkRowIn<false>(line, p, part);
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

    void StretchRow(TLine& line, const std::uint8_t* p, const TColumns& part) {
        float* out = line.data() + 3 * part.First;
        for (int x = part.First; x < part.End; ++x) {
            const TTap& tap = Taps[x];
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

    void ResampleRow(TLine& line, const std::uint8_t* p, TColumns& part) {
        switch (HorzMode) {
        case TMode::Copy:
            CopyRow(line, p, part);
            break;
        case TMode::Box:
            ShrinkRow(line, p, part);
            break;
        case TMode::Linear:
            StretchRow(line, p, part);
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
            ResampleRow(other.Line, Source.Row(y), Whole);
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
        std::uint8_t* out = RowOut(y);
        if (divisor == 1.0f) {
            std::size_t i = kernels::StoreRounded(line.data(), line.size(), out);
            for (; i < line.size(); ++i) out[i] = RoundToByte(double(line[i]));
        } else {
            std::size_t i = kernels::StoreQuotients(line.data(), line.size(), divisor, out);
            for (; i < line.size(); ++i) out[i] = QuotientToByte(line[i], divisor);
        }
        RowDone(y);
    }
    // Where the row of 24-bit pixels goes: Dest's own, or a row of its own for a picture in
    // the device format, which takes it once it is whole.
    std::uint8_t* RowOut(int y) { return ToDevice ? DeviceRow.data() : Dest.ScanLine(y); }
    void RowDone(int y) {
        if (ToDevice)
            CopyPixels(DeviceRow.data(), QImage::Format_BGR888, Dest.ScanLine(y),
                       QImage::Format_RGB32, DstW);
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
    const bool ToDevice;
    std::vector<std::uint8_t> DeviceRow;
    int SrcW = 0, SrcH = 0, DstW = 0, DstH = 0;
    TMode HorzMode = TMode::Copy;
    float HorzFactor = 0, VertFactor = 0;
    std::vector<TSpan> ColumnSpans;
    kernels::TGroupedPieces Grouped;
    std::vector<TTap> Taps;
    TCacheLine Cache[2];
    TLine Accumulator;
    TLine Sums;
    TColumns Whole, Left, Right;
    // For a large picture; last, so that their threads end before what they use goes, the
    // second first.
    std::optional<TRowsAhead<TPartRow>> LeftAhead;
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
    TScaler(Source, *Dest, false).Run();
}

void ScaleRowsToDevice(const TScaleSource& Source, TBitmap* Dest) {
    if (!Dest) return;
    TScaler(Source, *Dest, true).Run();
}

} // namespace brikkado
