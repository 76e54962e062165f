// The parts of the back buffer that do not hold the frame last drawn into it yet, as tiles:
// what lies outside the screen's view is drawn when it comes into view.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Graphics.h"

namespace brikkado {

class TOwedTiles {
public:
    static constexpr int TileSize = 128;

    // A buffer of that size, none of it owed.
    void Reset(int width, int height);
    // Every tile where rect has pixels outside done (which is drawn now) is owed.
    void Owe(const TRect& rect, const TRect& done);
    // The smallest rectangle of whole tiles (cut at the buffer's edges) that holds every owed
    // tile meeting area; empty ({0, 0, 0, 0}) for none.
    TRect OwedIn(const TRect& area) const;
    // The tiles wholly inside rect are drawn.
    void Settle(const TRect& rect);
    bool Any() const { return FCount > 0; }

private:
    TRect TileRect(int column, int row) const;
    // The columns and rows of the tiles meeting rect, cut to the buffer: [first, last) each.
    struct TSpan {
        int First, Last;
    };
    struct TTiles {
        TSpan Columns, Rows;
    };
    TTiles Meeting(const TRect& rect) const;

    int FWidth = 0, FHeight = 0, FColumns = 0, FRows = 0, FCount = 0;
    std::vector<std::uint8_t> FOwed; // row by row
};

} // namespace brikkado
