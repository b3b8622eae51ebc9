#pragma once

#include "corekit/json.h"
#include "uikit/widgets/basestate.h"

#include <QList>
#include <QRectF>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QVariantAnimation;
class QVBoxLayout;

namespace app {

class CalendarABView;
class CustomSlider2;
class SelectableItem;

// The hot-level ruler and bars of the filter panel.
class NewsHotLevelBlock : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTicks = 49;
    static constexpr int kGap = 12;
    static constexpr int kHeight = 20 + 6 + 4 + 6 + 18;
    static constexpr int kColourMs = 200;
    using Colours = std::array<QColor, 4>;

    NewsHotLevelBlock(std::function<void(const QString&)> onTap, std::optional<int> hover = std::nullopt,
                      QWidget* parent = nullptr);
    // Bar width of a row W wide: (W - 3 gaps) / 4, at least 0.
    [[nodiscard]] static double levelWidth(double rowWidth);
    // The 49 ticks over a row W wide, bottom-aligned on `baseline`.
    [[nodiscard]] static QList<QRectF> ticks(double rowWidth, double baseline = 20);
    [[nodiscard]] QRectF barRect(int level) const;
    // The colour a bar is heading for: its level's while selected or under the mouse, else
    // the outline colour.
    [[nodiscard]] QColor barColor(int level) const;
    // The colour painted now; a change of barColor is eased in over kColourMs.
    [[nodiscard]] QColor shownColor(int level) const { return m_shown.at(size_t(level)); }
    [[nodiscard]] const Colours& shownColours() const { return m_shown; }
    [[nodiscard]] QVariantAnimation* colourAnimation(int level) const { return m_anim.at(size_t(level)); }
    // A block made again after a change of the selection goes on from what the old one showed.
    void startFrom(const Colours& shown);
    [[nodiscard]] std::optional<int> hoverLevel() const { return m_hover; }
    void setHoverLevel(std::optional<int> level);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    [[nodiscard]] std::optional<int> levelAt(QPointF pos) const;
    void retarget();
    std::function<void(const QString&)> m_onTap;
    std::optional<int> m_hover;
    Colours m_shown, m_target;
    std::array<QVariantAnimation*, 4> m_anim{};
};

// The settings drop-down's content: feed filters, hot levels, skin, font size and the
// calendar's long/short selector. Every choice applies and is stored at once.
class NewsFilterPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 414;
    static constexpr int kMinWidth = 360;
    static constexpr int kThemeGuardMs = 200;
    static constexpr int kFontMin = 13, kFontMax = 43, kFontDefault = 15;
    static inline const QStringList kHotLevels{QStringLiteral("火"), QStringLiteral("热"), QStringLiteral("沸"),
                                               QStringLiteral("爆")};

    explicit NewsFilterPanel(QWidget* parent = nullptr);
    ~NewsFilterPanel() override;
    QSize sizeHint() const override;

    // The app's theme switch (the composition root installs AppThemeCubit::updateTheme).
    static void setThemeApplier(std::function<void(int index)> apply);
    [[nodiscard]] static QColor hotColor(const QString& level);

    // What the controls do.
    void setCheck(const QString& label, bool value);
    void tapHot(const QString& level);
    void selectAllHot();
    void resetHot();
    // "浅色", "深色" or "自动"; false when the tap guard ignored it.
    bool tapTheme(const QString& label);
    void releaseFont(int value);
    void resetFont();

    [[nodiscard]] QString selectedTheme() const;
    [[nodiscard]] SelectableItem* checkItem(const QString& label) const;
    [[nodiscard]] CustomSlider2* fontSlider() const { return m_slider; }
    [[nodiscard]] NewsHotLevelBlock* hotBlock() const { return m_hot; }
    [[nodiscard]] CalendarABView* calendarABView() const { return m_ab; }
    [[nodiscard]] QWidget* themeCard(const QString& label) const;

private:
    void rebuild();
    void record(const QString& option, ordered_json value);

    BaseState m_state;
    QVBoxLayout* m_col = nullptr;
    bool m_major = false, m_article = false, m_stack = true, m_autoTheme = false;
    int m_fontSize = kFontDefault;
    qint64 m_themeGuardUntil = 0;
    bool m_hotChanged = false; // the next build eases the bars from their old colours
    CustomSlider2* m_slider = nullptr;
    NewsHotLevelBlock* m_hot = nullptr;
    CalendarABView* m_ab = nullptr;
    QList<SelectableItem*> m_checks;
    QList<QWidget*> m_themeCards;
};

} // namespace app
