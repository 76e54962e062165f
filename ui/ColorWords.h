// Colours as a player sees them: in the words a player would use (what a screen reader says
// of a block or a swatch), and how well one stands out from another.
#pragma once

#include <QString>

#include "platform/Graphics.h"

namespace brikkado {

// The German name of the named colour nearest to c (by how far apart the eye sees them).
QString ColorWord(TColor c);

// WCAG's contrast ratio of two colours, 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);

} // namespace brikkado
