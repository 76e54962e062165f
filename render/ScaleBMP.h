// Resamples one 24-bit picture to the size of another: separable, per axis a copy, area
// averaging (shrinking) or linear interpolation (enlarging). Keeps no state between calls.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/Graphics.h"

namespace brikkado {

// A 24-bit picture given row by row: Row(y) for y in 0 .. Height - 1, asked in increasing
// order (rows may be passed over, none is asked twice), each valid until the next is asked.
struct TScaleSource {
    int Width = 0, Height = 0;
    std::function<const std::uint8_t*(int y)> Row;
};

// Dest keeps its size and gets the resampled picture of Source. Both end up 24 bits a
// pixel, Source included. A null argument does nothing. Both need at least one pixel.
void ScaleBitmap(TBitmap* Source, TBitmap* Dest);

// The same resampling from rows made as they are asked for (a decoder's), with the same
// results: Dest keeps its size and becomes 24 bits a pixel. A null Dest does nothing.
void ScaleRows(const TScaleSource& Source, TBitmap* Dest);
// The same, each row put into Dest in the device format as it is made, as SetPixelFormat
// (pfDevice) would convert it afterwards: the 24-bit picture is never there whole.
void ScaleRowsToDevice(const TScaleSource& Source, TBitmap* Dest);

// Where the processor has them, fused multiply-adds and AVX take part; the results are the
// same bit for bit. For the tests that hold the ways to each other: allows or forbids them,
// and answers whether any is now used.
bool ScalerUsesExtensions(bool allowed);

} // namespace brikkado
