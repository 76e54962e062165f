// Windows of a fixed size, as far as the window system lets them be.
#pragma once

#include <QWidget>

namespace brikkado {

// Gives the window the fixed size, unless the window system has maximised it or made it full
// screen (Qt's own title bar on a Wayland compositor offers to, whatever the flags): then it
// takes whatever size it is given, as the protocol wants, and the answer is false.
inline bool KeepFixedSize(QWidget& window, QSize size) {
    if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        window.setMinimumSize(0, 0);
        window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        return false;
    }
    window.setFixedSize(size);
    return true;
}

} // namespace brikkado
