// The application's one pseudo-random generator: seeded once at start-up, drawn from by
// every new game.
#pragma once

#include <cstdint>

namespace brikkado {

// Starts the sequence anew; the same seed gives the same boards.
void Randomize(std::uint32_t seed);

// A uniformly distributed integer in 0 .. n - 1; 0 when n < 1.
int Random(int n);

} // namespace brikkado
