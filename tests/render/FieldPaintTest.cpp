#include "render/FieldPaint.h"
#include "render/BandRenderer.h"
#include "render/FieldChanges.h"
#include "render/LoadPictures.h"
#include "render/OwedTiles.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <random>
#include <tuple>

#include <gtest/gtest.h>

#include "tests/BmpFiles.h"
#include "tests/BoardText.h"
#include "tests/Pictures.h"

namespace brikkado {
namespace {

using test::Picture;
using test::PictureText;

// Every test starts from the renderer's start-up state.
class Render : public testing::Test {
protected:
    void SetUp() override { FieldPaint.Reset(); }
    void TearDown() override { FieldPaint.Reset(); }

    // Draws the board with 3 x 3 pixel blocks and returns the back buffer, after checking
    // that the target received exactly the same frame.
    PictureText Draw(const test::BoardText& rows, int dx = 0, int dy = 0, int block = 3) {
        TField board;
        test::SetBoard(board, rows);
        TBitmap target;
        target.SetSize(board.Width() * block, board.Height() * block);
        DrawField(board, target.Canvas(), block, block, dx, dy);
        EXPECT_EQ(Picture(target), Picture(*FieldPaint.FieldBitmap));
        return Picture(*FieldPaint.FieldBitmap);
    }

    // The sizes of a random scene: a board of up to 6 x 6, blocks of 2 to 5 pixels a side,
    // and of 32 or 17 to 24 across too: the sweep copies spans of 32 in a way of its own,
    // and spans of 16 pixels and more in wide moves with a masked rest.
    struct TSizes {
        int W, H, BW, BH;
    };
    template <typename Pick> static TSizes RandomSizes(Pick& pick) {
        const int w = 1 + pick(6), h = 1 + pick(6);
        const int way = pick(5);
        const int bw = way == 0 ? 32 : way == 1 ? 17 + pick(8) : 2 + pick(4);
        return {w, h, bw, 2 + pick(4)};
    }

