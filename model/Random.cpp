/*
 * Seeding and drawing share one engine, made on first use; without a seed, every run draws the
 * same sequence.
 */
#include "model/Random.h"

#include <random>

namespace brikkado {

namespace {
std::mt19937& Generator() {
    static std::mt19937 generator;
    return generator;
}
} // namespace

void Randomize(std::uint32_t seed) {
    Generator().seed(seed);
}

int Random(int n) {
    if (n < 1) return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(Generator());
}

} // namespace brikkado
