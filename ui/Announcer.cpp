/*
 * Has a text spoken by showing a zero-size notification widget anew.
 */
#include "ui/Announcer.h"

#include <QAccessibleWidget>

#include "ui/Accessible.h"

namespace brikkado {

namespace {

class TNotificationAccessible final : public QAccessibleWidget {
public:
    explicit TNotificationAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Notification) {}
};

} // namespace

TAnnouncer::TAnnouncer(QWidget* parent) : QWidget(parent) {
    InstallAccessible<TAnnouncer, TNotificationAccessible>();
    setFixedSize(0, 0);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void TAnnouncer::Announce(const QString& text) {
    // Showing a visible widget does nothing, so it is hidden first; the name must be set before
    // the show.
    hide();
    setAccessibleName(text);
    show();
}

} // namespace brikkado
