// The window system's side of a picture put on the screen, and of a window's size.
#pragma once

#include <QPointF>
#include <QSize>

#include <optional>

class QWindow;

namespace brikkado {

// Returns when the window system has taken every picture sent to it so far: for X11 and
// Wayland a round trip to the server, on Windows a flush of the drawing queue. Elsewhere it
// returns at once.
void SyncWithDisplay();

// Whether a window's fixed size is told to the window system only as a wish (Wayland): a
// compositor may still maximise a window, or make it full screen, and the window must then
// take the size it is sent at once. Qt held to a fixed size would answer with its own size,
// which the compositor may take as a protocol error.
bool FixedSizeIsAWish();

// Tells the compositor that the window, with its frame, keeps this size: its least and its
// most size (Wayland). Elsewhere it does nothing. Once the window is shown.
void WishFixedSize(QWindow& window, QSize frame);

// Asks the compositor to take the window out of its maximised state (Wayland), which then
// configures it anew; the window must not change its size before. False elsewhere, where the
// window's own state can be set at once.
bool AskToLeaveMaximised(QWindow& window);

// Where the pointer was, in the window's device pixels from its top-left corner, at the
// window system's last button press in that window, where it tells more than Qt passes on:
// X11 tells whole device pixels, which Qt rounds to whole pixels of a scaled interface, so that
// at 150 % or 200 % a press on a pixel's last device pixel would arrive on the next pixel.
// Empty elsewhere (Wayland gives Qt the fractions itself), and before any press.
// WatchPresses starts the watch, before the first press.
std::optional<QPointF> LastPressInDevicePixels(const QWindow& window);
void WatchPresses();

} // namespace brikkado
