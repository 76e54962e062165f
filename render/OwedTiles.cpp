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

TOwedTiles::TTiles TOwedTiles::Meeting(const TRect& rect) const {
    const TRect r = Intersection(rect, {0, 0, FWidth, FHeight});
    if (IsEmpty(r)) return {{0, 0}, {0, 0}};
    const auto span = [](int from, int to) -> TSpan {
        return {from / TileSize, (to + TileSize - 1) / TileSize};
    };
    return {span(r.Left, r.Right), span(r.Top, r.Bottom)};
}

void TOwedTiles::Owe(const TRect& rect, const TRect& done) {
    const auto [columns, rows] = Meeting(rect);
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
    const auto [columns, rows] = Meeting(area);
    TRect found{0, 0, 0, 0};
    for (int r = rows.First; r < rows.Last; ++r)
        for (int c = columns.First; c < columns.Last; ++c)
            if (FOwed[std::size_t(r) * FColumns + c]) found = Union(found, TileRect(c, r));
    return found;
}

void TOwedTiles::Settle(const TRect& rect) {
    if (!FCount) return;
    const auto [columns, rows] = Meeting(rect);
    for (int r = rows.First; r < rows.Last; ++r)
        for (int c = columns.First; c < columns.Last; ++c) {
            std::uint8_t& owed = FOwed[std::size_t(r) * FColumns + c];
            if (!owed || !Inside(TileRect(c, r), rect)) continue;
            owed = 0;
            --FCount;
        }
}

} // namespace brikkado
