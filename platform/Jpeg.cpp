#include "platform/Jpeg.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdint>
#include <cstdio> // before the decoder's header, which needs FILE
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/FileReplace.h"
#include "platform/Memory.h"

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

    // The decoder reports to these handlers, and the monitor counts its scans.
    void Attach(jpeg_decompress_struct& info, jpeg_progress_mgr& monitor) {
        info.err = jpeg_std_error(&Manager);
        Manager.error_exit = Exit;
        Manager.emit_message = Message;
        monitor.progress_monitor = Progress;
    }
};

// A new decoder that reports its scans to the monitor. Enough memory for the largest picture
// accepted, progressive CMYK included (whose coefficients it holds whole), as far as the
// process may still take it; beyond that it stops instead of asking for more. May end in the
// decoder's jump.
void CreateDecoder(jpeg_decompress_struct& info, jpeg_progress_mgr& monitor) {
    jpeg_create_decompress(&info);
    info.progress = &monitor;
    info.mem->max_memory_to_use = long(
        std::clamp<std::int64_t>(MemoryRoom(), 1 << 20, std::int64_t(JpegDecoderMemoryMiB) << 20));
}

bool IsFourColour(const jpeg_decompress_struct& info) {
    return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
}

std::runtime_error Unreadable(const std::string& name) {
    return std::runtime_error("Die JPEG-Datei „" + name + "“ kann nicht gelesen werden.");
}

// Pixels straight in the layout of QImage::Format_RGB32, alpha 0xFF.
constexpr J_COLOR_SPACE DeviceLayout =
    std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// Adobe's CMYK, stored inverted as Photoshop writes it: a colour channel of the pixel.
std::uint32_t Inked(const JSAMPLE* cmyk, int channel) {
    return std::uint32_t(cmyk[3]) * cmyk[channel] / 255;
}

// To the device format.
void CmykToDevice(const JSAMPLE* cmyk, int width, std::uint32_t* out) {
    for (int x = 0; x < width; ++x, cmyk += 4)
        out[x] = 0xFF000000u | Inked(cmyk, 0) << 16 | Inked(cmyk, 1) << 8 | Inked(cmyk, 2);
}

// To 24 bits, blue first.
void CmykToBgr(const JSAMPLE* cmyk, int width, std::uint8_t* out) {
    for (int x = 0; x < width; ++x, cmyk += 4, out += 3)
        for (int c = 0; c < 3; ++c) out[c] = std::uint8_t(Inked(cmyk, 2 - c));
}

// Steps that may end in the decoder's jump. The objects they touch live outside them, so
// that nothing with a destructor is skipped.
class TDecoder {
public:
    explicit TDecoder(const std::string& bytes) {
        Errors.Attach(Info, Monitor);
        if (setjmp(Errors.Jump)) return;
        CreateDecoder(Info, Monitor);
        Created = true;
        jpeg_mem_src(&Info, reinterpret_cast<const unsigned char*>(bytes.data()),
                     static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&Info, TRUE);
        Info.out_color_space = IsFourColour(Info) ? JCS_CMYK : DeviceLayout;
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

// The file read a piece at a time, at most MaxJpegFileBytes of it. Its end, wherever it comes,
// is told as libjpeg's own sources tell it: a warning (which makes the picture damaged), then
// an end-of-picture marker.
struct TFileSource {
    jpeg_source_mgr Manager; // first: the decoder knows the source by it
    std::FILE* File = nullptr;
    std::int64_t Left = MaxJpegFileBytes;
    JOCTET Buffer[64 * 1024];

    explicit TFileSource(std::FILE* file) : Manager{}, File(file) {
        Manager.init_source = [](j_decompress_ptr) {};
        Manager.fill_input_buffer = Fill;
        Manager.skip_input_data = Skip;
        Manager.resync_to_restart = jpeg_resync_to_restart;
        Manager.term_source = [](j_decompress_ptr) {};
    }
    static TFileSource& Of(j_decompress_ptr info) {
        return *reinterpret_cast<TFileSource*>(info->src);
    }
    static boolean Fill(j_decompress_ptr info) {
        TFileSource& source = Of(info);
        std::size_t n = 0;
        if (source.Left > 0)
            n = std::fread(source.Buffer, 1,
                           std::size_t(std::min<std::int64_t>(sizeof source.Buffer, source.Left)),
                           source.File);
        source.Left -= std::int64_t(n);
        if (n == 0) {
            WARNMS(info, JWRN_JPEG_EOF);
            source.Buffer[0] = 0xFF;
            source.Buffer[1] = JPEG_EOI;
            n = 2;
        }
        source.Manager.next_input_byte = source.Buffer;
        source.Manager.bytes_in_buffer = n;
        return TRUE;
    }
    static void Skip(j_decompress_ptr info, long count) {
        jpeg_source_mgr& manager = Of(info).Manager;
        if (count <= 0) return;
        while (std::size_t(count) > manager.bytes_in_buffer) {
            count -= long(manager.bytes_in_buffer);
            Fill(info);
        }
        manager.next_input_byte += count;
        manager.bytes_in_buffer -= std::size_t(count);
    }
};

std::FILE* OpenFile(const std::string& name) {
    const QString fileName = QString::fromStdString(name);
    const QFileInfo info(fileName);
    if (!info.isFile() || !info.isReadable()) return nullptr; // a FIFO or a device never ends
#ifdef _WIN32
    return _wfopen(fileName.toStdWString().c_str(), L"rb");
#else
    return std::fopen(QFile::encodeName(fileName).constData(), "rb");
#endif
}

} // namespace

// The decoder over a file, and the window it delivers. As in TDecoder, each step that may end
// in the decoder's jump touches only objects that live outside it.
class TJPEGRows::TStream {
public:
    TStream(const std::string& name, std::FILE* file)
        : Name(name), File(file, &std::fclose), Source(file) {
        Errors.Attach(Info, Monitor);
        if (!Guarded([this] {
                CreateDecoder(Info, Monitor);
                Created = true;
                Info.src = &Source.Manager;
                jpeg_read_header(&Info, TRUE);
            }) ||
            Errors.Damaged || Info.image_width < 1 || Info.image_height < 1) {
            if (Created) jpeg_destroy_decompress(&Info); // no destructor runs after a throw here
            throw Unreadable(Name);
        }
        Cmyk = IsFourColour(Info);
        Info.out_color_space = Cmyk ? JCS_CMYK : JCS_EXT_BGR;
    }
    ~TStream() {
        if (Created) jpeg_destroy_decompress(&Info);
    }
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    int Width() const { return int(Info.image_width); }
    int Height() const { return int(Info.image_height); }

