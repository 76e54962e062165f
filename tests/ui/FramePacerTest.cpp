#include "ui/FramePacer.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/Field.h"
#include "tests/BoardText.h"

namespace brikkado {
namespace {

using namespace std::chrono_literals;

// A move's frames through the pacer, on a clock that moves only when the pacer waits: for
// each frame, whether it was animated and whether it waited.
struct PacedMove {
    std::vector<std::pair<bool, bool>> Frames;
    std::chrono::nanoseconds Now{0};
    bool Waited = false;
    TFramePacer Pacer{[this] { return Now; },
                      [this](std::chrono::nanoseconds until) {
                          Waited = true;
                          Now = until;
                      }};

    std::chrono::nanoseconds Display{0}; // the display's answer to a frame handed to it

    void Play(const test::BoardText& rows, int col, int row, int block, int step) {
        TField board;
        test::SetBoard(board, rows);
        ASSERT_GE(board.MarkGroup(col, row), 2);
        Pacer.StartMove();
        Collapse(board, block, block, step, [&](int dx, int dy) {
            Now += 1ms; // rendering the frame
            Waited = false;
            Pacer.BeforeFrame(16ms);
            Frames.push_back({dx != 0 || dy != 0, Waited});
            Now += Display;
            Pacer.AfterFrame();
        });
    }
};

// The first frame (the group gone) at once, every later one a refresh after the one before:
// the still frame after the clearing and the last step before the blocks land are seen too.
TEST(FramePacer, EveryFrameOfAMoveAfterItsFirstStaysUpForARefresh) {
    PacedMove move;
    move.Play({"ABA", "BBA", "ABA"}, 1, 1, 8, 2); // one fall and one shift of 8 px, 2 a frame
    const std::vector<std::pair<bool, bool>> expected = {
        {false, false},                                           // the group gone, at once
        {true, true},   {true, true}, {true, true}, {true, true}, // the fall
        {true, true},   {true, true}, {true, true}, {true, true}, // the shift
        {false, true},                                            // landed
    };
    EXPECT_EQ(move.Frames, expected);
    EXPECT_EQ(move.Now, 9 * 16ms + 1ms);
    // The next move's first frame goes up at once again.
    move.Frames.clear();
    move.Play({"AA"}, 0, 0, 8, 9);
    EXPECT_EQ(move.Frames, (std::vector<std::pair<bool, bool>>{{false, false}, {false, true}}));
}

// The display's answer to each frame falls inside the refresh: a move of ten frames lasts ten
// refreshes from its first frame's hand-over, whatever the round trip costs up to a refresh.
TEST(FramePacer, TheDisplaysAnswerFallsInsideTheRefresh) {
    for (const auto display : {0ms, 5ms, 14ms}) {
        SCOPED_TRACE(display.count());
        PacedMove move;
        move.Display = display;
        move.Play({"ABA", "BBA", "ABA"}, 1, 1, 8, 2);
        ASSERT_EQ(move.Frames.size(), 10u);
        EXPECT_EQ(move.Now, 1ms + 9 * 16ms + display);
    }
}

// A frame whose drawing took longer than a refresh goes up at once.
TEST(FramePacer, ASlowFrameIsNotDelayedFurther) {
    std::chrono::nanoseconds now{0};
    int waits = 0;
    TFramePacer pacer([&] { return now; }, [&](std::chrono::nanoseconds) { ++waits; });
    pacer.StartMove();
    pacer.AfterFrame();
    now = 20ms;
    pacer.BeforeFrame(16ms);
    EXPECT_EQ(waits, 0);
}

// The wait sleeps until a millisecond before its time and spins the rest, so a sleep that
// ends late (by up to 0.9 ms here) never makes a frame late: it returns within a look at the
// clock (1 us here) of its time, however far off that is.
TEST(FramePacer, TheWaitEndsOnTimeThoughASleepEndsLate) {
    for (const std::chrono::nanoseconds until : {500us, 1000us, 1500us, 16000us, 100000us}) {
        SCOPED_TRACE(until.count());
        std::chrono::nanoseconds now{0};
        TFramePacer::WaitUntil(
            until, [&] { return now += 1us; },
            [&](std::chrono::nanoseconds span) { now += span + 900us; });
        EXPECT_GE(now, until);
        EXPECT_LE(now, until + 1us);
    }
}

} // namespace
} // namespace brikkado
