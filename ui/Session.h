// A game session from the windows' making to the settings' last save: what ends it (the close
// button, a signal, the session manager) and what each ending keeps and tells.
#pragma once

#include <functional>

#include "platform/GameFolder.h"

namespace brikkado {

// The exit status of a game whose settings could not all be saved at its end.
inline constexpr int SettingsNotSaved = 1;

// Plays a game in the folder the folder rule chose, which is the current one: tells the
// player what they must know of it, makes both windows, runs the event loop until the game
// ends, saves the settings and takes the windows down again. Gives the exit status: 0, or
// SettingsNotSaved.
int PlayGame(const TGameFolder& folder);

// The session manager's request to save (a checkpoint, or before the session ends). A
// failure is told on standard error, and in a box only where askToInteract, asked only then,
// says the manager lets the game interact; the manager is released at once after it.
void SaveForSessionManager(const std::function<bool()>& askToInteract,
                           const std::function<void()>& release);

} // namespace brikkado
