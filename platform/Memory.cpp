#include "platform/Memory.h"

#include <algorithm>
#include <climits>
#include <fstream>

#include "platform/Limits.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace brikkado {

namespace {

#if defined(__linux__)
// The soft limit less what is mapped already: the whole address space against RLIMIT_AS, the
// data and stack against RLIMIT_DATA, which the kernel counts them against.
std::int64_t LimitsLeft() {
    std::int64_t size = 0, resident = 0, shared = 0, text = 0, library = 0, data = 0;
    std::ifstream statm("/proc/self/statm");
    if (!(statm >> size >> resident >> shared >> text >> library >> data)) return INT64_MAX;
    const std::int64_t page = sysconf(_SC_PAGESIZE);
    std::int64_t left = INT64_MAX;
    const auto against = [&](int resource, std::int64_t used) {
        rlimit limit{};
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            left = std::min(left, std::int64_t(limit.rlim_cur) - used * page);
    };
    against(RLIMIT_AS, size);
    against(RLIMIT_DATA, data);
    return left;
}
#else
std::int64_t LimitsLeft() {
    return INT64_MAX;
}
#endif

} // namespace

std::function<std::int64_t()> MemoryLeft = LimitsLeft;

std::int64_t MemoryRoom() {
    const std::int64_t left = MemoryLeft();
    return left == INT64_MAX ? left : left - (std::int64_t(MemoryReserveMiB) << 20);
}

bool MemoryFits(std::int64_t bytes) {
    return bytes <= MemoryRoom();
}

void ShareOneHeap() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

} // namespace brikkado
