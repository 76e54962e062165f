// Windows bitmap files written byte by byte, so that the reader is tested against files it
// did not write itself.
#pragma once

#include <QFile>
#include <QRgb>

#include <cstdint>
#include <functional>
#include <string>

namespace brikkado::test {

// bits: 1 or 8 (a palette of the first 2 or 256 colours that pixel() returns, indexed by
// value), 24 or 32. pixel(x, y) gives the colour, or for palette files the palette index.
inline std::string BmpBytes(int width, int height, int bits,
                            const std::function<std::uint32_t(int, int)>& pixel,
                            const std::function<QRgb(int)>& palette = {}) {
    const int colours = bits <= 8 ? (1 << bits) : 0;
    const int stride = ((width * bits + 31) / 32) * 4;
    const std::uint32_t offset = 14 + 40 + 4 * colours;
    const std::uint32_t size = offset + std::uint32_t(stride * height);
    std::string out;
    auto u16 = [&](std::uint32_t v) { out += char(v & 0xFF), out += char((v >> 8) & 0xFF); };
    auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    out += "BM";
    u32(size), u32(0), u32(offset);
    u32(40), u32(std::uint32_t(width)), u32(std::uint32_t(height)), u16(1), u16(bits), u32(0);
    u32(std::uint32_t(stride * height)), u32(2835), u32(2835), u32(colours), u32(0);
    for (int i = 0; i < colours; ++i) {
        const QRgb c = palette(i);
        out += char(qBlue(c)), out += char(qGreen(c)), out += char(qRed(c)), out += char(0);
    }
    for (int y = height - 1; y >= 0; --y) { // bottom-up
        std::string row(stride, '\0');
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = pixel(x, y);
            if (bits == 1)
                row[x / 8] = char(row[x / 8] | ((v & 1) << (7 - x % 8)));
            else if (bits == 8)
                row[x] = char(v);
            else {
                const int b = bits / 8;
                row[b * x] = char(qBlue(v)), row[b * x + 1] = char(qGreen(v));
                row[b * x + 2] = char(qRed(v));
                if (b == 4) row[b * x + 3] = char(0xFF);
            }
        }
        out += row;
    }
    return out;
}

// The text as a new settings file holds it: with this system's line ends.
inline std::string NewFileText(std::string text) {
#ifdef _WIN32
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2)
        text.insert(at, 1, '\r');
#endif
    return text;
}

inline void WriteFile(const QString& name, const std::string& bytes) {
    QFile file(name);
    file.open(QIODevice::WriteOnly);
    file.write(bytes.data(), qint64(bytes.size()));
}

} // namespace brikkado::test
