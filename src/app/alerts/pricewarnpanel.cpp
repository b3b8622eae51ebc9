/*
 * Edits or deletes one existing price alert. The form starts from the alert's own bounds; each
 * quote and edit changes m_form, and refresh() copies the result into the two sections. remove()
 * closes at once, while confirm() closes only after the form raised no refusal and PriceWarnMag
 * returned true.
 */
#include "app/alerts/pricewarnpanel.h"

#include "app/alerts/alerteditorkit.h"
#include "app/alerts/alertsectionwidget.h"
#include "app/alerts/assetheaderwidget.h"
#include "app/alerts/pricewarnmag.h"
#include "app/alerts/warnchannel.h"
#include "app/market/quotesubscriptionmanager.h"
#include "uikit/myglobal.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace app {

PriceWarnPanel::PriceWarnPanel(const MarketCategoryMo& symbol, const STWarn& warn, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_warn(warn), m_form(PriceWarnForm::fromWarn(warn))
{
    setObjectName(QStringLiteral("priceWarnPanel"));
    setMaximumHeight(kMaxHeight);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 12);
    col->setSpacing(0);

    m_header = new AssetHeaderWidget(symbol, symbol.fullCode(), this);
    col->addWidget(m_header);
    col->addWidget(alerteditor::band(QStringLiteral("priceWarnBand"), this));

    const auto sections = alerteditor::formSections(m_form, [this] { refresh(); }, 300, this);
    m_rise = sections.rise;
    m_fall = sections.fall;
    col->addWidget(sections.scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 8, 16, 0);
    buttons->setSpacing(12);
    buttons->addWidget(alerteditor::button(QStringLiteral("删除"), false, [this] { remove(); }, this), 1);
    buttons->addWidget(alerteditor::button(QStringLiteral("确定"), true, [this] { confirm(); }, this), 1);
    col->addLayout(buttons);

    const QString code = symbol.fullCode();
    // QuoteHub only passes on quotes that arrive, so this holder entry is what keeps the symbol
    // subscribed. Its key comes from this panel's address, and the destructor must use the same
    // key to take the entry out.
    QuoteSubscriptionManager::instance().updateHolder(QuoteHolderKey::of(this), {code});
    m_sub = QuoteHub::instance().subscribe(code, this, [this](const QuoteMo& q) {
        m_form.takeQuote(q.price);
        refresh();
    });
    // A quote already heard goes the same way as a live one, so it can be the first quote, the one
    // that fixes P0.
    if (const auto q = QuoteHub::instance().last(code)) {
        m_form.takeQuote(q->price);
        refresh();
    }
}

PriceWarnPanel::~PriceWarnPanel() { QuoteSubscriptionManager::instance().removeHolder(QuoteHolderKey::of(this)); }

void PriceWarnPanel::refresh()
{
    m_rise->setValues(m_form.riseOn, m_form.risePrice, m_form.risePercent);
    m_fall->setValues(m_form.fallOn, m_form.fallPrice, m_form.fallPercent);
}

void PriceWarnPanel::close()
{
    emit closeRequested();
    alerteditor::closeHolder(this);
}

void PriceWarnPanel::remove()
{
    // The panel does not wait for the reply: the alert leaves the held list later, when handleDel
    // has a new one requested.
    PriceWarnMag::instance().requestDeleteWarn(m_warn);
    close();
}

void PriceWarnPanel::confirm()
{
    if (const auto refusal = m_form.confirmRefusal()) {
        MyGlobal::showInfo(*refusal);
        return;
    }
    alerteditor::recordUsage(QStringLiteral("修改价格预警"), m_symbol);
    // m_warn supplies the id to change; with an id of 0 changePriceWarn sets a new alert instead.
    const bool sent =
        PriceWarnMag::instance().changePriceWarn(m_warn, m_form.riseOn, shownPrice(m_form.risePrice, m_symbol.decimal),
                                                 m_form.fallOn, shownPrice(m_form.fallPrice, m_symbol.decimal));
    if (!sent) {
        MyGlobal::showError(WarnChannel::currentUserId() == 0 ? QStringLiteral("用户未登录") : QStringLiteral("添加预警失败"));
        return;
    }
    close();
}

} // namespace app
