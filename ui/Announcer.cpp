#include "ui/Announcer.h"

#include <QAccessibleWidget>

namespace brikkado {

namespace {

QAccessibleInterface* AnnouncerAccessible(const QString& className, QObject* object) {
    if (className == TAnnouncer::staticMetaObject.className() && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return nullptr;
}

} // namespace

TAnnouncer::TAnnouncer(QWidget* parent) : QWidget(parent) {
    static const bool installed = (QAccessible::installFactory(AnnouncerAccessible), true);
    (void)installed;
    setFixedSize(0, 0);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void TAnnouncer::Announce(const QString& text) {
    hide();
    setAccessibleName(text);
    show();
}

} // namespace brikkado
