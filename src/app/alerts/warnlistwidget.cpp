#include "app/alerts/warnlistwidget.h"

#include "app/alerts/assetheaderwidget.h"
#include "app/alerts/indicatoralertview.h"
#include "app/alerts/pricewarnmag.h"
#include "app/alerts/warnindicatoralertopener.h"
#include "app/alerts/warnlistkit.h"
#include "app/alerts/warntabs.h"
#include "app/market/symbolutil.h"
#include "corekit/logutils.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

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
    delete m_content;
    if (m_shown.isEmpty()) {
        m_content = warnlist::emptyText(this);
        m_col->addWidget(m_content, 1);
        return;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("warnListScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    auto* bodyCol = new QVBoxLayout(body);
    bodyCol->setContentsMargins(0, 0, 0, 8);
    bodyCol->setSpacing(0);
    const auto groups = warnlist::groupByCode(m_shown, [](const STWarn& w) { return w.strCodeMarket; });
    for (const auto& [code, warns] : groups) {
        const auto known = m_symbols.constFind(code);
        const MarketCategoryMo symbol = known != m_symbols.cend() ? *known : warnlist::symbolFromCode(code);
        auto* group = new QWidget(body);
        group->setObjectName(QStringLiteral("warnGroup"));
        group->setProperty("fullCode", code);
        auto* groupCol = new QVBoxLayout(group);
        groupCol->setContentsMargins(0, 0, 0, 8);
        groupCol->setSpacing(0);
        groupCol->addWidget(new AssetHeaderWidget(symbol, code, group));
        groupCol->addWidget(warnlist::divider(group));
        for (const STWarn& w : warns) {
            auto* rowBox = new QWidget(group);
            rowBox->setObjectName(QStringLiteral("warnRow"));
            auto* row = new QHBoxLayout(rowBox);
            row->setContentsMargins(16, 6, 12, 6);
            row->setSpacing(8);
            auto* text = new QLabel(warnlist::priceRowText(w, symbol.decimal), rowBox);
            text->setObjectName(QStringLiteral("warnRowText"));
            text->setFont(FontTable::uiFont(14));
            SkinMgr::follow(text, [text] {
                QPalette pal = text->palette();
                pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
                text->setPalette(pal);
            });
            row->addWidget(text);
            if (w.state == 1)
                row->addWidget(warnlist::firedTag(rowBox));
            row->addStretch(1);
            row->addWidget(warnlist::editIcon([this, w] { editWarn(w); }, rowBox));
            groupCol->addWidget(rowBox);
        }
        bodyCol->addWidget(group);
    }
    bodyCol->addStretch(1);
    scroll->setWidget(body);
    // The body lies on its host's ground (setWidget turns its fill on).
    body->setAutoFillBackground(false);
    // As tall as the groups need within the list's 500 (less its tab bar), then it scrolls.
    scroll->setMinimumHeight(qMin(body->sizeHint().height(), 456));
    m_content = scroll;
    m_col->addWidget(m_content, 1);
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

int WarnListWidget::getCurrentTabIndex() const { return m_tabs->currentIndex() == 1 ? 1 : 0; }

} // namespace app
