/*
 * Checks the board model on small boards written as text, then on random ones. Board lays a
 * position out, the tests mark a group or a step and apply it, and Text reads the result back,
 * with lower case for marked blocks and '#' for cells that are marked and empty. A whole move is
 * MarkGroup followed by FinishMove, which leaves clearing, falling, shifting and storing to
 * Collapse. Random boards come from fixed seeds, so a failure can be repeated.
 */
#include "model/Field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "model/Random.h"
#include "tests/BoardText.h"

namespace brikkado {
namespace {

using test::BoardText;
using test::SetBoard;
using test::Text;

// '#' cells stand for a group just removed: they are laid out as one group of colour 9 and
// removed through MarkGroup and ClearMarked, so that the board is in the state a click leaves.
TField Board(BoardText rows) {
    // The last '#' found is kept as the cell to mark from; any cell of the group would serve.
    int removed = 0, col = -1, row = -1;
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < int(rows[r].size()); ++c)
            if (rows[r][c] == '#') {
                rows[r][c] = 'I';
                ++removed;
                col = c;
                row = r;
            }
    TField board;
    SetBoard(board, rows);
    if (removed) {
        // The count must match, or the '#' cells were not one connected group, or touched an 'I'
        // of the layout, and the test would start from another board than the one written.
        EXPECT_EQ(board.MarkGroup(col, row), removed);
        board.ClearMarked();
    }
    return board;
}

// Runs the rest of a move: the collapse, then the position stored.
void FinishMove(TField& board) {
    // Blocks of one pixel and a step of 1 keep the animation as short as it gets, and the empty
    // callback ignores its frames.
    Collapse(board, 1, 1, 1, [](int, int) {});
}

TEST(FieldCells, OutsideTheBoardReadsMinusOneAndWritesNothing) {
    TField board = Board({"AB", "CD"});
    const BoardText before = Text(board);
    // The column has to be checked by itself: counted row by row, (2, 0) on a board two wide would
    // be index 2, which is the valid cell (0, 1).
    for (auto [c, r] : {std::pair{-1, 0}, {2, 0}, {0, 2}, {0, -1}, {-5, 9}}) {
        EXPECT_EQ(board.GetCell(c, r), -1) << c << "," << r;
        board.SetCell(c, r, 7);
    }
    EXPECT_EQ(Text(board), before);

    // A board that was never sized has no stored position, hence -1 and not 0.
    TField unsized;
    EXPECT_EQ(unsized.Count(), 0);
    EXPECT_EQ(unsized.HistoryPos(), -1);
    EXPECT_EQ(unsized.GetCell(0, 0), -1);
}

TEST(FieldSize, EmptyAndNegativeSizesHoldNoCells) {
    TField board;
    for (auto [w, h] : {std::pair{0, 5}, {-3, 4}, {4, -1}}) {
        board.SetSize(w, h);
        EXPECT_EQ(board.Count(), 0);
        EXPECT_EQ(board.GetCell(0, 0), -1);
        EXPECT_FALSE(board.MarkFalling());
        EXPECT_FALSE(board.MarkShifting());
        board.DropMarked();
        board.ShiftMarked();
        board.SaveState();
        // The second save stores a position equal to the first, so there is one to go back to even
        // without cells.
        board.SaveState();
        EXPECT_FALSE(board.CanRedo());
        EXPECT_TRUE(board.Undo());
    }
}

TEST(FieldNewGame, FillsWithTheGivenColoursAndStoresOnePosition) {
    Randomize(1);
    TField board;
    board.NewGame(10, 16, 5);
    EXPECT_EQ(board.Count(), 160);
    EXPECT_EQ(board.HistoryPos(), 0);
    EXPECT_FALSE(board.CanUndo());
    EXPECT_FALSE(board.CanRedo());
    std::map<int, int> seen;
    for (int i = 0; i < 160; ++i) ++seen[board.GetCell(i % 10, i / 10)];
    // Five different values with 1 the lowest and 5 the highest can only be 1 to 5, so no cell is
    // empty or out of range.
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen.begin()->first, 1);
    EXPECT_EQ(seen.rbegin()->first, 5);

