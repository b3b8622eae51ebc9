#pragma once

#include "corekit/json.h"

#include <QPointer>
#include <memory>
#include <optional>

namespace app {

class SubToMainChannel;
class SubWindowPage;

// A float window engine's start: its appearance and plus flag from the creation arguments,
// its first news (REST for only-important, else the hand-off file, else the item it was
// given), its skin, then its one window. The multi-window engine of this window is
// installed in the platform before.
class SubWindowInitializer {
public:
    static constexpr int kImageCacheCount = 200;
    static constexpr qint64 kImageCacheBytes = 80ll * 1024 * 1024;

    struct Running {
        std::unique_ptr<SubToMainChannel> channel;
        QPointer<SubWindowPage> page;
        ~Running();
    };
    // Everything but the event loop: the window is made and waits for the main window's
    // frame and show (shown at once without a main engine to connect to).
    [[nodiscard]] static std::unique_ptr<Running> initialize(const std::optional<ordered_json>& map);
    // The first news alone (tests).
    static void seedNews(const ordered_json& map);
};

} // namespace app
