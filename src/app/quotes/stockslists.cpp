/*
 * Shows quote rows as a scrolling list and as a grid of cards, both kept live by the quote hub. In
 * the list, rebuild turns the items into keyed view rows, connects their change signals and
 * subscribes them; after layout, afterFrame applies cached quotes, registers the visible codes and
 * creates their trend charts. Scrolling and resizing repeat the last two steps after a delay.
 * Sequence numbers let late callbacks notice that they have been overtaken. The grid is simpler:
 * its cards are fixed at construction and it repaints as a whole.
 */
#include "app/quotes/stockslists.h"

#include "app/market/marketcolorutil.h"
#include "app/market/quotecachemanager.h"
#include "app/market/quotesubscriptionmanager.h"
#include "corekit/console.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace app {
namespace {

const QString kAddKey = QStringLiteral("add");
// Row 12 has the key "r12"; the painter and the tap handler get the index back by dropping the
// first letter.
QString rowKey(int i) { return QStringLiteral("r%1").arg(i); }

// Compares with the exact placeholder, so an empty text does not count as missing here.
bool noQuote(const QString& t) { return t == QLatin1String(MineChooseMo::kNoQuote); }

void drawText(QPainter& p, const QRect& r, const QFont& f, const QColor& c, Qt::Alignment a, const QString& text)
{
    p.setFont(f);
    p.setPen(c);
    const QString shown = QFontMetrics(f).elidedText(text, Qt::ElideRight, r.width());
    p.drawText(r, int(a) | Qt::TextSingleLine, shown);
}

// A price or a percentage is never cut: where the narrow digit face is missing the text gets
// smaller until it fits its column (down to 12 px, then it is elided).
void drawFittedText(QPainter& p, const QRect& r, QFont f, const QColor& c, Qt::Alignment a, const QString& text)
{
    // Tries one pixel less at a time until eliding leaves the text unchanged. A 20 px price can
    // thus shrink by at most 8 steps before it reaches 12.
    while (f.pixelSize() > 12 && QFontMetrics(f).elidedText(text, Qt::ElideRight, r.width()) != text)
        f.setPixelSize(f.pixelSize() - 1);
    drawText(p, r, f, c, a, text);
}

QFont semiBold(QFont f)
{
    f.setWeight(QFont::DemiBold);
    return f;
}

} // namespace

// A null list is replaced by an empty one here and in setItems, so the other methods can use
// m_items without a null check.
StocksItemList::StocksItemList(std::shared_ptr<const MineChooseList> items, Options options, QWidget* parent)
    : QWidget(parent), m_items(items ? std::move(items) : std::make_shared<const MineChooseList>()), m_o(std::move(options))
{
    // The widget is the timer's context object, so a call still pending when the widget is
    // destroyed is dropped.
    if (!m_o.deps.schedule)
        m_o.deps.schedule = [this](int ms, std::function<void()> fn) { QTimer::singleShot(ms, this, std::move(fn)); };
    auto painter = [this](QPainter& p, const QRect& r, const QString& key, bool hovered) {
        // Has to come before the index is parsed: "add" without its first letter is no number,
        // toInt gives 0, and the button would be taken for row 0. The tap handler keeps the same
        // order.
        if (key == kAddKey) {
            const QRect button(r.left() + 12, r.top() + (r.height() - 45) / 2, r.width() - 24, 45);
            p.fillRect(button, SkinMgr::primaryLight());
            drawText(p, button, semiBold(FontTable::uiFont(15, 600)), QColor::fromRgba(0xFF5073CC), Qt::AlignCenter,
                     QString::fromUtf8(kAddText));
            return;
        }
        const int i = key.mid(1).toInt();
        // Guards the list access against a key that does not match the current items.
        if (i < 0 || i >= m_items->size())
            return;
        const MineChooseMo& row = *m_items->at(i);
        // Kept in a local so that the pointer handed to paintRow stays valid for the whole call.
        std::optional<TrendChartPainter> trend;
        if (m_o.showTrend)
            if (const auto* s = trendOf(row.codeWithEx()))
                trend = s->painter();
        paintRow(p, r, row, m_o.showTrend, hovered, trend ? &*trend : nullptr);
    };
    m_view = new InfiniteListView(painter, nullptr, this);
    // The complete list is inserted at once, so there is nothing further to load at its end.
    m_view->setHasMore(false);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_view);
    connect(m_view, &InfiniteListView::rowTapped, this, [this](const QString& key) {
        if (key == kAddKey) {
            if (m_o.onAddTap)
                m_o.onAddTap();
            return;
        }
        const int i = key.mid(1).toInt();
        if (i < 0 || i >= m_items->size())
            return;
        corekit::Console::out(QStringLiteral("onTap: ") + m_items->at(i)->codeWithEx());
        if (m_o.onItemTap)
            m_o.onItemTap(m_items->at(i));
    });
    // Scrolling changes which rows are visible, and with them the codes to register and the charts
    // to keep.
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scheduleRefresh(); });
    connect(&MarketColorUtil::notifier(), &RiseFallColorNotifier::changed, this, [this] { m_view->viewport()->update(); });
    rebuild();
}

