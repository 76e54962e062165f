#include "ui/ColorPanel.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/Accessible.h"
#include "ui/ColorWords.h"

namespace brikkado {

namespace {

class TColorPanelAccessible final : public QAccessibleWidget {
public:
    explicit TColorPanelAccessible(TColorPanel* panel)
        : QAccessibleWidget(panel, QAccessible::Button) {}
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? Panel()->AccessibleText() : QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // From the event loop: the colour dialog's own loop must not hold the screen reader's
    // request open.
    void doAction(const QString& action) override {
        if (action == pressAction())
            QMetaObject::invokeMethod(
                Panel(), [panel = Panel()] { emit panel->Clicked(); }, Qt::QueuedConnection);
    }

private:
    TColorPanel* Panel() const { return static_cast<TColorPanel*>(widget()); }
};

} // namespace

TColorPanel::TColorPanel(QWidget* parent) : QFrame(parent) {
    InstallAccessible<TColorPanel, TColorPanelAccessible>();
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus); // Tab reaches it; Space or Return asks as a click does
}

void TColorPanel::SetColor(TColor color) {
    // Drops the top byte: 0x02123456 is kept as 0x123456.
    FColor = color & 0xFFFFFF;
    QPalette p = palette();
    p.setColor(QPalette::Window, QColorOf(FColor));
    setPalette(p);
    // The colour is part of the name.
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
}

QString TColorPanel::AccessibleText() const {
    return toolTip() + ": " + ColorWord(FColor) + ", " + QColorOf(FColor).name().toUpper();
}

void TColorPanel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)
        emit Clicked();
    else
        QFrame::keyPressEvent(event);
}

// With the focus, a frame in the palette's highlight inside the sunken edge.
void TColorPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawRect(rect().adjusted(2, 2, -2, -2));
}

void TColorPanel::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    update();
}

void TColorPanel::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    update();
}

void TColorPanel::mouseReleaseEvent(QMouseEvent* event) {
    // The release comes to the pressed widget even off its area; letting go outside cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
}

} // namespace brikkado
