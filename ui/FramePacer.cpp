#include "ui/FramePacer.h"

#include <thread>

namespace brikkado {

namespace {

std::chrono::nanoseconds SteadyNow() {
    return std::chrono::steady_clock::now().time_since_epoch();
}

// A sleep can end late by a good part of a millisecond; the rest is spun on the clock.
void WaitUntil(std::chrono::nanoseconds until) {
    constexpr std::chrono::milliseconds Spin{1};
    const auto left = until - SteadyNow();
    if (left > Spin) std::this_thread::sleep_for(left - Spin);
    while (SteadyNow() < until) {
    }
}

} // namespace

TFramePacer::TFramePacer() : TFramePacer(SteadyNow, WaitUntil) {}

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
