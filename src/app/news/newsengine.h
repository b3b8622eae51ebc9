#pragma once

namespace app {

// Connects the feed engine to the account and its own sockets: the hub opens the flash
// socket, login and logout clear the history and reconnect, 4005 signs the user out, and
// the flash socket coming back online refreshes the feed. Call once at start-up.
void wireNewsEngine();

} // namespace app