    // Out-of-range colour counts come into 1..9.
    for (auto [colours, lo, hi] : {std::tuple{1, 1, 1}, {0, 1, 1}, {-4, 1, 1}, {40, 1, 9}}) {
        board.NewGame(30, 30, colours);
        // Both start outside 1..9, so the first cell replaces them. 900 cells are enough for the
        // lowest and the highest colour to turn up.
        int mn = 99, mx = 0;
        for (int i = 0; i < board.Count(); ++i) {
            mn = std::min(mn, board.GetCell(i % 30, i / 30));
            mx = std::max(mx, board.GetCell(i % 30, i / 30));
        }
        EXPECT_EQ(mn, lo) << colours;
        EXPECT_EQ(mx, hi) << colours;
    }
}

TEST(FieldNewGame, SameSeedSameBoard) {
    TField a, b;
    Randomize(42);
    a.NewGame(7, 5, 4);
    // Seeded again, because b would otherwise be filled from wherever the first game left the
    // generator.
    Randomize(42);
    b.NewGame(7, 5, 4);
    EXPECT_EQ(Text(a), Text(b));
}

// A click at col, row on board, the size MarkGroup returns and the board afterwards. A count of 0
// goes with a board left unmarked.
struct MarkCase {
    BoardText board;
    int col, row;
    int count;
    BoardText marked;
};

// Cells join through their sides only. In ABABA over AAAAA the click at (4, 0) reaches the whole
// lower row and through it the other two A's above: 5 + 3 = 8.
TEST(FieldMarkGroup, MarksExactlyTheConnectedSameColouredCells) {
    const MarkCase cases[] = {
        {{"AB", "BA"}, 0, 0, 1, {"aB", "BA"}}, // diagonal neighbours do not join
        {{"AB", "BA"}, 1, 1, 1, {"AB", "Ba"}},
        {{"A.", ".A"}, 1, 0, 0, {"A.", ".A"}}, // empty cell
        {{"AB"}, 2, 0, 0, {"AB"}},             // outside the board
        {{"AB"}, -1, 0, 0, {"AB"}},
        {{"ABA", "BBA", "ABA"}, 1, 1, 4, {"AbA", "bbA", "AbA"}},
        {{"AAA", "ABA", "AAA"}, 0, 0, 8, {"aaa", "aBa", "aaa"}}, // a ring around another colour
        {{"AAAB", "BBAB", "AAAB"}, 3, 0, 3, {"AAAb", "BBAb", "AAAb"}},
        {{"ABABA", "AAAAA"}, 4, 0, 8, {"aBaBa", "aaaaa"}},
    };
    for (const auto& tc : cases) {
        TField board = Board(tc.board);
        EXPECT_EQ(board.MarkGroup(tc.col, tc.row), tc.count) << tc.board[0];
        EXPECT_EQ(Text(board), tc.marked) << tc.board[0];
        EXPECT_EQ(board.Marked(), tc.count > 0) << tc.board[0];
    }
}

TEST(FieldMarkGroup, ASecondGroupReplacesTheFirst) {
    TField board = Board({"AAB", "CBB"});
    EXPECT_EQ(board.MarkGroup(0, 0), 2);
    // The B's at (2, 0), (1, 1) and (2, 1) make 3. The A's must lose their marks, or the next
    // ClearMarked would remove both groups.
    EXPECT_EQ(board.MarkGroup(2, 1), 3);
    EXPECT_EQ(Text(board), (BoardText{"AAb", "Cbb"}));
}

TEST(FieldMarkGroup, CopesWithAGroupAsLargeAsAHugeBoard) {
    TField board;
    Randomize(3);
    board.NewGame(300, 300, 1);
    // All 90000 cells are one group, so a fill that called itself for each neighbour could run out
    // of stack here.
    EXPECT_EQ(board.MarkGroup(150, 150), 90000);
    // ASSERT stops at the first wrong cell instead of reporting up to 90000 of them.
    for (int i = 0; i < board.Count(); ++i)
        ASSERT_EQ(board.GetCell(i % 300, i / 300), 1 | MarkedBit);
}

