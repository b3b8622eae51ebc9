#pragma once

// The light picker the chart tests open in place of the indicator subsystem's: one row per
// main and secondary indicator; it marks the stored selection of the enclosing chart session
// (what the session shows while nothing is stored) and stores a tap's toggle before it
// reports it. Install it with IndicatorPickerFactory::instance().setBuilder(builder()).

#include "app/chart/chartcontrolkit.h"
#include "app/chart/indicatordialogs.h"
#include "app/chart/toolbar/indicatorpicker.h"
#include "app/chartdata/chartpreferencestore.h"
#include "app/chartdata/chartsession.h"
#include "candlegraph/enum/indicatorenums.h"
#include "uikit/skinmgr.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace testsupport {

namespace pickerstandin {
using namespace app;
using namespace app::chart;
// One indicator: its name, "设置" where it has a settings dialog, and the check mark.
class PickerRow : public HoverWidget {
public:
    PickerRow(QString name, bool hasSetting, std::function<bool()> selected, std::function<void()> onTap,
              std::function<void()> onSetting, QWidget* parent)
        : HoverWidget(parent), m_name(std::move(name)), m_hasSetting(hasSetting), m_selected(std::move(selected)),
          m_onSetting(std::move(onSetting))
    {
        setFixedHeight(36);
        takeTaps(std::move(onTap));
    }
    [[nodiscard]] QRect settingRect() const { return {width() - 16 - 20 - 8 - 32, 0, 32, height()}; }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (m_hasSetting && e->button() == Qt::LeftButton && settingRect().contains(e->position().toPoint())) {
            if (m_onSetting)
                m_onSetting();
            return;
        }
        HoverWidget::mouseReleaseEvent(e);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isHovered())
            p.fillRect(rect(), SkinMgr::surfaceLight());
        const bool on = m_selected();
        p.setFont(uiFont(14, on ? 700 : 400));
        p.setPen(on ? SkinMgr::primary() : SkinMgr::onSurfaceHigh());
        p.drawText(QRect(16, 0, width() - 32, height()), Qt::AlignLeft | Qt::AlignVCenter, m_name);
        if (m_hasSetting) {
            p.setFont(uiFont(12));
            p.setPen(SkinMgr::onSurfaceLow());
            p.drawText(settingRect(), Qt::AlignCenter, QStringLiteral("设置"));
        }
        const QRectF check(width() - 16 - 20, (height() - 20) / 2.0, 20, 20);
        paintIcon(p, on ? QStringLiteral("assets/svg/checkbox03.svg")
                        : (SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_rcel.svg") : QStringLiteral("assets/svg/checkbox01.svg")),
                  check);
    }

private:
    QString m_name;
    bool m_hasSetting;
    std::function<bool()> m_selected;
    std::function<void()> m_onSetting;
};

inline PriIndMo entryOf(const candlegraph::IndicatorEnum& e, bool selected)
{
    PriIndMo m;
    m.name = e.name;
    m.alias = e.alias;
    m.isVip = e.isVip;
    m.isYearVip = e.isYearVip;
    m.isSelected = selected;
    m.showSetting = IndicatorDialogFactory::find(e.name).has_value();
    return m;
}

// The stored flag of the name (the last entry of that name wins), none when unlisted.
inline std::optional<bool> pickerStoredSelection(const QList<PriIndMo>& stored, const QString& name)
{
    std::optional<bool> selected;
    for (const PriIndMo& e : stored)
        if (e.name == name)
            selected = e.isSelected;
    return selected;
}

// The stored list with the shown entries put in place of theirs, or appended: entries this
// picker does not show (another symbol's, a hidden membership's) keep their stored state.
inline QList<PriIndMo> pickerMergedList(QList<PriIndMo> stored, const QList<PriIndMo>& shown)
{
    for (const PriIndMo& e : shown) {
        const auto it = std::find_if(stored.begin(), stored.end(), [&e](const PriIndMo& s) { return s.name == e.name; });
        if (it != stored.end())
            *it = e;
        else
            stored << e;
    }
    return stored;
}

} // namespace pickerstandin

// The stand-in picker: one row per main and secondary indicator.
class IndicatorPickerStandIn : public QWidget {
public:
    using IndicatorPickerRequest = app::chart::IndicatorPickerRequest;
    using PriIndMo = app::PriIndMo;
    using PreferenceScope = app::PreferenceScope;
    IndicatorPickerStandIn(IndicatorPickerRequest request, QWidget* parent = nullptr);

    // The builder the picker factory takes.
    static app::chart::IndicatorPickerFactory::Builder builder()
    {
        return [](const IndicatorPickerRequest& request, QWidget* parent) -> QWidget* {
            return new IndicatorPickerStandIn(request, parent);
        };
    }

    // The picker somewhere under root, or null. The class has no meta-object of its own (no
    // moc runs over this header), so findChild<> would take any widget for it.
    [[nodiscard]] static IndicatorPickerStandIn* in(const QObject* root)
    {
        for (QWidget* w : root->findChildren<QWidget*>())
            if (auto* picker = dynamic_cast<IndicatorPickerStandIn*>(w))
                return picker;
        return nullptr;
    }

