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

} // namespace brikkado
