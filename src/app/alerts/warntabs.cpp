/*
 * Builds the alert screen from a tab bar, a stack with the two pages below it and a badge lying
 * over the bar. The bar holds the current tab: a change there, by click or through
 * setCurrentIndex, first switches the page and then emits currentChanged, so a listener already
 * finds the new page in place.
 */
#include "app/alerts/warntabs.h"

#include "uikit/controls/customtabbarwidget.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/images.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app {

WarnTabs::WarnTabs(QWidget* pricePage, QWidget* indicatorPage, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("warnTabs"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new tabbarwidget::CustomTabBar({QStringLiteral("价格预警"), QStringLiteral("指标预警")}, this);
    m_bar->setObjectName(QStringLiteral("warnTabBar"));
    auto* barRow = new QHBoxLayout;
    barRow->setContentsMargins(16, 0, 16, 0);
    barRow->addWidget(m_bar);
    col->addLayout(barRow);
    m_pages = new QStackedWidget(this);
    // Pages go in the order of the bar's titles, because the tab index is used unchanged as the
    // stack index: 0 price, 1 indicator.
    m_pages->addWidget(pricePage);
    m_pages->addWidget(indicatorPage);
    col->addWidget(m_pages, 1);

    // Over the bar, beside the second title; presses go through to the bar.
    m_badge = MyImage::asset(QStringLiteral("assets/svg/vip.svg"), {QSize(24, 12), std::nullopt}, m_bar);
    m_badge->setObjectName(QStringLiteral("warnVipBadge"));
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->adjustSize();
    // Above the cap height of the selected title, whose end it passes.
    m_badge->move(kBadgeLeft, 1);
    m_badge->raise();

    connect(m_bar, &QTabBar::currentChanged, this, [this](int index) {
        m_pages->setCurrentIndex(index);
        emit currentChanged(index);
    });
}

int WarnTabs::currentIndex() const { return m_bar->currentIndex(); }

void WarnTabs::setCurrentIndex(int index) { m_bar->setCurrentIndex(index); }

} // namespace app