    [[nodiscard]] const IndicatorPickerRequest& request() const { return m_request; }
    [[nodiscard]] QStringList names() const;
    // A tap on a row: the row's list is stored in the session's preference scope, then the
    // indicator with its selection flipped goes to the primary or the secondary callback;
    // the settings tap hands it on unchanged.
    void tapRow(const QString& name);
    void tapSetting(const QString& name);
    [[nodiscard]] bool isSelected(const QString& name) const;

private:
    struct Row {
        PriIndMo entry;
        bool primary = true;
        QWidget* widget = nullptr;
    };
    Row* rowOf(const QString& name);
    void saveList(bool primary) const;
    IndicatorPickerRequest m_request;
    // Where the selection is stored: a column's own entries, else the global ones.
    PreferenceScope m_scope = PreferenceScope::global;
    QString m_sessionId;
    QList<Row> m_rows;
};

inline IndicatorPickerStandIn::IndicatorPickerStandIn(IndicatorPickerRequest request, QWidget* parent)
    : QWidget(parent), m_request(std::move(request))
{
    setObjectName(QStringLiteral("indicatorPickerStandIn"));
    // The stored selection of the session the picker was placed in; without one, what the
    // session shows.
    app::ChartConfigMo config;
    if (app::ChartSessionScope* scope = app::ChartSessionScope::maybeOf(this); scope && scope->session()) {
        config = scope->session()->config;
        if (scope->session()->preferenceScope() == PreferenceScope::column) {
            m_scope = PreferenceScope::column;
            m_sessionId = scope->session()->sessionId();
        }
    }
    const app::ChartPreferenceStore& store = app::ChartPreferenceStore::instance();
    const QList<PriIndMo> storedMain = store.loadPrimaryIndicators(m_scope, m_sessionId);
    const QList<PriIndMo> storedSecondary = store.loadSecondaryIndicators(m_scope, m_sessionId);
    const auto selected = [](const QList<PriIndMo>& stored, const QStringList& shown, const QString& name) {
        return stored.isEmpty() ? shown.contains(name) : pickerstandin::pickerStoredSelection(stored, name).value_or(false);
    };
    for (const auto* e : candlegraph::MainIndicatorEnum::values())
        if (m_request.showVipIndicator || !e->isVip)
            m_rows << Row{pickerstandin::entryOf(*e, selected(storedMain, config.mainIndicators, e->name)), true};
    for (const auto* e : candlegraph::SecondaryIndicatorEnum::values())
        if (m_request.showVipIndicator || !e->isVip)
            m_rows << Row{pickerstandin::entryOf(*e, selected(storedSecondary, config.secondaryCharts, e->name)), false};

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 8, 0, 16);
    col->setSpacing(0);
    auto heading = [&](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setFont(app::chart::uiFont(14, 700));
        l->setContentsMargins(16, 8, 16, 4);
        col->addWidget(l);
    };
    bool primaryShown = false, secondaryShown = false;
    for (Row& r : m_rows) {
        if (r.primary && !primaryShown) {
            heading(QStringLiteral("主图指标"));
            primaryShown = true;
        } else if (!r.primary && !secondaryShown) {
            heading(QStringLiteral("副图指标"));
            secondaryShown = true;
        }
        const QString name = r.entry.name;
        r.widget = new pickerstandin::PickerRow(
            r.entry.alias.isEmpty() ? name : r.entry.alias, r.entry.showSetting, [this, name] { return isSelected(name); },
            [this, name] { tapRow(name); }, [this, name] { tapSetting(name); }, this);
        r.widget->setObjectName(QStringLiteral("pickerRow_") + name);
        col->addWidget(r.widget);
    }
}

inline QStringList IndicatorPickerStandIn::names() const
{
    QStringList out;
    for (const Row& r : m_rows)
        out << r.entry.name;
    return out;
}

inline IndicatorPickerStandIn::Row* IndicatorPickerStandIn::rowOf(const QString& name)
{
    for (Row& r : m_rows)
        if (r.entry.name == name)
            return &r;
    return nullptr;
}

inline bool IndicatorPickerStandIn::isSelected(const QString& name) const
{
    for (const Row& r : m_rows)
        if (r.entry.name == name)
            return r.entry.isSelected;
    return false;
}

inline void IndicatorPickerStandIn::tapRow(const QString& name)
{
    Row* r = rowOf(name);
    if (!r)
        return;
    r->entry.isSelected = !r->entry.isSelected;
    r->widget->update();
    const PriIndMo entry = r->entry;
    const bool primary = r->primary;
    // Stored before it is reported: the chart re-applies the stored selection, and a chart
    // that loads again (another symbol, the next run) reads it from there.
    saveList(primary);
    const auto& call = primary ? m_request.onPrimaryChanged : m_request.onSecondaryChanged;
    if (call)
        call(entry);
}

inline void IndicatorPickerStandIn::saveList(bool primary) const
{
    QList<PriIndMo> shown;
    for (const Row& row : m_rows)
        if (row.primary == primary)
            shown << row.entry;
    app::ChartPreferenceStore& store = app::ChartPreferenceStore::instance();
    if (primary)
        store.savePrimaryIndicators(pickerstandin::pickerMergedList(store.loadPrimaryIndicators(m_scope, m_sessionId), shown), m_scope,
                                    m_sessionId);
    else
        store.saveSecondaryIndicators(pickerstandin::pickerMergedList(store.loadSecondaryIndicators(m_scope, m_sessionId), shown),
                                      m_scope, m_sessionId);
}

inline void IndicatorPickerStandIn::tapSetting(const QString& name)
{
    Row* r = rowOf(name);
    if (r && m_request.onSetting)
        m_request.onSetting(r->entry);
}

} // namespace testsupport
