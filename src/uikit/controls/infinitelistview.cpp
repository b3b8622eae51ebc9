#include "uikit/controls/infinitelistview.h"

#include "uikit/controls/controlrules.h"
#include "uikit/skinmgr.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <limits>
#include <utility>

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
    QPen pen(SkinMgr::primary(), 3);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawArc(QRectF(rect()).adjusted(3, 3, -3, -3), -m_angle * 16, 270 * 16);
}

InfiniteListView::InfiniteListView(RowFactory rowFactory, QWidget* noMoreFooter, QWidget* parent)
    : InfiniteListView(std::move(rowFactory), {}, noMoreFooter, parent)
{
}

InfiniteListView::InfiniteListView(RowPainter rowPainter, QWidget* noMoreFooter, QWidget* parent)
    : InfiniteListView({}, std::move(rowPainter), noMoreFooter, parent)
{
}

InfiniteListView::InfiniteListView(RowFactory rowFactory, RowPainter rowPainter, QWidget* noMoreFooter, QWidget* parent)
    : QAbstractScrollArea(parent), m_factory(std::move(rowFactory)), m_painter(std::move(rowPainter)), m_noMore(noMoreFooter)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows lie on the list's own background, as a scroll area's content widget does.
    viewport()->setBackgroundRole(QPalette::Window);
    verticalScrollBar()->setSingleStep(20);
    if (m_painter)
        viewport()->setMouseTracking(true);

    m_footer = new QWidget(viewport());
    auto* fl = new QVBoxLayout(m_footer);
    fl->setContentsMargins(0, 0, 0, 0);
    m_spinner = new KitSpinner(m_footer);
    fl->addWidget(m_spinner, 0, Qt::AlignHCenter);
    if (m_noMore) {
        m_noMore->setParent(m_footer);
        fl->addWidget(m_noMore);
    }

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

int InfiniteListView::footerHeight() const
{
    return m_footerShown ? m_footer->sizeHint().height() : 0;
}

void InfiniteListView::rebuildFooter()
{
    const QString state = footerState();
    m_spinner->setVisible(state == QLatin1String("spinner"));
    if (m_noMore)
        m_noMore->setVisible(state == QLatin1String("noMore"));
    m_footerShown = state != QLatin1String("empty");
    m_footer->setVisible(m_footerShown);
    m_topSpinner->setVisible(m_refreshing);
    m_topSpinner->move((viewport()->width() - m_topSpinner->width()) / 2, 10);
    m_topSpinner->raise();
    settle(0);
}

void InfiniteListView::setHasMore(bool hasMore)
{
    m_hasMore = hasMore;
    rebuildFooter();
}

int InfiniteListView::insertRows(int index, const QList<ListRow>& rows)
{
    if (index < 0 || index > m_rows.count())
        return 0;
    const qint64 value = verticalScrollBar()->value();
    qint64 keep = 0;
    int inserted = 0;
    for (const ListRow& row : rows) {
        const int at = index + inserted;
        const qint64 top = at < m_rows.count() ? m_rows.offsetAt(at) : m_rows.totalHeight();
        if (!m_rows.insert(at, row))
            continue;
        ++inserted;
        // Scrolled, a row added at or above the reader's first line pushes nothing down.
        if (value > 0 && top <= value + keep)
            keep += m_rows.heightAt(at);
    }
    if (inserted)
        settle(keep);
    return inserted;
}

bool InfiniteListView::updateRow(const QString& key, std::optional<int> height)
{
    if (!m_rows.indexOf(key))
        return false;
    dropRowWidget(key);
    return resizeRow(key, height.value_or(-1));
}

bool InfiniteListView::resizeRow(const QString& key, int newHeight)
{
    const std::optional<int> index = m_rows.indexOf(key);
    if (!index)
        return false;
    const std::optional<int> height = newHeight >= 0 ? std::optional<int>(newHeight) : std::nullopt;
    qint64 keep = 0;
    if (height && *height != m_rows.heightAt(*index)) {
        const qint64 value = verticalScrollBar()->value();
        const qint64 bottom = m_rows.offsetAt(*index) + m_rows.heightAt(*index);
        const int before = m_rows.heightAt(*index);
        m_rows.setHeight(*index, *height);
        if (value > 0 && bottom <= value)
            keep = m_rows.heightAt(*index) - before;
    }
    settle(keep);
    viewport()->update(rowRect(key));
    return true;
}

bool InfiniteListView::removeRow(const QString& key)
{
    const std::optional<int> index = m_rows.indexOf(key);
    if (!index)
        return false;
    dropRowWidget(key);
    if (m_hoveredKey == key)
        m_hoveredKey.reset();
    const qint64 value = verticalScrollBar()->value();
    const qint64 bottom = m_rows.offsetAt(*index) + m_rows.heightAt(*index);
    const qint64 height = m_rows.heightAt(*index);
    m_rows.remove(*index);
    settle(value > 0 && bottom <= value ? -height : 0);
    return true;
}

