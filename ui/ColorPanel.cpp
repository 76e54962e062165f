#include "ui/ColorPanel.h"

#include <QMouseEvent>

namespace brikkado {

TColorPanel::TColorPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
}

void TColorPanel::SetColor(TColor color) {
    FColor = color & 0xFFFFFF;
    QPalette p = palette();
    p.setColor(QPalette::Window, QColorOf(FColor));
    setPalette(p);
}

void TColorPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
}

} // namespace brikkado
