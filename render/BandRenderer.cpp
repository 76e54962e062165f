#include "render/BandRenderer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace brikkado {
namespace {

// A short run of pixels, a tile's row: fixed-size pieces that the compiler inlines, where a
// memcpy call would cost more than the copy.
inline void CopySpan(std::uint32_t* to, const std::uint8_t* from, int count) {
    int i = 0;
    for (; i + 8 <= count; i += 8) std::memcpy(to + i, from + 4 * i, 32);
    for (; i < count; ++i) std::memcpy(to + i, from + 4 * i, 4);
}

// The same pixels as RenderCells, written band by band of cell rows, each pixel row in one
// sweep. That holds while blocks drawn in place cover exactly their cells (so they never
// overlap one another, and lines reach only into earlier cells) and a moving block reaches no
// lower than the next band, which is therefore swept before the moving blocks above it:
// - a band's sweep gives each cell its own block, or else the background;
// - then, in drawing order, each cell draws its lines, or, when marked, its moved block,
//   after which the later in-place blocks that it overlaps are restored where it covers them.
// Where neither the band nor the one above holds a moving block, nothing drawn later reaches
// the band's lines, so the sweep draws them at once, while the rows are at hand.
class TBandRenderer {
public:
    explicit TBandRenderer(const TFrame& f)
        : F(f), Stride(f.Buffer.BytesPerLine()), Bits(f.Buffer.ScanLine(0)),
          RowMarked(f.Board.Height()), LinesSwept(f.Board.Height()) {
        for (int m = 1; m <= MaxColors; ++m) Pixels[m - 1] = DevicePixel(f.Paint.Colors[m]);
    }

    static bool Applies(const TFrame& f) {
        if (f.DY < 0 || f.DY > f.BH) return false;
        if (const TBitmap* back = f.Paint.BackBitmap.get();
            back && (back->PixelFormat() != pfDevice || back->Width() < f.Buffer.Width() ||
                     back->Height() < f.Buffer.Height()))
            return false;
        if (!f.Paint.UseBlockBitmaps) return true;
        for (int m = 1; m <= MaxColors; ++m)
            if (const TBitmap* tile = Tile(f.Paint, m);
                tile && (tile->Width() != f.BW || tile->Height() != f.BH ||
                         tile->PixelFormat() != pfDevice))
                return false;
        return true;
    }

    void Render() {
        const int height = F.Board.Height(), width = F.Board.Width();
        if (height > 0) Sweep(0);
        for (int r = 0; r < height; ++r) {
            if (r + 1 < height) Sweep(r + 1);
            if (LinesSwept[r]) continue;
            for (int c = 0; c < width; ++c) {
                const std::int32_t v = F.Board.GetCell(c, r);
                if (v & MarkedBit)
                    DrawMoved(c, r, ColorIndex(v));
                else
                    DrawGridLines(F, c, r, v);
            }
        }
    }

private:
    // What a sweep writes into each pixel row of a cell: a fill with one pixel, or a copy of
    // Count pixels from Source (stepping Step bytes a row) for its first Rows rows; and, when
    // the sweep draws the lines, whether the cell has its right and its lower line.
    struct TCellSource {
        bool Fill = false;
        std::uint32_t Pixel = 0;
        const std::uint8_t* Source = nullptr;
        qsizetype Step = 0;
        int Count = 0, Rows = 0;
        bool Right = false, Below = false;
    };

    TCellSource SourceOf(std::int32_t v, int x, int top) const {
        TCellSource s;
        if (InPlace(F.Paint, v)) {
            if (!F.Paint.UseBlockBitmaps) {
                s.Fill = true;
                s.Pixel = Pixels[v - 1];
                return s;
            }
            const TBitmap* tile = Tile(F.Paint, v);
            s.Source = tile->ScanLine(0);
            s.Step = tile->BytesPerLine();
            s.Count = F.BW;
            s.Rows = F.BH;
        } else if (!Back) {
            s.Fill = true;
            s.Pixel = DevicePixel(F.Paint.Colors[0]);
        } else {
            s.Source = Back->ScanLine(top) + 4 * x; // the picture covers the buffer
            s.Step = Back->BytesPerLine();
            s.Count = F.BW;
            s.Rows = F.BH;
        }
        return s;
    }

