// Rows made on a thread of their own ahead of the one that takes them, in order: two stages
// of work on a large picture (decoding, resampling) then take about as long as the slower of
// them, not both together. The rows go through a ring of Depth slots; a slot is made again
// only once a later row was taken, so that a row taken stays valid until the next is taken.
// A side that has to wait is woken only when Batch rows are ready for it: on a virtual
// machine a wake-up per row costs more than the rows. An error of the maker reaches the taker.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace brikkado {

template <typename TSlot> class TRowsAhead {
public:
    // make(r, slot) makes row r into its slot, for r = 0 .. count - 1; then finish() runs
    // there too. Each slot starts as a copy of blank.
    TRowsAhead(
        int count, const TSlot& blank, std::function<void(int, TSlot&)> make,
        std::function<void()> finish = [] {})
        : Count(count), Ring(Depth, blank), Make(std::move(make)), AtEnd(std::move(finish)),
          Worker([this] { Run(); }) {}
    ~TRowsAhead() {
        {
            std::lock_guard<std::mutex> lock(Mutex);
            Stopped = true;
        }
        Changed.notify_all();
        Worker.join();
    }
    TRowsAhead(const TRowsAhead&) = delete;
    TRowsAhead& operator=(const TRowsAhead&) = delete;

    // Row y's slot, y above the one taken before (rows between are passed over).
    TSlot& Take(int y) {
        std::unique_lock<std::mutex> lock(Mutex);
        Taken = y;
        if (MakerWaiting && MakerCanGoOn()) Changed.notify_all();
        if (Made <= y && !Failure) {
            // Woken when a batch is made, or the last row there is.
            TakerWants = std::min(y + Batch, Count - 1);
            TakerWaiting = true;
            Changed.wait(lock, [&] { return Made > y || Failure; });
            TakerWaiting = false;
        }
        if (Failure) std::rethrow_exception(Failure);
        return Ring[std::size_t(y % Depth)];
    }

    // Waits for every row and the finish; rethrows the maker's error.
    void Finish() {
        std::unique_lock<std::mutex> lock(Mutex);
        Taken = Count + Depth;
        TakerWants = Count;
        TakerWaiting = true;
        Changed.notify_all();
        Changed.wait(lock, [&] { return Done || Failure; });
        TakerWaiting = false;
        if (Failure) std::rethrow_exception(Failure);
    }

private:
    static constexpr int Depth = 128;
    static constexpr int Batch = 64; // rows a waiting side is let to fall behind before waking

    // Row Next may be made once its slot's last row is taken; a waiting maker goes on once a
    // batch of slots is free.
    bool MakerCanGoOn() const { return Next < Taken + Depth - Batch || Stopped; }

    void Run() {
        try {
            for (int r = 0; r < Count; ++r) {
                {
                    std::unique_lock<std::mutex> lock(Mutex);
                    Next = r;
                    if (!Stopped && r >= Taken + Depth) {
                        MakerWaiting = true;
                        Changed.wait(lock, [&] { return MakerCanGoOn(); });
                        MakerWaiting = false;
                    }
                    if (Stopped) return;
                }
                Make(r, Ring[std::size_t(r % Depth)]);
                std::lock_guard<std::mutex> lock(Mutex);
                Made = r + 1;
                if (TakerWaiting && Made > TakerWants) Changed.notify_all();
            }
            AtEnd();
            std::lock_guard<std::mutex> lock(Mutex);
            Done = true;
        } catch (...) {
            std::lock_guard<std::mutex> lock(Mutex);
            Failure = std::current_exception();
        }
        Changed.notify_all();
    }

    const int Count;
    std::vector<TSlot> Ring;
    std::function<void(int, TSlot&)> Make;
    std::function<void()> AtEnd;
    std::mutex Mutex;
    std::condition_variable Changed;
    int Made = 0, Taken = -1, Next = 0, TakerWants = 0;
    bool Done = false, Stopped = false, MakerWaiting = false, TakerWaiting = false;
    std::exception_ptr Failure;
    std::thread Worker; // last: it starts once everything it uses is there
};

} // namespace brikkado
