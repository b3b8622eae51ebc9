#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

namespace app {

struct WorkArea {
    QRectF rect; // screen pixels
    bool primary = false;
    double scale = 1.0; // screen pixels per logical pixel
};

// Where the main window opens: centred on the primary work area, or at its saved frame
// when at least a fifth of it lies on one work area.
class MainWindowPositionGuard {
public:
    // The work areas of the attached screens; the first is primary when none says so.
    [[nodiscard]] static std::vector<WorkArea> workAreas();

    [[nodiscard]] static QRectF centeredFrame(const QSizeF& size);
    [[nodiscard]] static QRectF ensureVisibleFrame(const QRectF& frame);

    // Pure forms, driven by tests with invented screens.
    [[nodiscard]] static QRectF centeredFrame(const QSizeF& size, const std::vector<WorkArea>& areas);
    [[nodiscard]] static QRectF ensureVisibleFrame(const QRectF& frame, const std::vector<WorkArea>& areas);
    [[nodiscard]] static QRectF centeredFrameInWorkArea(const QSizeF& size, const QRectF& area);
    // The main window's size when no frame was saved, in screen pixels.
    static constexpr QSizeF kDefaultFrameSize{1280, 720};
    // The main window's frame at start: the saved frame when enough of it is visible, else the
    // saved (or default) size centred; a saved size under 500x600 becomes 900x600.
    // A centred frame is moved below (or else left of) the float window's default frame, so
    // the float window does not open over the title bar's search box and buttons.
    [[nodiscard]] static QRectF startFrame(const std::optional<QRectF>& saved, const std::vector<WorkArea>& areas);
    // The float window's default frame: 380x160 logical pixels, 50 inside the work area's
    // top-right corner (the float windows keep the same numbers).
    static constexpr QSizeF kFloatWindowSize{380, 160};
    static constexpr double kFloatWindowMargin = 50;
    [[nodiscard]] static QRectF floatWindowDefaultFrame(const WorkArea& area);
    // The frame moved clear of that float frame where the work area has room; else unchanged.
    [[nodiscard]] static QRectF clearOfFloatWindow(const QRectF& frame, const WorkArea& area);
    [[nodiscard]] static const WorkArea* primaryWorkArea(const std::vector<WorkArea>& areas);
    // Largest share of the frame's area inside any single work area (0 for an empty frame).
    [[nodiscard]] static double maxVisibleAreaRatio(const QRectF& frame, const std::vector<WorkArea>& areas);
};

// Display metrics measured once at start-up.
struct ScreenInfo {
    static inline double devicePixelRatio = 1.0;
    static inline double physicalWidth = 0, physicalHeight = 0;
    static inline double logicalWidth = 0, logicalHeight = 0;
    static inline double dpi = 96;
    static inline double screenPhysicalWidth = 0, screenPhysicalHeight = 0;
    static inline bool isHighDpi = false;

    static void initialize();
};

class PlatformUtils {
public:
    // Windows 7 selects a few fallbacks; no other system is Windows 7.
    [[nodiscard]] static bool isWindows7();
    // The rule on a Windows version text ("6.1" is Windows 7); exposed for tests.
    [[nodiscard]] static bool isWindows7VersionText(const QString& versionText);
};

} // namespace app
