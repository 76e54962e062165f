#include "ui/ColorPanel.h"

#include <QAccessibleWidget>
#include <QMouseEvent>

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
}

void TColorPanel::SetColor(TColor color) {
    FColor = color & 0xFFFFFF;
    QPalette p = palette();
    p.setColor(QPalette::Window, QColorOf(FColor));
    setPalette(p);
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
}

QString TColorPanel::AccessibleText() const {
    return toolTip() + ": " + ColorWord(FColor) + ", " + QColorOf(FColor).name().toUpper();
}

void TColorPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
}

} // namespace brikkado
