// Windows of a fixed size, as far as the window system lets them be.
#pragma once

#include <QSize>

class QWidget;

namespace brikkado {

// Gives the window the fixed size, unless the window system has maximised it or made it full
// screen (Qt's own title bar on a Wayland compositor offers to, whatever the flags): then it
// takes whatever size it is given, as the protocol wants, and the answer is false. Where the
// fixed size is only a wish to the window system, Qt never holds the window to it: whatever
// state the compositor sends, the window answers with the size it was sent.
bool KeepFixedSize(QWidget& window, QSize size);

// How wide the window must be for its whole title where Qt draws the title bar itself (on a
// Wayland compositor that leaves it the frame, as weston does): its bar centres the title
// between the window's icon and three buttons, and cuts what does not fit. 0 elsewhere.
int TitleBarWidth(const QWidget& window);

} // namespace brikkado
