// The fast way to render a frame: band by band of cell rows, each pixel row in one sweep.
#pragma once

#include "render/FrameDrawing.h"

namespace brikkado {

// Renders the frame as RenderCells and DrawBorder would and returns true, where band by band
// gives the same pixels; otherwise draws nothing and returns false.
bool RenderBands(const TFrame& f);

// Lets the band renderer use the processor's wider moves (the default) or not; answers whether
// it now does.
bool BandsUseExtensions(bool allowed);

// How RenderBands swept the last frame it rendered: with the wider moves or the plain ones;
// None when it rendered none (the frame was not one for bands).
enum class TBandSweep { None, Plain, Wide };
TBandSweep LastBandSweep();

} // namespace brikkado
