#include "render/FieldChanges.h"

#include <algorithm>
#include <climits>

#include "render/FrameDrawing.h"

namespace brikkado {

TRect ChangedPart(const std::vector<std::int32_t>& before, int beforeDX, int beforeDY,
                  const TField& board, int bw, int bh, int dx, int dy) {
    const int w = board.Width(), h = board.Height();
    const auto old = [&](int c, int r) {
        return c < w && r < h ? before[std::size_t(r) * w + c] : -1;
    };
    TRect part{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    const auto add = [&](const TRect& rect) {
        part = {std::min(part.Left, rect.Left), std::min(part.Top, rect.Top),
                std::max(part.Right, rect.Right), std::max(part.Bottom, rect.Bottom)};
    };
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const std::int32_t was = old(c, r), is = board.GetCell(c, r);
            // A cell's lines depend on its right and lower neighbours too, but a changed
            // neighbour's own lines start one pixel inside this cell's, so that the part, one
            // rectangle, covers them.
            if (was == is && !(is & MarkedBit)) continue;
            // The cell with its lines: between them, they span it.
            const int x = c * bw, y = r * bh;
            add(RightLine(x, y, bw, bh));
            add(LowerLine(x, y, bw, bh));
            if (was & MarkedBit)
                add({x - beforeDX, y + beforeDY, x + bw - beforeDX, y + bh + beforeDY});
            if (is & MarkedBit) add({x - dx, y + dy, x + bw - dx, y + bh + dy});
        }
    part = {std::max(part.Left, 0), std::max(part.Top, 0), std::min(part.Right, w * bw),
            std::min(part.Bottom, h * bh)};
    if (part.Left >= part.Right || part.Top >= part.Bottom) return {0, 0, 0, 0};
    return part;
}

TRect RenderFieldChanges(const TField& board, int blockWidth, int blockHeight, int dx, int dy) {
    TFieldPaint& paint = FieldPaint;
    if (!paint.FieldBitmap || !paint.Drawn.SameDrawing(paint, board, blockWidth, blockHeight)) {
        RenderField(board, blockWidth, blockHeight, dx, dy, true);
        return {0, 0, paint.FieldBitmap->Width(), paint.FieldBitmap->Height()};
    }
    const TRect part = ChangedPart(paint.Drawn.Cells, paint.Drawn.DX, paint.Drawn.DY, board,
                                   blockWidth, blockHeight, dx, dy);
    if (part.Left < part.Right) {
        // Drawing in order, cell after cell, but only inside the part: the rest of the buffer
        // holds the same pixels already.
        TBitmap& buffer = *paint.FieldBitmap;
        buffer.SetClip(part);
        RenderCells({paint, board, buffer, blockWidth, blockHeight, dx, dy});
        DrawBorder(buffer);
        buffer.ClearClip();
    }
    paint.Drawn.Take(paint, board, blockWidth, blockHeight, dx, dy);
    return part;
}

TRect DrawFieldChanges(const TField& board, TCanvas& target, int blockWidth, int blockHeight,
                       int dx, int dy, const std::function<void()>& beforeCopy) {
    const TRect part = RenderFieldChanges(board, blockWidth, blockHeight, dx, dy);
    if (beforeCopy) beforeCopy();
    if (part.Left < part.Right)
        target.Draw(part.Left, part.Top, FieldPaint.FieldBitmap->Image(), part);
    return part;
}

} // namespace brikkado
