#pragma once

#include "app/core/collectdatamag.h"
#include "app/indicators/indicatorlists.h"

#include "uikit/widgets/animatedheight.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace app::indicators {

// The membership badge: "VIP" or "年VIP" in a white-to-gold gradient on a gold box.
class TextGradient : public QWidget {
    Q_OBJECT
public:
    explicit TextGradient(QString text, QWidget* parent = nullptr);
    [[nodiscard]] const QString& text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

// The short introduction of an entry, shown at its help icon: 234 wide on the toast colour.
class IntroPanelWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 234;
    explicit IntroPanelWidget(QString text, QWidget* parent = nullptr);
    [[nodiscard]] const QString& text() const { return m_text; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QRectF textRect(int height) const;
    QString m_text;
};

class PickerEntryRow;

// The indicator picker of one chart column: the main-chart and the secondary-pane entries in
// two tabs. A switch is stored in the column's scope before it is reported, so the chart
// that re-applies the stored lists sees it.
class IndicatorPopPanel : public QWidget {
    Q_OBJECT
public:
    using EntryCall = std::function<void(const PriIndMo& entry)>;
    struct Deps {
        std::function<PickerMembership()> membership;
        std::function<void(const QString& opn, const QString& pn, const UsageEventArgs& args)> usage;
        // A tutorial page, by path on the service's web site.
        std::function<void(const QString& path)> openPage;
        std::function<void(QWidget* context, const QString& text)> showTip;
    };

    IndicatorPopPanel(QString symbol, bool showVipIndicators, EntryCall onPrimaryChanged, EntryCall onSecondaryChanged,
                      EntryCall onSettingTap, QWidget* parent = nullptr, Deps deps = {});

    // The two tips show once per run; tests start a run afresh.
    static void resetTipsForTests();

    [[nodiscard]] const QList<PriIndMo>& mainList() const { return m_main; }
    [[nodiscard]] const QList<PriIndMo>& secondaryList() const { return m_secondary; }
    [[nodiscard]] bool secondaryTab() const { return m_secondaryTab; }
    [[nodiscard]] bool mainScrolls() const { return m_mainScroll != nullptr; }
    // The shown rows of the current tab, in order.
    [[nodiscard]] QList<PickerEntryRow*> rows() const;
    [[nodiscard]] PickerEntryRow* row(const QString& name) const;
    // The help icon an introduction popup is placed at (the four with a popup text).
    [[nodiscard]] QWidget* getCurrentKey(const QString& name) const;
    [[nodiscard]] int period() const;

    void selectTab(bool secondary);
    void selectIndicator(const QString& name);
    void tapSetting(const QString& name);
    void openIntroduce(const QString& name);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void getData();
    void buildLists();
    void fitMainList();
    // The picker's height follows its rows (animated); the popup follows the picker.
    void relayoutPanel();
    void relayoutPopup();
    void save(bool secondary);
    [[nodiscard]] PriIndMo* entry(const QString& name);
    [[nodiscard]] PickerMembership who() const;

    QString m_symbol;
    bool m_showVip;
    EntryCall m_onPrimary, m_onSecondary, m_onSetting;
    Deps m_deps;
    PreferenceScope m_scope = PreferenceScope::global;
    QString m_sessionId;
    QList<PriIndMo> m_main, m_secondary;
    bool m_secondaryTab = false;
    QWidget* m_tabs = nullptr;
    QWidget* m_mainColumn = nullptr;
    QScrollArea* m_mainScroll = nullptr;
    QWidget* m_secondaryColumn = nullptr;
    AnimatedHeight* m_heightAnim = nullptr;
    QList<PickerEntryRow*> m_mainRows, m_secondaryRows;
};

// One entry of the picker: label and badge on the left; settings, help and check box on the
// right. A tap on an icon runs that icon; a tap anywhere else switches the entry.
class PickerEntryRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 45;
    PickerEntryRow(IndicatorPopPanel* panel, const PriIndMo& entry, QWidget* parent);
    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] QString label() const;
    [[nodiscard]] bool selected() const;
    [[nodiscard]] TextGradient* badge() const { return m_badge; }
    [[nodiscard]] QWidget* settingIcon() const { return m_setting; }
    [[nodiscard]] QWidget* helpIcon() const { return m_help; }
    [[nodiscard]] QRect checkRect() const;
    // The entry's selection changed: the label's weight and the badge after it follow.
    void refreshLook();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] const PriIndMo* current() const;
    void placeBadge();
    QPointer<IndicatorPopPanel> m_panel;
    QString m_name;
    TextGradient* m_badge = nullptr;
    QWidget* m_setting = nullptr;
    QWidget* m_help = nullptr;
};

} // namespace app::indicators