StocksItemList::~StocksItemList()
{
    ++m_timerSeq;
    m_trends.clear();
    // The rows are shared and may outlive this widget, so their signals are cut before its members
    // are torn down.
    for (const auto& c : m_rowConnections)
        disconnect(c);
    // The holder is registered only under this option, so it is removed only then.
    if (m_o.subscribeVisibleRows)
        subscriptions().removeHolder(QuoteHolderKey::of(this));
}

QuoteSubscriptionManager& StocksItemList::subscriptions() const
{
    return m_o.deps.subscriptions ? *m_o.deps.subscriptions : QuoteSubscriptionManager::instance();
}

QuoteHub& StocksItemList::hub() const { return m_o.deps.hub ? *m_o.deps.hub : QuoteHub::instance(); }

void StocksItemList::setItems(std::shared_ptr<const MineChooseList> items)
{
    if (!items)
        items = std::make_shared<const MineChooseList>();
    // Compares the list objects, not their contents: a new list holding the same rows still causes
    // a rebuild, while passing the same object again costs nothing.
    if (items == m_items)
        return;
    m_items = std::move(items);
    rebuild();
}

void StocksItemList::rebuild()
{
    ++m_rebuilds;
    // Both marks belong to the old list. If m_lastVisible stayed, a new list showing the same row
    // numbers would look unchanged and its codes would not be registered.
    m_cacheApplied = false;
    m_lastVisible.clear();
    for (const auto& c : m_rowConnections)
        disconnect(c);
    m_rowConnections.clear();
    m_quoteSubs.clear();
    m_view->clearRows();
    QList<ListRow> rows;
    QSet<QString> subscribed;
    for (int i = 0; i < m_items->size(); ++i) {
        const MineChooseRef& row = m_items->at(i);
        rows << ListRow{rowKey(i), kRowHeight};
        const QString key = rowKey(i);
        // Connected for each row, repeated codes included, and limited to repainting that one row.
        m_rowConnections.push_back(connect(row.get(), &MineChooseMo::changed, this, [this, key] {
            ++m_rowRepaints;
            m_view->updateRow(key);
        }));
        // The first row of a code takes its quotes; a later one keeps its values.
        const QString code = row->codeWithEx();
        if (code.isEmpty() || subscribed.contains(code))
            continue;
        subscribed.insert(code);
        // The subscription must not keep a row alive after its list has been dropped, so it holds
        // the row weakly and skips the quote if it is gone.
        std::weak_ptr<MineChooseMo> weak = row;
        m_quoteSubs.push_back(hub().subscribe(code, this, [weak](const QuoteMo& q) {
            if (auto r = weak.lock())
                r->updateFromQuote(q);
        }));
    }
    if (m_o.showAddButton)
        rows << ListRow{kAddKey, kRowHeight};
    m_view->insertRows(0, rows);
    // The new rows' cache and subscription after the next frame; a later list object wins.
    const quint64 gen = ++m_itemsGeneration;
    // Before the first layout nothing is scheduled, because showEvent does the same work later on
    // whichever list is set by then. Afterwards the generation check lets only the latest of
    // several quick rebuilds act.
    if (m_laidOut)
        m_o.deps.schedule(0, [this, gen] {
            if (gen == m_itemsGeneration)
                afterFrame();
        });
}

void StocksItemList::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (m_laidOut)
        return;
    // Deferred by one turn of the event loop so the view has its real height when the visible
    // range is computed. The flag is set inside the callback, so until then currentRange uses the
    // fixed number of first rows.
    QTimer::singleShot(0, this, [this] {
        m_laidOut = true;
        afterFrame();
    });
}

void StocksItemList::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (m_laidOut)
        scheduleRefresh();
}

// Cached quotes come first, so the rows have values to show before the registration brings new
// ones.
void StocksItemList::afterFrame()
{
    applyInitialCache();
    updateSubscription();
    syncTrends();
}

TrendChartWidgetState* StocksItemList::trendOf(const QString& code) const
{
    // Null when the code has no chart. The pointer is borrowed from m_trends and holds only until
    // syncTrends replaces the map.
    return m_trends.value(QStringLiteral("trend_") + code).get();
}

