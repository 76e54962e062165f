// Every limit the game puts on what it reads, in one place, each with its reason. The readers
// take them as defaults; a test passes a small one to hold the guard at its edge.
#pragma once

#include <cstdint>

namespace brikkado {

// Largest settings file read, in bytes: its index keeps offsets in 31 bits, and no settings
// file comes near it. A larger file is not read, and so never replaced.
inline constexpr std::int64_t MaxIniFileBytes = std::int64_t(512) << 20;

// Largest tile strip or other bitmap accepted, in MiB of decoded pixels: a header that
// claims more is refused before anything is allocated.
inline constexpr int BitmapAllocationLimitMiB = 64;

// Smallest tile of a strip, in pixels a side: smaller blocks than the least block size.
inline constexpr int MinTileSize = 4;

// Largest tile set, in MiB of its nine tiles' pixels: a strip's tiles are as tall as it is
// wide, whatever its height, so together they keep to what one bitmap may hold.
inline constexpr int TileSetLimitMiB = BitmapAllocationLimitMiB;

// Largest decoded JPEG picture accepted, in MiB at 4 bytes a pixel: a 8000 x 6000 photograph
// (183 MiB) loads; a file that claims more is refused before anything is allocated.
inline constexpr int JpegAllocationLimitMiB = 256;
constexpr bool FitsJpegAllocationLimit(std::int64_t width, std::int64_t height) {
    return width * height * 4 <= std::int64_t(JpegAllocationLimitMiB) << 20;
}

// Most memory the JPEG decoder takes, in MiB: a progressive file's coefficients are held
// whole, and a four-colour one of the largest picture accepted needs about twice its pixels.
// Beyond it, or beyond what the process may still take, the decoder stops instead.
inline constexpr int JpegDecoderMemoryMiB = 2 * JpegAllocationLimitMiB;

// Most progressive scans accepted. Real encoders write a dozen or so; each scan costs a pass
// over the whole picture, so a file of thousands would hold up the start for minutes.
inline constexpr int MaxJpegScans = 100;

// Most bytes of a JPEG file read: no photograph comes near it, and a file that never ends
// (a device, a file of the system's) stops there.
inline constexpr std::int64_t MaxJpegFileBytes = std::int64_t(JpegAllocationLimitMiB) << 20;

// Most pixels a side of the field: beyond it no window system shows the field, and the back
// buffer alone would pass a gigabyte. Tiles that would make the field larger are not used.
inline constexpr std::int64_t MaxFieldSide = 16384;

// What every picture leaves free of a limited address space (`ulimit -v`), in MiB: the
// window's own picture on the screen (32 MiB at 3840 x 2160), the stacks of Qt's drawing
// threads, of the decoder's and the scaler's, fonts and the file dialog. Without it Qt cannot
// start the thread a fill waits for, and the game hangs at its next paint.
inline constexpr int MemoryReserveMiB = 192;

// The stack of each of Qt's drawing threads, in KiB: they fill spans and convert rows, and at
// the system's 8 MiB each, a machine of many cores would spend a limited address space on them.
inline constexpr int DrawingThreadStackKiB = 1024;

} // namespace brikkado
