#pragma once

namespace app {

class Session;

// Puts the alert managers on the market feed: every 10017 message goes to the price manager,
// both lists are asked for after each market login, and they are emptied when the session's
// user changes. The composition root calls it once.
struct AlertsSetup {
    static void install(Session& session);
};

} // namespace app
