#include "ui/PaintBox.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <cmath>

#include "platform/Display.h"

namespace brikkado {

namespace {
QRect QRectOf(const TRect& r) {
    return {r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top};
}
TRect TRectOf(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
} // namespace

// Inside a paint event the canvas paints at once; outside one, it keeps the drawing for a
// moment and has the box repainted on the spot, in the area it touches, so that the
// drawing reaches the screen before the call returns.
class TPaintBox::TPaintBoxCanvas final : public TCanvas {
public:
    explicit TPaintBoxCanvas(TPaintBox& box) : FBox(box) {}

    using TCanvas::Draw;

    void FillRect(const TRect& rect) override {
        const QRect area = QRectOf(rect);
        const QColor colour = QColorOf(BrushColor);
        Paint(area, [=](QPainter& p) { p.fillRect(area, colour); });
    }

    void LineTo(int x, int y) override {
        const int x0 = FPenX, y0 = FPenY;
        MoveTo(x, y);
        const QRect area = QRect(QPoint(x0, y0), QPoint(x, y)).normalized();
        Paint(area, [=](QPainter& p) {
            LinePixels(x0, y0, x, y, [&](int px, int py) { p.fillRect(px, py, 1, 1, Qt::black); });
        });
    }

    void Draw(int x, int y, const QImage& picture, const TRect& part) override {
        const QRect source = QRectOf(part);
        const QRect area(QPoint(x, y), source.size());
        Paint(area, [&](QPainter& p) { p.drawImage(QPoint(x, y), picture, source); });
        emit FBox.FrameShown();
    }

    QPainter* Painter = nullptr;            // while the box paints
    std::function<void(QPainter&)> Pending; // a drawing waiting for its repaint

private:
    void Paint(const QRect& area, const std::function<void(QPainter&)>& draw) {
        if (Painter) {
            draw(*Painter);
            return;
        }
        Pending = draw;
        FBox.repaint(area.intersected(FBox.rect()));
        Pending = nullptr;
        SyncWithDisplay(); // on the screen, whole, before the call returns
    }

    TPaintBox& FBox;
};

TPaintBox::TPaintBox(QWidget* parent)
    : QWidget(parent), FCanvas(std::make_unique<TPaintBoxCanvas>(*this)) {
    // The box covers every pixel it owns, and what it drew stays where it was not repainted.
    setAttribute(Qt::WA_OpaquePaintEvent);
    WatchPresses();
}

TPaintBox::~TPaintBox() = default;

TCanvas& TPaintBox::Canvas() {
    return *FCanvas;
}

TRect TPaintBox::PaintRect() const {
    return TRectOf(FCanvas->Painter ? FPaintRect : rect());
}

TRect TPaintBox::VisibleRect() const {
    return TRectOf(visibleRegion().boundingRect());
}

void TPaintBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    FCanvas->Painter = &painter;
    FPaintRect = event->rect();
    if (FCanvas->Pending)
        FCanvas->Pending(painter);
    else if (OnPaint)
        OnPaint();
    FCanvas->Painter = nullptr;
}

// The pixel under the pointer, not the nearest one: a device pixel d shows the pixel at d /
// ratio, rounded down, so that on a screen of two device pixels a pixel the last device pixel
// of a block lies at its x + 0.5, still within the block. Qt gives that fraction on Wayland; on
// X11 it rounds to whole pixels, and the window system's own device pixel is taken instead.
QPointF TPaintBox::PressPosition(const QMouseEvent& event) const {
    const QPointF given = event.position();
    const QWindow* shown = window()->windowHandle();
    const std::optional<QPointF> device = shown ? LastPressInDevicePixels(*shown) : std::nullopt;
    if (!device) return given;
    const QPointF precise = *device / devicePixelRatioF() - QPointF(mapTo(window(), QPoint(0, 0)));
    const QPointF off = precise - given;
    return std::abs(off.x()) < 1 && std::abs(off.y()) < 1 ? precise : given; // this press's
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
    const QPointF at = PressPosition(*event);
    if (OnMouseDown)
        OnMouseDown(event->button(), event->modifiers(), int(std::floor(at.x())),
                    int(std::floor(at.y())));
}

} // namespace brikkado
