// What the processor offers beyond the instructions the game is built for, detected once for
// every unit that has a faster path for it.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BRIKKADO_X86 1
#include <immintrin.h>
#else
#define BRIKKADO_X86 0
#endif

namespace brikkado {

struct TProcessorFeatures {
    bool Ssse3 = false; // byte shuffles
    bool Avx = false;
    bool FusedMultiplyAdd = false;
    bool Avx512F = false; // whole cache lines in one move
};

// All false where the game is built for another processor or compiler.
const TProcessorFeatures& ProcessorFeatures();

} // namespace brikkado
