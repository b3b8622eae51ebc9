/*
 * Shows the alert list with a price tab and an indicator tab. The price tab copies the manager's
 * alerts, keeps those with no warn time, looks up their symbols and rebuilds its grouped rows from
 * that copy. A reload runs at construction, on the manager's list notification, and one event-loop
 * turn after a paint that finds the manager's count differing from the copy.
 */
#include "app/alerts/warnlistwidget.h"

#include "app/alerts/indicatoralertview.h"
#include "app/alerts/pricewarnmag.h"
#include "app/alerts/warnindicatoralertopener.h"
#include "app/alerts/warnlistkit.h"
#include "app/alerts/warntabs.h"
#include "app/market/symbolutil.h"
#include "corekit/logutils.h"

#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

// Has to count by the same test that reload filters with; otherwise the counts would still differ
// after a reload and each paint would post another.
qsizetype pendingCount(const QList<STWarn>& warns)
{
    return std::count_if(warns.begin(), warns.end(), [](const STWarn& w) { return w.warnTime == 0; });
}

} // namespace

PriceWarnListWidget::PriceWarnListWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("priceWarnList"));
    m_col = new QVBoxLayout(this);
    m_col->setContentsMargins(0, 0, 0, 0);
    m_col->setSpacing(0);
    reload();
    addNotify(corekit::NotifyKey::strWarnListUpdated, [this](const QVariant&) { reload(); });
}

void PriceWarnListWidget::reload()
{
    const QList<STWarn> all = PriceWarnMag::instance().getAllWarns();
    corekit::LogUtils::i(QStringLiteral("从WarnMag获取的所有预警数量: ") + QString::number(all.size()));
    const qsizetype before = m_shown.size();
    m_shown.clear();
    for (const STWarn& w : all)
        if (w.warnTime == 0)
            m_shown << w;
    corekit::LogUtils::i(QStringLiteral("过滤后的价格预警数量: %1 (之前: %2)").arg(m_shown.size()).arg(before));
    // Each code is looked up once per reload, over the unshown alerts too. m_symbols is added to
    // or overwritten but not emptied, so a symbol found earlier stays usable if a later lookup
    // fails.
    QSet<QString> seen;
    for (const STWarn& w : all) {
        if (w.strCodeMarket.isEmpty() || seen.contains(w.strCodeMarket))
            continue;
        seen.insert(w.strCodeMarket);
        if (auto s = SymbolUtil::symbolUtil().findMarketCategory(w.strCodeMarket))
            m_symbols.insert(w.strCodeMarket, *s);
    }
    rebuild();
}

void PriceWarnListWidget::paintEvent(QPaintEvent* event)
{
    // A list the manager changed without a notification (an add before its reply) reloads on
    // the next turn, never inside the paint.
    if (!m_reloadPosted && pendingCount(PriceWarnMag::instance().getAllWarns()) != m_shown.size()) {
        // Further paints before the timer fires post nothing more. Passing this as the timer's
        // context drops the call if the widget is destroyed first.
        m_reloadPosted = true;
        QTimer::singleShot(0, this, [this] {
            m_reloadPosted = false;
            reload();
        });
    }
    QWidget::paintEvent(event);
}

void PriceWarnListWidget::rebuild()
{
    if (m_shown.isEmpty()) {
        // m_content is null, a grouped list or the empty text; the last can stay as it is.
        if (!m_content || qobject_cast<warnlist::GroupedList*>(m_content)) {
            delete m_content;
            m_content = warnlist::emptyText(this);
            m_col->addWidget(m_content, 1);
        }
        return;
    }
    QList<warnlist::ListGroup> groups;
    for (const auto& [code, warns] : warnlist::groupByCode(m_shown, [](const STWarn& w) { return w.strCodeMarket; })) {
        warnlist::ListGroup g{code, warnlist::symbolFor(m_symbols, code), {}};
        // The edit callback holds its own copy of the alert, as the grouped list it comes from is
        // gone after this function.
        for (const STWarn& w : warns)
            g.rows.append({warnlist::priceRowText(w, g.symbol.decimal), w.state == 1, [this, w] { editWarn(w); }});
        groups.append(g);
    }
    warnlist::showGroups(m_content, groups, m_col, this);
}

void PriceWarnListWidget::editWarn(const STWarn& warn)
{
    // A code the symbol store does not know has nothing to edit against.
    const auto symbol = m_symbols.constFind(warn.strCodeMarket);
    if (symbol == m_symbols.cend())
        return;
    openPriceWarnEditPanel(this, *symbol, warn);
}

WarnListWidget::WarnListWidget(QWidget* parent) : QWidget(parent), chart::BaseState(this)
{
    setObjectName(QStringLiteral("warnListWidget"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_price = new PriceWarnListWidget;
    m_indicator = new IndicatorWarnListWidget;
    m_tabs = new WarnTabs(m_price, m_indicator, this);
    col->addWidget(m_tabs, 1);
    setMaximumHeight(kMaxHeight);
    initState();
}

// Whatever is not the indicator tab counts as price, including an index of -1.
int WarnListWidget::getCurrentTabIndex() const { return m_tabs->currentIndex() == 1 ? 1 : 0; }

} // namespace app
