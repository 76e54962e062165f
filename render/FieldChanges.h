// A frame of a move drawn where it can differ from the frame before it, and only there.
#pragma once

#include <climits>
#include <functional>
#include <vector>

#include "render/FieldPaint.h"

namespace brikkado {

// The whole of any buffer.
inline constexpr TRect Everywhere{0, 0, INT_MAX, INT_MAX};

// The same frame as DrawField, rendered into FieldBitmap and copied onto target only where it
// can differ from the frame drawn before (which target shows) and target shows it (visible);
// a whole frame when anything but the cells and offsets changed since. Returns the part
// copied, empty for none. What differs outside visible is owed (Drawn.Owed) until RenderOwed
// draws it; elsewhere the buffer ends holding the whole frame. beforeCopy, if given, runs
// between the rendering and the copy, copied part or none (the game waits there for the
// screen's next refresh).
TRect DrawFieldChanges(const TField& board, TCanvas& target, int blockWidth, int blockHeight,
                       int dx, int dy, const std::function<void()>& beforeCopy = {},
                       const TRect& visible = Everywhere);
// Its rendering alone: the part of FieldBitmap that target is still to get.
TRect RenderFieldChanges(const TField& board, int blockWidth, int blockHeight, int dx, int dy,
                         const TRect& visible = Everywhere);
// What is owed inside area, rendered from the board as it was last drawn, before that part of
// FieldBitmap is shown (it came into view). Pictures changed since make the frame a new one,
// owed everywhere but here.
void RenderOwed(const TField& board, const TRect& area);

// The pixels of a frame of the inputs now that can differ from the frame of the inputs before,
// both of one drawing: where a cell, its right or lower neighbour changed or a marked block was
// or is. Empty ({0, 0, 0, 0}) for none.
TRect ChangedPart(const TFrameInputs& before, const TFrameInputs& now);

} // namespace brikkado