void InfiniteListView::clearRows()
{
    for (const QString& key : m_live.keys())
        dropRowWidget(key);
    for (const SpareRow& spare : std::exchange(m_spare, {}))
        dropWidget(spare.widget);
    m_rows.clear();
    m_hoveredKey.reset();
    m_pressedKey.reset();
    settle(0);
}

QRect InfiniteListView::rowRect(const QString& key) const
{
    const std::optional<int> index = m_rows.indexOf(key);
    if (!index)
        return {};
    const qint64 top = m_rows.offsetAt(*index) - verticalScrollBar()->value();
    return QRect(0, int(top), viewport()->width(), m_rows.heightAt(*index));
}

void InfiniteListView::settle(qint64 keep)
{
    QScrollBar* bar = verticalScrollBar();
    const qint64 target = bar->value() + keep;
    m_settling = true;
    updateScrollRange();
    if (keep)
        bar->setValue(int(std::clamp<qint64>(target, bar->minimum(), bar->maximum())));
    m_settling = false;
    layoutRows();
}

void InfiniteListView::updateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    const qint64 content = m_rows.totalHeight() + footerHeight();
    const qint64 view = viewport()->height();
    bar->setPageStep(int(view));
    bar->setRange(0, int(std::clamp<qint64>(content - view, 0, std::numeric_limits<int>::max())));
}

void InfiniteListView::dropWidget(QWidget* w)
{
    // A row may be gone from inside its own event handler: let it finish first.
    w->hide();
    w->deleteLater();
}

void InfiniteListView::dropRowWidget(const QString& key)
{
    if (QWidget* w = m_live.take(key))
        dropWidget(w);
    // A row made again or gone leaves no spare that still shows it.
    m_spare.removeIf([this, &key](const SpareRow& spare) {
        if (spare.key != key)
            return false;
        dropWidget(spare.widget);
        return true;
    });
}

QWidget* InfiniteListView::rowWidgetFor(const QString& key, bool takeOldest)
{
    if (m_binder && !m_spare.isEmpty()) {
        const auto same = std::find_if(m_spare.begin(), m_spare.end(), [&key](const SpareRow& s) { return s.key == key; });
        auto it = same != m_spare.end() ? same : takeOldest ? m_spare.begin() : m_spare.end();
        if (same == m_spare.end() && takeOldest && m_kindOf) {
            const int kind = m_kindOf(key);
            const auto alike = std::find_if(m_spare.begin(), m_spare.end(), [&](const SpareRow& s) { return m_kindOf(s.key) == kind; });
            if (alike != m_spare.end())
                it = alike;
        }
        if (it == m_spare.end())
            return newRowWidget(key);
        QWidget* w = it->widget;
        m_spare.erase(it);
        if (m_binder(w, key))
            return w;
        dropWidget(w);
    }
    return newRowWidget(key);
}

qsizetype InfiniteListView::spareRoom(qsizetype inView)
{
    if (!m_spareSlack)
        return inView + 2;
    // A pool of a fixed size, from the most rows seen in view: one that shrank for a page of
    // tall rows would make its widgets again for the next page of short ones.
    m_mostInView = std::max(m_mostInView, inView);
    return 2 * m_mostInView + *m_spareSlack - inView;
}

QWidget* InfiniteListView::newRowWidget(const QString& key)
{
    QWidget* w = m_factory(key);
    if (w)
        w->setParent(viewport());
    return w;
}

void InfiniteListView::layoutRows()
{
    const qint64 value = verticalScrollBar()->value();
    const int width = viewport()->width();
    const int height = viewport()->height();
    const qint64 total = m_rows.totalHeight();
    if (m_footerShown)
        m_footer->setGeometry(0, int(total - value), width, footerHeight());
    recheckPointer();
    if (!m_factory) {
        viewport()->update();
        return;
    }
    QHash<QString, QWidget*> inView;
    if (!m_rows.isEmpty() && height > 0 && value < total) {
        const int first = m_rows.indexAt(value);
        const int last = m_rows.indexAt(value + height - 1);
        // The spares kept after this layout: the rows leaving now, and older ones up to the
        // rows in view and two. A new row takes an old spare only when that many are there
        // anyway; taking the one of a row that just left would leave nothing for a scroll back.
        // With a slack, the rows leaving and the slack's oldest spares stay for a scroll back.
        const qsizetype keep = spareRoom(last - first + 1);
        qsizetype leaving = 0;
        for (auto it = m_live.cbegin(); it != m_live.cend(); ++it)
            if (const auto at = m_rows.indexOf(it.key()); !at || *at < first || *at > last)
                ++leaving;
        for (int i = first; i <= last; ++i) {
            const QString& key = m_rows.keyAt(i);
            QWidget* w = m_live.take(key);
            if (!w)
                w = rowWidgetFor(key, m_spareSlack ? m_spare.size() > *m_spareSlack : m_spare.size() + leaving > keep);
            if (!w)
                continue;
            w->setGeometry(0, int(m_rows.offsetAt(i) - value), width, m_rows.heightAt(i));
            w->show();
            inView.insert(key, w);
        }
    }
    // Rows that left become spares only once the rows now in view have their widgets: a jump
    // away leaves them showing what they showed, for a jump back.
    for (auto it = m_live.cbegin(); it != m_live.cend(); ++it) {
        if (!m_binder) {
            dropWidget(it.value());
            continue;
        }
        it.value()->hide();
        m_spare.append({it.value(), it.key()});
    }
    m_live = std::move(inView);
    // A viewport's worth of spares (and a little) covers a scroll by a page or a jump.
    while (m_spare.size() > spareRoom(m_live.size()))
        dropWidget(m_spare.takeFirst().widget);
    m_topSpinner->raise();
}