    // A background picture for a field of that many pixels, half the time: a strip of
    // another colour on it, and smaller than the field now and then where smaller is given.
    template <typename Pick>
    static void RandomBackground(Pick& pick, int width, int height, bool smaller) {
        FieldPaint.BackBitmap.reset();
        if (pick(2) != 0) return;
        FieldPaint.BackBitmap = std::make_unique<TBitmap>();
        FieldPaint.BackBitmap->SetSize(width - (smaller ? pick(3) : 0),
                                       height - (smaller ? pick(3) : 0));
        FieldPaint.BackBitmap->Canvas().BrushColor = FieldPaint.Colors[4 + pick(3)];
        FieldPaint.BackBitmap->Canvas().FillRect({1, 0, 5, 100});
    }
};

TEST_F(Render, EmptyBoardShowsTheBackgroundColourAndTheBorderOnly) {
    EXPECT_EQ(Draw({"..", ".."}),
              (PictureText{".....k", ".....k", ".....k", ".....k", ".....k", "kkkkkk"}));
}

TEST_F(Render, GridLinesSeparateDifferentCellsInsideTheLeftOrUpperCell) {
    struct Case {
        test::BoardText board;
        PictureText picture;
    } cases[] = {
        {{"AB"}, {"AAkBBk", "AAkBBk", "kkkkkk"}},
        {{"AA"}, {"AAAAAk", "AAAAAk", "kkkkkk"}},
        {{"A."}, {"AAk..k", "AAk..k", "kkkkkk"}},
        {{".A"}, {"..kAAk", "..kAAk", "kkkkkk"}},
        {{"A", "."}, {"AAk", "AAk", "kkk", "..k", "..k", "kkk"}},
        {{"A", "A"}, {"AAk", "AAk", "AAk", "AAk", "AAk", "kkk"}},
        // Lines meet at the corners: the lower line of B reaches into A's last column.
        {{"AB", "CB"}, {"AAkBBk", "AAkBBk", "kkkBBk", "CCkBBk", "CCkBBk", "kkkkkk"}},
    };
    for (const auto& tc : cases) EXPECT_EQ(Draw(tc.board), tc.picture) << tc.board[0];
}

TEST_F(Render, MarkedCellsDrawNoLinesAndGetNoneFromTheirNeighbours) {
    // A marked block next to an unmarked one of another colour: no line between them.
    EXPECT_EQ(Draw({"Ab"}), (PictureText{"AAABBk", "AAABBk", "kkkkkk"}));
    // A marked empty cell draws nothing at all.
    EXPECT_EQ(Draw({"A#"}), (PictureText{"AAA..k", "AAA..k", "kkkkkk"}));
    EXPECT_EQ(Draw({"#", "A"}), (PictureText{"..k", "..k", "..k", "AAk", "AAk", "kkk"}));
}

TEST_F(Render, DisplacedBlocksCoverEarlierCellsAndLieUnderLaterOnes) {
    // Falling: the marked block is drawn 2 pixels lower; the later cell B is drawn over it.
    EXPECT_EQ(Draw({"a", "B"}, 0, 2), (PictureText{"..k", "..k", "AAk", "BBk", "BBk", "kkk"}));
    EXPECT_EQ(Draw({"a", "."}, 0, 2), (PictureText{"..k", "..k", "AAk", "AAk", "AAk", "kkk"}));
    // Shifting: the marked block is drawn 2 pixels to the left, over the earlier cell A.
    EXPECT_EQ(Draw({"Ab"}, 2, 0), (PictureText{"ABBB.k", "ABBB.k", "kkkkkk"}));
    // Unmarked cells ignore the offsets.
    EXPECT_EQ(Draw({"AB"}, 2, 2), (PictureText{"AAkBBk", "AAkBBk", "kkkkkk"}));
}

TEST_F(Render, ColourIndicesOutsideTheTableDrawNoBlock) {
    TField board;
    board.SetSize(2, 1);
    board.SetCell(0, 0, 12);
    board.SetCell(1, 0, 1);
    TBitmap target;
    DrawField(board, target.Canvas(), 3, 3, 0, 0);
    EXPECT_EQ(Picture(*FieldPaint.FieldBitmap), (PictureText{"..kAAk", "..kAAk", "kkkkkk"}));
}

TEST_F(Render, TilesTakeThePlaceOfTheBlockColours) {
    for (int k = 0; k < 9; ++k) {
        FieldPaint.BlockBitmaps[k] = std::make_unique<TBitmap>();
        FieldPaint.BlockBitmaps[k]->SetSize(3, 3);
        FieldPaint.BlockBitmaps[k]->Canvas().Draw(0, 0, test::ImageOf({"ABC", "DEF", "GHI"}));
        FieldPaint.BlockBitmaps[k]->Canvas().BrushColor = FieldPaint.Colors[k + 1];
        FieldPaint.BlockBitmaps[k]->Canvas().FillRect(
            {1, 1, 2, 2}); // the centre tells the tiles apart
    }
    EXPECT_EQ(Draw({"AB"}), (PictureText{"AAkBBk", "AAkBBk", "kkkkkk"})); // tiles not in use
    FieldPaint.UseBlockBitmaps = true;
    EXPECT_EQ(Draw({"AC"}), (PictureText{"ABkABk", "DAkDCk", "kkkkkk"}));
    EXPECT_EQ(Draw({"a."}, 1, 0), (PictureText{"BC...k", "AF...k", "kkkkkk"}));
}

TEST_F(Render, ABackgroundPictureTakesThePlaceOfTheBackgroundColour) {
    FieldPaint.BackBitmap = std::make_unique<TBitmap>();
    FieldPaint.BackBitmap->SetSize(6, 3);
    FieldPaint.BackBitmap->Canvas().Draw(0, 0, test::ImageOf({"CDEFGH", "CDEFGH", "CDEFGH"}));
    EXPECT_EQ(Draw({".."}), (PictureText{"CDEFGk", "CDEFGk", "kkkkkk"}));
    EXPECT_EQ(Draw({"A."}), (PictureText{"AAkFGk", "AAkFGk", "kkkkkk"}));
    EXPECT_EQ(Draw({"a."}, 0, 1), (PictureText{"CDEFGk", "AAAFGk", "kkkkkk"}));
}

// Where a picture smaller than the field does not reach, the background colour: nothing of
// the frame before stays.
TEST_F(Render, BeyondASmallerPictureTheBackgroundColourShows) {
    Draw({"AB"});
    FieldPaint.BackBitmap = std::make_unique<TBitmap>();
    FieldPaint.BackBitmap->SetSize(4, 2);
    FieldPaint.BackBitmap->Canvas().Draw(0, 0, test::ImageOf({"CDEF", "CDEF"}));
    EXPECT_EQ(Draw({".."}), (PictureText{"CDEF.k", "CDEF.k", "kkkkkk"}));
    EXPECT_EQ(Draw({".a"}, 0, 1), (PictureText{"CDEF.k", "CDEAAk", "kkkkkk"}));
}

TEST_F(Render, TheBackBufferIsKeptForTheSameSizeAndMadeAnewForAnother) {
    TField board;
    test::SetBoard(board, {"AB", ".A"});
    TBitmap target;
    DrawField(board, target.Canvas(), 3, 3, 0, 0);
    const TBitmap* first = FieldPaint.FieldBitmap.get();
    DrawField(board, target.Canvas(), 3, 3, 0, 0);
    EXPECT_EQ(FieldPaint.FieldBitmap.get(), first);
    DrawField(board, target.Canvas(), 4, 3, 0, 0);
    EXPECT_EQ(FieldPaint.FieldBitmap->Width(), 8);
    EXPECT_EQ(FieldPaint.FieldBitmap->Height(), 6);
    EXPECT_EQ(FieldPaint.FieldBitmap->PixelFormat(), pfDevice);
    EXPECT_EQ(Picture(*FieldPaint.FieldBitmap), (PictureText{"AAAkBBBk", "AAAkBBBk", "kkkkkkkk",
                                                             "...kAAAk", "...kAAAk", "kkkkkkkk"}));
}

// The switch of the wider moves switches: off, every band is swept with the plain moves; on,
// with the wide ones, where the processor has them.
TEST_F(Render, TheWideMovesSwitchOffAndOn) {
    const auto wideAgain = qScopeGuard([] { BandsUseExtensions(true); });
    TField board;
    test::SetBoard(board, {"AB", "BA"});
    EXPECT_FALSE(BandsUseExtensions(false));
    RenderField(board, 20, 20, 0, 0, true);
    EXPECT_EQ(LastBandSweep(), TBandSweep::Plain);
    if (!BandsUseExtensions(true))
        GTEST_SKIP() << "this processor has no wide moves (AVX-512F): their path is not tested";
    RenderField(board, 20, 20, 0, 0, true);
    EXPECT_EQ(LastBandSweep(), TBandSweep::Wide);
}

// The fast rendering must give exactly the pixels of drawing cell after cell, whatever is
// marked, moved, tiled or behind, with the processor's wider moves and without.
TEST_F(Render, BandsGiveThePixelsOfTheDrawingOrder) {
    std::mt19937 rng(99);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const auto wideAgain = qScopeGuard([] { BandsUseExtensions(true); });
    int byBands = 0; // the rounds the band renderer took
    for (int round = 0; round < 800; ++round) {
        const bool wide = BandsUseExtensions(round % 2 == 0);
        SCOPED_TRACE(wide ? "wide moves" : "plain moves");
        const TSizes sizes = RandomSizes(pick);
        const int w = sizes.W, h = sizes.H, bw = sizes.BW, bh = sizes.BH;
        TField board;
        board.SetSize(w, h);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                const int roll = pick(20);
                std::int32_t v = roll < 4 ? 0 : roll == 4 ? 12 : 1 + pick(3);
                if (pick(4) == 0) v |= MarkedBit;
                board.SetCell(c, r, v);
            }
        FieldPaint.UseBlockBitmaps = pick(2) == 0;
        for (int k = 0; k < 9; ++k) {
            FieldPaint.BlockBitmaps[k].reset();
            if (pick(5) == 0) continue;
            FieldPaint.BlockBitmaps[k] = std::make_unique<TBitmap>();
            FieldPaint.BlockBitmaps[k]->SetSize(bw, bh);
            for (int y = 0; y < bh; ++y)
                for (int x = 0; x < bw; ++x) {
                    FieldPaint.BlockBitmaps[k]->Canvas().BrushColor =
                        FieldPaint.Colors[1 + pick(9)];
                    FieldPaint.BlockBitmaps[k]->Canvas().FillRect({x, y, x + 1, y + 1});
                }
        }
        RandomBackground(pick, w * bw, h * bh, true);
        const int dx = pick(3 * bw) - bw, dy = pick(bh + 1);

        FieldPaint.FieldBitmap.reset();
        RenderField(board, bw, bh, dx, dy, false);
        const PictureText expected = Picture(*FieldPaint.FieldBitmap);
        FieldPaint.FieldBitmap.reset();
        RenderField(board, bw, bh, dx, dy, true);
        const TBandSweep swept = LastBandSweep();
        if (swept != TBandSweep::None) {
            ASSERT_EQ(swept, wide ? TBandSweep::Wide : TBandSweep::Plain) << "the path it ran";
            ++byBands;
        }
        ASSERT_EQ(Picture(*FieldPaint.FieldBitmap), expected)
            << "round " << round << " board " << ::testing::PrintToString(test::Text(board))
            << " dx " << dx << " dy " << dy << " tiles " << FieldPaint.UseBlockBitmaps;
    }
    EXPECT_GT(byBands, 400);
}

// Drawing only what changed gives the back buffer and the screen exactly the whole frame,
// whatever the frame before was: cells changed, marked, moved, tiled or behind a picture.
TEST_F(Render, ChangesDrawnOntoTheFrameBeforeGiveTheWholeFrame) {
    std::mt19937 rng(2026);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    for (int round = 0; round < 2000; ++round) {
        const TSizes sizes = RandomSizes(pick);
        const int w = sizes.W, h = sizes.H, bw = sizes.BW, bh = sizes.BH;
        TField board;
        board.SetSize(w, h);
        const auto scatter = [&](int changes) {
            for (int i = 0; i < changes; ++i) {
                std::int32_t v = pick(4) == 0 ? 0 : 1 + pick(3);
                if (pick(8) == 0) v |= MarkedBit;
                board.SetCell(pick(w), pick(h), v);
            }
        };
        scatter(w * h * 2);
        FieldPaint.UseBlockBitmaps = pick(2) == 0;
        for (auto& tile : FieldPaint.BlockBitmaps) {
            tile = std::make_unique<TBitmap>();
            tile->SetSize(bw, bh);
            tile->Canvas().BrushColor = FieldPaint.Colors[1 + pick(9)];
            tile->Canvas().FillRect({0, 0, 1 + pick(bw), bh});
        }
        RandomBackground(pick, w * bw, h * bh, false);
        TBitmap screen;
        screen.SetSize(w * bw, h * bh);
        DrawField(board, screen.Canvas(), bw, bh, pick(2 * bw) - bw / 2, pick(bh + 1));
        scatter(pick(3));
        const int dx = pick(2 * bw) - bw / 2, dy = pick(bh + 1);
        const TRect part = DrawFieldChanges(board, screen.Canvas(), bw, bh, dx, dy);
        const PictureText drawn = Picture(*FieldPaint.FieldBitmap), shown = Picture(screen);
        FieldPaint.FieldBitmap.reset();
        RenderField(board, bw, bh, dx, dy, false);
        ASSERT_EQ(drawn, Picture(*FieldPaint.FieldBitmap)) << "round " << round;
        ASSERT_EQ(shown, Picture(*FieldPaint.FieldBitmap)) << "round " << round;
        ASSERT_LE(part.Right, w * bw);
    }
}

// Where the screen shows only part of the field (a window that scrolls it), a frame draws and
// copies only what changed inside that part; what changed outside is drawn once it comes
// into view, so that the screen always shows the whole frame where it shows the field.
// Boards of several tiles, the view scrolled, resized or hidden between frames, pictures
// changed now and then.
TEST_F(Render, WhatChangedOutOfViewIsDrawnWhenItComesIntoView) {
    std::mt19937 rng(2027);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const auto inside = [](const TRect& a, const TRect& b) {
        return a.Left >= b.Left && a.Top >= b.Top && a.Right <= b.Right && a.Bottom <= b.Bottom;
    };
    for (int round = 0; round < 60; ++round) {
        const int w = 10 + pick(40), h = 10 + pick(40), bw = 3 + pick(9), bh = 3 + pick(9);
        const int pw = w * bw, ph = h * bh;
        TField board;
        board.SetSize(w, h);
        for (int i = 0; i < w * h; ++i) board.SetCell(i % w, i / w, 1 + pick(3));
        RandomBackground(pick, pw, ph, false);
        TBitmap screen; // what the player sees of the field, wherever the view lay
        screen.SetSize(pw, ph);
        const QRect whole(0, 0, pw, ph);
        // The frame as a whole render gives it, the game's own buffer left as it was.
        const auto expected = [&](int dx, int dy) {
            std::unique_ptr<TBitmap> kept = std::move(FieldPaint.FieldBitmap);
            const TDrawnFrame drawn = FieldPaint.Drawn;
            RenderField(board, bw, bh, dx, dy, false);
            const QImage frame = FieldPaint.FieldBitmap->Image().copy();
            FieldPaint.FieldBitmap = std::move(kept);
            FieldPaint.Drawn = drawn;
            return frame;
        };
        int dx = 0, dy = 0;
        DrawFieldChanges(board, screen.Canvas(), bw, bh, dx, dy, {}, {0, 0, pw / 2, ph / 2});
        for (int step = 0; step < 12; ++step) {
            SCOPED_TRACE(testing::Message() << "round " << round << " step " << step);
            const int left = pick(pw), top = pick(ph);
            TRect view{left, top, left + 1 + pick(pw - left), top + 1 + pick(ph - top)};
            if (pick(6) == 0) view = {0, 0, 0, 0}; // hidden
            // The view moved: what comes into view is painted from the buffer.
            RenderOwed(board, view);
            const QRect seen(view.Left, view.Top, view.Right - view.Left, view.Bottom - view.Top);
            if (!seen.isEmpty())
                screen.Canvas().Draw(view.Left, view.Top, FieldPaint.FieldBitmap->Image(), view);
            for (int i = pick(3 * w); i > 0; --i) {
                std::int32_t v = pick(4) == 0 ? 0 : 1 + pick(3);
                if (pick(8) == 0) v |= MarkedBit;
                board.SetCell(pick(w), pick(h), v);
            }
            if (pick(10) == 0) FieldPaint.Colors[1 + pick(9)] = TColor(rng() & 0xFFFFFF);
            dx = pick(2 * bw) - bw / 2, dy = pick(bh + 1);
            const TRect part = DrawFieldChanges(board, screen.Canvas(), bw, bh, dx, dy, {}, view);
            if (part.Left < part.Right) {
                ASSERT_TRUE(inside(part, view)) << "copied out of view";
            }
            if (!seen.isEmpty()) {
                ASSERT_EQ(screen.Image().copy(seen), expected(dx, dy).copy(seen));
            }
        }
        RenderOwed(board, Everywhere);
        ASSERT_EQ(FieldPaint.FieldBitmap->Image().copy(whole), expected(dx, dy).copy(whole))
            << "round " << round;
    }
}

// What is copied: the columns of a fall, the part right of the gap in a shift, the whole
// field for a frame drawn from anything new.
// The owed tiles of a 300 x 200 buffer (tiles of 128: three columns, the last 44 wide, and
// two rows, the last 72 high), one text per tile row, x for owed. A tile is owed where a
// change has pixels outside what was drawn now, and settled only when drawn whole: rectangles
// on a tile's edges, one pixel inside them and one across them, and past the buffer.
TEST(OwedTiles, OwedWherePixelsWereLeftSettledOnlyWhenDrawnWhole) {
    const auto owedMap = [](const TOwedTiles& tiles) {
        std::vector<std::string> rows;
        for (int r = 0; r < 2; ++r) {
            std::string row;
            for (int c = 0; c < 3; ++c)
                row +=
                    IsEmpty(tiles.OwedIn({c * 128, r * 128, c * 128 + 1, r * 128 + 1})) ? '.' : 'x';
            rows.push_back(row);
        }
        return rows;
    };
    const TRect none{0, 0, 0, 0}, everything{0, 0, 300, 200};
    const struct {
        TRect changed, done, settled;
        std::vector<std::string> owed;
    } cases[] = {
        {{10, 10, 20, 20}, none, none, {"x..", "..."}},
        {{10, 10, 20, 20}, {0, 0, 128, 128}, none, {"...", "..."}},
        {{100, 100, 140, 140}, {0, 0, 128, 128}, none, {".x.", "xx."}},
        {{127, 0, 129, 1}, none, none, {"xx.", "..."}},
        {everything, none, {0, 0, 128, 128}, {".xx", "xxx"}},
        {everything, none, {1, 0, 128, 128}, {"xxx", "xxx"}},
        {everything, none, {0, 0, 128, 127}, {"xxx", "xxx"}},
        {everything, none, {0, 0, 129, 128}, {".xx", "xxx"}},
        {everything, none, {256, 128, 300, 200}, {"xxx", "xx."}},
        {everything, none, {200, 100, 400, 400}, {"xxx", "xx."}},
        {everything, none, everything, {"...", "..."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.changed.Left << "," << c.changed.Top << " settled " << c.settled.Left
                     << "," << c.settled.Top << "," << c.settled.Right << "," << c.settled.Bottom);
        TOwedTiles tiles;
        tiles.Reset(300, 200);
        tiles.Owe(c.changed, c.done);
        tiles.Settle(c.settled);
        EXPECT_EQ(owedMap(tiles), c.owed);
    }
}

TEST_F(Render, OnlyThePartThatCanChangeIsCopied) {
    TField board;
    test::SetBoard(board, {"AB.", "AcB", "aBB"});
    TBitmap screen;
    screen.SetSize(9, 9);
    DrawField(board, screen.Canvas(), 3, 3, 0, 0);
    const TRect fall = DrawFieldChanges(board, screen.Canvas(), 3, 3, 0, 1);
    EXPECT_EQ((std::tuple{fall.Left, fall.Top, fall.Right, fall.Bottom}), (std::tuple{0, 2, 6, 9}));
    test::SetBoard(board, {"A.B", "AcB", "ABB"});
    DrawField(board, screen.Canvas(), 3, 3, 0, 0);
    const TRect shift = DrawFieldChanges(board, screen.Canvas(), 3, 3, 1, 0);
    EXPECT_EQ((std::tuple{shift.Left, shift.Top, shift.Right, shift.Bottom}),
              (std::tuple{2, 2, 6, 6}));
    FieldPaint.Colors[2] = 0x00123456; // a new colour: the whole field
    const TRect whole = DrawFieldChanges(board, screen.Canvas(), 3, 3, 1, 0);
    EXPECT_EQ((std::tuple{whole.Left, whole.Top, whole.Right, whole.Bottom}),
              (std::tuple{0, 0, 9, 9}));
    EXPECT_EQ(Picture(screen), Picture(*FieldPaint.FieldBitmap));
}

class Tiles : public Render {
protected:
    std::string Strip(int width, int height, const char* name = "strip.bmp") {
        test::WriteFile(dir.filePath(name), test::BmpBytes(width, height, 24, [](int x, int y) {
                            return std::uint32_t(qRgb(y & 0xFF, y >> 8, x));
                        }));
        return dir.filePath(name).toStdString();
    }
    // The strip row a tile row came from, or -1 for a white row.
    static int SourceRow(const TBitmap& tile, int y) {
        const QRgb p = tile.Image().pixel(0, y);
        if (p == qRgb(255, 255, 255)) return -1;
        return qRed(p) | qGreen(p) << 8;
    }
    QTemporaryDir dir;
};

TEST_F(Tiles, AFullStripGivesNineSquareTiles) {
    EXPECT_EQ(LoadBlockBitmap(Strip(32, 288)), 32);
    EXPECT_TRUE(FieldPaint.UseBlockBitmaps);
    for (int k = 0; k < 9; ++k) {
        ASSERT_TRUE(FieldPaint.BlockBitmaps[k]);
        EXPECT_EQ(FieldPaint.BlockBitmaps[k]->Width(), 32);
        EXPECT_EQ(FieldPaint.BlockBitmaps[k]->Height(), 32);
        EXPECT_EQ(FieldPaint.BlockBitmaps[k]->PixelFormat(), pfDevice);
        for (int y = 0; y < 32; ++y)
            ASSERT_EQ(SourceRow(*FieldPaint.BlockBitmaps[k], y), 32 * k + y);
    }
    EXPECT_EQ(FieldPaint.BlockBitmaps[0]->Image().pixel(31, 0), qRgb(0, 0, 31));
}

TEST_F(Tiles, AShortStripLeavesTheUncoveredTilePixelsWhite) {
    EXPECT_EQ(LoadBlockBitmap(Strip(32, 100)), 32);
    for (int k = 0; k < 9; ++k)
        for (int y = 0; y < 32; ++y) {
            const int row = 32 * k + y;
            ASSERT_EQ(SourceRow(*FieldPaint.BlockBitmaps[k], y), row < 100 ? row : -1)
                << k << " " << y;
        }
}

TEST_F(Tiles, FailedLoadsSwitchTilesOffAndKeepTheOldOnes) {
    ASSERT_EQ(LoadBlockBitmap(Strip(8, 72)), 8);
    const TBitmap* old = FieldPaint.BlockBitmaps[4].get();
    test::WriteFile(dir.filePath("text.bmp"), "kein Bild");
    for (const std::string& name : {std::string(), dir.filePath("text.bmp").toStdString(),
                                    dir.filePath("missing.bmp").toStdString()}) {
        FieldPaint.UseBlockBitmaps = true;
        EXPECT_EQ(LoadBlockBitmap(name), 0) << name;
        EXPECT_FALSE(FieldPaint.UseBlockBitmaps);
        EXPECT_EQ(FieldPaint.BlockBitmaps[4].get(), old);
    }
    EXPECT_EQ(LoadBlockBitmap(Strip(16, 144, "second.bmp")), 16);
    EXPECT_TRUE(FieldPaint.UseBlockBitmaps);
    for (const auto& tile : FieldPaint.BlockBitmaps) EXPECT_EQ(tile->Width(), 16);
}

// A strip one pixel high is small, but each of its nine tiles is as tall as it is wide: the
// tiles together keep to the strip's own limit of 64 MiB.
TEST_F(Tiles, TilesAsLargeAsTheLimitLoadAndLargerOnesAreRefused) {
    ASSERT_EQ(LoadBlockBitmap(Strip(8, 72)), 8);
    EXPECT_EQ(LoadBlockBitmap(Strip(1366, 1)), 0);
    EXPECT_FALSE(FieldPaint.UseBlockBitmaps);
    for (const auto& tile : FieldPaint.BlockBitmaps) EXPECT_EQ(tile->Width(), 8);
    EXPECT_EQ(LoadBlockBitmap(Strip(1365, 1)), 1365);
    EXPECT_EQ(FieldPaint.BlockBitmaps[8]->Height(), 1365);
}

} // namespace
} // namespace brikkado
