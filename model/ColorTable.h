// The colour table: [0] the field's background, [k] the blocks of colour index k (1 to
// MaxColors), each 0x00BBGGRR (red in the lowest byte, the top byte 0); and its defaults.
#pragma once

#include <array>
#include <cstdint>

#include "model/Field.h"

namespace brikkado {

using TColorTable = std::array<std::uint32_t, MaxColors + 1>;

inline constexpr TColorTable DefaultColors = {0x00302010, 0x000000C0, 0x0000C000, 0x00C00000,
                                              0x00C0C000, 0x00C000C0, 0x0000C0C0, 0x00C0C0C0,
                                              0x00ABCDEF, 0x00FEDCBA};

} // namespace brikkado
