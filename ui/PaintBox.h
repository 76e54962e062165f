// A drawing surface without a picture of its own: what is drawn on its canvas goes to the
// screen before the call returns, and a repaint asks its owner to draw again.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "platform/Graphics.h"

namespace brikkado {

class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);
    ~TPaintBox() override;

    TCanvas& Canvas();
    // While OnPaint runs, the part of the box to be drawn; the whole box otherwise.
    TRect PaintRect() const;
    // The part of the box that its window shows on the screen now: empty while hidden.
    TRect VisibleRect() const;

    // Called when the box must be drawn again (shown, uncovered, restored).
    std::function<void()> OnPaint;
    // A mouse button went down; x and y are pixels from the box's top-left corner.
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int, int)> OnMouseDown;

signals:
    // A picture went onto the box from its canvas.
    void FrameShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointF PressPosition(const QMouseEvent& event) const;

    class TPaintBoxCanvas;
    friend class TPaintBoxCanvas;
    std::unique_ptr<TPaintBoxCanvas> FCanvas;
    QRect FPaintRect;
};

} // namespace brikkado
