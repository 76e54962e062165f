#include "render/FieldPaint.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <vector>

#include "platform/Jpeg.h"
#include "render/RowsAhead.h"
#include "render/ScaleBMP.h"

namespace brikkado {

TColorTable Colors = DefaultColors;
std::array<std::unique_ptr<TBitmap>, MaxColors> BlockBitmaps;
bool UseBlockBitmaps = false;
std::unique_ptr<TBitmap> BackBitmap;
std::unique_ptr<TBitmap> FieldBitmap;

namespace {

// Counts the loads of tiles and background, each of which can change any pixel.
unsigned PictureLoads = 0;

int ColorIndex(std::int32_t cell) {
    return cell & ~MarkedBit;
}

bool IsBlock(int m) {
    return m >= 1 && m <= MaxColors;
}

// A short run of pixels, a tile's row: fixed-size pieces that the compiler inlines, where a
// memcpy call would cost more than the copy.
inline void CopySpan(std::uint32_t* to, const std::uint8_t* from, int count) {
    int i = 0;
    for (; i + 8 <= count; i += 8) std::memcpy(to + i, from + 4 * i, 32);
    for (; i < count; ++i) std::memcpy(to + i, from + 4 * i, 4);
}

const TBitmap* Tile(int m) {
    const TBitmap* tile = BlockBitmaps[m - 1].get();
    return tile && !tile->Empty() ? tile : nullptr;
}

// One frame's fixed inputs.
struct TFrame {
    const TField& Board;
    TBitmap& Buffer;
    int BW, BH, DX, DY;

    TCanvas& Canvas() const { return Buffer.Canvas(); }
};

// Where the picture does not reach, the field's colour: no pixel of an earlier frame stays.
void DrawBackground(const TFrame& f, const TRect& rect) {
    f.Canvas().BrushColor = Colors[0];
    if (!BackBitmap) {
        f.Canvas().FillRect(rect);
        return;
    }
    const int w = BackBitmap->Width(), h = BackBitmap->Height();
    if (rect.Right > w)
        f.Canvas().FillRect({std::max(rect.Left, w), rect.Top, rect.Right, rect.Bottom});
    if (rect.Bottom > h)
        f.Canvas().FillRect({rect.Left, std::max(rect.Top, h), rect.Right, rect.Bottom});
    f.Canvas().Draw(rect.Left, rect.Top, BackBitmap->Image(), rect);
}

// The block of colour index m with its top-left corner at (x, y): a tile or a colour rectangle.
void DrawBlock(const TFrame& f, int m, int x, int y) {
    if (!IsBlock(m)) return;
    if (UseBlockBitmaps) {
        if (const TBitmap* tile = Tile(m)) f.Canvas().Draw(x, y, *tile);
    } else {
        f.Canvas().BrushColor = Colors[m];
        f.Canvas().FillRect({x, y, x + f.BW, y + f.BH});
    }
}

// A cell draws a line towards a neighbour that differs from it and is not marked. GetCell
// gives -1 (marked) outside the board, so the edges get no line here.
bool HasLine(std::int32_t v, std::int32_t neighbour) {
    return !(neighbour & MarkedBit) && neighbour != v;
}

void DrawGridLines(const TFrame& f, int c, int r, std::int32_t v) {
    const int x = c * f.BW, y = r * f.BH;
    if (HasLine(v, f.Board.GetCell(c + 1, r))) {
        f.Canvas().MoveTo(x + f.BW - 1, y - 1);
        f.Canvas().LineTo(x + f.BW - 1, y + f.BH);
    }
    if (HasLine(v, f.Board.GetCell(c, r + 1))) {
        f.Canvas().MoveTo(x - 1, y + f.BH - 1);
        f.Canvas().LineTo(x + f.BW, y + f.BH - 1);
    }
}

// The drawing order itself: the background, then cell after cell, each with its lines.
void RenderCells(const TFrame& f) {
    DrawBackground(f, {0, 0, f.Buffer.Width(), f.Buffer.Height()});
    for (int r = 0; r < f.Board.Height(); ++r)
        for (int c = 0; c < f.Board.Width(); ++c) {
            const std::int32_t v = f.Board.GetCell(c, r);
            if (v & MarkedBit) {
                DrawBlock(f, ColorIndex(v), c * f.BW - f.DX, r * f.BH + f.DY);
            } else {
                DrawBlock(f, ColorIndex(v), c * f.BW, r * f.BH);
                DrawGridLines(f, c, r, v);
            }
        }
}

// Whether the cell's block, unmoved, covers exactly its own cell.
bool InPlace(std::int32_t v) {
    return !(v & MarkedBit) && IsBlock(v) && (!UseBlockBitmaps || Tile(v));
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
        for (int m = 1; m <= MaxColors; ++m) Pixels[m - 1] = DevicePixel(Colors[m]);
        if (BackBitmap) Back = BackBitmap.get();
    }

