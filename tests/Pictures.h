// Pictures written as text for the tests: one string per pixel row, one character a pixel.
// '.' the background colour, 'A'..'I' the block colours, 'k' black, 'w' white, '?' any other.
#pragma once

#include <QImage>

#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "render/FieldPaint.h"

namespace brikkado::test {

using PictureText = std::vector<std::string>;

// Takes only '.', 'k', 'w' and 'A' to 'I': 'A' gives Colors[1] and 'I' Colors[9], while '?' would
// index -1.
inline TColor ColorOfChar(char ch) {
    if (ch == '.') return FieldPaint.Colors[0];
    if (ch == 'k') return clBlack;
    if (ch == 'w') return clWhite;
    return FieldPaint.Colors[ch - 'A' + 1];
}

inline char CharOfPixel(QRgb pixel) {
    // TColor holds red in the lowest byte and blue in the third, the reverse of QRgb, so #C00000
    // becomes 0x0000C0. Alpha is dropped.
    const TColor c = TColor(qRed(pixel)) | TColor(qGreen(pixel)) << 8 | TColor(qBlue(pixel)) << 16;
    // The background is asked first, so it reads '.' even where it equals black, white or a block
    // colour.
    if (c == FieldPaint.Colors[0]) return '.';
    if (c == clBlack) return 'k';
    if (c == clWhite) return 'w';
    for (int k = 1; k <= 9; ++k)
        if (c == FieldPaint.Colors[k]) return char('A' + k - 1);
    return '?';
}

inline PictureText Picture(const QImage& image) {
    PictureText rows(image.height(), std::string(image.width(), '?'));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) rows[y][x] = CharOfPixel(image.pixel(x, y));
    return rows;
}

inline PictureText Picture(const TBitmap& bitmap) {
    return Picture(bitmap.Image());
}

// Needs at least one row, and the first row sets the width: a shorter row after it would be read
// past its end.
inline QImage ImageOf(const PictureText& rows, QImage::Format format = QImage::Format_RGB32) {
    QImage image(int(rows[0].size()), int(rows.size()), format);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const TColor c = ColorOfChar(rows[y][x]);
            image.setPixel(x, y, qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        }
    return image;
}

} // namespace brikkado::test
