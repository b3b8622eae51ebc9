#include "app/chart/toolbar/indicatorpicker.h"

#include "app/chart/chartcontrolkit.h"
#include "app/chart/indicatordialogs.h"
#include "app/market/chartsession.h"
#include "candlegraph/enum/indicatorenums.h"
#include "uikit/skinmgr.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace app::chart {

IndicatorPickerFactory& IndicatorPickerFactory::instance()
{
    static IndicatorPickerFactory f;
    return f;
}

QWidget* IndicatorPickerFactory::build(const IndicatorPickerRequest& request, QWidget* parent) const
{
    if (m_builder)
        return m_builder(request, parent);
    return new IndicatorPickerStandIn(request, parent);
}

namespace {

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

PriIndMo entryOf(const candlegraph::IndicatorEnum& e, bool selected)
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
std::optional<bool> pickerStoredSelection(const QList<PriIndMo>& stored, const QString& name)
{
    std::optional<bool> selected;
    for (const PriIndMo& e : stored)
        if (e.name == name)
            selected = e.isSelected;
    return selected;
}

// The stored list with the shown entries put in place of theirs, or appended: entries this
// picker does not show (another symbol's, a hidden membership's) keep their stored state.
QList<PriIndMo> pickerMergedList(QList<PriIndMo> stored, const QList<PriIndMo>& shown)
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

} // namespace

IndicatorPickerStandIn::IndicatorPickerStandIn(IndicatorPickerRequest request, QWidget* parent)
    : QWidget(parent), m_request(std::move(request))
{
    setObjectName(QStringLiteral("indicatorPickerStandIn"));
    // The stored selection of the session the picker was placed in; without one, what the
    // session shows.
    ChartConfigMo config;
    if (ChartSessionScope* scope = ChartSessionScope::maybeOf(this); scope && scope->session()) {
        config = scope->session()->config;
        if (scope->session()->preferenceScope() == PreferenceScope::column) {
            m_scope = PreferenceScope::column;
            m_sessionId = scope->session()->sessionId();
        }
    }
    const ChartPreferenceStore& store = ChartPreferenceStore::instance();
    const QList<PriIndMo> storedMain = store.loadPrimaryIndicators(m_scope, m_sessionId);
    const QList<PriIndMo> storedSecondary = store.loadSecondaryIndicators(m_scope, m_sessionId);
    const auto selected = [](const QList<PriIndMo>& stored, const QStringList& shown, const QString& name) {
        return stored.isEmpty() ? shown.contains(name) : pickerStoredSelection(stored, name).value_or(false);
    };
    for (const auto* e : candlegraph::MainIndicatorEnum::values())
        if (m_request.showVipIndicator || !e->isVip)
            m_rows << Row{entryOf(*e, selected(storedMain, config.mainIndicators, e->name)), true};
    for (const auto* e : candlegraph::SecondaryIndicatorEnum::values())
        if (m_request.showVipIndicator || !e->isVip)
            m_rows << Row{entryOf(*e, selected(storedSecondary, config.secondaryCharts, e->name)), false};

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 8, 0, 16);
    col->setSpacing(0);
    auto heading = [&](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setFont(uiFont(14, 700));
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
        r.widget = new PickerRow(
            r.entry.alias.isEmpty() ? name : r.entry.alias, r.entry.showSetting, [this, name] { return isSelected(name); },
            [this, name] { tapRow(name); }, [this, name] { tapSetting(name); }, this);
        r.widget->setObjectName(QStringLiteral("pickerRow_") + name);
        col->addWidget(r.widget);
    }
}

QStringList IndicatorPickerStandIn::names() const
{
    QStringList out;
    for (const Row& r : m_rows)
        out << r.entry.name;
    return out;
}

IndicatorPickerStandIn::Row* IndicatorPickerStandIn::rowOf(const QString& name)
{
    for (Row& r : m_rows)
        if (r.entry.name == name)
            return &r;
    return nullptr;
}

bool IndicatorPickerStandIn::isSelected(const QString& name) const
{
    for (const Row& r : m_rows)
        if (r.entry.name == name)
            return r.entry.isSelected;
    return false;
}

void IndicatorPickerStandIn::tapRow(const QString& name)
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

void IndicatorPickerStandIn::saveList(bool primary) const
{
    QList<PriIndMo> shown;
    for (const Row& row : m_rows)
        if (row.primary == primary)
            shown << row.entry;
    ChartPreferenceStore& store = ChartPreferenceStore::instance();
    if (primary)
        store.savePrimaryIndicators(pickerMergedList(store.loadPrimaryIndicators(m_scope, m_sessionId), shown), m_scope,
                                    m_sessionId);
    else
        store.saveSecondaryIndicators(pickerMergedList(store.loadSecondaryIndicators(m_scope, m_sessionId), shown),
                                      m_scope, m_sessionId);
}

void IndicatorPickerStandIn::tapSetting(const QString& name)
{
    Row* r = rowOf(name);
    if (r && m_request.onSetting)
        m_request.onSetting(r->entry);
}

} // namespace app::chart
