/*
 * Puts the asset header above two tabs, one for price alerts and one for indicator alerts, and
 * reports to the usage log which tab is in view. Both the tab signal and the constructor go
 * through recordTab(), which uses m_recorded to skip repeats.
 */
#include "app/alerts/warnalertpanel.h"

#include "app/alerts/alerteditorkit.h"
#include "app/alerts/assetheaderwidget.h"
#include "app/alerts/indicatoralertview.h"
#include "app/alerts/pricealertview.h"
#include "app/alerts/warntabs.h"
#include "app/core/collectdatamag.h"

#include <QVBoxLayout>

namespace app {

WarnAlertPanel::WarnAlertPanel(const MarketCategoryMo& symbol, bool fillHeight, QWidget* parent)
    : QWidget(parent), chart::BaseState(this), m_symbol(symbol)
{
    setObjectName(QStringLiteral("warnAlertPanel"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_header = new AssetHeaderWidget(symbol, symbol.fullCode(), this);
    col->addWidget(m_header);
    col->addWidget(alerteditor::band(QStringLiteral("warnAlertBand"), this));

    m_price = new PriceAlertView(symbol);
    m_indicator = new IndicatorAlertView(symbol);
    m_tabs = new WarnTabs(m_price, m_indicator, this);
    col->addWidget(m_tabs, 1);
    if (!fillHeight)
        setMaximumHeight(kMaxHeight);

    connect(m_tabs, &WarnTabs::currentChanged, this, [this](int index) { recordTab(index); });
    initState();
    // The signal was connected after the tabs were built, so the tab shown at the start is
    // recorded here.
    recordTab(m_tabs->currentIndex());
}

void WarnAlertPanel::recordTab(int index)
{
    // Once per settled index: a repeated report of the same tab records nothing.
    if (index < 0 || index == m_recorded)
        return;
    m_recorded = index;
    UsageEventArgs a;
    a.opo = index == 0 ? QStringLiteral("价格预警") : QStringLiteral("指标预警");
    // The object is dumped to text first, so opp holds a JSON string such as "{"code":...}" and
    // not a nested object.
    a.opp = ordered_json(
        corekit::dumpJson(ordered_json{{"code", m_symbol.code.toStdString()}, {"exchange", m_symbol.exchange.toStdString()}})
            .toStdString());
    CollectDataMag::instance().addEventData(QStringLiteral("1"), QStringLiteral("预警页"), a);
}

} // namespace app