// Builds a fresh map for the visible rows, moving over the states that already exist. A chart
// therefore survives a short scroll, and even a rebuild, as long as its code stays in range.
void StocksItemList::syncTrends()
{
    if (!m_o.showTrend)
        return;
    const VisibleRange r = currentRange();
    QHash<QString, std::shared_ptr<TrendChartWidgetState>> kept;
    for (int i = r.start; i <= r.end && i < m_items->size(); ++i) {
        const MineChooseRef& row = m_items->at(i);
        const QString code = row->codeWithEx();
        const QString key = QStringLiteral("trend_") + code;
        // Rows with the same code share one chart state, and rows without a code have none.
        if (code.isEmpty() || kept.contains(key))
            continue;
        auto existing = m_trends.value(key);
        if (!existing) {
            existing = std::make_shared<TrendChartWidgetState>(code, row->d(), m_o.trendDeps);
            // Only the rows of this code repaint, and only when the picture changed.
            connect(existing.get(), &TrendChartWidgetState::repaintNeeded, this, [this, code] {
                // Searches the items at the time of the signal instead of remembering row numbers,
                // because the list may have been replaced while the state lived on.
                for (int j = 0; j < m_items->size(); ++j)
                    if (m_items->at(j)->codeWithEx() == code)
                        m_view->updateRow(rowKey(j));
            });
        }
        kept.insert(key, existing);
    }
    // States of rows that left the range are released here unless someone else still holds them.
    m_trends = std::move(kept);
}

void StocksItemList::scheduleRefresh()
{
    // Each call makes the earlier ones stale. If three scroll steps raise the number from 5 to 8,
    // the callbacks holding 6 and 7 do nothing and the one holding 8 refreshes, so the work waits
    // until scrolling has paused.
    const quint64 seq = ++m_timerSeq;
    m_o.deps.schedule(kResubscribeMs, [this, seq] {
        if (seq == m_timerSeq) {
            updateSubscription();
            syncTrends();
        }
    });
}

// Moving the scroll bar emits valueChanged, so the refresh is scheduled just as for a scroll by
// hand.
void StocksItemList::scrollToOffset(int offset) { m_view->verticalScrollBar()->setValue(offset); }

// Both ends are inclusive, and an empty list gives {0, -1}, which makes the callers' loops run
// zero times. At an offset of 2.5 rows with a viewport 6 rows high, the range is floor(2.5) = 2 to
// ceil(8.5) = 9, widened by kOverscan on each side and clamped to the list.
VisibleRange StocksItemList::visibleRange(int count, std::optional<qint64> offset, int viewportHeight)
{
    if (count <= 0)
        return {0, -1};
    if (!offset)
        return {0, std::min(kRowsBeforeLayout - 1, count - 1)};
    const qint64 p = *offset;
    const int start = int(std::floor(double(p) / kRowHeight)) - kOverscan;
    const int end = int(std::ceil(double(p + viewportHeight) / kRowHeight)) + kOverscan;
    return {std::clamp(start, 0, count - 1), std::clamp(end, 0, count - 1)};
}

VisibleRange StocksItemList::currentRange() const
{
    const int count = int(m_items->size());
    if (!m_laidOut)
        return visibleRange(count, std::nullopt, 0);
    return visibleRange(count, m_view->verticalScrollBar()->value(), m_view->viewport()->height());
}

void StocksItemList::applyInitialCache()
{
    // Runs once per list; rebuild clears the flag. Repeating it later could put older cached
    // values over live ones.
    if (m_cacheApplied || m_items->isEmpty())
        return;
    const VisibleRange r = currentRange();
    if (r.end < r.start)
        return;
    QStringList codes;
    for (int i = r.start; i <= r.end && i < m_items->size(); ++i) {
        const QString& c = m_items->at(i)->codeWithEx();
        if (!c.isEmpty() && !codes.contains(c))
            codes << c;
    }
    const QHash<QString, QuoteMo> cached = QuoteCacheManager::instance().getBatchCache(codes);
    // Goes over the rows rather than the codes, so a repeated code gets its cached quote in each
    // visible row, although later quotes reach only the first.
    for (int i = r.start; i <= r.end && i < m_items->size(); ++i) {
        const auto it = cached.constFind(m_items->at(i)->codeWithEx());
        if (it != cached.cend())
            m_items->at(i)->updateFromQuote(*it);
    }
    m_cacheApplied = true;
}

