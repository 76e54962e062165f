#include "ui/FramePacer.h"

#include <gtest/gtest.h>

#include "model/Field.h"
#include "tests/BoardText.h"

namespace brikkado {
namespace {

using namespace std::chrono_literals;

// A move's frames through the pacer, on a clock that moves only when the pacer waits.
struct PacedMove {
    int Frames = 0, Animated = 0, Waits = 0;
    std::chrono::nanoseconds Now{0};

    void Play(const test::BoardText& rows, int col, int row, int block, int step) {
        TField board;
        test::SetBoard(board, rows);
        TFramePacer pacer([this] { return Now; },
                          [this](std::chrono::nanoseconds until) {
                              ++Waits;
                              Now = until;
                          });
        ASSERT_GE(board.MarkGroup(col, row), 2);
        Collapse(board, block, block, step, [&](int dx, int dy) {
            const bool animated = dx != 0 || dy != 0;
            Now += 1ms; // rendering the frame
            pacer.BeforeFrame(animated, 16ms);
            ++Frames;
            Animated += animated;
            pacer.AfterFrame(animated);
        });
    }
};

// One refresh between animation frames, none before the first or around the still frames.
TEST(FramePacer, AMoveOfNFramesWaitsNMinusOneIntervals) {
    PacedMove move;
    move.Play({"ABA", "BBA", "ABA"}, 1, 1, 8, 2); // one fall and one shift of 8 px, 2 a frame
    EXPECT_EQ(move.Animated, 8);
    EXPECT_EQ(move.Frames, 10); // and the frames after the clearing and at the end
    EXPECT_EQ(move.Waits, 7);
    EXPECT_EQ(move.Now, 7 * 16ms + 3ms); // the first animated and the two still ones at once
}

TEST(FramePacer, AStepLargerThanTheBlockWaitsNone) {
    PacedMove move;
    move.Play({"ABA", "BBA", "ABA"}, 1, 1, 8, 9);
    EXPECT_EQ(move.Animated, 0);
    EXPECT_EQ(move.Waits, 0);
}

// A frame whose drawing took longer than a refresh goes up at once.
TEST(FramePacer, ASlowFrameIsNotDelayedFurther) {
    std::chrono::nanoseconds now{0};
    int waits = 0;
    TFramePacer pacer([&] { return now; }, [&](std::chrono::nanoseconds) { ++waits; });
    pacer.AfterFrame(true);
    now = 20ms;
    pacer.BeforeFrame(true, 16ms);
    EXPECT_EQ(waits, 0);
}

} // namespace
} // namespace brikkado
