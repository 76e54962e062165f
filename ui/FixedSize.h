// Windows of a fixed size, as far as the window system lets them be.
#pragma once

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include "platform/Display.h"

namespace brikkado {

namespace detail {

// Where the fixed size is a wish, it is told once the window system has made the window's
// toplevel, which Qt does only after the widget's own show event: at each exposure.
class TWishOnExpose final : public QObject {
public:
    explicit TWishOnExpose(QWidget& window) : QObject(&window), FWindow(window) {
        setObjectName(Name);
    }
    static constexpr const char* Name = "FixedSizeWish"; // found by it: the class has no moc
    QSize Size;

    // The size with the frame the window system puts around it; none while it gives one.
    void Wish(QWindow& handle) const {
        if (!Size.isEmpty() &&
            !(FWindow.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            WishFixedSize(handle, FWindow.frameGeometry().size() - FWindow.size() + Size);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose) Wish(*static_cast<QWindow*>(watched));
        return false;
    }

private:
    QWidget& FWindow;
};

} // namespace detail

// Gives the window the fixed size, unless the window system has maximised it or made it full
// screen (Qt's own title bar on a Wayland compositor offers to, whatever the flags): then it
// takes whatever size it is given, as the protocol wants, and the answer is false. Where the
// fixed size is only a wish to the window system, Qt never holds the window to it: whatever
// state the compositor sends, the window answers with the size it was sent.
inline bool KeepFixedSize(QWidget& window, QSize size) {
    const bool given = window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    const bool wish = FixedSizeIsAWish();
    if (given || wish) {
        // A least size of its own: the layout's would be sent to the compositor after the wish.
        window.setMinimumSize(1, 1);
        window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    if (given) return false;
    if (!wish) {
        window.setFixedSize(size);
        return true;
    }
    window.resize(size);
    // The window handle is there from the show event on.
    QWindow* handle = window.windowHandle();
    if (!handle) return true;
    auto* exposed = static_cast<detail::TWishOnExpose*>(
        window.findChild<QObject*>(detail::TWishOnExpose::Name, Qt::FindDirectChildrenOnly));
    if (!exposed) {
        exposed = new detail::TWishOnExpose(window);
        handle->installEventFilter(exposed);
    }
    exposed->Size = size;
    if (handle->isExposed()) exposed->Wish(*handle);
    return true;
}

} // namespace brikkado