void StocksItemList::updateSubscription()
{
    if (!m_o.subscribeVisibleRows || m_items->isEmpty())
        return;
    const VisibleRange r = currentRange();
    if (r.end < r.start || r.end < 0)
        return;
    QSet<int> rows;
    for (int i = r.start; i <= r.end && i < m_items->size(); ++i)
        rows.insert(i);
    // Small scroll steps often leave the same rows visible; registering again would be wasted
    // work.
    if (rows == m_lastVisible)
        return;
    QStringList codes;
    // Collected in row order, leaving out empty and repeated codes, as several rows may share one.
    for (int i = r.start; i <= r.end && i < m_items->size(); ++i) {
        const QString& c = m_items->at(i)->codeWithEx();
        if (!c.isEmpty() && !codes.contains(c))
            codes << c;
    }
    subscriptions().updateHolder(QuoteHolderKey::of(this), codes);
    m_lastVisible = rows;
    m_lastCodes = codes;
    ++m_registrations;
}

void StocksItemList::paintRow(QPainter& p, const QRect& r, const MineChooseMo& row, bool showTrend, bool hovered,
                              const TrendChartPainter* trend)
{
    // Lays the columns out from the right edge inwards, and the name gets what is left. For a 400
    // px row without a trend, the change block covers 318 to 387, the price starts at 231, and the
    // name runs from 12 with a width of 223 - 12 = 211.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (hovered)
        p.fillRect(r, SkinMgr::surfaceLight());
    const int pad = 12;
    int right = r.right() - pad;
    // Change block: 70 wide, the box over the change text.
    const bool none = noQuote(row.priceText());
    const QColor colour = none ? SkinMgr::flat() : row.riseFallColor();
    const QRect block(right - 70 + 1, r.top(), 70, r.height());
    const QRect box(block.left(), r.top() + 14, 70, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(box, 2, 2);
    // An empty percentage is replaced by the placeholder, so the box is not left blank.
    const QString percent = row.risePercentText().isEmpty() ? QString::fromLatin1(MineChooseMo::kNoQuote) : row.risePercentText();
    drawFittedText(p, box.adjusted(2, 0, -2, 0), FontTable::digitFont(16), noQuote(percent) ? SkinMgr::onFlat() : QColor(Qt::white),
                   Qt::AlignRight | Qt::AlignVCenter, percent.trimmed());
    const QString change = row.riseNumberText();
    drawText(p, QRect(block.left(), box.bottom() + 4, 70, 18), semiBold(FontTable::digitFont(12, 600)),
             noQuote(change) ? SkinMgr::flat() : row.riseFallColor(), Qt::AlignRight | Qt::AlignVCenter, change);
    right = block.left() - 8;
    // Price: 80 wide.
    const QRect price(right - 80 + 1, r.top(), 80, r.height());
    drawFittedText(p, price, semiBold(FontTable::digitFont(20, 600)), none ? SkinMgr::flat() : row.riseFallColor(),
                   Qt::AlignRight | Qt::AlignVCenter, row.priceText());
    right = price.left() - 8;
    if (showTrend) {
        const QRect cell(right - kTrendCellWidth + 1, r.top(), kTrendCellWidth, r.height());
        // The cell's width is taken off even when there is no chart yet, so the name does not
        // change width once one arrives.
        if (trend) {
            p.save();
            p.translate(cell.left() + (kTrendCellWidth - kTrendWidth) / 2.0, cell.top() + (cell.height() - kTrendHeight) / 2.0);
            trend->paint(p, QSizeF(kTrendWidth, kTrendHeight));
            p.restore();
        }
        right -= kTrendCellWidth;
    }
    // Name block.
    const QRect names(r.left() + pad, r.top() + 12, std::max(0, right - r.left() - pad), r.height() - 24);
    drawText(p, QRect(names.left(), names.top(), names.width(), 30), FontTable::uiFont(16), SkinMgr::onSurfaceHigh(),
             Qt::AlignLeft | Qt::AlignVCenter, row.name());
    drawText(p, QRect(names.left(), names.top() + 32, names.width(), 18), FontTable::uiFont(12), SkinMgr::onSurfaceLow(),
             Qt::AlignLeft | Qt::AlignVCenter, row._displayCode());
    p.setPen(QPen(SkinMgr::outLine(), 0.5));
    p.drawLine(QPointF(r.left(), r.bottom() + 0.75), QPointF(r.right() + 1, r.bottom() + 0.75));
    p.restore();
}

// ---- grid ----

StocksGridList::StocksGridList(MineChooseList items, Options options, QWidget* parent)
    : QWidget(parent), m_items(items.mid(0, kMaxCards)), m_o(std::move(options))
{
    // The items were already cut to kMaxCards, so rows beyond that are neither connected nor
    // subscribed.
    QuoteHub& hub = m_o.hub ? *m_o.hub : QuoteHub::instance();
    QSet<QString> subscribed;
    for (const MineChooseRef& row : m_items) {
        connect(row.get(), &MineChooseMo::changed, this, qOverload<>(&QWidget::update));
        const QString code = row->codeWithEx();
        if (code.isEmpty() || subscribed.contains(code))
            continue;
        subscribed.insert(code);
        std::weak_ptr<MineChooseMo> weak = row;
        m_quoteSubs.push_back(hub.subscribe(code, this, [weak](const QuoteMo& q) {
            if (auto r = weak.lock())
                r->updateFromQuote(q);
        }));
    }
    connect(&MarketColorUtil::notifier(), &RiseFallColorNotifier::changed, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Takes the tint from the leading sign of the trimmed percentage. A text without a sign, or a row
// lacking one of its three values, gets the neutral outline colour.
QColor StocksGridList::cardColor(const MineChooseMo& row)
{
    if (noQuote(row.priceText()) || noQuote(row.risePercentText()) || noQuote(row.riseNumberText()))
        return SkinMgr::outLine();
    if (MarketColorUtil::marketColorUtil().isRedRise()) {
        const QString t = row.risePercentText().trimmed();
        if (t.startsWith(QLatin1Char('+')))
            return QColor::fromRgba(0xFFD83A4A);
        if (t.startsWith(QLatin1Char('-')))
            return QColor::fromRgba(0xFF2C9C60);
    }
    return SkinMgr::outLine();
}

// Column count and aspect ratio are kept above zero, as both are divisors. With 3 columns, spacing
// 10, ratio 2 and a width of 320, a card is 100 by 50, and index 4 falls in row 1, column 1, at x
// = 110, y = 60.
QRect StocksGridList::cardRect(int index, int width) const
{
    const int cols = std::max(1, m_o.crossAxisCount);
    const double cw = (width - m_o.crossAxisSpacing * (cols - 1)) / cols;
    const double ch = cw / std::max(0.1, m_o.childAspectRatio);
    const int row = index / cols;
    const int col = index % cols;
    return QRectF(col * (cw + m_o.crossAxisSpacing), row * (ch + m_o.mainAxisSpacing), cw, ch).toRect();
}

int StocksGridList::heightForWidth(int w) const
{
    if (m_items.isEmpty())
        return 0;
    const int cols = std::max(1, m_o.crossAxisCount);
    // Rounds up, so a partly filled last line counts: 7 cards in 3 columns give (7 + 2) / 3 = 3
    // lines.
    const int lines = int((m_items.size() + cols - 1) / cols);
    // Measures the first card of the last line; bottom() is the last pixel inside, hence the added
    // one.
    return cardRect((lines - 1) * cols, w).bottom() + 1;
}

QSize StocksGridList::sizeHint() const { return {360, heightForWidth(360)}; }

void StocksGridList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < m_items.size(); ++i) {
        const MineChooseMo& row = *m_items[i];
        const QRect r = cardRect(i, width());
        QColor bg = cardColor(row);
        bg.setAlphaF(0.1);
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawRoundedRect(r, 2, 2);
        QColor nameColour = row.riseFallColor();
        nameColour.setAlphaF(0.9 * nameColour.alphaF());
        const int h = r.height();
        // The three text lines with their gaps take 18 + 1 + 24 + 1 + 18 = 62 px and are centred.
        // A 100 px card starts them 19 px down; a card lower than 62 px starts them at its top.
        const int top = r.top() + std::max(0, (h - 62) / 2);
        drawText(p, QRect(r.left() + 4, top, r.width() - 8, 18), FontTable::uiFont(12), nameColour, Qt::AlignCenter, row.name());
        drawText(p, QRect(r.left() + 4, top + 19, r.width() - 8, 24), semiBold(FontTable::digitFont(18, 600)), row.riseFallColor(),
                 Qt::AlignCenter, row.priceText());
        drawText(p, QRect(r.left() + 4, top + 44, r.width() - 8, 18), semiBold(FontTable::digitFont(12, 600)), row.riseFallColor(),
                 Qt::AlignCenter, row.risePercentText().trimmed() + QStringLiteral("  ") + row.riseNumberText());
    }
}

void StocksGridList::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Uses the same rectangles as painting, so a release in the spacing between cards matches none
    // and does nothing.
    for (int i = 0; i < m_items.size(); ++i)
        if (cardRect(i, width()).contains(e->position().toPoint())) {
            if (m_o.onItemTap)
                m_o.onItemTap(m_items[i]);
            return;
        }
}

} // namespace app
