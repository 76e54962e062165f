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

    // Before a frame goes up: a frame of the animation that follows another waits until
    // interval has passed since that one went up. Any other frame goes up at once.
    void BeforeFrame(bool animated, std::chrono::nanoseconds interval);
    // The frame is on the screen.
    void AfterFrame(bool animated);

private:
    TClock FClock;
    TWait FWait;
    bool FLastAnimated = false;
    std::chrono::nanoseconds FLastShown{0};
};

} // namespace brikkado
