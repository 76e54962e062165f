#include "platform/Display.h"

#include <QGuiApplication>

#include <cstdlib>

#ifdef BRIKKADO_XCB
#include <xcb/xcb.h>
#endif
#ifdef _WIN32
#include <windows.h>
#endif

namespace brikkado {

void SyncWithDisplay() {
#ifdef BRIKKADO_XCB
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr) {
        // Any request with a reply will do: the server answers it after all sent before.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
#elif defined(_WIN32)
    GdiFlush();
#endif
}

} // namespace brikkado
