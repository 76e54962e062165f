#include "render/BandRenderer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Processor.h"

namespace brikkado {
namespace {

bool UseExtensions = true;
TBandSweep SweptLast = TBandSweep::None;

// A short run of pixels, a tile's row: fixed-size pieces that the compiler inlines, where a
// memcpy call would cost more than the copy. The common block size of 32 is a few moves.
struct TPlainCopy {
    static void Span(std::uint32_t* to, const std::uint8_t* from, int count) {
        if (count == 32) {
            std::memcpy(to, from, 128);
            return;
        }
        int i = 0;
        for (; i + 8 <= count; i += 8) std::memcpy(to + i, from + 4 * i, 32);
        for (; i < count; ++i) std::memcpy(to + i, from + 4 * i, 4);
    }
};

#if BRIKKADO_X86
// The same in moves of a whole cache line, the last one masked: where a row is written in
// narrower pieces, the copies cost more than the buffer's memory traffic.
struct TWideCopy {
    __attribute__((target("avx512f"))) static void Span(std::uint32_t* to, const std::uint8_t* from,
                                                        int count) {
        int i = 0;
        for (; i + 16 <= count; i += 16)
            _mm512_storeu_si512(to + i, _mm512_loadu_si512(from + 4 * i));
        if (i < count) {
            const auto rest = __mmask16((1u << (count - i)) - 1);
            _mm512_mask_storeu_epi32(to + i, rest, _mm512_maskz_loadu_epi32(rest, from + 4 * i));
        }
    }
};

bool HasWideMoves() {
    return UseExtensions && ProcessorFeatures().Avx512F;
}
#endif

// The same pixels as RenderCells and then DrawBorder, written band by band of cell rows, each
// pixel row in one sweep. That holds while blocks drawn in place cover exactly their cells (so they
// never overlap one another, and lines reach only into earlier cells) and a moving block reaches no
// lower than the next band, which is therefore swept before the moving blocks above it:
// - a band's sweep gives each cell its own block, or else the background;
// - then, in drawing order, each cell draws its lines, or, when marked, its moved block,
//   after which the later in-place blocks that it overlaps are restored where it covers them.
// Where neither the band nor the one above holds a moving block, nothing drawn later reaches
// the band's lines, so the sweep draws them at once, while the rows are at hand; where no
// block moves at all, the same holds for the field's right side.
class TBandRenderer {
public:
    explicit TBandRenderer(const TFrame& f)
        : FFrame(f), FStride(f.Buffer.BytesPerLine()), FBits(f.Buffer.ScanLine(0)) {
        for (int m = 1; m <= MaxColors; ++m) FPixels[m - 1] = DevicePixel(f.Paint.Colors[m]);
        // Which rows hold a moving block, known before the first sweep: where none does, the
        // sweep draws the field's right side with each row.
        FRowMarked.assign(f.Board.Height(), false);
        for (int r = 0; r < f.Board.Height(); ++r)
            for (int c = 0; c < f.Board.Width(); ++c)
                if (f.Board.GetCell(c, r) & MarkedBit) FRowMarked[r] = true;
        FBorderSwept = std::find(FRowMarked.begin(), FRowMarked.end(), true) == FRowMarked.end();
        FLinesSwept.assign(f.Board.Height(), false);
    }

    // Whether band by band gives the frame's pixels; takes the tiles' rows where it does.
    bool Applies() {
        const TFrame& f = FFrame;
        if (f.DY < 0 || f.DY > f.BH) return false;
        if (const TBitmap* back = f.Paint.BackBitmap.get();
            back && (back->PixelFormat() != pfDevice || back->Width() < f.Buffer.Width() ||
                     back->Height() < f.Buffer.Height()))
            return false;
        if (!f.Paint.UseBlockBitmaps) return true;
        for (int m = 1; m <= MaxColors; ++m) {
            const TBitmap* tile = Tile(f.Paint, m);
            if (!tile) continue;
            if (tile->Width() != f.BW || tile->Height() != f.BH || tile->PixelFormat() != pfDevice)
                return false;
            FTiles[m - 1] = {tile->ScanLine(0), tile->BytesPerLine()};
        }
        return true;
    }

    void Render() {
        const int height = FFrame.Board.Height(), width = FFrame.Board.Width();
        if (height > 0) Sweep(0);
        for (int r = 0; r < height; ++r) {
            if (r + 1 < height) Sweep(r + 1);
            if (FLinesSwept[r]) continue;
            for (int c = 0; c < width; ++c) {
                const std::int32_t v = FFrame.Board.GetCell(c, r);
                if (v & MarkedBit)
                    DrawMoved(c, r, ColorIndex(v));
                else
                    DrawGridLines(FFrame, c, r, v);
            }
        }
        if (FBorderSwept) {
            const int last = FFrame.Buffer.Height() - 1;
            FillLine({0, last, FFrame.Buffer.Width(), last + 1}, FBlack);
        } else {
            DrawBorder(FFrame.Buffer);
        }
    }

private:
    // What a sweep writes into each pixel row of a cell: a fill with one pixel, or a copy of
    // its row from Source (stepping Step bytes a row); and, when the sweep draws the lines,
    // whether the cell has its right and its lower line.
    struct TCellSource {
        bool Fill = false;
        std::uint32_t Pixel = 0;
        const std::uint8_t* Source = nullptr;
        qsizetype Step = 0;
        bool Right = false, Below = false;
    };