    static bool Applies(const TFrame& f) {
        if (f.DY < 0 || f.DY > f.BH) return false;
        if (BackBitmap &&
            (BackBitmap->PixelFormat() != pfDevice || BackBitmap->Width() < f.Buffer.Width() ||
             BackBitmap->Height() < f.Buffer.Height()))
            return false;
        if (!UseBlockBitmaps) return true;
        for (int m = 1; m <= MaxColors; ++m)
            if (const TBitmap* tile = Tile(m);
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
        if (InPlace(v)) {
            if (!UseBlockBitmaps) {
                s.Fill = true;
                s.Pixel = Pixels[v - 1];
                return s;
            }
            const TBitmap* tile = Tile(v);
            s.Source = tile->ScanLine(0);
            s.Step = tile->BytesPerLine();
            s.Count = F.BW;
            s.Rows = F.BH;
        } else if (!Back) {
            s.Fill = true;
            s.Pixel = DevicePixel(Colors[0]);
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
            if (s.Right) Pattern[(c + 1) * bw - 1] = black;
        }
        for (int dy = 0; dy < bh; ++dy) {
            auto* line = reinterpret_cast<std::uint32_t*>(Bits + (top + dy) * Stride);
            for (const auto& [first, end] : FillRuns)
                std::memcpy(line + first * bw, Pattern.data() + first * bw,
                            std::size_t(end - first) * bw * 4);
            for (const int c : Copies) {
                const TCellSource& s = Sources[c];
                std::uint32_t* cell = line + c * bw;
                if (dy < s.Rows) CopySpan(cell, s.Source + dy * s.Step, s.Count);
                if (s.Right) cell[bw - 1] = black;
            }
        }
        auto* last = reinterpret_cast<std::uint32_t*>(Bits + (top + bh - 1) * Stride);
        for (int c = 0; c < width; ++c)
            if (Sources[c].Below)
                std::fill(last + std::max(c * bw - 1, 0), last + (c + 1) * bw, black);
        // A right line starts in the last pixel row of the cell above.
        if (top > 0) {
            auto* above = reinterpret_cast<std::uint32_t*>(Bits + (top - 1) * Stride);
            for (int c = 0; c < width; ++c)
                if (Sources[c].Right) above[(c + 1) * F.BW - 1] = black;
        }
    }

    void DrawMoved(int c, int r, int m) {
        if (!IsBlock(m) || (UseBlockBitmaps && !Tile(m))) return;
        const int x = c * F.BW - F.DX, y = r * F.BH + F.DY;
        DrawBlock(F, m, x, y);
        const int index = c + r * F.Board.Width();
        const int firstCol = std::max(FloorDiv(x, F.BW), 0);
        const int lastCol = std::min(FloorDiv(x + F.BW - 1, F.BW), F.Board.Width() - 1);
        const int lastRow = std::min(FloorDiv(y + F.BH - 1, F.BH), F.Board.Height() - 1);
        for (int kr = std::max(FloorDiv(y, F.BH), 0); kr <= lastRow; ++kr)
            for (int kc = firstCol; kc <= lastCol; ++kc) {
                const std::int32_t k = F.Board.GetCell(kc, kr);
                if (kc + kr * F.Board.Width() <= index || !InPlace(k)) continue;
                const int kx = kc * F.BW, ky = kr * F.BH;
                const TRect part{std::max(x, kx) - kx, std::max(y, ky) - ky,
                                 std::min(x + F.BW, kx + F.BW) - kx,
                                 std::min(y + F.BH, ky + F.BH) - ky};
                if (UseBlockBitmaps) {
                    F.Canvas().Draw(kx + part.Left, ky + part.Top, Tile(k)->Image(), part);
                } else {
                    F.Canvas().BrushColor = Colors[k];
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
    std::vector<std::pair<int, int>> FillRuns; // first and end cell of each run of fills
    const TBitmap* Back = nullptr;
    qsizetype Stride;
    std::uint8_t* Bits;
    std::vector<char> RowMarked, LinesSwept;
};

void MakeBackBuffer(int width, int height) {
    if (FieldBitmap && FieldBitmap->Width() == width && FieldBitmap->Height() == height) return;
    FieldBitmap.reset();
    auto buffer = std::make_unique<TBitmap>();
    buffer->SetPixelFormat(pfDevice);
    buffer->SetSize(width, height);
    FieldBitmap = std::move(buffer);
}

// What the back buffer holds: the frame last rendered into it, and everything else it was
// drawn from. Anything that differs from it but the cells and offsets makes a whole frame.
struct TDrawnFrame {
    const TBitmap* Buffer = nullptr;
    int Width = 0, Height = 0, BW = 0, BH = 0, DX = 0, DY = 0;
    std::vector<std::int32_t> Cells;
    TColorTable Colours{};
    bool Tiles = false;
    unsigned Pictures = 0;
    const TBitmap* Back = nullptr;

    bool SameDrawing(const TField& board, int bw, int bh) const {
        return Buffer == FieldBitmap.get() && Width == board.Width() && Height == board.Height() &&
               BW == bw && BH == bh && Colours == Colors && Tiles == UseBlockBitmaps &&
               Pictures == PictureLoads && Back == BackBitmap.get();
    }
    void Take(const TField& board, int bw, int bh, int dx, int dy) {
        Buffer = FieldBitmap.get();
        Width = board.Width(), Height = board.Height(), BW = bw, BH = bh, DX = dx, DY = dy;
        Cells.resize(std::size_t(Width) * Height);
        for (int r = 0; r < Height; ++r)
            for (int c = 0; c < Width; ++c) Cells[std::size_t(r) * Width + c] = board.GetCell(c, r);
        Colours = Colors, Tiles = UseBlockBitmaps, Pictures = PictureLoads, Back = BackBitmap.get();
    }
} Drawn;

void DrawBorder(TBitmap& buffer) {
    const int pw = buffer.Width(), ph = buffer.Height();
    TCanvas& canvas = buffer.Canvas();
    canvas.MoveTo(pw - 1, 0);
    canvas.LineTo(pw - 1, ph - 1);
    canvas.LineTo(-1, ph - 1);
}

} // namespace

void RenderField(const TField& board, int blockWidth, int blockHeight, int dx, int dy,
                 bool byBands) {
    MakeBackBuffer(board.Width() * blockWidth, board.Height() * blockHeight);
    const TFrame frame{board, *FieldBitmap, blockWidth, blockHeight, dx, dy};
    if (FieldBitmap->Empty()) return;
    if (byBands && TBandRenderer::Applies(frame))
        TBandRenderer(frame).Render();
    else
        RenderCells(frame);
    DrawBorder(*FieldBitmap);
    Drawn.Take(board, blockWidth, blockHeight, dx, dy);
}

void DrawField(const TField& board, TCanvas& target, int blockWidth, int blockHeight, int dx,
               int dy) {
    RenderField(board, blockWidth, blockHeight, dx, dy, true);
    target.Draw(0, 0, *FieldBitmap);
}

TRect ChangedPart(const std::vector<std::int32_t>& before, int beforeDX, int beforeDY,
                  const TField& board, int bw, int bh, int dx, int dy) {
    const int w = board.Width(), h = board.Height();
    const auto old = [&](int c, int r) {
        return c < w && r < h ? before[std::size_t(r) * w + c] : -1;
    };
    const auto changed = [&](int c, int r) { return old(c, r) != board.GetCell(c, r); };
    TRect part{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    const auto add = [&](int left, int top, int right, int bottom) {
        part = {std::min(part.Left, left), std::min(part.Top, top), std::max(part.Right, right),
                std::max(part.Bottom, bottom)};
    };
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const std::int32_t was = old(c, r), is = board.GetCell(c, r);
            // A cell's lines depend on its right and lower neighbours; they reach one pixel
            // into the cells left of it and above it.
            if (!changed(c, r) && !changed(c + 1, r) && !changed(c, r + 1) &&
                !((was | is) & MarkedBit))
                continue;
            add(c * bw - 1, r * bh - 1, (c + 1) * bw, (r + 1) * bh);
            if (was & MarkedBit)
                add(c * bw - beforeDX, r * bh + beforeDY, (c + 1) * bw - beforeDX,
                    (r + 1) * bh + beforeDY);
            if (is & MarkedBit) add(c * bw - dx, r * bh + dy, (c + 1) * bw - dx, (r + 1) * bh + dy);
        }
    part = {std::max(part.Left, 0), std::max(part.Top, 0), std::min(part.Right, w * bw),
            std::min(part.Bottom, h * bh)};
    if (part.Left >= part.Right || part.Top >= part.Bottom) return {0, 0, 0, 0};
    return part;
}

TRect RenderFieldChanges(const TField& board, int blockWidth, int blockHeight, int dx, int dy) {
    if (!FieldBitmap || !Drawn.SameDrawing(board, blockWidth, blockHeight)) {
        RenderField(board, blockWidth, blockHeight, dx, dy, true);
        return {0, 0, FieldBitmap->Width(), FieldBitmap->Height()};
    }
    const TRect part =
        ChangedPart(Drawn.Cells, Drawn.DX, Drawn.DY, board, blockWidth, blockHeight, dx, dy);
    if (part.Left < part.Right) {
        // Drawing in order, cell after cell, but only inside the part: the rest of the buffer
        // holds the same pixels already.
        FieldBitmap->SetClip(part);
        RenderCells({board, *FieldBitmap, blockWidth, blockHeight, dx, dy});
        DrawBorder(*FieldBitmap);
        FieldBitmap->ClearClip();
    }
    Drawn.Take(board, blockWidth, blockHeight, dx, dy);
    return part;
}

TRect DrawFieldChanges(const TField& board, TCanvas& target, int blockWidth, int blockHeight,
                       int dx, int dy) {
    const TRect part = RenderFieldChanges(board, blockWidth, blockHeight, dx, dy);
    if (part.Left < part.Right) target.Draw(part.Left, part.Top, FieldBitmap->Image(), part);
    return part;
}

int LoadBlockBitmap(const std::string& name) {
    ++PictureLoads;
    UseBlockBitmaps = false;
    if (name.empty()) return 0;
    auto strip = std::make_unique<TBitmap>();
    try {
        strip->LoadFromFile(name);
    } catch (const std::exception&) {
        return 0;
    }
    // Each tile is as tall as the strip is wide, whatever the strip's height: the tiles
    // together must keep to the limit the strip itself keeps to.
    const std::int64_t w = strip->Width();
    if (w < MinTileSize || MaxColors * w * w * 4 > std::int64_t(BitmapAllocationLimitMiB) << 20)
        return 0;
    std::array<std::unique_ptr<TBitmap>, MaxColors> tiles;
    try {
        for (int k = 0; k < MaxColors; ++k) {
            tiles[k] = std::make_unique<TBitmap>();
            tiles[k]->SetPixelFormat(pfDevice);
            tiles[k]->SetSize(int(w), int(w));
            tiles[k]->Canvas().Draw(0, int(-k * w), *strip);
        }
    } catch (const std::exception&) {
        return 0;
    }
    BlockBitmaps = std::move(tiles);
    UseBlockBitmaps = true;
    return int(w);
}

// The picture is decoded only where the crop lies, row by row straight into the scaler: a
// photograph of any size costs memory for its width and the field, not for its area.
bool LoadBackground(const std::string& name, int fieldWidth, int fieldHeight) {
    ++PictureLoads;
    BackBitmap.reset();
    if (name.empty()) return false;
    try {
        TJPEGRows picture(name);
        // The products are formed in 64 bits: a tall field times a wide photograph can pass
        // the 32-bit range.
        const std::int64_t iw = picture.Width(), ih = picture.Height();
        const std::int64_t fw = fieldWidth, fh = fieldHeight;
        if (fw < 1 || fh < 1) return false;
        std::int64_t cw = iw, ch = iw * fh / fw;
        if (ch > ih) {
            cw = ih * fw / fh;
            ch = ih;
        }
        if (cw < 1 || ch < 1) return false;

        auto result = std::make_unique<TBitmap>();
        result->SetPixelFormat(pf24bit);
        result->SetSize(fieldWidth, fieldHeight);
        // Integer division rounds toward zero: an odd surplus is dropped right or at the bottom.
        picture.SetWindow(int((iw - cw) / 2), int((ih - ch) / 2), int(cw), int(ch));
        // Decoded on a thread of its own, a few rows ahead of the scaler.
        const std::size_t stride = 3 * std::size_t(cw);
        TRowsAhead<std::vector<std::uint8_t>> rows(
            int(ch), std::vector<std::uint8_t>(stride),
            [&](int r, std::vector<std::uint8_t>& row) {
                std::memcpy(row.data(), picture.Row(r), stride);
            },
            [&] { picture.Finish(); });
        ScaleRows({int(cw), int(ch), [&rows](int y) { return rows.Take(y).data(); }}, result.get());
        rows.Finish();
        result->SetPixelFormat(pfDevice);
        BackBitmap = std::move(result);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace brikkado
