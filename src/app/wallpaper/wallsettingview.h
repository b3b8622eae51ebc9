#pragma once

#include "app/wallpaper/wallpapersettings.h"
#include "app/wallpaper/wallpaperstyles.h"
#include "app/wallpaper/wallpaperviewkit.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPainter;
class QScrollArea;
class QHBoxLayout;

namespace app {

class CustomSlider2;
class CustomSwitchAdvanced;
class ExpandableMenu;
class KitSpinner;
class SmartSelectableText;

// The swatch grid of a colour row's dropdown: 10 columns, the palette row by row.
class ColorPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 10;
    static constexpr double kGap = 6.6;
    static constexpr double kBoxWidth = 289.5;
    static constexpr int kBoxHeight = 232;

    ColorPicker(QColor initial, std::function<void(QColor)> onPicked, QWidget* parent = nullptr);
    [[nodiscard]] static const QList<QRgb>& palette();
    [[nodiscard]] QColor currentColor() const { return _currentColor; }
    [[nodiscard]] int swatchCount() const { return int(palette().size()); }
    [[nodiscard]] QRectF swatchRect(int index) const;
    // The swatch carrying the frame, or -1.
    [[nodiscard]] int framedIndex() const;
    void pick(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QColor _currentColor;
    std::function<void(QColor)> m_onPicked;
};

// The transparency sliders' thumb: a filled disc with a ring on its edge.
struct RingSliderThumbShape {
    double radius = 8;
    double ringWidth = 3;
    QColor ringColor;
    QColor fillColor;
    void paint(QPainter& p, QPointF centre) const;
};

// A 0..1 slider in whole hundredths with the ring thumb and a 4-high track.
class WallOpacitySlider : public QWidget {
    Q_OBJECT
public:
    explicit WallOpacitySlider(int hundredths, QWidget* parent = nullptr);
    void setHundredths(int v);
    [[nodiscard]] int hundredths() const { return m_value; }
    // A press or drag at x (widget coordinates).
    void moveTo(double x);
    QSize sizeHint() const override { return {160, 24}; }

signals:
    void moved(int hundredths);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

private:
    [[nodiscard]] QRectF track() const;
    int m_value;
};

// Styles the calendar wallpaper on a copy of its settings; "应用" stores and recomposes.
class WallSettingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 414;
    static constexpr int kMaxHeight = 526;

    explicit WallSettingView(QWidget* parent = nullptr) : WallSettingView(WallpaperViewDeps{}, parent) {}
    explicit WallSettingView(WallpaperViewDeps deps, QWidget* parent = nullptr);

    // "NN%": the opacity in whole percent, halves away from zero.
    [[nodiscard]] static QString percentText(double opacity);

    // The state, for the owner's checks.
    [[nodiscard]] WallpaperSetModel _toSettings() const;
    [[nodiscard]] bool glassOn() const { return m_glass; }
    [[nodiscard]] bool mottoOn() const { return m_motto; }
    [[nodiscard]] QString selectedStyleId() const { return m_selectedId; }
    [[nodiscard]] bool isDownloading() const { return m_downloading; }
    [[nodiscard]] std::optional<QString> folderText() const { return m_folder; }
    [[nodiscard]] QScrollArea* scrollArea() const { return m_scroll; }

    void _onStyleSelected(const WallpaperStyleItem& style);
    void _applicationWallpaper();
    void _restoreDefault();
    // What the colour rows, sliders and switches do.
    void setColour(int row, QColor colour);
    void setOpacity(bool font, int hundredths);
    void reportFontSize(int size);
    void resetFontSize();
    void setGlass(bool on);
    void setMotto(bool on);

private:
    void _loadFromManager();
    void _initSettings();
    void _refreshStyleDownloadPath();
    void rebuild();
    void onDownloaded(const QString& previous, std::optional<QString> file);
    void rebuildTiles();
    QWidget* buildStyleSection();
    QWidget* buildColourSection();
    QWidget* buildOpacitySection();
    QWidget* buildFontSection();
    QWidget* buildSwitchRow(const QString& label, const QString& light, const QString& dark, bool font);

    WallpaperViewDeps m_deps;
    QColor m_colours[4];
    double m_fontOpacity = 0.8;
    double m_backgroundOpacity = 0.2;
    int m_fontSize = 14;
    bool m_glass = false;
    bool m_motto = false;
    QString m_selectedId;
    bool m_downloading = false;
    std::optional<QString> m_folder;
    QList<WallpaperStyleItem> m_styles; // empty until the list is loaded

    QScrollArea* m_scroll = nullptr;
    QWidget* m_tilesHolder = nullptr;
    QHBoxLayout* m_tiles = nullptr;
    KitSpinner* m_listRing = nullptr;
    QScrollArea* m_tileScroll = nullptr;
    QStringList m_tileIds;
    SmartSelectableText* m_folderText = nullptr;
    QWidget* m_downloadRow = nullptr;
    QWidget* m_colourHeads[4] = {};
    WallOpacitySlider* m_sliders[2] = {};
    QLabel* m_percents[2] = {};
    CustomSlider2* m_fontSlider = nullptr;
    CustomSwitchAdvanced* m_glassSwitch = nullptr;
    CustomSwitchAdvanced* m_mottoSwitch = nullptr;
};

} // namespace app
