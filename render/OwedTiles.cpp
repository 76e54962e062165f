#include "render/OwedTiles.h"

#include <algorithm>

namespace brikkado {

void TOwedTiles::Reset(int width, int height) {
    FWidth = std::max(width, 0), FHeight = std::max(height, 0);
    FColumns = (FWidth + TileSize - 1) / TileSize, FRows = (FHeight + TileSize - 1) / TileSize;
    FOwed.assign(std::size_t(FColumns) * FRows, 0);
    FCount = 0;
}

TRect TOwedTiles::TileRect(int column, int row) const {
    return {column * TileSize, row * TileSize, std::min((column + 1) * TileSize, FWidth),
            std::min((row + 1) * TileSize, FHeight)};
}

TOwedTiles::TSpan TOwedTiles::Columns(const TRect& rect) const {
    const TRect r = Intersection(rect, {0, 0, FWidth, FHeight});
    if (IsEmpty(r)) return {0, 0};
    return {r.Left / TileSize, (r.Right + TileSize - 1) / TileSize};
}

TOwedTiles::TSpan TOwedTiles::Rows(const TRect& rect) const {
    const TRect r = Intersection(rect, {0, 0, FWidth, FHeight});
    if (IsEmpty(r)) return {0, 0};
    return {r.Top / TileSize, (r.Bottom + TileSize - 1) / TileSize};
}

void TOwedTiles::Owe(const TRect& rect, const TRect& done) {
    const TSpan columns = Columns(rect), rows = Rows(rect);
    for (int r = rows.First; r < rows.Last; ++r)
        for (int c = columns.First; c < columns.Last; ++c) {
            std::uint8_t& owed = FOwed[std::size_t(r) * FColumns + c];
            if (owed || Inside(Intersection(rect, TileRect(c, r)), done)) continue;
            owed = 1;
            ++FCount;
        }
}

TRect TOwedTiles::OwedIn(const TRect& area) const {
    if (!FCount) return {0, 0, 0, 0};
    const TSpan columns = Columns(area), rows = Rows(area);
    TRect found{FWidth, FHeight, 0, 0};
    for (int r = rows.First; r < rows.Last; ++r)
        for (int c = columns.First; c < columns.Last; ++c) {
            if (!FOwed[std::size_t(r) * FColumns + c]) continue;
            const TRect tile = TileRect(c, r);
            found = {std::min(found.Left, tile.Left), std::min(found.Top, tile.Top),
                     std::max(found.Right, tile.Right), std::max(found.Bottom, tile.Bottom)};
        }
    return IsEmpty(found) ? TRect{0, 0, 0, 0} : found;
}

void TOwedTiles::Settle(const TRect& rect) {
    if (!FCount) return;
    const TSpan columns = Columns(rect), rows = Rows(rect);
    for (int r = rows.First; r < rows.Last; ++r)
        for (int c = columns.First; c < columns.Last; ++c) {
            std::uint8_t& owed = FOwed[std::size_t(r) * FColumns + c];
            if (!owed || !Inside(TileRect(c, r), rect)) continue;
            owed = 0;
            --FCount;
        }
}

} // namespace brikkado
