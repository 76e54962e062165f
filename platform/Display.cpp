#include "platform/Display.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWindow>

#include <cstdint>
#include <cstdlib>

#ifdef BRIKKADO_XCB
#include <xcb/xcb.h>
#endif
#ifdef BRIKKADO_WAYLAND
#include <qpa/qplatformnativeinterface.h> // Qt 6.4 gives its wl_display only through it
#include <wayland-client.h>
#endif
#ifdef _WIN32
#include <windows.h>
#endif

namespace brikkado {

namespace {

#ifdef BRIKKADO_XCB
// A button press as the X server sent it: a core event, or XInput 2's, a generic event of the
// extension whose fields the protocol fixes; xcb puts the full sequence number after the
// event's first 32 bytes.
struct TXIDeviceEvent {
    std::uint8_t ResponseType, Extension;
    std::uint16_t Sequence;
    std::uint32_t Length;
    std::uint16_t EventType, DeviceId;
    std::uint32_t Time, Detail, Root, Event, Child, FullSequence;
    std::int32_t RootX, RootY, EventX, EventY; // 16.16 fixed point
};
constexpr std::uint16_t XIButtonPress = 4;

class TPressRecorder final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const std::uint8_t kind = event->response_type & 0x7F;
        if (kind == XCB_BUTTON_PRESS) {
            const auto* press = static_cast<const xcb_button_press_event_t*>(message);
            Window = press->event;
            At = QPointF(press->event_x, press->event_y);
        } else if (kind == XCB_GE_GENERIC && XInput != 0) {
            const auto* device = static_cast<const TXIDeviceEvent*>(message);
            if (device->Extension != XInput || device->EventType != XIButtonPress) return false;
            Window = device->Event;
            At = QPointF(device->EventX / 65536.0, device->EventY / 65536.0);
        }
        return false;
    }

    std::uint8_t XInput = 0; // the extension's major opcode, 0 where the server has none
    xcb_window_t Window = XCB_NONE;
    QPointF At;
};

TPressRecorder* PressRecorder() {
    static TPressRecorder* recorder = [] {
        auto* made = new TPressRecorder; // lives as long as the application
        const auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr) {
            constexpr char Name[] = "XInputExtension";
            xcb_query_extension_reply_t* found = xcb_query_extension_reply(
                connection, xcb_query_extension(connection, sizeof Name - 1, Name), nullptr);
            if (found && found->present) made->XInput = found->major_opcode;
            std::free(found);
            qGuiApp->installNativeEventFilter(made);
        }
        return made;
    }();
    return recorder;
}

bool SyncWithX11() {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    // Any request with a reply will do: the server answers it after all sent before.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return true;
}
#endif

#ifdef BRIKKADO_WAYLAND
bool OnWayland() {
    return qGuiApp && QGuiApplication::platformName().startsWith("wayland");
}

void Done(void* data, wl_callback*, uint32_t) {
    *static_cast<bool*>(data) = true;
}
const wl_callback_listener SyncDone = {Done};

// A round trip to the compositor on a queue of its own: it answers after every request the
// game sent before (the frame's commit among them), and Qt's own events are not dispatched
// meanwhile, so that none of its handlers runs in the middle of a frame.
bool SyncWithWayland() {
    if (!OnWayland()) return false;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display =
        native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
               : nullptr;
    if (!display) return false;
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_callback* callback = wl_display_sync(wrapper);
    bool done = false;
    wl_callback_add_listener(callback, &SyncDone, &done);
    while (!done && wl_display_dispatch_queue(display, queue) != -1) {
    }
    wl_callback_destroy(callback);
    wl_proxy_wrapper_destroy(wrapper);
    wl_event_queue_destroy(queue);
    return true;
}

// xdg_toplevel's requests set_max_size, set_min_size and unset_maximized; Qt 6.4 gives the
// toplevel, not a way to send them.
constexpr std::uint32_t SetMaxSize = 7, SetMinSize = 8, UnsetMaximized = 10;

wl_proxy* Toplevel(QWindow& window) {
    QPlatformNativeInterface* native =
        OnWayland() ? QGuiApplication::platformNativeInterface() : nullptr;
    return native ? static_cast<wl_proxy*>(native->nativeResourceForWindow("xdg_toplevel", &window))
                  : nullptr;
}
#endif

} // namespace

bool FixedSizeIsAWish() {
#ifdef BRIKKADO_WAYLAND
    return OnWayland();
#else
    return false;
#endif
}

void WishFixedSize([[maybe_unused]] QWindow& window, [[maybe_unused]] QSize frame) {
#ifdef BRIKKADO_WAYLAND
    wl_proxy* toplevel = Toplevel(window);
    auto* surface = toplevel
                        ? static_cast<wl_surface*>(
                              QGuiApplication::platformNativeInterface()->nativeResourceForWindow(
                                  "surface", &window))
                        : nullptr;
    if (!toplevel || !surface || frame.isEmpty()) return;
    for (const std::uint32_t request : {SetMaxSize, SetMinSize})
        wl_proxy_marshal_flags(toplevel, request, nullptr, wl_proxy_get_version(toplevel), 0,
                               frame.width(), frame.height());
    wl_surface_commit(surface); // the wish holds from a commit on, as Qt's own hints do
#endif
}

bool AskToLeaveMaximised([[maybe_unused]] QWindow& window) {
#ifdef BRIKKADO_WAYLAND
    if (wl_proxy* toplevel = Toplevel(window)) {
        wl_proxy_marshal_flags(toplevel, UnsetMaximized, nullptr, wl_proxy_get_version(toplevel),
                               0);
        return true;
    }
#endif
    return false;
}

std::optional<QPointF> LastPressInDevicePixels([[maybe_unused]] const QWindow& window) {
#ifdef BRIKKADO_XCB
    const TPressRecorder* recorder = PressRecorder();
    if (recorder->Window != XCB_NONE && recorder->Window == window.winId()) return recorder->At;
#endif
    return std::nullopt;
}

void WatchPresses() {
#ifdef BRIKKADO_XCB
    PressRecorder();
#endif
}

void SyncWithDisplay() {
#ifdef BRIKKADO_XCB
    if (SyncWithX11()) return;
#endif
#ifdef BRIKKADO_WAYLAND
    if (SyncWithWayland()) return;
#endif
#ifdef _WIN32
    GdiFlush();
#endif
}

} // namespace brikkado
