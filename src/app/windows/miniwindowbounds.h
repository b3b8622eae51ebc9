#pragma once

#include <QString>

namespace app {

enum class MiniWindowKind { webMini, newsMini };
[[nodiscard]] QString miniWindowKindText(MiniWindowKind kind); // "MiniWindowKind.webMini"

// The saved frame of the web mini window, in logical pixels.
struct WebMiniWindowBounds {
    static constexpr const char* kKey = "web_mini_window_bounds_lu";
    static constexpr double kMinWidth = 400;
    static constexpr double kMinHeight = 300;
    static constexpr double kMax = 100000;

    double left = 20;
    double top = 20;
    double width = 770;
    double height = 550;
    bool pinned = false;

    [[nodiscard]] int x() const;
    [[nodiscard]] int y() const;

    [[nodiscard]] static WebMiniWindowBounds load();
    // The frame of the registered web mini window; never while it is maximised.
    static void persistWebMiniBounds(const QString& reason);
    static void persistPinned(bool pinned);
};

struct NewsMiniWindowBounds {
    static constexpr const char* kKey = "news_mini_window_bounds_lu";
    static constexpr double kMinWidth = 320;
    static constexpr double kMinHeight = 160;

    static void persistNewsMiniBounds(const QString& reason);
};

} // namespace app