TEST(FieldMarks, ClearMarkedEmptiesTheGroupAndUnmarkFinishesIt) {
    TField board = Board({"AAB", "CAB"});
    board.ClearMarked(); // nothing marked: no change
    board.Unmark();
    EXPECT_EQ(Text(board), (BoardText{"AAB", "CAB"}));

    ASSERT_EQ(board.MarkGroup(1, 1), 3);
    board.ClearMarked();
    // ClearMarked empties the cells but keeps their marks, so they show as '#' and Marked stays
    // true until Unmark.
    EXPECT_EQ(Text(board), (BoardText{"##B", "C#B"}));
    EXPECT_TRUE(board.Marked());
    board.Unmark();
    EXPECT_EQ(Text(board), (BoardText{"..B", "C.B"}));
    EXPECT_FALSE(board.Marked());
}

// The states come in pairs, marked and then moved, so a list of two is one step and an empty list
// means that both mark calls return false at once.
struct StepCase {
    const char* name;
    BoardText start;               // removed cells as '#', as ClearMarked leaves them
    std::vector<BoardText> states; // after each mark call that returned true, then after apply
    BoardText settled;
};

// Every intermediate state of a collapse: the marks of each step, then the board after it.
TEST(FieldCollapse, StepByStep) {
    const StepCase cases[] = {
        {"column with two gaps",
         {"A", ".", "B", ".", "C"},
         {{"a", "#", "b", ".", "C"},
          {".", "A", ".", "B", "C"}, // A and B fall together
          {"#", "a", ".", "B", "C"},
          {".", ".", "A", "B", "C"}},
         {".", ".", "A", "B", "C"}},
        {"three by three",
         {"A#A", "##A", "A#A"},
         {{"a.A", "..A", "A.A"},
          {"..A", "A.A", "A.A"},
          {"..a", "A.a", "A.a"},
          {".A.", "AA.", "AA."}},
         {".A.", "AA.", "AA."}},
        {"two empty columns in the middle",
         {"A..B", "A..C"},
         {{"A..b", "A..c"}, {"A.B.", "A.C."}, {"A.b#", "A.c#"}, {"AB..", "AC.."}},
         {"AB..", "AC.."}},
        {"one row", {"A.B.C"}, {{"A.b#c"}, {"AB.C."}, {"AB.c#"}, {"ABC.."}}, {"ABC.."}},
        {"empty column at the far left",
         {".AB", ".CD"},
         {{".ab", ".cd"}, {"AB.", "CD."}},
         {"AB.", "CD."}},
        {"empty columns at the right end move nothing", {"AB..", "CD.."}, {}, {"AB..", "CD.."}},
        {"group removed from the top leaves nothing to fall", {"##", "AB"}, {}, {"..", "AB"}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        TField board = Board(tc.start);
        std::size_t next = 0;
        // Runs one kind of step until its mark call finds nothing more. The counter next is
        // shared, so the shifts go on in the list where the falls ended.
        auto step = [&](bool (TField::*mark)(), void (TField::*apply)()) {
            while ((board.*mark)()) {
                // Keeps a step too many from reading past the list. It leaves only the lambda, and
                // the count after both runs is still checked.
                ASSERT_LT(next, tc.states.size());
                EXPECT_TRUE(board.Marked());
                EXPECT_EQ(Text(board), tc.states[next++]);
                (board.*apply)();
                EXPECT_FALSE(board.Marked());
                EXPECT_EQ(Text(board), tc.states[next++]);
            }
            // A mark call that finds nothing to move must also drop marks left from before: in
            // "##" over "AB" the very first call returns false while the removed cells are still
            // marked.
            EXPECT_FALSE(board.Marked());
        };
        // Falls come first, and columns shift only once no block can fall. A.B.C then takes two
        // shifts: B, the gap and C move together to AB.C., and C alone follows to ABC..
        step(&TField::MarkFalling, &TField::DropMarked);
        step(&TField::MarkShifting, &TField::ShiftMarked);
        // Catches a collapse that stops early, with listed states left over.
        EXPECT_EQ(next, tc.states.size());
        EXPECT_EQ(Text(board), tc.settled);
    }
}

// The frames of a move: the group gone, each step's multiples of the animation step up to
// the block size, the settled board; then the position is stored.
TEST(FieldCollapse, AMoveDrawsItsFramesThenStoresThePosition) {
    using Offsets = std::vector<std::pair<int, int>>;
    // Animation step, then the (dx, dy) of each frame for blocks of 4 x 4. This board needs one
    // fall and one shift: step 2 draws each at 2 and 4, step 3 only at 3 because 6 is past the
    // block, and step 5 has no frame between the first and the last.
    const std::pair<int, Offsets> cases[] = {
        {2, {{0, 0}, {0, 2}, {0, 4}, {2, 0}, {4, 0}, {0, 0}}},
        {3, {{0, 0}, {0, 3}, {3, 0}, {0, 0}}},
        {5, {{0, 0}, {0, 0}}},
    };
    for (const auto& [step, expected] : cases) {
        TField board;
        SetBoard(board, {"ABA", "BBA", "ABA"});
        // Stores position 0, so the move's own position is 1.
        board.SaveState();
        ASSERT_EQ(board.MarkGroup(1, 1), 4);
        Offsets frames;
        Collapse(board, 4, 4, step, [&](int dx, int dy) { frames.push_back({dx, dy}); });
        EXPECT_EQ(frames, expected) << step;
        EXPECT_EQ(Text(board), (BoardText{".A.", "AA.", "AA."}));
        EXPECT_EQ(board.HistoryPos(), 1);
    }
}

TEST(FieldCollapse, OneRowNeverFallsOneColumnNeverShifts) {
    TField row = Board({"A.B..C"});
    EXPECT_FALSE(row.MarkFalling());
    TField column = Board({"A", ".", "B"});
    while (column.MarkFalling()) column.DropMarked();
    EXPECT_FALSE(column.MarkShifting());
    EXPECT_EQ(Text(column), (BoardText{".", "A", "B"}));
}

TEST(FieldCollapse, ApplyWithoutMarksChangesNothing) {
    // Here A could fall and the right column could shift, yet only a mark call chooses what moves.
    TField board = Board({"A.B", "..C"});
    board.DropMarked();
    board.ShiftMarked();
    EXPECT_EQ(Text(board), (BoardText{"A.B", "..C"}));
    EXPECT_FALSE(board.Marked());
}

TEST(FieldHistory, UndoAndRedoWalkTheStoredPositions) {
    Randomize(5);
    TField board;
    board.NewGame(6, 6, 3);
    EXPECT_FALSE(board.Undo());
    EXPECT_FALSE(board.Redo());
    const BoardText first = Text(board);

    // A single block is accepted too, since the model itself does not ask for two. The tests click
    // (0, 5), the lower left corner, which stays filled as long as any block is left.
    auto move = [&](int c, int r) {
        ASSERT_GE(board.MarkGroup(c, r), 1);
        FinishMove(board);
    };
    move(0, 5);
    const BoardText second = Text(board);
    EXPECT_TRUE(board.Undo());
    EXPECT_EQ(Text(board), first);
    EXPECT_FALSE(board.Undo());
    EXPECT_TRUE(board.Redo());
    EXPECT_EQ(Text(board), second);
    EXPECT_FALSE(board.Redo());
    EXPECT_EQ(board.HistoryPos(), 1);

    // Three moves, two undos, a new move: the undone positions are gone.
    move(0, 5);
    move(0, 5);
    EXPECT_EQ(board.HistoryPos(), 3);
    EXPECT_TRUE(board.Undo());
    EXPECT_TRUE(board.Undo());
    EXPECT_EQ(board.HistoryPos() + 1, 2); // the next move's number
    move(0, 5);
    // The undos went from 3 to 1, so the new move becomes position 2 and the old 2 and 3 are
    // dropped. Two undos then reach the start.
    EXPECT_EQ(board.HistoryPos(), 2);
    EXPECT_FALSE(board.Redo());
    EXPECT_TRUE(board.Undo());
    EXPECT_TRUE(board.Undo());
    EXPECT_EQ(Text(board), first);
}

TEST(FieldHistory, MarksAreNeverStoredAndLoadStateKeepsMarked) {
    TField board = Board({"CC", "AB"});
    board.SaveState();
    board.SaveState();
    ASSERT_EQ(board.MarkGroup(0, 0), 2); // the 3s are now marked
    board.SaveState();                   // position 2 holds them unmarked
    EXPECT_TRUE(board.Undo());
    EXPECT_TRUE(board.Marked()); // LoadState leaves the flag alone
    // Loads the position saved while the C's were marked. Capital letters in the text show that
    // the marks were taken off when it was stored.
    EXPECT_TRUE(board.Redo());
    EXPECT_EQ(Text(board), (BoardText{"CC", "AB"}));
}

// The one-pass test agrees with probing every cell's group.
TEST(FieldMoves, HasRemovableGroupAgreesWithMarkingEveryGroup) {
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        TField board;
        const int w = 1 + int(rng() % 6), h = 1 + int(rng() % 6);
        board.SetSize(w, h);
        // Random values 0 to 3 leave blocks hanging over gaps, so the two ways are compared on
        // unsettled boards too.
        for (int i = 0; i < w * h; ++i) board.SetCell(i % w, i / w, int(rng() % 4));
        bool probed = false;
        // MarkGroup leaves marks behind, so the probing works on a copy and board stays unmarked
        // for HasRemovableGroup.
        TField copy = board;
        for (int i = 0; i < w * h && !probed; ++i) probed = copy.MarkGroup(i % w, i / w) > 1;
        EXPECT_EQ(HasRemovableGroup(board), probed) << ::testing::PrintToString(Text(board));
    }
}

