/*
 * Shows the move events of the current symbol as a list of painted rows, with a date bar that
 * follows the scroll position. Each page that arrives is appended to m_events, and regroup
 * rebuilds the grouping and the list rows from it. Rows are keyed by their index in m_grouping,
 * where paintRow looks them up, so the grouping and the rows must change together.
 * _initCodeAndLoad has to find a symbol before _refresh can load anything.
 */
#include "app/detail/fluctuationview.h"

#include "app/detail/listtab.h"
#include "app/chartdata/chartsession.h"
#include "corekit/clock.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace app::detail {

FluctuationView::FluctuationView(QWidget* parent, EventsFetch fetch)
    : QWidget(parent), m_fetch(fetch ? std::move(fetch) : EventsFetch(&FluctuationRepository::fetchFluctuationEvents))
{
    setObjectName(QStringLiteral("FluctuationView"));
    setAutoFillBackground(true);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    m_frame = new ListTabScaffold(
        [this](QPainter& p, const QRect& rect, const QString& key, bool) { paintRow(p, rect, key.toInt()); },
        QStringLiteral("暂无异动数据"), this);
    box->addWidget(m_frame);
    m_frame->setOnRetry([this] { _initCodeAndLoad(); });
    m_frame->setOnRefresh([this] { _refresh(); });
    m_paging.attach(this, m_frame,
                    {[this](const qint64& lastId, auto onPage, auto onError) {
                         m_fetch(m_code, lastId, this, std::move(onPage), std::move(onError));
                     },
                     [this](FluctuationEventResponse& page) -> Paging::Next {
                         // An empty page gives no event to go on from, and last() below needs a
                         // list that is not empty.
                         if (page.events.isEmpty())
                             return {};
                         // The next id is taken from the last event in the order received, which
                         // need not be the lowest row on screen, since regroup sorts by time.
                         m_events << page.events;
                         regroup();
                         // A page whose last event has no id, or the one asked from, would be
                         // asked for again and again: it ends the list.
                         return {m_events.last().id, page.hasMore};
                     },
                     [this] { return int(m_grouping.rows.size()); }, [this] { return !m_code.isEmpty(); },
                     [this] { _handleScroll(); }, QStringLiteral("加载异动数据失败，请稍后重试"), {}, false});
    connect(m_frame, &ListTabScaffold::scrolled, this, [this] { _handleScroll(); });
    m_dateBar = new QLabel;
    m_dateBar->setTextFormat(Qt::PlainText);
    m_dateBar->setFont(FontTable::uiFont(14, 600));
    m_dateBar->setFixedHeight(fluctuation::kHeaderRowHeight);
    m_frame->setTopBar(m_dateBar);

    SkinMgr::follow(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, SkinMgr::surface());
        setPalette(pal);
    });
    showState();
    // Waits for the event loop, so the view can first be placed under the chart session that
    // _initCodeAndLoad looks for. With this as context, the call is dropped if the view is
    // destroyed before.
    QTimer::singleShot(0, this, [this] { _initCodeAndLoad(); });
}

InfiniteListView* FluctuationView::list() const { return m_frame->list(); }
QToolButton* FluctuationView::topButton() const { return m_frame->topButton(); }
QToolButton* FluctuationView::refreshButton() const { return m_frame->refreshButton(); }
QPushButton* FluctuationView::retryButton() const { return m_frame->retryButton(); }

// Looks the symbol up anew on each call. Retry comes here for that reason, while the refresh
// button calls _refresh and keeps m_code.
void FluctuationView::_initCodeAndLoad()
{
    const QString code = ChartSessionScope::symbolFullCodeOf(this);
    if (code.isEmpty()) {
        m_paging.setError(QStringLiteral("未获取到当前品种，无法加载异动数据"));
        return;
    }
    m_code = code;
    _refresh();
}

void FluctuationView::_refresh()
{
    if (m_code.isEmpty())
        return;
    // A page still under way belongs to the list being replaced.
    m_events.clear();
    // With m_events already empty, this removes the rows and clears the sticky date, which hides
    // the date bar until a page arrives.
    regroup();
    m_paging.restart(0);
    FluctuationRepository::fetchFluctuationInfo(m_code, this, [](std::optional<FluctuationInfoMo>) {});
}

