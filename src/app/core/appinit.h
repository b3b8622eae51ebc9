#pragma once

#include "app/core/globaltimer.h"

#include <functional>
#include <memory>

namespace app {

// The main engine's start-up services, in order, and the one-second tick.
class AppInit {
public:
    static void init();
    static void startForceFlush();
    // The home page tells which tab is current; the midnight re-post sends it.
    static void setHomeTabProvider(std::function<int()> provider);

    // The hooks of the tick routine as the running app wires them.
    [[nodiscard]] static AppTickRoutine::Hooks tickHooks();

private:
    static void injection();
};

} // namespace app
