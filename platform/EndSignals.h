// The signals that end a session on a Unix desktop, taken up in the event loop: a logout or
// shutdown (SIGTERM), a closed terminal (SIGHUP), Ctrl+C (SIGINT).
#pragma once

#include <functional>

namespace brikkado {

// From now on each of those signals calls onEnd from the event loop, never from inside the
// signal handler. Elsewhere (Windows) it does nothing. Call it once.
void WatchEndSignals(std::function<void()> onEnd);

} // namespace brikkado
