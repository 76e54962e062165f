#include "ui/FramePacer.h"

#include <thread>

namespace brikkado {

namespace {

std::chrono::nanoseconds SteadyNow() {
    return std::chrono::steady_clock::now().time_since_epoch();
}

} // namespace

void TFramePacer::WaitUntil(std::chrono::nanoseconds until, const TClock& clock,
                            const TSleep& sleep) {
    constexpr std::chrono::milliseconds Spin{1};
    const auto left = until - clock();
    if (left > Spin) sleep(left - Spin);
    while (clock() < until) {
    }
}

TFramePacer::TFramePacer()
    : TFramePacer(SteadyNow, [](std::chrono::nanoseconds until) {
          WaitUntil(until, SteadyNow, [](auto span) { std::this_thread::sleep_for(span); });
      }) {}

TFramePacer::TFramePacer(TClock clock, TWait wait)
    : FClock(std::move(clock)), FWait(std::move(wait)) {}

void TFramePacer::StartMove() {
    FInMove = false;
}

void TFramePacer::BeforeFrame(std::chrono::nanoseconds interval) {
    if (FInMove) {
        const auto due = FLastHandedOver + interval;
        if (FClock() < due) FWait(due);
    }
    FLastHandedOver = FClock();
}

void TFramePacer::AfterFrame() {
    FInMove = true;
}

} // namespace brikkado