    void Sweep(int r) {
        const int width = F.Board.Width(), top = r * F.BH;
        Sources.resize(width);
        for (int c = 0; c < width; ++c) {
            const std::int32_t v = F.Board.GetCell(c, r);
            RowMarked[r] = RowMarked[r] || (v & MarkedBit);
            Sources[c] = SourceOf(v, c * F.BW, top);
        }
        LinesSwept[r] = !RowMarked[r] && (r == 0 || !RowMarked[r - 1]);
        if (LinesSwept[r])
            for (int c = 0; c < width; ++c) {
                const std::int32_t v = F.Board.GetCell(c, r);
                Sources[c].Right = HasLine(v, F.Board.GetCell(c + 1, r));
                Sources[c].Below = HasLine(v, F.Board.GetCell(c, r + 1));
            }

        // The fills and right lines are the same in every pixel row of the band: they are
        // laid out once and copied row by row, and only the copied cells are written per row.
        // (Locals, not members, inside the loops: the pixel stores could alias them.)
        const std::uint32_t black = DevicePixel(clBlack);
        const int bw = F.BW, bh = F.BH;
        Pattern.resize(std::size_t(width) * bw);
        FillRuns.clear();
        Copies.clear();
        for (int c = 0; c < width; ++c) {
            const TCellSource& s = Sources[c];
            if (!s.Fill) {
                if (s.Rows || s.Right) Copies.push_back(c);
                continue;
            }
            if (FillRuns.empty() || FillRuns.back().second != c) FillRuns.push_back({c, c});
            FillRuns.back().second = c + 1;
            std::fill_n(Pattern.data() + c * bw, bw, s.Pixel);
            if (s.Right) Pattern[RightLine(c * bw, top, bw, bh).Left] = black;
        }
        Spans.clear();
        for (const int c : Copies) {
            const TCellSource& s = Sources[c];
            Spans.push_back({c * bw, s.Right ? RightLine(c * bw, top, bw, bh).Left : -1, s.Source,
                             s.Step, s.Rows});
        }
        if (bw == 32)
            SweepRows<32>(top, bw, bh, black);
        else
            SweepRows<0>(top, bw, bh, black);
        // What of the lines lies outside the band's rows: the lower lines, and where each
        // right line starts, in the last pixel row of the cell above.
        for (int c = 0; c < width; ++c) {
            if (Sources[c].Below) FillLine(LowerLine(c * bw, top, bw, bh), black);
            if (Sources[c].Right) {
                TRect start = RightLine(c * bw, top, bw, bh);
                start.Bottom = top;
                FillLine(start, black);
            }
        }
    }

    // The band's pixel rows: the fills laid out once, then each copied cell's row of its
    // source and its right line. Count > 0 fixes the span's length (the common block size),
    // so that the copy is a few moves, not a loop.
    template <int Count> void SweepRows(int top, int bw, int bh, std::uint32_t black) {
        for (int dy = 0; dy < bh; ++dy) {
            auto* line = reinterpret_cast<std::uint32_t*>(Bits + (top + dy) * Stride);
            for (const auto& [first, end] : FillRuns)
                std::memcpy(line + first * bw, Pattern.data() + first * bw,
                            std::size_t(end - first) * bw * 4);
            for (const TSpan& span : Spans) {
                if (dy < span.Rows) {
                    if constexpr (Count > 0)
                        std::memcpy(line + span.X, span.Source + dy * span.Step, Count * 4);
                    else
                        CopySpan(line + span.X, span.Source + dy * span.Step, bw);
                }
                if (span.Right >= 0) line[span.Right] = black;
            }
        }
    }

    void FillLine(const TRect& line, std::uint32_t pixel) const {
        for (int y = std::max(line.Top, 0); y < line.Bottom; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(Bits + y * Stride);
            std::fill(row + std::max(line.Left, 0), row + line.Right, pixel);
        }
    }

    void DrawMoved(int c, int r, int m) {
        if (!IsBlock(m) || (F.Paint.UseBlockBitmaps && !Tile(F.Paint, m))) return;
        const int x = c * F.BW - F.DX, y = r * F.BH + F.DY;
        DrawBlock(F, m, x, y);
        const int index = c + r * F.Board.Width();
        const int firstCol = std::max(FloorDiv(x, F.BW), 0);
        const int lastCol = std::min(FloorDiv(x + F.BW - 1, F.BW), F.Board.Width() - 1);
        const int lastRow = std::min(FloorDiv(y + F.BH - 1, F.BH), F.Board.Height() - 1);
        for (int kr = std::max(FloorDiv(y, F.BH), 0); kr <= lastRow; ++kr)
            for (int kc = firstCol; kc <= lastCol; ++kc) {
                const std::int32_t k = F.Board.GetCell(kc, kr);
                if (kc + kr * F.Board.Width() <= index || !InPlace(F.Paint, k)) continue;
                const int kx = kc * F.BW, ky = kr * F.BH;
                const TRect part{std::max(x, kx) - kx, std::max(y, ky) - ky,
                                 std::min(x + F.BW, kx + F.BW) - kx,
                                 std::min(y + F.BH, ky + F.BH) - ky};
                if (F.Paint.UseBlockBitmaps) {
                    F.Canvas().Draw(kx + part.Left, ky + part.Top, Tile(F.Paint, k)->Image(), part);
                } else {
                    F.Canvas().BrushColor = F.Paint.Colors[k];
                    F.Canvas().FillRect(
                        {kx + part.Left, ky + part.Top, kx + part.Right, ky + part.Bottom});
                }
            }
    }

    static int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

    const TFrame& F;
    std::array<std::uint32_t, MaxColors> Pixels;
    std::vector<TCellSource> Sources;
    std::vector<std::uint32_t> Pattern;
    std::vector<int> Copies;
    // A copied cell as the row loop wants it: where it starts, its right line (-1: none), its
    // source rows.
    struct TSpan {
        int X, Right;
        const std::uint8_t* Source;
        qsizetype Step;
        int Rows;
    };
    std::vector<TSpan> Spans;
    std::vector<std::pair<int, int>> FillRuns; // first and end cell of each run of fills
    const TBitmap* Back = F.Paint.BackBitmap.get();
    qsizetype Stride;
    std::uint8_t* Bits;
    std::vector<char> RowMarked, LinesSwept;
};

} // namespace

bool RenderBands(const TFrame& f) {
    if (!TBandRenderer::Applies(f)) return false;
    TBandRenderer(f).Render();
    return true;
}

} // namespace brikkado
