#include "render/FieldChanges.h"

#include <algorithm>
#include <utility>

#include "render/FrameDrawing.h"

namespace brikkado {

TRect ChangedPart(const TFrameInputs& before, const TFrameInputs& now) {
    const int w = now.Drawing.Width, h = now.Drawing.Height, bw = now.Drawing.BW,
              bh = now.Drawing.BH;
    const int beforeDX = before.Motion.DX, beforeDY = before.Motion.DY, dx = now.Motion.DX,
              dy = now.Motion.DY;
    const std::vector<std::int32_t>& was = before.Motion.Cells;
    const std::vector<std::int32_t>& cells = now.Motion.Cells;
    TRect part{0, 0, 0, 0};
    const auto add = [&](const TRect& rect) { part = Union(part, rect); };
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const std::size_t i = std::size_t(r) * w + c;
            const std::int32_t old = i < was.size() ? was[i] : -1, is = cells[i];
            // A cell's lines depend on its right and lower neighbours too, but a changed
            // neighbour's own lines start one pixel inside this cell's, so that the part, one
            // rectangle, covers them.
            if (old == is && !(is & MarkedBit)) continue;
            // The cell with its lines: between them, they span it.
            const int x = c * bw, y = r * bh;
            add(RightLine(x, y, bw, bh));
            add(LowerLine(x, y, bw, bh));
            if (old & MarkedBit)
                add({x - beforeDX, y + beforeDY, x + bw - beforeDX, y + bh + beforeDY});
            if (is & MarkedBit) add({x - dx, y + dy, x + bw - dx, y + bh + dy});
        }
    part = {std::max(part.Left, 0), std::max(part.Top, 0), std::min(part.Right, w * bw),
            std::min(part.Bottom, h * bh)};
    if (part.Left >= part.Right || part.Top >= part.Bottom) return {0, 0, 0, 0};
    return part;
}

namespace {

// The frame owes what changed outside the part rendered now: the part of changed inside
// visible, and the tiles owed before that meet visible.
TRect RenderInView(const TField& board, TFrameInputs now, const TRect& changed,
                   const TRect& visible) {
    TFieldPaint& paint = FieldPaint;
    TDrawnFrame& drawn = paint.Drawn;
    TBitmap& buffer = *paint.FieldBitmap;
    const TRect seen = Intersection(visible, {0, 0, buffer.Width(), buffer.Height()});
    TRect part = Intersection(changed, seen);
    if (IsEmpty(part)) part = {0, 0, 0, 0};
    drawn.Owed.Owe(changed, part);
    part = Union(part, drawn.Owed.OwedIn(seen));
    drawn.Inputs = std::move(now);
    if (IsEmpty(part)) return {0, 0, 0, 0};
    RenderPart(TFrame(paint, board, buffer, drawn.Inputs), part);
    drawn.Owed.Settle(part);
    return Intersection(part, seen); // the owed tiles are drawn whole, shown in view
}

} // namespace

TRect RenderFieldChanges(const TField& board, int blockWidth, int blockHeight, int dx, int dy,
                         const TRect& visible) {
    TFieldPaint& paint = FieldPaint;
    TDrawnFrame& drawn = paint.Drawn;
    const int w = board.Width() * blockWidth, h = board.Height() * blockHeight;
    TFrameInputs now = TFrameInputs::Of(paint, board, blockWidth, blockHeight, dx, dy);
    TRect changed;
    if (!paint.FieldBitmap || now.Drawing != drawn.Inputs.Drawing) {
        MakeBackBuffer(paint.FieldBitmap, w, h);
        drawn.Owed.Reset(w, h);
        changed = {0, 0, w, h};
        now.Drawing.Buffer = paint.FieldBitmap.get();
    } else {
        changed = ChangedPart(drawn.Inputs, now);
    }
    if (paint.FieldBitmap->Empty()) {
        drawn.Inputs = std::move(now);
        return {0, 0, 0, 0};
    }
    return RenderInView(board, std::move(now), changed, visible);
}

void RenderOwed(const TField& board, const TRect& area) {
    TFieldPaint& paint = FieldPaint;
    TDrawnFrame& drawn = paint.Drawn;
    if (!paint.FieldBitmap || paint.FieldBitmap->Empty()) return;
    const TFrameInputs::TDrawing& was = drawn.Inputs.Drawing;
    if (TFrameInputs::DrawingOf(paint, board, was.BW, was.BH) != was) {
        RenderFieldChanges(board, was.BW, was.BH, drawn.Inputs.Motion.DX, drawn.Inputs.Motion.DY,
                           area);
        return;
    }
    const TRect part = drawn.Owed.OwedIn(area);
    if (IsEmpty(part)) return;
    RenderPart(TFrame(paint, board, *paint.FieldBitmap, drawn.Inputs), part);
    drawn.Owed.Settle(part);
}

TRect DrawFieldChanges(const TField& board, TCanvas& target, int blockWidth, int blockHeight,
                       int dx, int dy, const std::function<void()>& beforeCopy,
                       const TRect& visible) {
    const TRect part = RenderFieldChanges(board, blockWidth, blockHeight, dx, dy, visible);
    if (beforeCopy) beforeCopy();
    if (part.Left < part.Right)
        target.Draw(part.Left, part.Top, FieldPaint.FieldBitmap->Image(), part);
    return part;
}

} // namespace brikkado