    TCellSource SourceOf(std::int32_t v, int x, int top) const {
        TCellSource s;
        if (InPlace(FFrame.Paint, v)) {
            if (!FFrame.Paint.UseBlockBitmaps) {
                s.Fill = true;
                s.Pixel = FPixels[v - 1];
                return s;
            }
            s.Source = FTiles[v - 1].first;
            s.Step = FTiles[v - 1].second;
        } else if (!FBack) {
            s.Fill = true;
            s.Pixel = DevicePixel(FFrame.Paint.Colors[0]);
        } else {
            s.Source = FBack->ScanLine(top) + 4 * x; // the picture covers the buffer
            s.Step = FBack->BytesPerLine();
        }
        return s;
    }

    // Band r, every pixel row of its cell row in one sweep; the lines too where nothing
    // drawn later can reach them.
    void Sweep(int r) {
        GatherSources(r);
        const int top = r * FFrame.BH;
        LayOutBand(top);
#if BRIKKADO_X86
        if (FWide) {
            SweepRowsWide(top);
            SweptLast = TBandSweep::Wide;
        } else
#endif
        {
            SweepRows<TPlainCopy>(top);
            SweptLast = TBandSweep::Plain;
        }
        DrawLinesOutside(top);
    }

    // What each cell of row r draws, and whether the sweep draws the row's lines.
    void GatherSources(int r) {
        const int width = FFrame.Board.Width(), top = r * FFrame.BH;
        FSources.resize(width);
        for (int c = 0; c < width; ++c) {
            const std::int32_t v = FFrame.Board.GetCell(c, r);
            FSources[c] = SourceOf(v, c * FFrame.BW, top);
        }
        FLinesSwept[r] = !FRowMarked[r] && (r == 0 || !FRowMarked[r - 1]);
        if (FLinesSwept[r])
            for (int c = 0; c < width; ++c) {
                const std::int32_t v = FFrame.Board.GetCell(c, r);
                FSources[c].Right = HasLine(v, FFrame.Board.GetCell(c + 1, r));
                FSources[c].Below = HasLine(v, FFrame.Board.GetCell(c, r + 1));
            }
    }

    // The fills and right lines are the same in every pixel row of the band: they are laid
    // out once and copied row by row, and only the copied cells are written per row.
    void LayOutBand(int top) {
        const int width = FFrame.Board.Width(), bw = FFrame.BW, bh = FFrame.BH;
        FPattern.resize(std::size_t(width) * bw);
        FFillRuns.clear();
        FSpans.clear();
        for (int c = 0; c < width; ++c) {
            const TCellSource& s = FSources[c];
            const int right = s.Right ? RightLine(c * bw, top, bw, bh).Left : -1;
            if (!s.Fill) {
                FSpans.push_back({c * bw, right, s.Source, s.Step});
                continue;
            }
            if (FFillRuns.empty() || FFillRuns.back().second != c) FFillRuns.push_back({c, c});
            FFillRuns.back().second = c + 1;
            std::fill_n(FPattern.data() + c * bw, bw, s.Pixel);
            if (right >= 0) FPattern[right] = FBlack;
        }
    }

    // What of the lines lies outside the band's rows: the lower lines, and where each right
    // line starts, in the last pixel row of the cell above.
    void DrawLinesOutside(int top) const {
        const int bw = FFrame.BW, bh = FFrame.BH;
        for (int c = 0; c < FFrame.Board.Width(); ++c) {
            if (FSources[c].Below) FillLine(LowerLine(c * bw, top, bw, bh), FBlack);
            if (FSources[c].Right) {
                TRect start = RightLine(c * bw, top, bw, bh);
                start.Bottom = top;
                FillLine(start, FBlack);
            }
        }
    }

    // The band's pixel rows: the fills laid out once, then each copied cell's row of its
    // source and its right line.
    template <typename Copy> void SweepRows(int top) const {
        const int bw = FFrame.BW;
        for (int dy = 0; dy < FFrame.BH; ++dy) {
            auto* line = reinterpret_cast<std::uint32_t*>(FBits + (top + dy) * FStride);
            for (const auto& [first, end] : FFillRuns)
                std::memcpy(line + first * bw, FPattern.data() + first * bw,
                            std::size_t(end - first) * bw * 4);
            for (const TSpan& span : FSpans) {
                Copy::Span(line + span.X, span.Source + dy * span.Step, bw);
                if (span.Right >= 0) line[span.Right] = FBlack;
            }
            if (FBorderSwept) line[FLastColumn] = FBlack;
        }
    }

#if BRIKKADO_X86
    // The row loop compiled for the wider moves, which it takes in without a call.
    __attribute__((target("avx512f"), flatten)) void SweepRowsWide(int top) const {
        SweepRows<TWideCopy>(top);
    }
#endif

