// A photograph for the benchmarks, written once, row by row, as a baseline JPEG or a
// progressive one.
#pragma once

#include <cstdio> // before the decoder's header, which needs FILE
#include <string>
#include <vector>

#include <jpeglib.h>

namespace brikkado::bench {

// Smooth shapes with some noise, like a photograph more than like a test card.
inline JSAMPLE Sample(int x, int y, int c) {
    const unsigned h = unsigned(x) * 73856093u ^ unsigned(y) * 19349663u ^ unsigned(c) * 83492791u;
    return JSAMPLE((x * (c + 1) / 7 + y * (3 - c) / 5 + (h >> 28)) & 0xFF);
}

// Writes nothing where the file is there already.
inline void WritePhoto(const std::string& name, int w, int h, bool progressive) {
    if (std::FILE* existing = std::fopen(name.c_str(), "rb")) {
        std::fclose(existing);
        return;
    }
    std::FILE* file = std::fopen(name.c_str(), "wb");
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(3 * std::size_t(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) row[3 * std::size_t(x) + c] = Sample(x, y, c);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

} // namespace brikkado::bench
