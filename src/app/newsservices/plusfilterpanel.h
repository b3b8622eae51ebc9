/*
 * Divides the filter panel into a tab bar, a page for the chosen tab, the header's two buttons and
 * an entry point that opens it all. The panel holds the bar and a scroll area with one page at a
 * time. Bar and pages report through callbacks and get the outcome back by setCurrent and
 * setConfig, so the draft itself lives outside these widgets. The quick and the advanced page
 * share one class and differ by a flag.
 */
#pragma once

#include "app/newsservices/plusfilteredits.h"
#include "uikit/widgets/basestate.h"

#include <QList>
#include <QWidget>
#include <functional>

class QScrollArea;
class QVariantAnimation;

namespace app {

class HoverWidget;
class PlusFilterMatchModeSelector;
class PlusFilterSectionCard;
class RightSlidePopupPanel;

class PlusFilterTabBar : public QWidget {
    Q_OBJECT
public:
    PlusFilterTabBar(PlusFilterPanelTab current, std::function<void(PlusFilterPanelTab)> onChanged,
                     QWidget* parent = nullptr);
    void setCurrent(PlusFilterPanelTab tab);
    [[nodiscard]] PlusFilterPanelTab current() const { return m_current; }
    void tapTab(PlusFilterPanelTab tab);
    QSize sizeHint() const override { return {200, 40}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    // Painting, the underline and the hit test all use this rectangle, so taps land where the
    // labels are drawn.
    [[nodiscard]] QRect labelRect(PlusFilterPanelTab tab) const;
    PlusFilterPanelTab m_current;
    std::function<void(PlusFilterPanelTab)> m_onChanged;
    qreal m_progress; // 0 under quick, 1 under advanced
    QVariantAnimation* m_anim;
};

// The quick tab (excluded kinds and keywords) and the advanced tab (match mode and all four
// sections); both edit the draft they are given.
class PlusFilterTab : public QWidget {
    Q_OBJECT
public:
    using Changed = std::function<void(PlusFlashFilterConfig)>;
    // The configuration is copied. onChanged receives a complete configuration with one field
    // replaced, not a difference, and may be empty.
    PlusFilterTab(bool advanced, const PlusFlashFilterConfig& config, Changed onChanged, QWidget* parent = nullptr);
    void setConfig(const PlusFlashFilterConfig& config);
    [[nodiscard]] PlusFilterSectionCard* section(PlusFilterSectionType type) const;
    [[nodiscard]] PlusFilterMatchModeSelector* matchMode() const { return m_match; }
    [[nodiscard]] bool isAdvanced() const { return m_advanced; }

private:
    bool m_advanced;
    // The base of the next edit, so it has to follow the draft; setConfig replaces it.
    PlusFlashFilterConfig m_config;
    Changed m_onChanged;
    // Stays null on the quick tab, so users of matchMode() have to check.
    PlusFilterMatchModeSelector* m_match = nullptr;
    QList<PlusFilterSectionCard*> m_sections;
};

// Passes false for advanced, which limits the page to the two exclude sections; the behaviour is
// all in the base class.
class PlusFilterQuickTab : public PlusFilterTab {
    Q_OBJECT
public:
    PlusFilterQuickTab(const PlusFlashFilterConfig& config, Changed onChanged, QWidget* parent = nullptr)
        : PlusFilterTab(false, config, std::move(onChanged), parent)
    {
    }
};

// Passes true, which adds the match mode and the include sections and lets the cards show their
// clear button.
class PlusFilterAdvancedTab : public PlusFilterTab {
    Q_OBJECT
public:
    PlusFilterAdvancedTab(const PlusFlashFilterConfig& config, Changed onChanged, QWidget* parent = nullptr)
        : PlusFilterTab(true, config, std::move(onChanged), parent)
    {
    }
};

// The panel's content: the tab bar over the chosen tab, following the draft.
class PlusFilterPopupPanel : public QWidget {
    Q_OBJECT
public:
    explicit PlusFilterPopupPanel(QWidget* parent = nullptr);
    [[nodiscard]] PlusFilterTabBar* tabBar() const { return m_tabs; }
    // Do not keep this pointer across selectTab, which deletes the page and makes another.
    [[nodiscard]] PlusFilterTab* currentTab() const { return m_tab; }
    void selectTab(PlusFilterPanelTab tab);

private:
    void rebuild();
    BaseState m_state;
    PlusFilterTabBar* m_tabs;
    QScrollArea* m_scroll;
    // Owned by the scroll area once setWidget has taken it.
    PlusFilterTab* m_tab = nullptr;
};

// Just reports the two taps; what resetting and saving mean is up to the callbacks given by
// openPlusFilterPanel.
class PlusFilterHeaderActions : public QWidget {
    Q_OBJECT
public:
    PlusFilterHeaderActions(std::function<void()> onReset, std::function<void()> onSave, QWidget* parent = nullptr);
    [[nodiscard]] HoverWidget* resetButton() const { return m_reset; }
    [[nodiscard]] HoverWidget* saveButton() const { return m_save; }

private:
    HoverWidget* m_reset;
    HoverWidget* m_save;
};

class PlusFilterActions {
public:
    static constexpr int kPanelWidth = 460;
    static RightSlidePopupPanel* openPlusFilterPanel(QWidget* context);
};

} // namespace app
