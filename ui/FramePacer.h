// The pace of the collapse animation: each of its frames stays on the screen for one refresh
// of the screen, so that the player sees the blocks move as far as the step says each frame.
#pragma once

#include <chrono>
#include <functional>

namespace brikkado {

class TFramePacer {
public:
    using TClock = std::function<std::chrono::nanoseconds()>;          // monotonic
    using TWait = std::function<void(std::chrono::nanoseconds until)>; // returns at or after it

    // The steady clock, and a wait that sleeps, then spins the last millisecond.
    TFramePacer();
    TFramePacer(TClock clock, TWait wait);

    // The next frame is a move's first: it goes up at once.
    void StartMove();
    // Before a frame goes up: any frame of a move after its first waits until interval has
    // passed since the one before was handed to the display, so that each one is seen, the
    // still frames (the group gone, the blocks landed) as much as those in motion. The time
    // the display takes to answer for a frame falls inside the interval, not after it.
    void BeforeFrame(std::chrono::nanoseconds interval);
    // The frame is on the screen.
    void AfterFrame();

    // The wait of the default pacer, on any clock: a sleep may end up to a millisecond late,
    // so it ends that much before until, and the rest is spun on the clock.
    using TSleep = std::function<void(std::chrono::nanoseconds)>;
    static void WaitUntil(std::chrono::nanoseconds until, const TClock& clock, const TSleep& sleep);

private:
    TClock FClock;
    TWait FWait;
    bool FInMove = false; // a frame of the current move is up
    std::chrono::nanoseconds FLastHandedOver{0};
};

} // namespace brikkado
