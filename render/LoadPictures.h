// The pictures the field is drawn with, loaded from files: the tile strip and the background.
#pragma once

#include <cstdint>
#include <string>

#include "render/FieldPaint.h"

namespace brikkado {

// Tiles smaller than this are no blocks one can play with: the smallest block size.
inline constexpr int MinTileSize = 4;

// Cuts the nine tiles from a strip as wide as a tile, stacked top to bottom. Returns the
// tile size, or 0 (tiles off, old tiles kept) when the name is empty, no bitmap is read or
// its tiles are smaller than MinTileSize. Throws, tiles off and old tiles kept, when there is
// no memory for the tiles.
int LoadBlockBitmap(const std::string& name);

// Whether tiles of that size are used on a field of that many columns and rows: not where
// they would make a side of the field longer than MaxFieldSide.
constexpr bool TilesFit(int columns, int rows, int tile) {
    return tile > 0 && columns * std::int64_t(tile) <= MaxFieldSide &&
           rows * std::int64_t(tile) <= MaxFieldSide;
}

// Makes BackBitmap from a JPEG file: the largest centred part with the field's proportions,
// scaled to fieldWidth x fieldHeight pixels. The old background is dropped first; on any
// failure (empty name, unreadable or damaged file, a side below one pixel, no memory) the
// result is false and there is no background.
bool LoadBackground(const std::string& name, int fieldWidth, int fieldHeight);

} // namespace brikkado
