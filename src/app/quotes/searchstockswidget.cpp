/*
 * Runs the symbol search screen and paints its two row lists. Typed text passes through
 * _onSearchChanged into a debounce timer, whose timeout calls _performSearch; that ranks the
 * matches with the search engine and stores rows and total for refresh, which rebuilds whichever
 * area areaState names. Without a query, the rows fetched by loadPopular are shown, tied to the
 * quote hub so that new prices repaint in place. Both lists hold the row objects by shared
 * reference, ask FavoriteMag for the favourite state while painting, and send row taps to
 * _onItemTap.
 */
#include "app/quotes/searchstockswidget.h"

#include "app/market/marketcolorutil.h"

#include "app/core/searchwidget.h"
#include "app/market/quotecachemanager.h"
#include "app/market/quotesubscriptionmanager.h"
#include "app/market/symbolutil.h"
#include "app/quotes/favoritemag.h"
#include "app/quotes/quotesevents.h"
#include "app/quotes/searchengine.h"
#include "corekit/console.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace app {
namespace {

// Works on its own copy, so the font the caller passed in keeps its weight.
QFont weighted(QFont f, int weight)
{
    f.setWeight(QFont::Weight(weight));
    return f;
}

// In the search's secondary text colour, which it takes from the search (and so follows the skin).
QLabel* centred(const QString& text, QWidget* parent)
{
    // The parent may be null: refresh makes such a label without one and the scroll area then
    // takes it over.
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// Runs drawn one after another from x, on one line; returns the end.
int drawRuns(QPainter& p, int x, const QRect& line, const QString& text, const QString& query, const QFont& normal,
             const QColor& normalColour, const QFont& strong, const QColor& strongColour)
{
    const QList<search::Run> runs = search::highlightRuns(text, query);
    for (const search::Run& run : runs) {
        const QFont& f = run.highlighted ? strong : normal;
        p.setFont(f);
        p.setPen(run.highlighted ? strongColour : normalColour);
        // Measured in the font the run is drawn in; a heavier highlighted run can be wider, and
        // the wrong metrics would make the next run overlap it or leave a gap.
        const int w = QFontMetrics(f).horizontalAdvance(run.text);
        const int room = line.right() - x;
        if (room <= 0)
            break;
        p.drawText(QRect(x, line.top(), room, line.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetrics(f).elidedText(run.text, Qt::ElideRight, room));
        // Advances by the full width even when the run was elided. With the line ending at 215 and
        // x at 195, a 50 px run is cut to 20 px, x becomes 245, and the next run finds no room and
        // ends the loop. The returned end can therefore lie beyond the line.
        x += w;
    }
    return x;
}

void drawResourceIcon(QPainter& p, const QRect& r, const QString& light, const QString& dark)
{
    // The path is chosen at each paint, so after a skin change a repaint is enough to swap the
    // icon.
    const QString path = QStringLiteral(":/") + (SkinMgr::isDark() ? dark : light);
    QIcon(path).paint(&p, r);
}

// The popular symbols: a header, then one 68-px row each with live price and percent.
class PopularSection : public QWidget {
public:
    PopularSection(MineChooseList rows, FavoriteMag& favorites, std::function<void(const MineChooseRef&)> onTap, QWidget* parent)
        : QWidget(parent), m_rows(std::move(rows)), m_favorites(favorites), m_onTap(std::move(onTap))
    {
        // Each row repaints only its own strip when its values change. The captured index stays
        // right because m_rows is not altered after construction.
        for (int i = 0; i < m_rows.size(); ++i)
            connect(m_rows[i].get(), &MineChooseMo::changed, this, [this, i] { update(rowRect(i)); });
        // Switching the rise and fall colours touches no row, so no row signal would arrive; the
        // whole section is repainted instead.
        connect(&MarketColorUtil::notifier(), &RiseFallColorNotifier::changed, this, qOverload<>(&QWidget::update));
        // The scroll area resizes its content to the viewport; the minimum height stops it from
        // squeezing the rows and makes it scroll.
        setMinimumHeight(sizeHint().height());
    }
    // 36 px of header plus the rows: three popular symbols give 36 + 3 * 68 = 240.
    QSize sizeHint() const override { return {400, 36 + int(m_rows.size()) * SearchStocksWidget::kPopularRowHeight}; }
    // Shared by painting, repainting and hit testing, so a change here moves all of them together.
    // Row 1 starts at 36 + 68 = 104.
    QRect rowRect(int i) const { return {0, 36 + i * SearchStocksWidget::kPopularRowHeight, width(), SearchStocksWidget::kPopularRowHeight}; }
    // A 24 px square near the right edge, centred in the row's height. QRect::right() is the last
    // pixel inside, so in a 400 px wide section the left edge is 399 - 40 = 359, and for row 0 the
    // top is 36 + 22 = 58.
    QRect buttonRect(int i) const
    {
        const QRect r = rowRect(i);
        return {r.right() - 16 - 24, r.top() + (r.height() - 24) / 2, 24, 24};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QIcon(QStringLiteral(":/assets/image/popular_icon.png")).paint(&p, QRect(16, 10, 16, 16));
        p.setFont(weighted(FontTable::uiFont(14), 500));
        p.setPen(SkinMgr::onSurfaceHigh());
        p.drawText(QRect(38, 0, width() - 54, 36), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("热门品种"));
        p.setFont(FontTable::uiFont(12));
        p.setPen(SkinMgr::onSurfaceLow());
        p.drawText(QRect(38, 0, width() - 54, 36), Qt::AlignRight | Qt::AlignVCenter, QString::number(m_rows.size()) + QStringLiteral("条"));
        for (int i = 0; i < m_rows.size(); ++i) {
            const MineChooseMo& row = *m_rows[i];
            const QRect r = rowRect(i);
            const bool fav = m_favorites.isFavorite(row.codeWithEx());
            const QRect button = buttonRect(i);
            // The label column is reserved whether or not the row is a favourite, so the price
            // column does not shift when the toggle is pressed.
            const QRect label(button.left() - 60, r.top(), 52, r.height());
            // Name and price share the space left of the label equally, with at least 40 px for
            // the name. At a width of 400 the label starts at 299, so nameW is (299 - 16) / 2 =
            // 141 and the price starts at 157.
            const int nameW = std::max(40, (label.left() - 16) / 2);
            p.setFont(FontTable::uiFont(14));
            p.setPen(SkinMgr::onSurfaceHigh());
            p.drawText(QRect(16, r.top(), nameW - 8, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       QFontMetrics(p.font()).elidedText(row.name(), Qt::ElideRight, nameW - 8));
            p.setFont(weighted(FontTable::digitFont(14), 600));
            p.setPen(row.riseFallColor());
            p.drawText(QRect(16 + nameW, r.top(), label.left() - 16 - nameW, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       row.priceText() + QStringLiteral("  ") + row.risePercentText().trimmed());
            if (fav) {
                p.setFont(FontTable::uiFont(12));
                p.setPen(SkinMgr::onSurfaceLow());
                p.drawText(label, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("已添加"));
                drawResourceIcon(p, button, QStringLiteral("assets/svg/delete_icon.svg"), QStringLiteral("assets/dark/dark_delete_icon.svg"));
            } else {
                drawResourceIcon(p, button, QStringLiteral("assets/svg/add_icon.svg"), QStringLiteral("assets/dark/dark_add_icon.svg"));
            }
            // The half-pixel pen centred on bottom + 0.75 covers bottom + 0.5 to bottom + 1, so
            // the divider stays inside this row's last pixel line and a repaint of the row alone
            // redraws it.
            p.setPen(QPen(SkinMgr::outLine(), 0.5));
            p.drawLine(QPointF(16, r.bottom() + 0.75), QPointF(r.right() - 16, r.bottom() + 0.75));
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const QPoint pos = e->position().toPoint();
        for (int i = 0; i < m_rows.size(); ++i) {
            if (!rowRect(i).contains(pos))
                continue;
            // A counted copy keeps the row alive while the favourites or the tap callback work
            // with it.
            const MineChooseRef row = m_rows[i];
            // The button lies inside the row, so it has to be tested first; otherwise toggling a
            // favourite would also open the symbol.
            if (buttonRect(i).contains(pos)) {
                if (m_favorites.isFavorite(row->codeWithEx()))
                    m_favorites.removeFavorite(row->codeWithEx());
                else
                    m_favorites.addFavorite(row);
                update();
            } else if (m_onTap) {
                m_onTap(row);
            }
            return;
        }
    }

private:
    MineChooseList m_rows;
    FavoriteMag& m_favorites;
    std::function<void(const MineChooseRef&)> m_onTap;
};

} // namespace

// ---- results ----

SearchResultsWidget::SearchResultsWidget(MineChooseList results, QString query, std::function<void(const MineChooseRef&)> onResultTap,
                                         FavoriteMag& favorites, QWidget* parent)
    : QWidget(parent), m_results(std::move(results)), m_query(std::move(query)), m_onTap(std::move(onResultTap)), m_favorites(favorites)
{
    // Favourites can change elsewhere while the results are shown. The handler holds a QPointer,
    // so an event that reaches it after the widget has gone does nothing.
    corekit::EventBusManager::on<FavoriteStocksChangedEvent>(m_state, [p = QPointer<SearchResultsWidget>(this)](const auto&) {
        if (p)
            p->update();
    });
    setMinimumHeight(sizeHint().height());
}

// An empty result keeps 200 px so the message has room to be centred; ten results take 10 * 65 =
// 650 px.
QSize SearchResultsWidget::sizeHint() const { return {400, m_results.isEmpty() ? 200 : int(m_results.size()) * kRowHeight}; }

// Used for both drawing and hit testing. Row 2 has its button at y = 2 * 65 + 20 = 150, and at a
// width of 400 its left edge is 360.
QRect SearchResultsWidget::toggleRect(int row) const
{
    return {width() - 16 - 24, row * kRowHeight + (kRowHeight - 24) / 2, 24, 24};
}

void SearchResultsWidget::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_results.isEmpty()) {
        p.setPen(SkinMgr::onSurfaceLow());
        p.setFont(FontTable::uiFont(14));
        p.drawText(rect(), Qt::AlignCenter, QString::fromUtf8(kNoResults));
        return;
    }
    // Only rows touching the exposed area are drawn. An area from y = 130 to y = 400 gives rows
    // 130 / 65 = 2 to 400 / 65 = 6; the clamps keep both ends inside the list.
    const int first = std::max(0, e->rect().top() / kRowHeight);
    const int last = std::min(int(m_results.size()) - 1, e->rect().bottom() / kRowHeight);
    for (int i = first; i <= last; ++i) {
        const MineChooseMo& row = *m_results[i];
        const QRect r(0, i * kRowHeight, width(), kRowHeight);
        const QRect button = toggleRect(i);
        const bool fav = m_favorites.isFavorite(row.codeWithEx());
        // A favourite row gives up 64 px left of the button, since its label begins 60 px before
        // it; other rows need just a 12 px gap.
        const int textRight = button.left() - (fav ? 64 : 12);
        drawRuns(p, 16, QRect(16, r.top() + 12, textRight - 16, 20), row.name(), m_query, weighted(FontTable::uiFont(14), 500),
                 SkinMgr::onSurfaceHigh(), weighted(FontTable::uiFont(14), 600), SkinMgr::primary());
        drawRuns(p, 16, QRect(16, r.top() + 36, textRight - 16, 16), row._displayCode(), m_query, FontTable::uiFont(12),
                 SkinMgr::onSurfaceLow(), weighted(FontTable::uiFont(12), 600), SkinMgr::primary());
        if (fav) {
            p.setFont(FontTable::uiFont(12));
            p.setPen(SkinMgr::onSurfaceLow());
            p.drawText(QRect(button.left() - 60, r.top(), 52, r.height()), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("已添加"));
            drawResourceIcon(p, button, QStringLiteral("assets/svg/svg_close.svg"), QStringLiteral("assets/dark/dark_close.svg"));
        } else {
            // The kit's plus; the zoom bar's add.svg is white, made for the image viewer's dark ground.
            drawResourceIcon(p, button, QStringLiteral("assets/svg/add_icon.svg"), QStringLiteral("assets/dark/dark_add_icon.svg"));
        }
        p.setPen(QPen(SkinMgr::outLine(), 0.5));
        p.drawLine(QPointF(16, r.bottom() + 0.75), QPointF(r.right() - 16, r.bottom() + 0.75));
    }
}

void SearchResultsWidget::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    const int i = pos.y() / kRowHeight;
    // The widget can be taller than its rows, and with no results it still has height, so a
    // release below the last row must not index the list.
    if (i < 0 || i >= m_results.size())
        return;
    const MineChooseRef row = m_results[i];
    if (toggleRect(i).contains(pos)) {
        // _toggleFavorite
        if (m_favorites.isFavorite(row->codeWithEx()))
            m_favorites.removeFavorite(row->codeWithEx());
        else
            m_favorites.addFavorite(row);
        update();
        return;
    }
    if (m_onTap)
        m_onTap(row);
}

// ---- screen ----

SearchStocksWidget::SearchStocksWidget(Options options, QWidget* parent) : QWidget(parent), m_o(std::move(options))
{
    // _performSearch calls usage without checking it, and calling an empty std::function throws,
    // so a default has to be in place from the start.
    if (!m_o.usage)
        m_o.usage = [](const QString& opn, const QString& pn, const UsageEventArgs& a) { CollectDataMag::instance().addEventData(opn, pn, a); };
    if (!m_o.fillHeight)
        setFixedHeight(500);
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    // The query is read when the timer fires, not when it starts. Typing "a" and then "au" 200 ms
    // later runs one search, for "au", 300 ms after the second change.
    connect(&m_debounce, &QTimer::timeout, this, [this] { _performSearch(m_pendingQuery); });

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(16, 12, 0, 0);
    lay->setSpacing(12);
    auto* bar = new QHBoxLayout;
    SearchWidget::Options so;
    so.hintText = QStringLiteral("搜索品种代码/名称");
    so.autofocus = true;
    so.onChanged = [this](const QString& t) { _onSearchChanged(t); };
    m_field = new SearchWidget(so, this);
    bar->addWidget(m_field, 1);
    m_count = new QLabel(this);
    m_count->setFont(FontTable::uiFont(12));
    bar->addWidget(m_count);
    bar->addSpacing(16);
    lay->addLayout(bar);

    auto* areaHost = new QWidget(this);
    m_area = new QStackedLayout(areaHost);
    m_searchingText = centred(QStringLiteral("搜索中..."), areaHost);
    m_area->addWidget(m_searchingText);
    m_resultsScroll = new QScrollArea(areaHost);
    m_popularScroll = new QScrollArea(areaHost);
    for (QScrollArea* s : {m_resultsScroll, m_popularScroll}) {
        s->setFrameShape(QFrame::NoFrame);
        s->viewport()->setAutoFillBackground(false);
        // Makes the content follow the viewport's width, on which the rows' columns and buttons
        // are based.
        s->setWidgetResizable(true);
        s->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_area->addWidget(s);
    }
    lay->addWidget(areaHost, 1);

    // The popular list has no favourites handler of its own, so it is refreshed from here; its
    // content is looked up anew because refresh replaces that widget.
    corekit::EventBusManager::on<FavoriteStocksChangedEvent>(m_state, [p = QPointer<SearchStocksWidget>(this)](const auto&) {
        if (p)
            p->update();
        if (p && p->m_popularScroll->widget())
            p->m_popularScroll->widget()->update();
    });
    SkinMgr::follow(this, [this] { applySkin(); });
    // Comes after the layout is built, because the loaded callback ends in refresh, which uses the
    // labels and scroll areas. The refresh that follows shows the loading text if the list is not
    // there yet.
    loadPopular();
    refresh();
}

void SearchStocksWidget::applySkin()
{
    // The lists lie on the host's ground (a popup or side panel in the popup colour), and on
    // that colour when the search is a window of its own; their texts read against it.
    QPalette pal = palette();
    // Child labels without a palette of their own inherit these colours, which is how the count
    // and the centred messages follow the skin.
    pal.setColor(QPalette::Window, SkinMgr::popUpColor());
    pal.setColor(QPalette::WindowText, SkinMgr::onSurfaceLow());
    setPalette(pal);
    update();
}

void SearchStocksWidget::setScrollContent(QScrollArea* scroll, QWidget* content)
{
    // QScrollArea takes ownership of the new content and deletes the previous one, so no pointer
    // to an old list may be kept across this call.
    scroll->setWidget(content);
    // setWidget fills the content in the application's palette, which knows no skin.
    content->setAutoFillBackground(false);
}

SearchStocksWidget::~SearchStocksWidget()
{
    m_debounce.stop();
    // The holder key is made from this object's address, so the registration from loadPopular has
    // to be withdrawn before the object goes away.
    subscriptions().removeHolder(QuoteHolderKey::of(this));
    m_state.dispose();
}

// This accessor and the two below prefer the object given in the options and fall back to the
// application-wide one.
FavoriteMag& SearchStocksWidget::favorites() const { return m_o.favorites ? *m_o.favorites : FavoriteMag::instance(); }
const SymbolUtil& SearchStocksWidget::symbols() const { return m_o.symbols ? *m_o.symbols : SymbolUtil::symbolUtil(); }
QuoteSubscriptionManager& SearchStocksWidget::subscriptions() const
{
    return m_o.subscriptions ? *m_o.subscriptions : QuoteSubscriptionManager::instance();
}

void SearchStocksWidget::loadPopular()
{
    m_popularLoading = true;
    // The load may finish after the search has been closed; the callback then finds a null pointer
    // and stops.
    QPointer<SearchStocksWidget> self(this);
    favorites().ensureLoaded([self] {
        if (!self)
            return;
        self->m_popular = self->favorites().hotStocks();
        self->m_popularCodes = self->favorites().hotStocksQuoteCodes();
        self->m_popularLoading = false;
        QuoteHub& hub = self->m_o.hub ? *self->m_o.hub : QuoteHub::instance();
        self->m_quoteSubs.clear();
        // The codes are often subscribed for the board already (a new user's favourites are
        // these same hot stocks), so no first quote comes now: the last known one paints them.
        const QHash<QString, QuoteMo> cached = QuoteCacheManager::instance().getBatchCache(self->m_popularCodes);
        // Popular rows may repeat a code; only the first row of each code gets the cached quote
        // and a subscription.
        QSet<QString> seen;
        for (const MineChooseRef& row : self->m_popular) {
            if (seen.contains(row->codeWithEx()))
                continue;
            seen.insert(row->codeWithEx());
            if (const auto it = cached.constFind(row->codeWithEx()); it != cached.cend())
                row->updateFromQuote(*it);
            // A weak reference, so the stored subscription does not keep a row alive once the
            // lists have let go of it.
            std::weak_ptr<MineChooseMo> weak = row;
            self->m_quoteSubs.push_back(hub.subscribe(row->codeWithEx(), self, [weak](const QuoteMo& q) {
                if (auto r = weak.lock())
                    r->updateFromQuote(q);
            }));
        }
        // Registers the codes under this widget's key; the hub subscriptions above only route
        // quotes to the rows. The destructor removes the same key.
        self->subscriptions().updateHolder(QuoteHolderKey::of(self.data()), self->m_popularCodes);
        self->refresh();
    });
}

// Each change restarts the debounce. While a new query waits, the earlier rows and total are kept,
// so the count label still shows the previous total beside the searching text; a blank field
// clears both at once.
void SearchStocksWidget::_onSearchChanged(const QString& text)
{
    m_query = text;
    m_debounce.stop();
    const QString q = text.trimmed();
    if (!q.isEmpty()) {
        m_searching = true;
        m_pendingQuery = q;
        m_debounce.start();
    } else {
        // Raising the counter without starting a search makes any outcome still under way count as
        // outdated.
        ++m_generation;
        m_searching = false;
        m_results.clear();
        m_total = 0;
    }
    refresh();
}

void SearchStocksWidget::_performSearch(const QString& q)
{
    const int g = ++m_generation;
    const auto& data = symbols().marketData();
    // Built on the first search and then reused for as long as the widget lives.
    if (!m_cryptoKeys)
        m_cryptoKeys = search::cryptoKeySet(data);
    // Without market data there is nothing to rank, so the search ends with an empty result
    // instead of staying in the searching state.
    if (!data || !data->allStock || data->allStock->isEmpty()) {
        if (g == m_generation) {
            m_searching = false;
            m_results.clear();
            m_total = 0;
            refresh();
        }
        return;
    }
    const SymbolUtil& store = symbols();
    const search::Outcome out = search::performSearch(q, m_popular, *data->allStock, *m_cryptoKeys,
                                                      [&store](const QString& c) { return store.findMarketCategory(c); });
    if (!out.rows.isEmpty()) {
        UsageEventArgs a;
        a.mn = QStringLiteral("搜索结果");
        a.opo = q;
        // The payload is serialised first and then wrapped as a string, so the event carries JSON
        // text as one string value rather than a nested object.
        a.opp = ordered_json(std::string(corekit::dumpJson(search::trackPayload(out.total, out.rows)).constData()));
        m_o.usage(QStringLiteral("1"), QStringLiteral("行情搜索页"), a);
    }
    // The usage callback has run by now; if it led to a newer search or cleared the field, that
    // newer state must not be overwritten.
    if (g != m_generation)
        return;
    m_results = out.rows;
    m_total = out.total;
    m_searching = false;
    refresh();
}

void SearchStocksWidget::_onItemTap(const MineChooseRef& row)
{
    MarketCategoryMo symbol;
    if (const auto found = symbols().findMarketCategory(row->codeWithEx())) {
        symbol = *found;
    } else {
        // A row the store does not know still opens, with a symbol put together from the row's own
        // fields; the ones not set here keep their defaults.
        symbol.code = row->code();
        symbol.decimal = row->d();
        symbol.exchange = exchangeOf(row->codeWithEx());
    }
    if (m_o.onSymbolSelected) {
        m_o.onSymbolSelected(symbol);
    } else {
        const QString full = symbol.fullCode();
        // The current symbol is set before the event is fired, so a handler that reads it sees the
        // new one. It goes to the application-wide object because the one in the options is const
        // and serves lookups only.
        SymbolUtil::symbolUtil().setCurrentSymbol(full.isEmpty() ? row->codeWithEx() : full);
        corekit::EventBusManager::fire(SwitchMarketCategoryEvent{symbol});
    }
    // Kept last: closing the panel may destroy this widget, and nothing after the call touches a
    // member.
    if (m_o.closePanel)
        m_o.closePanel();
}

QString SearchStocksWidget::countText() const { return search::countText(m_total); }

QString SearchStocksWidget::areaState() const
{
    // Searching is tested first, since the query is already non-empty while the timer runs. A
    // field with only blanks trims to nothing and counts as popular.
    if (m_searching)
        return QStringLiteral("searching");
    if (!m_query.trimmed().isEmpty())
        return QStringLiteral("results");
    return QStringLiteral("popular");
}

// Brings the count and the visible area in line with the state fields, so it has to be called
// after each change to them. The list shown is built anew each time, while the row objects behind
// it are reused with their latest prices.
void SearchStocksWidget::refresh()
{
    m_count->setText(countText());
    m_count->setVisible(m_total >= 1);
    const QString state = areaState();
    if (state == QLatin1String("searching")) {
        m_area->setCurrentWidget(m_searchingText);
    } else if (state == QLatin1String("results")) {
        auto* list = new SearchResultsWidget(m_results, m_query, [this](const MineChooseRef& r) { _onItemTap(r); }, favorites());
        setScrollContent(m_resultsScroll, list);
        m_area->setCurrentWidget(m_resultsScroll);
    } else {
        QWidget* w = nullptr;
        if (m_popularLoading)
            w = centred(QStringLiteral("加载中..."), nullptr);
        else if (m_popular.isEmpty())
            w = centred(QStringLiteral("暂无热门品种"), nullptr);
        else
            w = new PopularSection(m_popular, favorites(), [this](const MineChooseRef& r) { _onItemTap(r); }, nullptr);
        setScrollContent(m_popularScroll, w);
        m_area->setCurrentWidget(m_popularScroll);
    }
}

} // namespace app
