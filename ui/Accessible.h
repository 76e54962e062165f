// What a screen reader is given of the game's own widgets.
#pragma once

#include <QAccessible>

namespace brikkado {

// From the first call on, every widget of class Widget has an accessible interface of class
// Face, made from it.
template <class Widget, class Face> void InstallAccessible() {
    static const bool installed =
        (QAccessible::installFactory(
             [](const QString& className, QObject* object) -> QAccessibleInterface* {
                 if (className != Widget::staticMetaObject.className() || !object ||
                     !object->isWidgetType())
                     return nullptr;
                 return new Face(static_cast<Widget*>(object));
             }),
         true);
    (void)installed;
}

// From now on object's interface is a Face: one Qt made before (as the widget was built, or
// for an event) gives way, and the next request makes a Face through the factory.
template <class Face> void ReplaceMadeInterface(QObject& object) {
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&object);
        made && !dynamic_cast<Face*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace brikkado
