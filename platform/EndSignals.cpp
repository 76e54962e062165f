#include "platform/EndSignals.h"

#ifndef _WIN32
#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace brikkado {

#ifndef _WIN32

namespace {

int WakeFd = -1; // the end of the pair the handler writes to

// All a handler may do: one byte down the pair, errno as it was.
void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(WakeFd, &byte, 1);
    errno = saved;
}

} // namespace

void WatchEndSignals(std::function<void()> onEnd) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
    // A full pair must never block the handler; what is in it already wakes the loop.
    fcntl(pair[0], F_SETFL, O_NONBLOCK);
    fcntl(pair[1], F_SETFL, O_NONBLOCK);
    WakeFd = pair[0];
    auto* notifier =
        new QSocketNotifier(pair[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [fd = pair[1], onEnd = std::move(onEnd)] {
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
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction before = {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}

#else

void WatchEndSignals(std::function<void()>) {}

#endif

} // namespace brikkado
