// The board: cells, group marking, the step-wise collapse after a removal and the history
// of positions for undo and redo. Knows nothing of pixels or windows.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace brikkado {

// Cell values: 0 empty, 1..9 a block of that colour index, MarkedBit set on a marked cell
// (alone: a removed block or an empty cell inside a moving run). GetCell answers -1 outside
// the board, and -1 tests as marked too, which the renderer relies on at the edges.
inline constexpr std::int32_t MarkedBit = 0x40000000;

// Block colour indices run from 1 to MaxColors; the colour table has one entry more, the
// field's background.
inline constexpr int MaxColors = 9;

// The fewest blocks of one colour that a click removes.
inline constexpr int LeastGroup = 2;

class TField {
public:
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return FCount; }
    // Set while some cell may carry MarkedBit; may stay set after the marks are gone.
    bool Marked() const { return FMarked; }
    // Index of the stored position the board shows; -1 while nothing is stored.
    int HistoryPos() const { return FHistoryPos; }

    // Inline: the renderer reads every cell three times a frame.
    std::int32_t GetCell(int col, int row) const {
        return Inside(col, row) ? FCells[std::size_t(col) + std::size_t(row) * FWidth] : -1;
    }
    void SetCell(int col, int row, std::int32_t value);

    // A negative size counts as 0.
    void SetSize(int width, int height);
    // Colour counts outside 1..9 are brought into that range: the colour table has nine.
    void NewGame(int width, int height, int colours);

    void Unmark();
    void ClearMarked();
    int MarkGroup(int col, int row);

    bool MarkFalling();
    void DropMarked();
    bool MarkShifting();
    void ShiftMarked();

    void SaveState();
    void LoadState();
    bool CanUndo() const;
    bool Undo();
    bool CanRedo() const;
    bool Redo();

private:
    bool Inside(int col, int row) const {
        return col >= 0 && row >= 0 && col < FWidth && row < FHeight;
    }
    void MarkCell(int index) {
        FCells[index] |= MarkedBit;
        FMarked = true;
    }
    void MoveMarked(bool down);

    std::vector<std::int32_t> FCells;
    int FWidth = 0;
    int FHeight = 0;
    int FCount = 0;
    bool FMarked = false;
    // Position k is the Count bytes from k * Count: the low 8 bits (the colour) of each cell.
    std::vector<std::uint8_t> FHistory;
    int FHistoryPos = -1;
};

// Whether the board holds a group of LeastGroup or more blocks: some block with a neighbour of
// its colour to the right or below. One pass, with the answer of marking every cell's group.
bool HasRemovableGroup(const TField& board);

// The cells that hold something: the blocks left when no move is.
int BlocksLeft(const TField& board);

// How many blocks MarkGroup would mark from that cell (0 for an empty cell), the board left
// as it is.
int GroupSize(const TField& board, int col, int row);

// Draws the board with its marked cells displaced dx pixels to the left and dy pixels down.
using TDrawFrame = std::function<void(int dx, int dy)>;

// The rest of a move once MarkGroup has marked a group of two or more: the group is removed
// and drawn gone (0, 0); every falling step draws the offsets (0, i) and every shifting step
// (i, 0) for each multiple i of step up to the block height or width, before the blocks move
// on; then the settled board is drawn (0, 0) and stored as the next position.
void Collapse(TField& board, int blockWidth, int blockHeight, int step, const TDrawFrame& draw);

} // namespace brikkado
