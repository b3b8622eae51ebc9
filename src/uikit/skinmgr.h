#pragma once

#include "uikit/skincontroller.h"

#include <QMetaObject>

namespace app {

// The one way to the active skin: static facade over the engine's SkinController, one
// getter per palette role and `color(SkinRole)` for looks that store a role.
class SkinMgr {
public:
#define APP_SKIN_GETTER(role) \
    [[nodiscard]] static QColor role() { return SkinRegistry::main().palette().role; }
    APP_SKIN_PALETTE_ROLES(APP_SKIN_GETTER)
#undef APP_SKIN_GETTER

    [[nodiscard]] static QColor color(SkinRole role) { return palette().color(role); }
    [[nodiscard]] static const SkinPalette& palette() { return SkinRegistry::main().palette(); }
    [[nodiscard]] static bool isDark() { return SkinRegistry::main().isDark(); }
    [[nodiscard]] static int skinIndex() { return SkinRegistry::main().skinIndex(); }
    static void setSkinIndex(int index) { SkinRegistry::main().setSkinIndex(index); }

    static SkinController::ListenerId addDarkModeListener(SkinController::DarkModeListener listener)
    {
        return SkinRegistry::main().addDarkModeListener(std::move(listener));
    }
    static void removeDarkModeListener(SkinController::ListenerId id) { SkinRegistry::main().removeDarkModeListener(id); }

    // Runs apply now and again after every skin change for as long as context lives.
    // The usual way for a control to read the skin when built and on every switch:
    //   SkinMgr::follow(this, [this] { applySkin(); });
    static QMetaObject::Connection follow(QObject* context, std::function<void()> apply);

    // top composed over base (source-over): the plus gradients are drawn as their colours
    // laid over the panel colour.
    [[nodiscard]] static QColor blendOver(const QColor& top, const QColor& base);

    // Resource path (":/assets/...") of the dark variant when the skin is dark and one is
    // given, else of the light one.
    [[nodiscard]] static QString assetPath(const QString& lightPath, const QString& darkPath = {});
};

} // namespace app
