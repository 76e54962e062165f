#include "ui/FixedSize.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "platform/Display.h"

namespace brikkado {

namespace {

// Maximised or full screen: the window takes the size the window system gives it.
bool SizedByTheWindowSystem(const QWidget& window) {
    return window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

// Where the fixed size is a wish, it is told once the window system has made the window's
// toplevel, which Qt does only after the widget's own show event: at each exposure, which
// every change of the window's size or frame brings. A compositor that lets the player drag
// the window's edge anyway (weston) gets the fixed size back at once, as the window's answer.
class TWishOnExpose final : public QObject {
    Q_OBJECT
public:
    explicit TWishOnExpose(QWidget& window) : QObject(&window), FWindow(window) {
        window.installEventFilter(this);
    }
    QSize Size;

    // The size with the frame the window system puts around it; none while it gives one.
    void Wish(QWindow& handle) const {
        if (!Size.isEmpty() && !SizedByTheWindowSystem(FWindow))
            WishFixedSize(handle, FWindow.frameGeometry().size() - FWindow.size() + Size);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &FWindow) {
            if (event->type() == QEvent::Resize && !Size.isEmpty() &&
                !SizedByTheWindowSystem(FWindow) && FWindow.size() != Size)
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (!SizedByTheWindowSystem(FWindow)) FWindow.resize(Size);
                    },
                    Qt::QueuedConnection);
        } else if (event->type() == QEvent::Expose) {
            Wish(*static_cast<QWindow*>(watched));
        }
        return false;
    }

private:
    QWidget& FWindow;
};

} // namespace

bool KeepFixedSize(QWidget& window, QSize size) {
    const bool sized = SizedByTheWindowSystem(window);
    const bool wish = FixedSizeIsAWish();
    if (sized || wish) {
        // A least size of its own: the layout's would be sent to the compositor after the wish.
        window.setMinimumSize(1, 1);
        window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    if (sized) return false;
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

int TitleBarWidth(const QWidget& window) {
    if (!FixedSizeIsAWish()) return 0;
    // Qt's bar: 14-pixel text; 3 + 5 + 22 + 5 pixels for the frame, the icon and their gaps
    // on the left, and 5 + 3 * 18 + 2 * 5 + 8 for the buttons and their gaps on the right.
    // Centred, the title needs the wider side twice; the window's contents are the bar less
    // its frame of 3 on either side.
    QFont font = QGuiApplication::font();
    font.setPixelSize(14);
    const qreal title = QFontMetricsF(font).horizontalAdvance(window.windowTitle());
    constexpr int left = 3 + 5 + 22 + 5, right = 5 + 3 * 18 + 2 * 5 + 8;
    return int(std::ceil(title)) + 2 * std::max(left, right) - 2 * 3;
}

} // namespace brikkado

#include "FixedSize.moc"
