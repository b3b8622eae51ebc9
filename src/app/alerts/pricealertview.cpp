/*
 * Lets the user set a new price alert on one symbol. Quotes and the user's edits change m_form,
 * and refresh() copies the form into the two section widgets. confirm() asks the form for a
 * refusal first, then passes the prices as shown to PriceWarnMag, and closes the holder only when
 * that returns true.
 */
#include "app/alerts/pricealertview.h"

#include "app/alerts/alerteditorkit.h"
#include "app/alerts/alertsectionwidget.h"
#include "app/alerts/pricewarnmag.h"
#include "app/alerts/warnchannel.h"
#include "uikit/myglobal.h"

#include <QVBoxLayout>

namespace app {

PriceAlertView::PriceAlertView(const MarketCategoryMo& symbol, QWidget* parent) : QWidget(parent), m_symbol(symbol)
{
    setObjectName(QStringLiteral("priceAlertView"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 12);
    col->setSpacing(8);

    // The callback uses m_rise and m_fall, which are set only after this call returns, so it must
    // not run during it.
    const auto sections = alerteditor::formSections(m_form, [this] { refresh(); }, 0, this);
    m_rise = sections.rise;
    m_fall = sections.fall;
    col->addWidget(sections.scroll, 1);

    auto* ok = alerteditor::button(QStringLiteral("确定"), true, [this] { confirm(); }, this);
    auto* okRow = new QVBoxLayout;
    okRow->setContentsMargins(16, 0, 16, 0);
    okRow->addWidget(ok);
    col->addLayout(okRow);

    // Redrawn only when the quote filled an empty side; other ticks leave the fields as they are.
    m_sub = QuoteHub::instance().subscribe(symbol.fullCode(), this, [this](const QuoteMo& q) {
        if (m_form.takeQuote(q.price))
            refresh();
    });
    // The last quote heard fills the fields now rather than with the next tick.
    if (const auto q = QuoteHub::instance().last(symbol.fullCode()); q && m_form.takeLastHeard(q->price))
        refresh();
}

void PriceAlertView::refresh()
{
    m_rise->setValues(m_form.riseOn, m_form.risePrice, m_form.risePercent);
    m_fall->setValues(m_form.fallOn, m_form.fallPrice, m_form.fallPercent);
}

void PriceAlertView::confirm()
{
    if (const auto refusal = m_form.confirmRefusal()) {
        MyGlobal::showInfo(*refusal);
        return;
    }
    // Both prices are passed even when one side is off: setPriceWarn ignores the price of that
    // side.
    const bool sent = PriceWarnMag::instance().setPriceWarn(
        m_symbol.fullCode(), m_form.riseOn, shownPrice(m_form.risePrice, m_symbol.decimal), m_form.fallOn,
        shownPrice(m_form.fallPrice, m_symbol.decimal));
    if (!sent) {
        // Nothing went out: the editor stays, with the reason.
        MyGlobal::showError(WarnChannel::currentUserId() == 0 ? QStringLiteral("用户未登录") : QStringLiteral("添加预警失败"));
        return;
    }
    alerteditor::recordUsage(QStringLiteral("设置价格预警"), m_symbol);
    emit closeRequested();
    alerteditor::closeHolder(this);
}

} // namespace app