    void FillLine(const TRect& line, std::uint32_t pixel) const {
        for (int y = std::max(line.Top, 0); y < line.Bottom; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(FBits + y * FStride);
            std::fill(row + std::max(line.Left, 0), row + line.Right, pixel);
        }
    }

    void DrawMoved(int c, int r, int m) {
        if (!IsBlock(m) || (FFrame.Paint.UseBlockBitmaps && !Tile(FFrame.Paint, m))) return;
        const int x = c * FFrame.BW - FFrame.DX, y = r * FFrame.BH + FFrame.DY;
        DrawBlock(FFrame, m, x, y);
        const int index = c + r * FFrame.Board.Width();
        const int firstCol = std::max(FloorDiv(x, FFrame.BW), 0);
        const int lastCol =
            std::min(FloorDiv(x + FFrame.BW - 1, FFrame.BW), FFrame.Board.Width() - 1);
        const int lastRow =
            std::min(FloorDiv(y + FFrame.BH - 1, FFrame.BH), FFrame.Board.Height() - 1);
        for (int kr = std::max(FloorDiv(y, FFrame.BH), 0); kr <= lastRow; ++kr)
            for (int kc = firstCol; kc <= lastCol; ++kc) {
                const std::int32_t k = FFrame.Board.GetCell(kc, kr);
                if (kc + kr * FFrame.Board.Width() <= index || !InPlace(FFrame.Paint, k)) continue;
                const int kx = kc * FFrame.BW, ky = kr * FFrame.BH;
                const TRect part{std::max(x, kx) - kx, std::max(y, ky) - ky,
                                 std::min(x + FFrame.BW, kx + FFrame.BW) - kx,
                                 std::min(y + FFrame.BH, ky + FFrame.BH) - ky};
                if (FFrame.Paint.UseBlockBitmaps) {
                    FFrame.Canvas().Draw(kx + part.Left, ky + part.Top,
                                         Tile(FFrame.Paint, k)->Image(), part);
                } else {
                    FFrame.Canvas().BrushColor = FFrame.Paint.Colors[k];
                    FFrame.Canvas().FillRect(
                        {kx + part.Left, ky + part.Top, kx + part.Right, ky + part.Bottom});
                }
            }
    }

    static int FloorDiv(int a, int b) {
        return a >= 0 ? a / b : -((-a + b - 1) / b);
    }

    // A copied cell as the row loop wants it: where it starts, its right line (-1: none), its
    // source rows.
    struct TSpan {
        int X, Right;
        const std::uint8_t* Source;
        qsizetype Step;
    };
    // The lists and rows of a frame, kept from frame to frame so that a frame allocates
    // nothing: the renderer runs on the one GUI thread and is never re-entered.
    struct TScratch {
        std::vector<TCellSource> Sources;
        std::vector<std::uint32_t> Pattern;
        std::vector<TSpan> Spans;
        std::vector<std::pair<int, int>> FillRuns; // first and end cell of each run of fills
        std::vector<char> RowMarked, LinesSwept;
    };
    static TScratch& Kept() {
        static TScratch scratch;
        return scratch;
    }

    const TFrame& FFrame;
    std::array<std::uint32_t, MaxColors> FPixels;
    std::array<std::pair<const std::uint8_t*, qsizetype>, MaxColors> FTiles{}; // rows, step
    const std::uint32_t FBlack = DevicePixel(clBlack);
    const TBitmap* FBack = FFrame.Paint.BackBitmap.get();
    qsizetype FStride;
    std::uint8_t* FBits;
    // Where no block moves, nothing drawn after a row's sweep can reach the field's right
    // side but lines, which are black too.
    bool FBorderSwept = false;
    int FLastColumn = FFrame.Buffer.Width() - 1;
#if BRIKKADO_X86
    bool FWide = HasWideMoves();
#endif
    TScratch& FKept = Kept();
    std::vector<TCellSource>& FSources = FKept.Sources;
    std::vector<std::uint32_t>& FPattern = FKept.Pattern;
    std::vector<TSpan>& FSpans = FKept.Spans;
    std::vector<std::pair<int, int>>& FFillRuns = FKept.FillRuns;
    std::vector<char>& FRowMarked = FKept.RowMarked;
    std::vector<char>& FLinesSwept = FKept.LinesSwept;
};

} // namespace

bool BandsUseExtensions(bool allowed) {
    UseExtensions = allowed;
#if BRIKKADO_X86
    return HasWideMoves();
#else
    return false;
#endif
}

TBandSweep LastBandSweep() {
    return SweptLast;
}

bool RenderBands(const TFrame& f) {
    SweptLast = TBandSweep::None;
    TBandRenderer renderer(f);
    if (!renderer.Applies()) return false;
    renderer.Render();
    return true;
}

} // namespace brikkado
