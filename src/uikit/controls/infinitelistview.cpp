#include "uikit/controls/infinitelistview.h"

#include "uikit/controls/controlrules.h"
#include "uikit/controls/kitstyle.h"

#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace app {

KitSpinner::KitSpinner(QWidget* parent) : QWidget(parent) { setFixedSize(24, 24); }

void KitSpinner::showEvent(QShowEvent*)
{
    if (!m_timerId)
        m_timerId = startTimer(50);
}

void KitSpinner::hideEvent(QHideEvent*)
{
    if (m_timerId)
        killTimer(m_timerId);
    m_timerId = 0;
}

void KitSpinner::timerEvent(QTimerEvent*)
{
    m_angle = (m_angle + 30) % 360;
    update();
}

void KitSpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(KitPalette::current().primary, 3);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawArc(QRectF(rect()).adjusted(3, 3, -3, -3), -m_angle * 16, 270 * 16);
}

InfiniteListView::InfiniteListView(ItemBuilder itemBuilder, QWidget* noMoreFooter, QWidget* parent)
    : QScrollArea(parent), m_builder(std::move(itemBuilder)), m_noMore(noMoreFooter)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addStretch(1);
    setWidget(m_content);

    m_footer = new QWidget(m_content);
    auto* fl = new QVBoxLayout(m_footer);
    fl->setContentsMargins(0, 0, 0, 0);
    m_spinner = new KitSpinner(m_footer);
    fl->addWidget(m_spinner, 0, Qt::AlignHCenter);
    if (m_noMore) {
        m_noMore->setParent(m_footer);
        fl->addWidget(m_noMore);
    }
    m_column->insertWidget(0, m_footer);

    m_topSpinner = new KitSpinner(viewport());
    m_topSpinner->hide();

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { handleScroll(); });
    rebuildFooter();
}

QString InfiniteListView::footerState() const
{
    if (!m_hasMore)
        return QStringLiteral("noMore");
    if (m_loadingMore)
        return QStringLiteral("spinner");
    return QStringLiteral("empty");
}

void InfiniteListView::rebuildFooter()
{
    const QString state = footerState();
    m_spinner->setVisible(state == QLatin1String("spinner"));
    if (m_noMore)
        m_noMore->setVisible(state == QLatin1String("noMore"));
    m_footer->setVisible(state != QLatin1String("empty"));
    m_topSpinner->setVisible(m_refreshing);
    m_topSpinner->move((viewport()->width() - m_topSpinner->width()) / 2, 10);
    m_topSpinner->raise();
}

void InfiniteListView::setItems(int count, bool hasMore)
{
    m_hasMore = hasMore;
    if (count != m_count || int(m_items.size()) != count) {
        for (QWidget* w : m_items)
            delete w;
        m_items.clear();
        m_count = count;
        for (int i = 0; i < count; ++i) {
            QWidget* w = m_builder ? m_builder(i) : new QWidget;
            w->setParent(m_content);
            m_column->insertWidget(i, w);
            m_items.append(w);
        }
    }
    rebuildFooter();
}

void InfiniteListView::handleScroll()
{
    if (!m_onLoadMore)
        return;
    const QScrollBar* bar = verticalScrollBar();
    if (listrules::shouldLoadMore(bar->value(), bar->maximum(), m_hasMore, m_loadingMore))
        loadMoreData();
}

void InfiniteListView::handleOverscroll(double overscroll)
{
    if (listrules::shouldRefresh(overscroll, m_refreshing))
        refreshData();
}

void InfiniteListView::loadMoreData()
{
    if (!m_onLoadMore)
        return;
    m_loadingMore = true;
    rebuildFooter();
    QPointer<InfiniteListView> self(this);
    m_onLoadMore([self] {
        if (!self)
            return;
        self->m_loadingMore = false;
        self->rebuildFooter();
    });
}

void InfiniteListView::refreshData()
{
    if (!m_onRefresh)
        return;
    m_refreshing = true;
    rebuildFooter();
    QPointer<InfiniteListView> self(this);
    m_onRefresh([self] {
        if (!self)
            return;
        self->m_refreshing = false;
        self->rebuildFooter();
    });
}

void InfiniteListView::wheelEvent(QWheelEvent* e)
{
    // A wheel turned up while the list is at its top is a pull past the top.
    const QScrollBar* bar = verticalScrollBar();
    if (bar->value() <= bar->minimum()) {
        double dy = e->pixelDelta().y();
        if (dy == 0)
            dy = e->angleDelta().y() / 120.0 * bar->singleStep() * 3;
        if (dy > 0)
            handleOverscroll(-dy);
    }
    QScrollArea::wheelEvent(e);
}

void InfiniteListView::resizeEvent(QResizeEvent* e)
{
    QScrollArea::resizeEvent(e);
    rebuildFooter();
}

} // namespace app
