#include "render/FieldPaint.h"

#include <algorithm>
#include <utility>

#include "render/BandRenderer.h"
#include "render/FrameDrawing.h"

namespace brikkado {

TFrameInputs::TDrawing TFrameInputs::DrawingOf(const TFieldPaint& paint, const TField& board,
                                               int bw, int bh) {
    return {
        paint.FieldBitmap.get(), board.Width(),      board.Height(),        bw, bh, paint.Colors,
        paint.UseBlockBitmaps,   paint.PictureLoads, paint.BackBitmap.get()};
}

TFrameInputs TFrameInputs::Of(const TFieldPaint& paint, const TField& board, int bw, int bh, int dx,
                              int dy) {
    TFrameInputs inputs{DrawingOf(paint, board, bw, bh), {{}, dx, dy}};
    std::vector<std::int32_t>& cells = inputs.Motion.Cells;
    cells.resize(std::size_t(board.Width()) * board.Height());
    for (int r = 0; r < board.Height(); ++r)
        for (int c = 0; c < board.Width(); ++c)
            cells[std::size_t(r) * board.Width() + c] = board.GetCell(c, r);
    return inputs;
}

TFieldPaint FieldPaint;

namespace {

// Where the picture does not reach, the field's colour: no pixel of an earlier frame stays.
void DrawBackground(const TFrame& f, const TRect& rect) {
    f.Canvas().BrushColor = f.Paint.Colors[0];
    const TBitmap* back = f.Paint.BackBitmap.get();
    if (!back) {
        f.Canvas().FillRect(rect);
        return;
    }
    const int w = back->Width(), h = back->Height();
    // A 200 x 100 picture under a 300 x 150 field leaves columns 200 to 299 and rows 100 to 149 to
    // fill. The two strips overlap in the corner, both in the same colour.
    if (rect.Right > w)
        f.Canvas().FillRect({std::max(rect.Left, w), rect.Top, rect.Right, rect.Bottom});
    if (rect.Bottom > h)
        f.Canvas().FillRect({rect.Left, std::max(rect.Top, h), rect.Right, rect.Bottom});
    f.Canvas().Draw(rect.Left, rect.Top, back->Image(), rect);
}

} // namespace

void MakeBackBuffer(std::unique_ptr<TBitmap>& buffer, int width, int height) {
    if (buffer && buffer->Width() == width && buffer->Height() == height) return;
    buffer.reset();
    auto made = std::make_unique<TBitmap>();
    made->SetPixelFormat(pfDevice);
    made->SetSizeUnpainted(width, height);
    buffer = std::move(made);
}

void FitBackBuffer(int width, int height) {
    const TBitmap* buffer = FieldPaint.FieldBitmap.get();
    if (buffer && (buffer->Width() != width || buffer->Height() != height))
        FieldPaint.FieldBitmap.reset();
}

// The block of colour index m with its top-left corner at (x, y): a tile or a colour rectangle.
void DrawBlock(const TFrame& f, int m, int x, int y) {
    if (!IsBlock(m)) return;
    if (f.Paint.UseBlockBitmaps) {
        if (const TBitmap* tile = Tile(f.Paint, m)) f.Canvas().Draw(x, y, *tile);
    } else {
        f.Canvas().BrushColor = f.Paint.Colors[m];
        f.Canvas().FillRect({x, y, x + f.BW, y + f.BH});
    }
}

void DrawGridLines(const TFrame& f, int c, int r, std::int32_t v) {
    const int x = c * f.BW, y = r * f.BH;
    if (HasLine(v, f.Board.GetCell(c + 1, r))) {
        const TRect line = RightLine(x, y, f.BW, f.BH);
        // With 20 x 20 cells, column 2 of row 1 gets its right line in pixel column 59, rows 19 to
        // 39; LineTo stops short of its end point, 40.
        f.Canvas().MoveTo(line.Left, line.Top);
        f.Canvas().LineTo(line.Left, line.Bottom);
    }
    if (HasLine(v, f.Board.GetCell(c, r + 1))) {
        const TRect line = LowerLine(x, y, f.BW, f.BH);
        f.Canvas().MoveTo(line.Left, line.Top);
        f.Canvas().LineTo(line.Right, line.Top);
    }
}

void RenderCells(const TFrame& f) {
    DrawBackground(f, {0, 0, f.Buffer.Width(), f.Buffer.Height()});
    for (int r = 0; r < f.Board.Height(); ++r)
        for (int c = 0; c < f.Board.Width(); ++c) {
            const std::int32_t v = f.Board.GetCell(c, r);
            if (v & MarkedBit) {
                // A displaced block gets no lines, and cells that come later in the order paint
                // over it where they overlap, so the order decides the pixels.
                DrawBlock(f, ColorIndex(v), c * f.BW - f.DX, r * f.BH + f.DY);
            } else {
                DrawBlock(f, ColorIndex(v), c * f.BW, r * f.BH);
                DrawGridLines(f, c, r, v);
            }
        }
}

void DrawBorder(TBitmap& buffer) {
    const int pw = buffer.Width(), ph = buffer.Height();
    TCanvas& canvas = buffer.Canvas();
    canvas.MoveTo(pw - 1, 0);
    canvas.LineTo(pw - 1, ph - 1);
    // Ending at -1 brings pixel column 0 into the line.
    canvas.LineTo(-1, ph - 1);
}

void RenderPart(const TFrame& f, const TRect& part) {
    TBitmap& buffer = f.Buffer;
    const bool whole = part.Left <= 0 && part.Top <= 0 && part.Right >= buffer.Width() &&
                       part.Bottom >= buffer.Height();
    if (whole && RenderBands(f)) return;
    buffer.SetClip(part);
    RenderCells(f);
    DrawBorder(buffer);
    buffer.ClearClip();
}

void RenderField(const TField& board, int blockWidth, int blockHeight, int dx, int dy,
                 bool byBands) {
    TFieldPaint& paint = FieldPaint;
    const int w = board.Width() * blockWidth, h = board.Height() * blockHeight;
    MakeBackBuffer(paint.FieldBitmap, w, h);
    TFrameInputs inputs = TFrameInputs::Of(paint, board, blockWidth, blockHeight, dx, dy);
    const TFrame frame(paint, board, *paint.FieldBitmap, inputs);
    if (paint.FieldBitmap->Empty()) return;
    if (byBands) {
        RenderPart(frame, {0, 0, w, h});
    } else {
        RenderCells(frame);
        DrawBorder(*paint.FieldBitmap);
    }
    paint.Drawn.Inputs = std::move(inputs);
    paint.Drawn.Owed.Reset(w, h);
}

void DrawField(const TField& board, TCanvas& target, int blockWidth, int blockHeight, int dx,
               int dy) {
    RenderField(board, blockWidth, blockHeight, dx, dy, true);
    target.Draw(0, 0, *FieldPaint.FieldBitmap);
}

} // namespace brikkado