    void SetWindow(int left, int top, int width, int height) {
        Rows = height;
        Columns = width;
        if (!Guarded([&] { StartWindow(left, top, width); }) || Errors.Damaged)
            throw Unreadable(Name);
    }

    // The decoder's row, which begins left of the window; four-colour rows are converted.
    std::size_t RowBytes() const { return Cmyk ? 3 * std::size_t(Columns) : Line.size(); }

    const std::uint8_t* Row(int y, std::uint8_t* buffer) {
        if (y < Next || y >= Rows) throw Unreadable(Name);
        if (!Guarded([&] {
                if (y > Next) jpeg_skip_scanlines(&Info, JDIMENSION(y - Next));
                JSAMPROW target = Cmyk ? Line.data() : buffer;
                Read = jpeg_read_scanlines(&Info, &target, 1) == 1;
            }) ||
            !Read || Errors.Damaged) // damage fails the picture: no need to decode on
            throw Unreadable(Name);
        Next = y + 1;
        if (!Cmyk) return buffer + 3 * std::size_t(Shift);
        CmykToBgr(Line.data() + 4 * std::size_t(Shift), Columns, buffer);
        return buffer;
    }

    // The rows below the window are passed over all but the last, which is read: a skip to
    // the very end would leave the rest of the data unread, and its damage unseen.
    void Finish() {
        if (!Guarded([this] {
                const JDIMENSION left = Info.output_height - Info.output_scanline;
                if (left > 1) jpeg_skip_scanlines(&Info, left - 1);
                JSAMPROW target = Line.data();
                if (left > 0) jpeg_read_scanlines(&Info, &target, 1);
                Read = jpeg_finish_decompress(&Info);
            }) ||
            !Read || Errors.Damaged)
            throw Unreadable(Name);
    }

private:
    template <typename TStep> bool Guarded(TStep&& step) {
        if (setjmp(Errors.Jump)) return false;
        step();
        return true;
    }

    // The columns are decoded to whole blocks, one block more on each side where there is
    // one: a window's edge pixel is then upsampled from its real neighbours, as in the whole
    // picture, not from a copy of itself.
    void StartWindow(int left, int top, int width) {
        jpeg_start_decompress(&Info);
        const int block = Info.max_h_samp_factor * DCTSIZE;
        const int from = std::max(0, left - block);
        const int to = std::min(int(Info.output_width), left + width + block);
        JDIMENSION x = JDIMENSION(from), w = JDIMENSION(to - from);
        if (w < Info.output_width) jpeg_crop_scanline(&Info, &x, &w);
        Shift = left - int(x);
        Line.resize(std::size_t(Info.output_width) * std::size_t(Info.output_components));
        if (top > 0) jpeg_skip_scanlines(&Info, JDIMENSION(top));
    }

    std::string Name;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> File;
    TFileSource Source;
    jpeg_decompress_struct Info{};
    TErrors Errors;
    jpeg_progress_mgr Monitor{};
    std::vector<JSAMPLE> Line;
    bool Created = false, Cmyk = false, Read = false;
    int Rows = 0, Columns = 0, Shift = 0, Next = 0;
};

TJPEGRows::TJPEGRows(const std::string& name) {
    std::FILE* file = OpenFile(name);
    if (!file) throw Unreadable(name);
    FStream = std::make_unique<TStream>(name, file);
}

TJPEGRows::~TJPEGRows() = default;

int TJPEGRows::Width() const {
    return FStream->Width();
}

int TJPEGRows::Height() const {
    return FStream->Height();
}

void TJPEGRows::SetWindow(int left, int top, int width, int height) {
    FStream->SetWindow(left, top, width, height);
}

std::size_t TJPEGRows::RowBytes() const {
    return FStream->RowBytes();
}

const std::uint8_t* TJPEGRows::Row(int y, std::uint8_t* buffer) {
    return FStream->Row(y, buffer);
}

void TJPEGRows::Finish() {
    FStream->Finish();
}

void TJPEGImage::LoadFromFile(const std::string& name) {
    const auto unreadable = [&] { return Unreadable(name); };
    std::string bytes;
    if (ReadWholeFile(name, MaxJpegFileBytes, bytes) != TFileRead::Read) throw unreadable();
    TDecoder decoder(bytes);
    if (!decoder.HeaderRead || decoder.Width() < 1 || decoder.Height() < 1) throw unreadable();
    if (!FitsJpegAllocationLimit(decoder.Width(), decoder.Height())) throw unreadable();
    QImage image(decoder.Width(), decoder.Height(), QImage::Format_RGB32);
    if (image.isNull()) throw std::runtime_error("Nicht genug Speicher für ein Bild.");
    if (!decoder.Decode(image)) throw unreadable();
    FImage = std::move(image);
}

} // namespace brikkado
