#include "platform/Jpeg.h"

#include <QImageReader>
#include <QLoggingCategory>

#include <cstring>
#include <stdexcept>

namespace brikkado {

namespace {

// The JPEG reader reports damaged data it can decode around (a truncated file, corrupt
// entropy data) only as a warning, and hands out a patched picture. Those warnings are
// caught while one picture decodes, and turn the load into a failure.
QtMessageHandler PreviousHandler = nullptr;
bool DecoderComplained = false;

void CatchDecoderWarnings(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    if (context.category && std::strcmp(context.category, "qt.gui.imageio.jpeg") == 0) {
        DecoderComplained = true;
        return;
    }
    if (PreviousHandler) PreviousHandler(type, context, msg);
}

class TDecoderWatch {
public:
    TDecoderWatch() {
        DecoderComplained = false;
        PreviousHandler = qInstallMessageHandler(CatchDecoderWarnings);
    }
    ~TDecoderWatch() { qInstallMessageHandler(PreviousHandler); }
    TDecoderWatch(const TDecoderWatch&) = delete;
    TDecoderWatch& operator=(const TDecoderWatch&) = delete;
};

} // namespace

void TJPEGImage::LoadFromFile(const std::string& name) {
    QImageReader reader(QString::fromStdString(name), "jpeg");
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    reader.setAllocationLimit(JpegAllocationLimitMiB);
    QImage image;
    bool read = false;
    {
        TDecoderWatch watch;
        read = reader.read(&image) && !DecoderComplained;
    }
    if (!read) throw std::runtime_error("Die JPEG-Datei „" + name + "“ kann nicht gelesen werden.");
    image = image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) throw std::runtime_error("Nicht genug Speicher für ein Bild.");
    FImage = image;
}

} // namespace brikkado
