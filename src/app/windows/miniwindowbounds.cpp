/*
 * Keeps the frames of the two mini windows in local storage, in logical pixels, along with the web
 * window's pinned flag. Saving looks up the window's view id, converts the physical frame by its
 * scale factor, limits the size and merges the result into the stored object. Loading, done here
 * for the web window, limits the size again and falls back to defaults field by field, so
 * incomplete stored data still gives a usable frame.
 */
#include "app/windows/miniwindowbounds.h"

#include "app/windows/myminiwindowmag.h"
#include "corekit/jsonfields.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>

using corekit::jsonfield::boolOf;
using corekit::jsonfield::numberOf;

namespace app {
namespace {
ordered_json storedObject(const char* key)
{
    // Anything stored that is not an object becomes an empty one, so callers can assign keys
    // without the JSON library throwing.
    ordered_json o = corekit::LocalStorageUtil::getData(QString::fromUtf8(key));
    return o.is_object() ? o : ordered_json::object();
}

struct LogicalFrame {
    double left, top, width, height, scale;
};

// The view's frame in logical pixels, none while maximised (or when the view is gone).
std::optional<LogicalFrame> logicalFrameOf(qint64 viewId, bool& zoomed, QString& error)
{
    auto& views = platform::Platform::instance().multiViews();
    const std::optional<bool> z = views.isZoomed(viewId);
    const auto info = views.windowInfo(viewId);
    // Both a missing view and a maximised one return nothing. Callers tell them apart by zoomed,
    // which stays as it was for a missing view, where error is set instead.
    if (!z || !info) {
        error = QStringLiteral("no such view");
        return std::nullopt;
    }
    zoomed = *z;
    if (zoomed)
        return std::nullopt;
    LogicalFrame f{info->framePhysical.left(), info->framePhysical.top(), info->framePhysical.width(),
                   info->framePhysical.height(), info->scaleFactor};
    // At scale 1.5 a physical 1155 x 825 becomes 770 x 550. A zero, negative, infinite or NaN
    // scale skips the division and leaves the physical numbers as they are.
    if (std::isfinite(f.scale) && f.scale > 0) {
        f.left /= f.scale;
        f.top /= f.scale;
        f.width /= f.scale;
        f.height /= f.scale;
    }
    return f;
}

void writeFrame(const char* key, const LogicalFrame& f)
{
    // Starts from the stored object because pinned lives under the same key as the web frame and
    // would be lost if a new object were written.
    ordered_json o = storedObject(key);
    o["left"] = f.left;
    o["top"] = f.top;
    o["width"] = f.width;
    o["height"] = f.height;
    corekit::LocalStorageUtil::setData(QString::fromUtf8(key), std::move(o));
}
} // namespace

QString miniWindowKindText(MiniWindowKind kind)
{
    return kind == MiniWindowKind::webMini ? QStringLiteral("MiniWindowKind.webMini") : QStringLiteral("MiniWindowKind.newsMini");
}

int WebMiniWindowBounds::x() const { return int(std::clamp(std::round(left), -kMax, kMax)); }
int WebMiniWindowBounds::y() const { return int(std::clamp(std::round(top), -kMax, kMax)); }

WebMiniWindowBounds WebMiniWindowBounds::load()
{
    WebMiniWindowBounds b;
    if (!corekit::LocalStorageUtil::store().contains(QString::fromUtf8(kKey)))
        return b;
    const ordered_json o = storedObject(kKey);
    b.left = numberOf(o, "left").value_or(b.left);
    b.top = numberOf(o, "top").value_or(b.top);
    // With only a width of 200 stored, the width becomes 400 and the other fields keep their
    // defaults. The position is not limited here but in x() and y().
    b.width = std::clamp(numberOf(o, "width").value_or(b.width), kMinWidth, kMax);
    b.height = std::clamp(numberOf(o, "height").value_or(b.height), kMinHeight, kMax);
    b.pinned = boolOf(o, "pinned").value_or(false);
    return b;
}

void WebMiniWindowBounds::persistWebMiniBounds(const QString& reason)
{
    const std::optional<qint64> id = MyMiniWindowMag::instance().getViewId(MiniWindowKind::webMini);
    if (!id)
        return;
    const QString tail = QStringLiteral(" reason=") + reason;
    bool zoomed = false;
    QString error;
    std::optional<LogicalFrame> f = logicalFrameOf(*id, zoomed, error);
    // Tested before the missing frame, because a maximised window has none either. Skipping the
    // write keeps the last normal frame for the next load.
    if (zoomed) {
        corekit::LogUtils::i(QStringLiteral("[WebMiniBounds] 跳过落盘(当前最大化) windowId=%1").arg(*id) + tail);
        return;
    }
    if (!f) {
        corekit::LogUtils::i(QStringLiteral("[WebMiniBounds] 落盘失败 windowId=%1").arg(*id) + tail + QStringLiteral(" err=") + error);
        return;
    }
    f->width = std::clamp(f->width, kMinWidth, kMax);
    f->height = std::clamp(f->height, kMinHeight, kMax);
    writeFrame(kKey, *f);
    corekit::LogUtils::i(QStringLiteral("[WebMiniBounds] 已落盘(逻辑) left: %1, top: %2, width: %3, height: %4 scale=%5")
                             .arg(f->left)
                             .arg(f->top)
                             .arg(f->width)
                             .arg(f->height)
                             .arg(f->scale)
                         + tail + QStringLiteral(" windowId=%1").arg(*id));
}

void WebMiniWindowBounds::persistPinned(bool pinned)
{
    // Changes one key and leaves a saved frame alone. If no frame was saved yet, load fills in the
    // defaults around the flag.
    ordered_json o = storedObject(kKey);
    o["pinned"] = pinned;
    corekit::LocalStorageUtil::setData(QString::fromUtf8(kKey), std::move(o));
}

void NewsMiniWindowBounds::persistNewsMiniBounds(const QString& reason)
{
    const std::optional<qint64> id = MyMiniWindowMag::instance().getViewId(MiniWindowKind::newsMini);
    if (!id)
        return;
    bool zoomed = false;
    QString error;
    std::optional<LogicalFrame> f = logicalFrameOf(*id, zoomed, error);
    if (zoomed)
        return;
    if (!f) {
        corekit::LogUtils::i(QStringLiteral("[NewsMiniBounds] 落盘失败 windowId=%1 reason=").arg(*id) + reason + QStringLiteral(" err=") + error);
        return;
    }
    // The news window has its own minimum but shares the web window's upper limit: 300 x 900 is
    // saved as 320 x 900.
    f->width = std::clamp(f->width, kMinWidth, WebMiniWindowBounds::kMax);
    f->height = std::clamp(f->height, kMinHeight, WebMiniWindowBounds::kMax);
    writeFrame(kKey, *f);
}

} // namespace app