// Random games played to their end through the model alone, with undo and redo between
// moves, against the invariants of a settled board.
TEST(FieldProperty, RandomGamesKeepEveryBlockAndUndoToTheStart) {
    std::mt19937 rng(2024);
    for (int game = 0; game < 60; ++game) {
        const int w = 1 + int(rng() % 12), h = 1 + int(rng() % 12), colours = 2 + int(rng() % 4);
        Randomize(game);
        TField board;
        board.NewGame(w, h, colours);
        const BoardText first = Text(board);
        std::vector<BoardText> positions{first};
        // At most w * h random picks. Those that hit an empty cell or a lone block count as well,
        // so the loop ends in any case.
        for (int guard = 0; guard < w * h; ++guard) {
            std::map<int, int> before;
            for (int i = 0; i < board.Count(); ++i) ++before[board.GetCell(i % w, i / w)];
            const int c = int(rng() % w), r = int(rng() % h);
            const int colour = board.GetCell(c, r);
            const int size = board.MarkGroup(c, r);
            // 0 is an empty cell and 1 a lone block, whose mark has to go before the next pick.
            if (size < 2) {
                board.Unmark();
                continue;
            }
            FinishMove(board);
            // A move only turns blocks into empty cells: removing 4 of colour 2 takes 4 from its
            // count and adds 4 to that of 0.
            before[colour] -= size;
            before[0] += size;

            std::map<int, int> after;
            for (int i = 0; i < board.Count(); ++i) ++after[board.GetCell(i % w, i / w)];
            // The count after the move has no entry for a colour that is gone, so an entry of zero
            // here would make equal boards compare unequal.
            std::erase_if(before, [](auto& kv) { return kv.second == 0; });
            ASSERT_EQ(after, before);
            ASSERT_FALSE(board.Marked());
            bool columnEmpty = false;
            for (int col = 0; col < w; ++col) {
                // Row 0 is the top, so below the first block met each cell must hold a block too.
                bool seenBlock = false;
                for (int row = 0; row < h; ++row) {
                    const int v = board.GetCell(col, row);
                    ASSERT_EQ(v & MarkedBit, 0);
                    if (v)
                        seenBlock = true;
                    else
                        ASSERT_FALSE(seenBlock) << "gap below a block in column " << col;
                }
                // The same from left to right: after the first empty column no column may hold a
                // block.
                if (!seenBlock)
                    columnEmpty = true;
                else
                    ASSERT_FALSE(columnEmpty) << "empty column left of column " << col;
            }
            positions.push_back(Text(board));
            // After about one move in four, undo must give the position before it and redo the one
            // just reached. The start is in the list, so there are always two entries here.
            if (rng() % 4 == 0 && board.Undo()) {
                ASSERT_EQ(Text(board), positions[positions.size() - 2]);
                ASSERT_TRUE(board.Redo());
                ASSERT_EQ(Text(board), positions.back());
            }
        }
        while (board.Undo()) positions.pop_back();
        // Each undo took one entry off the list, so a single one left means that each move had
        // stored exactly one position.
        EXPECT_EQ(Text(board), first);
        EXPECT_EQ(positions.size(), 1u);
    }
}

} // namespace
} // namespace brikkado
