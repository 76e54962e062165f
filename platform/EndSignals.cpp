#include "platform/EndSignals.h"

#ifndef _WIN32
#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#endif

namespace brikkado {

#ifndef _WIN32

namespace {

constexpr std::array<int, 3> EndSignals = {SIGTERM, SIGHUP, SIGINT};

int WakeFd = -1; // the end of the pair the handler writes to

// All a handler may do: one byte down the pair, errno as it was.
void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(WakeFd, &byte, 1);
    errno = saved;
}

} // namespace

struct TEndSignals::TState {
    int Pair[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> Notifier;
    std::array<struct sigaction, EndSignals.size()> Before{};
    std::array<bool, EndSignals.size()> Taken{};
};

TEndSignals::TEndSignals(std::function<void()> onEnd) : FState(std::make_unique<TState>()) {
    TState& s = *FState;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s.Pair) != 0) return;
    // A full pair must never block the handler; what is in it already wakes the loop.
    fcntl(s.Pair[0], F_SETFL, O_NONBLOCK);
    fcntl(s.Pair[1], F_SETFL, O_NONBLOCK);
    WakeFd = s.Pair[0];
    s.Notifier = std::make_unique<QSocketNotifier>(s.Pair[1], QSocketNotifier::Read);
    QObject::connect(s.Notifier.get(), &QSocketNotifier::activated, s.Notifier.get(),
                     [fd = s.Pair[1], onEnd = std::move(onEnd)] {
                         char bytes[64];
                         while (read(fd, bytes, sizeof bytes) > 0) {
                         }
                         onEnd();
                     });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // A signal ignored from the start (nohup) stays ignored.
    for (std::size_t i = 0; i < EndSignals.size(); ++i)
        s.Taken[i] = sigaction(EndSignals[i], nullptr, &s.Before[i]) == 0 &&
                     s.Before[i].sa_handler != SIG_IGN &&
                     sigaction(EndSignals[i], &action, nullptr) == 0;
}

TEndSignals::~TEndSignals() {
    TState& s = *FState;
    for (std::size_t i = 0; i < EndSignals.size(); ++i)
        if (s.Taken[i]) sigaction(EndSignals[i], &s.Before[i], nullptr);
    s.Notifier.reset();
    WakeFd = -1;
    for (const int fd : s.Pair)
        if (fd >= 0) close(fd);
}

#else

struct TEndSignals::TState {};

TEndSignals::TEndSignals(std::function<void()>) : FState(std::make_unique<TState>()) {}

TEndSignals::~TEndSignals() = default;

#endif

} // namespace brikkado
