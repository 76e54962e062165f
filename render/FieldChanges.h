// A frame of a move drawn where it can differ from the frame before it, and only there.
#pragma once

#include <functional>
#include <vector>

#include "render/FieldPaint.h"

namespace brikkado {

// The same frame as DrawField, rendered into FieldBitmap and copied onto target only where it
// can differ from the frame drawn before (which target shows); a whole frame when anything but
// the cells and offsets changed since. Returns the part copied, empty for none. The buffer
// ends holding the whole frame either way. beforeCopy, if given, runs between the rendering
// and the copy, copied part or none (the game waits there for the screen's next refresh).
TRect DrawFieldChanges(const TField& board, TCanvas& target, int blockWidth, int blockHeight,
                       int dx, int dy, const std::function<void()>& beforeCopy = {});
// Its rendering alone: the part of FieldBitmap that target is still to get.
TRect RenderFieldChanges(const TField& board, int blockWidth, int blockHeight, int dx, int dy);

// The pixels of a frame that can differ from the frame drawn before it from the cells before
// (row by row) at offsets beforeDX, beforeDY: where a cell, its right or lower neighbour
// changed or a marked block was or is. Empty ({0, 0, 0, 0}) for none.
TRect ChangedPart(const std::vector<std::int32_t>& before, int beforeDX, int beforeDY,
                  const TField& board, int bw, int bh, int dx, int dy);

} // namespace brikkado
