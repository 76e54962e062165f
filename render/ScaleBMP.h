// Resamples one 24-bit picture to the size of another: separable, per axis a copy, area
// averaging (shrinking) or linear interpolation (enlarging). Keeps no state between calls.
#pragma once

#include "platform/Graphics.h"

namespace brikkado {

// Dest keeps its size and gets the resampled picture of Source. Both end up 24 bits a
// pixel, Source included. A null argument does nothing. Both need at least one pixel.
void ScaleBitmap(TBitmap* Source, TBitmap* Dest);

// Where the processor has them, fused multiply-adds and AVX take part; the results are the
// same bit for bit. For the tests that hold the ways to each other: allows or forbids them,
// and answers whether any is now used.
bool ScalerUsesExtensions(bool allowed);

} // namespace brikkado
