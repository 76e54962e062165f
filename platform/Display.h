// The window system's side of a picture put on the screen.
#pragma once

namespace brikkado {

// Returns when the window system has taken every picture sent to it so far: for X11 and
// Wayland a round trip to the server, on Windows a flush of the drawing queue. Elsewhere it
// returns at once.
void SyncWithDisplay();

} // namespace brikkado
