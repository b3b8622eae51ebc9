#pragma once

#include "uikit/widgets/hoverwidgets.h"

#include <QColor>
#include <QWidget>
#include <functional>

class QScrollArea;

namespace app {
class CustomSwitchAdvanced;
class ExpandableMenu;
} // namespace app

namespace app::chart {

// The five inputs the menu and its panel share.
struct ChartSettingsInputs {
    int riseFallColorType = 0;
    bool showCrossInfoPanel = false;
    std::function<void(int scheme)> onColorTypeChanged;
    std::function<void(bool show)> onShowCrossInfoPanelChanged;
    bool showCrossInfoPanelSwitch = false;
};

// One rise/fall colour scheme as its card shows it.
struct RiseFallScheme {
    int type;
    QString name;
    QRgb sampleColor;
    QString imagePart;
    bool accessible; // the "无障碍" badge
    [[nodiscard]] QString imagePath() const { return QStringLiteral("assets/image/ic_market_color_") + imagePart + QStringLiteral(".png"); }
};
[[nodiscard]] const QList<RiseFallScheme>& riseFallSchemes();

// The drop-down content: four scheme cards and, when asked for, the cross-hair switch row.
// It keeps its own copies of the scheme and the flag, so a choice shows before the owner
// stored it; a rebuild with different inputs takes them.
class SettingsPanel : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPanel(ChartSettingsInputs inputs, QWidget* parent = nullptr);

    void updateInputs(ChartSettingsInputs inputs);
    // The scrolling body stays within 60 % of this.
    void setMaxHeight(int maxHeight);

    [[nodiscard]] int colorType() const { return m_colorType; }
    [[nodiscard]] bool showCrossInfoPanel() const { return m_showCrossInfoPanel; }
    [[nodiscard]] QList<QWidget*> cards() const { return m_cards; }
    [[nodiscard]] QWidget* switchRow() const { return m_switchRow; }
    [[nodiscard]] CustomSwitchAdvanced* crossSwitch() const { return m_switch; }
    void tapCard(int scheme);

private:
    ChartSettingsInputs m_inputs;
    int m_colorType;
    bool m_showCrossInfoPanel;
    QList<QWidget*> m_cards;
    QWidget* m_switchRow = nullptr;
    CustomSwitchAdvanced* m_switch = nullptr;
    QScrollArea* m_body = nullptr;
};

// The "设置" entry: a drop-down whose content is a new SettingsPanel with the menu's inputs.
class ChartSettingsMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMenuWidth = 414;
    static constexpr int kMenuOffsetX = -400;
    explicit ChartSettingsMenu(ChartSettingsInputs inputs, QWidget* parent = nullptr);

    void updateInputs(ChartSettingsInputs inputs) { m_inputs = std::move(inputs); }
    // Asked for the inputs each time the drop-down opens (an owner whose record changes
    // behind the menu); none: the last inputs given.
    void setInputsProvider(std::function<ChartSettingsInputs()> provider) { m_provider = std::move(provider); }
    [[nodiscard]] ExpandableMenu* menu() const { return m_menu; }
    [[nodiscard]] SettingsPanel* panel() const;
    // The gear alone ("设置" becomes the tooltip), for a bar too narrow for the text.
    void setCompact(bool compact);
    [[nodiscard]] bool isCompact() const;
    // What the menu needs in either form.
    [[nodiscard]] int widthFor(bool compact) const;

private:
    QWidget* m_title = nullptr;
    ChartSettingsInputs m_inputs;
    std::function<ChartSettingsInputs()> m_provider;
    ExpandableMenu* m_menu = nullptr;
};

} // namespace app::chart
