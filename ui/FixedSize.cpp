#include "ui/FixedSize.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include "platform/Display.h"

namespace brikkado {

namespace {

bool Given(const QWidget& window) {
    return window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

// Where the fixed size is a wish, it is told once the window system has made the window's
// toplevel, which Qt does only after the widget's own show event: at each exposure, which
// every change of the window's size or frame brings.
class TWishOnExpose final : public QObject {
    Q_OBJECT
public:
    explicit TWishOnExpose(QWidget& window) : QObject(&window), FWindow(window) {}
    QSize Size;

    // The size with the frame the window system puts around it; none while it gives one.
    void Wish(QWindow& handle) const {
        if (!Size.isEmpty() && !Given(FWindow))
            WishFixedSize(handle, FWindow.frameGeometry().size() - FWindow.size() + Size);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose) Wish(*static_cast<QWindow*>(watched));
        return false;
    }

private:
    QWidget& FWindow;
};

} // namespace

bool KeepFixedSize(QWidget& window, QSize size) {
    const bool given = Given(window);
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
    auto* exposed = window.findChild<TWishOnExpose*>(QString(), Qt::FindDirectChildrenOnly);
    if (!exposed) {
        exposed = new TWishOnExpose(window);
        handle->installEventFilter(exposed);
    }
    // An exposed window is exposed again by its resize, which Qt delivers after this: the
    // wish goes with that.
    exposed->Size = size;
    return true;
}

} // namespace brikkado

#include "FixedSize.moc"
