// The signals that end a session on a Unix desktop, taken up in the event loop: a logout or
// shutdown (SIGTERM), a closed terminal (SIGHUP), Ctrl+C (SIGINT).
#pragma once

#include <functional>
#include <memory>

namespace brikkado {

// While it lives, each of those signals calls onEnd from the event loop (a nested one too,
// a message box's), never from inside the signal handler; then the handlers that were there
// before are back. Elsewhere (Windows) it does nothing. One at a time.
class TEndSignals {
public:
    explicit TEndSignals(std::function<void()> onEnd);
    ~TEndSignals();
    TEndSignals(const TEndSignals&) = delete;
    TEndSignals& operator=(const TEndSignals&) = delete;

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

} // namespace brikkado
