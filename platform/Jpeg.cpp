#include "platform/Jpeg.h"

#include <QFile>
#include <QFileInfo>

#include <bit>
#include <csetjmp>
#include <cstdint>
#include <cstdio> // before the decoder's header, which needs FILE
#include <stdexcept>
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/FileReplace.h"

namespace brikkado {

namespace {

// The decoder's own error handling jumps back here; it is C and cannot carry an exception.
// Only warnings that leave the picture whole are taken: stray bytes before a marker, an
// unknown JFIF revision or Adobe transform code, a damaged colour profile (which is not
// used). Everything else (premature end, data the decoder had to make up, a broken
// progression) is damage.
struct TErrors {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    bool Damaged = false;

    static void Exit(j_common_ptr info) { std::longjmp(Of(info).Jump, 1); }
    static void Message(j_common_ptr info, int level) {
        if (level >= 0) return; // trace messages
        const int code = info->err->msg_code;
        if (code != JWRN_EXTRANEOUS_DATA && code != JWRN_JFIF_MAJOR && code != JWRN_ADOBE_XFORM &&
            code != JWRN_BOGUS_ICC)
            Of(info).Damaged = true;
    }
    static void Progress(j_common_ptr info) {
        if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > MaxJpegScans) Exit(info);
    }
    static TErrors& Of(j_common_ptr info) { return *reinterpret_cast<TErrors*>(info->err); }
};

// Pixels straight in the layout of QImage::Format_RGB32, alpha 0xFF.
constexpr J_COLOR_SPACE DeviceLayout =
    std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// Adobe's CMYK, stored inverted as Photoshop writes it, to the device format.
void CmykToDevice(const JSAMPLE* cmyk, int width, std::uint32_t* out) {
    for (int x = 0; x < width; ++x, cmyk += 4) {
        const std::uint32_t k = cmyk[3];
        out[x] = 0xFF000000u | (k * cmyk[0] / 255) << 16 | (k * cmyk[1] / 255) << 8 |
                 (k * cmyk[2] / 255);
    }
}

// Steps that may end in the decoder's jump. The objects they touch live outside them, so
// that nothing with a destructor is skipped.
class TDecoder {
public:
    explicit TDecoder(const std::string& bytes) {
        Info.err = jpeg_std_error(&Errors.Manager);
        Errors.Manager.error_exit = TErrors::Exit;
        Errors.Manager.emit_message = TErrors::Message;
        Monitor.progress_monitor = TErrors::Progress;
        if (setjmp(Errors.Jump)) return;
        jpeg_create_decompress(&Info);
        Created = true;
        Info.progress = &Monitor;
        // Enough for the largest picture accepted, progressive CMYK included; beyond it the
        // decoder stops instead of asking for more.
        Info.mem->max_memory_to_use = long(2 * JpegAllocationLimitMiB) << 20;
        jpeg_mem_src(&Info, reinterpret_cast<const unsigned char*>(bytes.data()),
                     static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&Info, TRUE);
        Info.out_color_space =
            Info.jpeg_color_space == JCS_CMYK || Info.jpeg_color_space == JCS_YCCK ? JCS_CMYK
                                                                                   : DeviceLayout;
        HeaderRead = !Errors.Damaged;
    }
    ~TDecoder() {
        if (Created) jpeg_destroy_decompress(&Info);
    }
    TDecoder(const TDecoder&) = delete;
    TDecoder& operator=(const TDecoder&) = delete;

    bool HeaderRead = false;
    int Width() const { return int(Info.image_width); }
    int Height() const { return int(Info.image_height); }

    // Every row of the picture into image, which has its size; false when the data is damaged.
    bool Decode(QImage& image) {
        if (setjmp(Errors.Jump)) return false;
        jpeg_start_decompress(&Info);
        const bool cmyk = Info.out_color_space == JCS_CMYK;
        if (cmyk) Row.resize(std::size_t(Info.output_width) * 4);
        while (Info.output_scanline < Info.output_height) {
            auto* line =
                reinterpret_cast<std::uint32_t*>(image.scanLine(int(Info.output_scanline)));
            JSAMPROW target = cmyk ? Row.data() : reinterpret_cast<JSAMPROW>(line);
            if (jpeg_read_scanlines(&Info, &target, 1) != 1) return false;
            if (cmyk) CmykToDevice(Row.data(), image.width(), line);
        }
        jpeg_finish_decompress(&Info);
        return !Errors.Damaged;
    }

private:
    jpeg_decompress_struct Info{};
    TErrors Errors;
    jpeg_progress_mgr Monitor{};
    std::vector<JSAMPLE> Row;
    bool Created = false;
};

} // namespace

void TJPEGImage::LoadFromFile(const std::string& name) {
    const auto unreadable = [&] {
        return std::runtime_error("Die JPEG-Datei „" + name + "“ kann nicht gelesen werden.");
    };
    const QString fileName = QString::fromStdString(name);
    const QFileInfo info(fileName);
    // No JPEG is larger than its largest accepted picture; a FIFO or a device never ends.
    QFile file(fileName);
    if (!info.isFile() || !info.isReadable() ||
        info.size() > qint64(JpegAllocationLimitMiB) << 20 || !file.open(QIODevice::ReadOnly))
        throw unreadable();
    std::string bytes;
    if (!ReadAtMost(file, qint64(JpegAllocationLimitMiB) << 20, bytes)) throw unreadable();
    TDecoder decoder(bytes);
    if (!decoder.HeaderRead || decoder.Width() < 1 || decoder.Height() < 1) throw unreadable();
    if (std::int64_t(decoder.Width()) * decoder.Height() * 4 > std::int64_t(JpegAllocationLimitMiB)
                                                                   << 20)
        throw unreadable();
    QImage image(decoder.Width(), decoder.Height(), QImage::Format_RGB32);
    if (image.isNull()) throw std::runtime_error("Nicht genug Speicher für ein Bild.");
    if (!decoder.Decode(image)) throw unreadable();
    FImage = std::move(image);
}

} // namespace brikkado
