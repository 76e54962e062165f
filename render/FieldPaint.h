// The picture of the field: colour table, block tiles, background and back buffer, and the
// drawing of a board (blocks in motion included) into the back buffer and onto a canvas.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "model/Field.h"
#include "platform/Graphics.h"

namespace brikkado {

static_assert(std::tuple_size_v<TColorTable> == MaxColors + 1, "a colour for each index");
extern TColorTable Colors;
// BlockBitmaps[k] is the tile of colour index k + 1; drawn only while UseBlockBitmaps.
extern std::array<std::unique_ptr<TBitmap>, MaxColors> BlockBitmaps;
extern bool UseBlockBitmaps;
// Already scaled to the field's pixel size; null when there is no background picture.
extern std::unique_ptr<TBitmap> BackBitmap;
// Exactly as large as the field in pixels; holds the last frame drawn.
extern std::unique_ptr<TBitmap> FieldBitmap;

inline constexpr TColorTable DefaultColors = {0x00302010, 0x000000C0, 0x0000C000, 0x00C00000,
                                              0x00C0C000, 0x00C000C0, 0x0000C0C0, 0x00C0C0C0,
                                              0x00ABCDEF, 0x00FEDCBA};

// Renders the whole board into FieldBitmap, marked cells displaced dx pixels to the left and
// dy pixels down, then copies the frame onto target in one step. Colour indices outside
// 1..MaxColors draw no block.
void DrawField(const TField& board, TCanvas& target, int blockWidth, int blockHeight, int dx,
               int dy);

// The same frame, rendered into FieldBitmap and copied onto target only where it can differ
// from the frame drawn before (which target shows); a whole frame when anything but the cells
// and offsets changed since. Returns the part copied, empty for none. The buffer ends holding
// the whole frame either way.
TRect DrawFieldChanges(const TField& board, TCanvas& target, int blockWidth, int blockHeight,
                       int dx, int dy);
// Its rendering alone: the part of FieldBitmap that target is still to get.
TRect RenderFieldChanges(const TField& board, int blockWidth, int blockHeight, int dx, int dy);

// The pixels of a frame that can differ from the frame drawn before it from the cells before
// (row by row) at offsets beforeDX, beforeDY: where a cell, its right or lower neighbour
// changed or a marked block was or is. Empty ({0, 0, 0, 0}) for none.
TRect ChangedPart(const std::vector<std::int32_t>& before, int beforeDX, int beforeDY,
                  const TField& board, int blockWidth, int blockHeight, int dx, int dy);

// The rendering into FieldBitmap alone. Band by band is the fast way, taken wherever it gives
// the same pixels as drawing cell after cell; the tests hold the two to each other.
void RenderField(const TField& board, int blockWidth, int blockHeight, int dx, int dy,
                 bool byBands);

// Tiles smaller than this are no blocks one can play with: the smallest block size.
inline constexpr int MinTileSize = 4;

// Cuts the nine tiles from a strip as wide as a tile, stacked top to bottom. Returns the
// tile size, or 0 (tiles off, old tiles kept) when the name is empty, no bitmap is read or
// its tiles are smaller than MinTileSize.
int LoadBlockBitmap(const std::string& name);

// Makes BackBitmap from a JPEG file: the largest centred part with the field's proportions,
// scaled to fieldWidth x fieldHeight pixels. The old background is dropped first; on any
// failure (empty name, unreadable or damaged file, a side below one pixel, no memory) the
// result is false and there is no background.
bool LoadBackground(const std::string& name, int fieldWidth, int fieldHeight);

} // namespace brikkado