void FluctuationView::_loadMore(std::function<void()> finished) { m_paging.loadMore(std::move(finished)); }

// Rebuilds all rows instead of appending, because sorting by time can put a new event among the
// old ones and shift the indices. The row heights must be the ones groupItemsByDate used for its
// offsets, or the date bar would change at the wrong place.
void FluctuationView::regroup()
{
    m_grouping = fluctuation::groupItemsByDate(m_events, m_sticky, corekit::Clock::now());
    m_sticky = m_grouping.stickyDate;
    QList<ListRow> rows;
    for (int i = 0; i < m_grouping.rows.size(); ++i)
        rows.push_back({QString::number(i), m_grouping.rows[i].type == FluctuationListItemType::dateHeader
                                                ? fluctuation::kHeaderRowHeight
                                                : fluctuation::kEventRowHeight});
    list()->clearRows();
    list()->insertRows(0, rows);
    _handleScroll();
}

// Runs after a regroup as well as on scrolling, since the same position can then lie over another
// date.
void FluctuationView::_handleScroll()
{
    m_sticky = fluctuation::stickyDateAt(m_grouping, m_frame->scrollPosition(), m_sticky);
    m_dateBar->setText(m_sticky.value_or(QString()));
    m_dateBar->setVisible(m_sticky.has_value());
}

void FluctuationView::showState() { m_paging.showState(); }

void FluctuationView::paintRow(QPainter& p, const QRect& rect, int index) const
{
    if (index < 0 || index >= m_grouping.rows.size())
        return;
    const FluctuationListItem& row = m_grouping.rows[index];
    // Needs a matching restore on both ways out, the header's early return and the end.
    p.save();
    if (row.type == FluctuationListItemType::dateHeader) {
        p.setFont(FontTable::uiFont(14, 600));
        p.setPen(SkinMgr::onSurfaceHigh());
        p.drawText(rect.adjusted(0, 12, 0, 0), Qt::AlignLeft | Qt::AlignTop, row.date);
        p.restore();
        return;
    }
    // groupItemsByDate fills event in each event row, so the optional is read without a check.
    const FluctuationItemMo& e = *row.event;
    const auto time = fluctuation::parseTime(e.time, corekit::Clock::now());
    // A time that cannot be parsed is shown as it came.
    const QString timeText = time ? fluctuation::formatTime(*time) : e.time.value_or(QString());
    p.setFont(FontTable::uiFont(12));
    p.setPen(SkinMgr::onSurfaceLow());
    const QRect timeRect(rect.left(), rect.top() + 12, rect.width(), 16);
    p.drawText(timeRect, Qt::AlignLeft | Qt::AlignVCenter, timeText);
    const QString text = e.text.value_or(QString());
    if (!text.isEmpty()) {
        // Drawn as plain text with formats, so markup in an event stays text.
        QTextLayout layout(text, FontTable::uiFont(14));
        QList<QTextLayout::FormatRange> formats;
        const std::optional<QColor> colour = fluctuation::directionColour(e.direction);
        for (const auto& r : fluctuation::highlightRanges(text, e.highlight)) {
            QTextCharFormat f;
            f.setFontWeight(500);
            f.setForeground(colour.value_or(SkinMgr::onSurfaceHigh()));
            // FormatRange wants a length instead of an exclusive end: the range 3 to 8 becomes
            // start 3, length 5.
            formats.push_back({r.start, r.end - r.start, f});
        }
        layout.setFormats(formats);
        layout.beginLayout();
        // Only one line is laid out, so text beyond it is not drawn and the fixed row height is
        // enough.
        QTextLine line = layout.createLine();
        if (line.isValid())
            line.setLineWidth(rect.width() - 16);
        layout.endLayout();
        p.setPen(SkinMgr::onSurfaceHigh());
        // QRect::bottom is top + height - 1, so the text starts 12 + 15 + 5 = 32 px below the
        // row's top and has 28 of the 60 px.
        layout.draw(&p, QPointF(rect.left(), timeRect.bottom() + 5));
    }
    p.restore();
}

} // namespace app::detail