void InfiniteListView::recheckPointer()
{
    // Qt tells widgets of the pointer only when it moves: a row pushed down by an insert (or
    // scrolled away) would keep its hover, and the row now under the pointer would get none.
    if (m_pointerCheckPending || !viewport()->underMouse())
        return;
    m_pointerCheckPending = true;
    QTimer::singleShot(0, this, [this] {
        m_pointerCheckPending = false;
        // A press is a drag or a selection under way: a move now would carry it to other rows.
        if (!viewport()->underMouse() || QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        QWindow* handle = window()->windowHandle();
        const QPoint global = QCursor::pos();
        if (!handle || !viewport()->rect().contains(viewport()->mapFromGlobal(global)))
            return;
        // Sent through the window, so Qt's own record of the widget under the pointer moves
        // with it and every row and button in between hears its enter or leave.
        QMouseEvent move(QEvent::MouseMove, QPointF(handle->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                         Qt::NoButton, QGuiApplication::keyboardModifiers());
        QCoreApplication::sendEvent(handle, &move);
    });
}

void InfiniteListView::scrollContentsBy(int, int)
{
    if (!m_settling)
        layoutRows();
}

std::optional<QString> InfiniteListView::keyAtViewport(QPoint pos) const
{
    const qint64 y = verticalScrollBar()->value() + pos.y();
    if (m_rows.isEmpty() || y < 0 || y >= m_rows.totalHeight())
        return std::nullopt;
    return m_rows.keyAt(m_rows.indexAt(y));
}

void InfiniteListView::setHoveredKey(const std::optional<QString>& key)
{
    if (key == m_hoveredKey)
        return;
    if (m_hoveredKey)
        viewport()->update(rowRect(*m_hoveredKey));
    m_hoveredKey = key;
    if (m_hoveredKey)
        viewport()->update(rowRect(*m_hoveredKey));
}

bool InfiniteListView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize: {
        const bool handled = QAbstractScrollArea::viewportEvent(event);
        rebuildFooter();
        return handled;
    }
    case QEvent::MouseMove:
        if (m_painter)
            setHoveredKey(keyAtViewport(static_cast<QMouseEvent*>(event)->position().toPoint()));
        break;
    case QEvent::Leave:
        if (m_painter)
            setHoveredKey(std::nullopt);
        break;
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_painter && e->button() == Qt::LeftButton) {
            m_pressedKey = keyAtViewport(e->position().toPoint());
            if (m_pressedKey) {
                e->accept();
                return true;
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_painter && e->button() == Qt::LeftButton && m_pressedKey) {
            const std::optional<QString> key = keyAtViewport(e->position().toPoint());
            const std::optional<QString> pressed = std::exchange(m_pressedKey, std::nullopt);
            e->accept();
            if (key == pressed)
                emit rowTapped(*key);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void InfiniteListView::paintEvent(QPaintEvent* event)
{
    if (!m_painter || m_rows.isEmpty())
        return;
    QPainter p(viewport());
    const QRect dirty = event->rect();
    const qint64 value = verticalScrollBar()->value();
    const qint64 total = m_rows.totalHeight();
    const qint64 top = value + dirty.top();
    if (top >= total)
        return;
    const int first = m_rows.indexAt(top);
    const int last = m_rows.indexAt(value + dirty.bottom());
    const int width = viewport()->width();
    for (int i = first; i <= last; ++i) {
        const QString& key = m_rows.keyAt(i);
        const QRect r(0, int(m_rows.offsetAt(i) - value), width, m_rows.heightAt(i));
        p.save();
        m_painter(p, r, key, m_hoveredKey == key);
        p.restore();
    }
}

void InfiniteListView::handleScroll()
{
    if (!m_onLoadMore)
        return;
    const QScrollBar* bar = verticalScrollBar();
    const bool due = m_loadMoreWithin
                         ? listrules::shouldLoadMoreNearEnd(bar->value(), bar->maximum(), *m_loadMoreWithin, m_hasMore, m_loadingMore)
                         : listrules::shouldLoadMore(bar->value(), bar->maximum(), m_hasMore, m_loadingMore);
    if (due)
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
    QAbstractScrollArea::wheelEvent(e);
}

} // namespace app
