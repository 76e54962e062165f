// What a screen reader is to say when it happens (a move, a new game, the game's end): Qt 6.4
// tells a screen reader a changed name or description without its text, so the reader cannot
// speak it; a notification that shows is spoken. The widget has no size and draws nothing.
#pragma once

#include <QWidget>

namespace brikkado {

class TAnnouncer : public QWidget {
    Q_OBJECT
public:
    explicit TAnnouncer(QWidget* parent);
    // Shows the notification anew, named with the text.
    void Announce(const QString& text);
};

} // namespace brikkado
