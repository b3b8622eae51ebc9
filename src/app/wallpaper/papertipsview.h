#pragma once

#include "app/wallpaper/wallpaperviewkit.h"

#include <QWidget>

namespace app {

// The footer and the one-click switch-on both tip panels share.
class WallpaperTipsBase : public QWidget {
    Q_OBJECT
public:
    // "我知道了": closes the hosting panel, stores nothing.
    void knowIt();
    // "立即开启": closes the panel, switches the desktop calendar on and composes it.
    void openNow();

protected:
    WallpaperTipsBase(QSize size, WallpaperViewDeps deps, QWidget* parent);
    [[nodiscard]] QWidget* _buildFooter();

    WallpaperViewDeps m_deps;
};

// The tips shown once per installation after start-up (hosted without a title).
class PaperTipsView : public WallpaperTipsBase {
    Q_OBJECT
public:
    static constexpr const char* kText = "开启桌面桌面日历后，将在您的桌面展示每周重要财经数据与事件，并且自动更新。";
    explicit PaperTipsView(QWidget* parent = nullptr) : PaperTipsView(WallpaperViewDeps{}, parent) {}
    explicit PaperTipsView(WallpaperViewDeps deps, QWidget* parent = nullptr);
};

// The tips the settings page shows the first time its wallpaper switch is used.
class OpenTipsView : public WallpaperTipsBase {
    Q_OBJECT
public:
    explicit OpenTipsView(QWidget* parent = nullptr) : OpenTipsView(WallpaperViewDeps{}, parent) {}
    explicit OpenTipsView(WallpaperViewDeps deps, QWidget* parent = nullptr);
};

} // namespace app
