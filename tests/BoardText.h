// Boards written as text for the tests: one string per row, '.' empty, 'A'..'I' the colours
// 1..9, lower case for a marked block, '#' for MarkedBit alone.
#pragma once

#include <string>
#include <vector>

#include "model/Field.h"

namespace brikkado::test {

using BoardText = std::vector<std::string>;

inline std::int32_t CellFromChar(char ch) {
    if (ch == '.') return 0;
    if (ch == '#') return MarkedBit;
    if (ch >= 'a' && ch <= 'i') return (ch - 'a' + 1) | MarkedBit;
    return ch - 'A' + 1;
}

inline char CharFromCell(std::int32_t v) {
    if (v == 0) return '.';
    if (v == MarkedBit) return '#';
    if (v & MarkedBit) return char('a' + (v & ~MarkedBit) - 1);
    return char('A' + v - 1);
}

// Cells are written through SetCell; Marked() is left as SetSize leaves it (false).
inline void SetBoard(TField& board, const BoardText& rows) {
    const int height = int(rows.size());
    const int width = height ? int(rows[0].size()) : 0;
    board.SetSize(width, height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) board.SetCell(c, r, CellFromChar(rows[r][c]));
}

inline BoardText Text(const TField& board) {
    BoardText rows(board.Height(), std::string(board.Width(), '.'));
    for (int r = 0; r < board.Height(); ++r)
        for (int c = 0; c < board.Width(); ++c) rows[r][c] = CharFromCell(board.GetCell(c, r));
    return rows;
}

} // namespace brikkado::test
