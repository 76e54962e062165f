// What the renderers share: one frame's inputs, the cells' geometry and the drawing steps of
// the reference order.
#pragma once

#include "render/FieldPaint.h"

namespace brikkado {

// A frame as the renderers draw it: the board and pictures, the buffer it goes into, and its
// inputs.
struct TFrame {
    TFrame(const TFieldPaint& paint, const TField& board, TBitmap& buffer, const TFrameInputs& in)
        : Paint(paint), Board(board), Buffer(buffer), In(in), BW(in.Drawing.BW), BH(in.Drawing.BH),
          DX(in.Motion.DX), DY(in.Motion.DY) {}

    const TFieldPaint& Paint;
    const TField& Board;
    TBitmap& Buffer;
    const TFrameInputs& In;
    const int BW, BH, DX, DY; // In's, at hand

    TCanvas& Canvas() const { return Buffer.Canvas(); }
};

inline int ColorIndex(std::int32_t cell) {
    return cell & ~MarkedBit;
}

inline bool IsBlock(int m) {
    return m >= 1 && m <= MaxColors;
}

// The tile of colour index m, null when there is none to draw.
inline const TBitmap* Tile(const TFieldPaint& paint, int m) {
    const TBitmap* tile = paint.BlockBitmaps[m - 1].get();
    return tile && !tile->Empty() ? tile : nullptr;
}

// Whether the cell's block, unmoved, covers exactly its own cell.
inline bool InPlace(const TFieldPaint& paint, std::int32_t v) {
    return !(v & MarkedBit) && IsBlock(v) && (!paint.UseBlockBitmaps || Tile(paint, v));
}

// A cell draws a line towards a neighbour that differs from it and is not marked. GetCell
// gives -1 (marked) outside the board, so the edges get no line here.
inline bool HasLine(std::int32_t v, std::int32_t neighbour) {
    return !(neighbour & MarkedBit) && neighbour != v;
}

// The pixels of the lines of the cell at (x, y): its last pixel column from the last pixel
// row of the cell above, and its last pixel row from the last pixel column of the cell to the
// left, so that lines meet at the corners. Together they reach one pixel beyond the cell to
// the left and above.
inline TRect RightLine(int x, int y, int bw, int bh) {
    return {x + bw - 1, y - 1, x + bw, y + bh};
}
inline TRect LowerLine(int x, int y, int bw, int bh) {
    return {x - 1, y + bh - 1, x + bw, y + bh};
}

// The reference order: the background, then cell after cell, each with its lines.
void RenderCells(const TFrame& f);
void DrawBlock(const TFrame& f, int m, int x, int y);
void DrawGridLines(const TFrame& f, int c, int r, std::int32_t v);
// The right and bottom side of the field.
void DrawBorder(TBitmap& buffer);

// A back buffer of that size: kept where it has it, else made anew, its pixels unpainted.
void MakeBackBuffer(std::unique_ptr<TBitmap>& buffer, int width, int height);
// The frame rendered into its buffer inside part alone: by bands where part is the whole
// buffer, else cell after cell inside it; the rest of the buffer stays as it is.
void RenderPart(const TFrame& f, const TRect& part);

} // namespace brikkado
