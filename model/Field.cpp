#include "model/Field.h"

#include <algorithm>
#include <vector>

#include "model/Random.h"

namespace brikkado {

namespace {

// The scan shared by both collapse phases: walks a line of n cells from its near end
// (the bottom of a column, the left of the bottom row) and answers the position of the
// first non-empty cell beyond the first gap, or -1 when there is none.
template <typename CellAt> int FirstBehindGap(int n, CellAt cellAt) {
    bool inGap = false;
    for (int k = 0; k < n; ++k) {
        const bool empty = cellAt(k) == 0;
        if (empty)
            inGap = true;
        else if (inGap)
            return k;
    }
    return -1;
}

// The group of start's value that holds the cell at col, row, on a board width cells wide:
// each cell of it reached once, where visit (given its index) answers that it is new. An
// explicit stack instead of recursion: a group may fill the whole board. Answers its size.
template <typename CellAt, typename Visit>
int FloodGroup(int width, std::int32_t start, int col, int row, CellAt cellAt, Visit visit) {
    std::vector<int> pending{col + row * width};
    visit(pending.back());
    int count = 1;
    while (!pending.empty()) {
        const int c = pending.back() % width, r = pending.back() / width;
        pending.pop_back();
        const int neighbours[4][2] = {{c - 1, r}, {c + 1, r}, {c, r - 1}, {c, r + 1}};
        for (const auto& [nc, nr] : neighbours) {
            const int next = nc + nr * width;
            if (cellAt(nc, nr) != start || !visit(next)) continue;
            ++count;
            pending.push_back(next);
        }
    }
    return count;
}

} // namespace

void TField::SetCell(int col, int row, std::int32_t value) {
    if (Inside(col, row)) FCells[col + row * FWidth] = value;
}

void TField::SetSize(int width, int height) {
    FWidth = std::max(width, 0);
    FHeight = std::max(height, 0);
    FCount = FWidth * FHeight;
    FMarked = false;
    FCells.assign(FCount, 0);
    FHistory.clear();
    FHistoryPos = -1;
}

void TField::NewGame(int width, int height, int colours) {
    SetSize(width, height);
    const int n = std::clamp(colours, 1, MaxColors);
    for (auto& cell : FCells) cell = Random(n) + 1;
    SaveState();
}

void TField::Unmark() {
    if (!FMarked) return;
    for (auto& cell : FCells) cell &= ~MarkedBit;
    FMarked = false;
}

void TField::ClearMarked() {
    if (!FMarked) return;
    for (auto& cell : FCells)
        if (cell & MarkedBit) cell = MarkedBit;
}

int TField::MarkGroup(int col, int row) {
    Unmark();
    const std::int32_t start = GetCell(col, row);
    if (start <= 0) return 0;
    // A marked cell holds another value than the group's, so none is reached twice.
    return FloodGroup(
        FWidth, start, col, row, [this](int c, int r) { return GetCell(c, r); },
        [this](int index) {
            MarkCell(index);
            return true;
        });
}

bool TField::MarkFalling() {
    Unmark();
    bool result = false;
    for (int c = 0; c < FWidth; ++c) {
        const int k = FirstBehindGap(FHeight, [&](int i) { return GetCell(c, FHeight - 1 - i); });
        if (k < 0) continue;
        result = true;
        for (int r = FHeight - 1 - k; r >= 0; --r) MarkCell(c + r * FWidth);
    }
    FMarked = result;
    return result;
}

bool TField::MarkShifting() {
    Unmark();
    const int s = FirstBehindGap(FWidth, [&](int k) { return GetCell(k, FHeight - 1); });
    const bool result = s >= 0;
    if (result)
        for (int r = 0; r < FHeight; ++r)
            for (int c = s; c < FWidth; ++c) MarkCell(c + r * FWidth);
    FMarked = result;
    return result;
}

void TField::DropMarked() {
    MoveMarked(true);
}

void TField::ShiftMarked() {
    MoveMarked(false);
}

// One step of either phase: every marked cell moves one row down or one column left. The
// cells are visited so that each is read before its predecessor lands on it: bottom-up for
// a fall, left to right for a shift. The trailing edge (row 0, or the last column) is never
// a target, so its marked cells are emptied afterwards.
void TField::MoveMarked(bool down) {
    FMarked = false;
    if (FCount == 0) return;
    if (down) {
        for (int r = FHeight - 1; r >= 0; --r)
            for (int c = 0; c < FWidth; ++c) {
                const std::int32_t v = FCells[c + r * FWidth];
                if (v & MarkedBit) SetCell(c, r + 1, v & ~MarkedBit);
            }
        for (int c = 0; c < FWidth; ++c)
            if (FCells[c] & MarkedBit) FCells[c] = 0;
    } else {
        for (int r = 0; r < FHeight; ++r) {
            for (int c = 1; c < FWidth; ++c) {
                const std::int32_t v = FCells[c + r * FWidth];
                if (v & MarkedBit) FCells[c - 1 + r * FWidth] = v & ~MarkedBit;
            }
            std::int32_t& last = FCells[FWidth - 1 + r * FWidth];
            if (last & MarkedBit) last = 0;
        }
    }
}

void TField::SaveState() {
    ++FHistoryPos;
    const std::size_t base = std::size_t(FHistoryPos) * std::size_t(FCount);
    FHistory.resize(base + FCount);
    for (int i = 0; i < FCount; ++i) FHistory[base + i] = std::uint8_t(FCells[i]);
}

void TField::LoadState() {
    const std::size_t base = std::size_t(FHistoryPos) * std::size_t(FCount);
    for (int i = 0; i < FCount; ++i) FCells[i] = FHistory[base + i];
}

bool TField::CanUndo() const {
    return FHistoryPos > 0;
}

bool TField::Undo() {
    const bool r = CanUndo();
    if (r) {
        --FHistoryPos;
        LoadState();
    }
    return r;
}

// A board without cells stores no bytes, so it has nothing to redo.
bool TField::CanRedo() const {
    return FCount > 0 && FHistory.size() / std::size_t(FCount) > std::size_t(FHistoryPos) + 1;
}

bool TField::Redo() {
    const bool r = CanRedo();
    if (r) {
        ++FHistoryPos;
        LoadState();
    }
    return r;
}

bool HasRemovableGroup(const TField& board) {
    static_assert(LeastGroup == 2, "a pair of neighbours is a group only while two are enough");
    for (int r = 0; r < board.Height(); ++r)
        for (int c = 0; c < board.Width(); ++c) {
            const std::int32_t v = board.GetCell(c, r) & ~MarkedBit;
            if (v <= 0) continue;
            if ((board.GetCell(c + 1, r) & ~MarkedBit) == v ||
                (board.GetCell(c, r + 1) & ~MarkedBit) == v)
                return true;
        }
    return false;
}

int BlocksLeft(const TField& board) {
    int left = 0;
    for (int r = 0; r < board.Height(); ++r)
        for (int c = 0; c < board.Width(); ++c)
            if (board.GetCell(c, r) != 0) ++left;
    return left;
}

int GroupSize(const TField& board, int col, int row) {
    const std::int32_t start = board.GetCell(col, row);
    if (start <= 0) return 0;
    std::vector<bool> seen(std::size_t(board.Count()));
    return FloodGroup(
        board.Width(), start, col, row, [&board](int c, int r) { return board.GetCell(c, r); },
        [&seen](int index) {
            if (seen[std::size_t(index)]) return false;
            seen[std::size_t(index)] = true;
            return true;
        });
}

void Collapse(TField& board, int blockWidth, int blockHeight, int step, const TDrawFrame& draw) {
    board.ClearMarked();
    draw(0, 0);
    while (board.MarkFalling()) {
        for (int i = 1; i <= blockHeight; ++i)
            if (i % step == 0) draw(0, i);
        board.DropMarked();
    }
    while (board.MarkShifting()) {
        for (int i = 1; i <= blockWidth; ++i)
            if (i % step == 0) draw(i, 0);
        board.ShiftMarked();
    }
    draw(0, 0);
    board.SaveState();
}

} // namespace brikkado
