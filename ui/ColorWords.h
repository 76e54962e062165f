// Colours in the words a player would use for them: what a screen reader says of a block or
// a swatch.
#pragma once

#include <QString>

#include "platform/Graphics.h"

namespace brikkado {

// The German name of the named colour nearest to c (by how far apart the eye sees them).
QString ColorWord(TColor c);

} // namespace brikkado
