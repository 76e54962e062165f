// The pictures the field is drawn with, loaded from files: the tile strip and the background.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Limits.h"
#include "render/FieldPaint.h"

namespace brikkado {

// Cuts the nine tiles from a strip as wide as a tile, stacked top to bottom. Returns the
// tile size, or 0 (tiles off, old tiles kept) when the name is empty, no bitmap is read or
// its tiles are smaller than MinTileSize. Throws, tiles off and old tiles kept, when there is
// no memory for the tiles.
int LoadBlockBitmap(const std::string& name);

// A picture file shown within box x box pixels, its proportions kept, for the file dialog's
// preview: read as a bitmap or as a JPEG picture by the readers of the strip and the
// background, within the same limits (size, scans, file size, memory), and sampled down.
// A null image for anything they refuse.
QImage PreviewPicture(const std::string& name, int box);

// Whether tiles of that size are used on a field of that many columns and rows: not where
// they would make a side of the field longer than MaxFieldSide.
constexpr bool TilesFit(int columns, int rows, int tile) {
    return tile > 0 && columns * std::int64_t(tile) <= MaxFieldSide &&
           rows * std::int64_t(tile) <= MaxFieldSide;
}

// The largest part of a picture of iw x ih pixels with the proportions of a field of fw x fh
// (each at least 1), centred; integer division rounds toward zero, so an odd surplus is
// dropped right or at the bottom. Its width or height is below 1 when it holds no pixel.
// The products are formed in 64 bits: a tall field times a wide photograph can pass the
// 32-bit range.
struct TCrop {
    std::int64_t Left, Top, Width, Height;
    bool operator==(const TCrop&) const = default;
};
constexpr TCrop CentredCrop(std::int64_t iw, std::int64_t ih, std::int64_t fw, std::int64_t fh) {
    std::int64_t cw = iw, ch = iw * fh / fw;
    if (ch > ih) {
        cw = ih * fw / fh;
        ch = ih;
    }
    return {(iw - cw) / 2, (ih - ch) / 2, cw, ch};
}

// Makes BackBitmap from a JPEG file: the largest centred part with the field's proportions,
// scaled to fieldWidth x fieldHeight pixels. The old background is dropped first; on any
// failure (empty name, unreadable or damaged file, a side below one pixel, no memory) the
// result is false and there is no background.
bool LoadBackground(const std::string& name, int fieldWidth, int fieldHeight);
// The background picture goes (its memory with it), as every load begins.
void DropBackground();

} // namespace brikkado
