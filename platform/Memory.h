// What the system still lets the game take of memory: a limit on the process's address space
// or data (`ulimit -v`, a container's setting) is met by a large field before Qt's drawing
// threads or the window system meet it, where it cannot be told and nothing goes on.
#pragma once

#include <cstdint>
#include <functional>

namespace brikkado {

// Bytes the process may still map under the tightest of its limits; INT64_MAX where none is
// set or none can be read (Windows, a system without /proc). The tests put their own here.
extern std::function<std::int64_t()> MemoryLeft;

// The bytes that can still be taken with MemoryReserveMiB left (INT64_MAX without a limit),
// and whether so many more can.
std::int64_t MemoryRoom();
bool MemoryFits(std::int64_t bytes);

// Every thread's small allocations from one shared heap: glibc gives each thread that
// allocates an arena of its own, each reserving 64 MiB of address space (up to eight a core),
// which a limit on the address space pays for as if it were used. Once, before any thread.
void ShareOneHeap();

} // namespace brikkado
