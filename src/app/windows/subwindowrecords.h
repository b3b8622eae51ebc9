#pragma once

#include "corekit/json.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <optional>

namespace app {

// The floating windows' kinds; "news" is the only one.
enum class SubWindowKind { news };
[[nodiscard]] QString subWindowKindName(SubWindowKind kind);
// A text naming a kind gives it; anything else gives news.
[[nodiscard]] SubWindowKind parseSubWindowKindWire(const ordered_json& value);

// The default and smallest news window, in logical pixels.
struct SubWindowDefaultSize {
    static constexpr double width = 380;
    static constexpr double height = 160;
    [[nodiscard]] static double clampBackgroundOpacity(double v);
};

// Records that cross between the main window and its float windows.
namespace subwindowrecords {

inline constexpr const char* kStateKey = "sub_windows_state";

// {"windowId": null, "subWindowKind": "news", "isPlusMember", "windowState"?, "newsJson"?}:
// "windowState" only for a non-empty record, "newsJson" (standard Base64 of the item's UTF-8
// JSON) only for a non-empty item.
[[nodiscard]] ordered_json creationArguments(bool isPlusMember, const std::optional<ordered_json>& news,
                                             const std::optional<ordered_json>& windowState);

// The stored record with the report's keys of the right type laid over it and a new
// "timestamp" (ms): "position" {x, y} and "size" {width, height} only with both numbers (as
// doubles); the flags only as booleans; "opacity" as a number; "themeIndex" truncated.
[[nodiscard]] ordered_json mergeState(const ordered_json& stored, const ordered_json& report, qint64 nowMs);

// The frame of a saved record, or the reason there is none.
struct SavedFrame {
    QPointF position;
    QSizeF size;
    bool alwaysOnTop = false;
};
[[nodiscard]] std::optional<SavedFrame> savedFrame(const ordered_json& state, QString* error);

// The top right of a work area (logical) at a scale: 380 × 160, 50 in from the right and top,
// all in physical pixels.
[[nodiscard]] SavedFrame topRightFrame(double left, double top, double width, double scale);

// Values between the app's JSON and the channel codec; integers stay integers.
[[nodiscard]] QVariant toWire(const ordered_json& j);
[[nodiscard]] ordered_json fromWire(const QVariant& v);

} // namespace subwindowrecords
} // namespace app
