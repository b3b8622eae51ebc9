/*
 * Builds two live quote lists for popups or pages: the user's favourites, and a snapshot of
 * recently browsed symbols. The favourites list loads through FavoriteMag, compares the answer
 * with what it shows and swaps the shared m_shown list only on a difference; refresh() then picks
 * the empty page or the list page. The recent list copies its rows once in the constructor and
 * never reloads. In both, the trend toggle replaces the list widget, and a tapped row has the
 * panel closed first and is then resolved to a market symbol. That symbol goes to the host's
 * callback, if the favourites have one, or to the board through openOnBoard().
 */
#include "app/quotes/favoritestockswidget.h"

#include "app/core/windowutil.h"
#include "app/market/symbolutil.h"
#include "app/quotes/favoritemag.h"
#include "app/quotes/favoriteorderwidget.h"
#include "app/quotes/quotesevents.h"
#include "app/quotes/recentmag.h"
#include "app/quotes/searchstockswidget.h"
#include "corekit/console.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/popuppanel.h"
#include "uikit/widgets/statusviews.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace app {
namespace {

// Asked afresh at each call, but margins and popup widths take the answer once, when they are
// built.
bool mini() { return WindowUtil::instance().isMiniWindow(); }

// A 24 x 24 icon with a tooltip; the icon is read at every paint so it follows the state.
class PanelIconButton : public QWidget {
public:
    PanelIconButton(std::function<QString()> icon, const QString& tip, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_icon(std::move(icon)), m_onTap(std::move(onTap))
    {
        setFixedSize(24, 24);
        setToolTip(tip);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QIcon(m_icon()).paint(&p, rect());
    }
    // The tap fires on release and only with the pointer still inside the icon, so dragging away
    // before letting go calls it off.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<QString()> m_icon;
    std::function<void()> m_onTap;
};

// The "on" icon is the same in both skins; only the "off" icon is chosen by SkinMgr.
QString trendIcon(bool on)
{
    if (on)
        return QStringLiteral(":/assets/svg/trend_sel_icon.svg");
    return SkinMgr::assetPath(QStringLiteral("assets/svg/trend_icon.svg"), QStringLiteral("assets/dark/dark_trend_icon.svg"));
}

QLabel* title(const QString& text, int width, Qt::Alignment align, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(FontTable::uiFont(12, 400));
    l->setFixedWidth(width);
    l->setAlignment(align | Qt::AlignVCenter);
    // The text colour is set only in this callback, so a skin change needs no other code to touch
    // the label.
    SkinMgr::follow(l, [l] {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, SkinMgr::onSurfaceLow());
        l->setPalette(pal);
    });
    return l;
}

QWidget* gap(int w, QWidget* parent)
{
    auto* g = new QWidget(parent);
    g->setFixedWidth(w);
    return g;
}

// The list shows the panel's own ground (page or popup) in either skin.
void clearListGround(StocksItemList* list)
{
    list->listView()->viewport()->setAutoFillBackground(false);
    list->listView()->setFrameShape(QFrame::NoFrame);
}

// Tests each label's own hidden flag. isVisible() would not do, as it is also false for every
// label while an ancestor is hidden.
QStringList shownTitles(const QList<QLabel*>& titles)
{
    QStringList out;
    for (QLabel* l : titles)
        if (!l->isHidden())
            out << l->text();
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Favourites

FavoriteStocksWidget::FavoriteStocksWidget(Options options, QWidget* parent)
    : QWidget(parent), m_o(std::move(options)), m_shown(std::make_shared<const MineChooseList>())
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Without a header the title pointers stay null and m_titles stays empty, which is why
    // refresh() tests m_previewTitle before using it.
    if (m_o.showHeader) {
        m_header = new QWidget(this);
        m_header->setFixedHeight(30);
        auto* hl = new QHBoxLayout(m_header);
        hl->setContentsMargins(mini() ? 10 : 20, 0, 0, 0);
        hl->setSpacing(0);
        hl->addWidget(new PanelIconButton([this] { return trendIcon(m_trendOn); }, QStringLiteral("趋势图"), [this] { toggleTrend(); },
                                          m_header));
        hl->addSpacing(12);
        hl->addWidget(new PanelIconButton(
            [] { return SkinMgr::assetPath(QStringLiteral("assets/svg/chart_set_01.svg"), QStringLiteral("assets/dark/dark_chart_set_01.svg")); },
            QStringLiteral("设置"), [this] { openOrderEditor(); }, m_header));
        hl->addStretch(1);
        m_previewTitle = title(QStringLiteral("预览"), 90, Qt::AlignHCenter, m_header);
        m_previewGap = gap(20, m_header);
        // The order matters: index 0 is the preview, 1 the price and 2 the change, and the layout
        // below picks the last two by index. With the trend on, the columns take 90 + 20 + 80 + 16
        // + 70 + 12 = 288 pixels; hiding the preview and its gap gives 110 of them back to the
        // stretch.
        m_titles << m_previewTitle << title(QStringLiteral("价格"), 80, Qt::AlignRight, m_header)
                 << title(QStringLiteral("涨跌"), 70, Qt::AlignRight, m_header);
        hl->addWidget(m_previewTitle);
        hl->addWidget(m_previewGap);
        hl->addWidget(m_titles[1]);
        hl->addSpacing(16);
        hl->addWidget(m_titles[2]);
        hl->addSpacing(12);
        col->addWidget(m_header);
    }

    auto* areaHost = new QWidget(this);
    // Two pages share the area. Each is a plain host with its own layout, so refresh() and
    // rebuildList() can delete and replace the content without touching the stack.
    m_area = new QStackedLayout(areaHost);
    m_emptyHost = new QWidget(areaHost);
    new QVBoxLayout(m_emptyHost);
    m_listHost = new QWidget(areaHost);
    auto* ll = new QVBoxLayout(m_listHost);
    ll->setContentsMargins(effectiveListPadding());
    m_area->addWidget(m_emptyHost);
    m_area->addWidget(m_listHost);
    col->addWidget(areaHost, 1);

    corekit::EventBusManager::on<FavoriteStocksChangedEvent>(m_state, [this](const FavoriteStocksChangedEvent&) {
        _loadFavoriteStocks();
    });
    // Puts a page in place before the load starts, since the load may answer later. With nothing
    // shown yet, _loadFavoriteStocks() then turns the empty text into the loading one.
    refresh();
    _loadFavoriteStocks();
}

// The event handler registered on m_state captures this, so the state is disposed before the
// members go.
FavoriteStocksWidget::~FavoriteStocksWidget() { m_state.dispose(); }

FavoriteMag& FavoriteStocksWidget::favorites() const { return m_o.favorites ? *m_o.favorites : FavoriteMag::instance(); }

QMargins FavoriteStocksWidget::effectiveListPadding() const
{
    if (m_o.listPadding)
        return *m_o.listPadding;
    // QMargins takes left, top, right, bottom, so only the left side depends on the window mode.
    return {mini() ? 4 : 12, 0, 4, 0};
}

// Compares codes position by position, so a new order counts as a change ([A, B] against [B, A])
// while other differences in the rows do not.
bool FavoriteStocksWidget::_listEquals(const MineChooseList& a, const MineChooseList& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i]->codeWithEx() != b[i]->codeWithEx())
            return false;
    return true;
}

void FavoriteStocksWidget::_loadFavoriteStocks()
{
    // The loading text appears only when there is nothing to show; a reload over a filled list
    // leaves the rows in place. The m_loading test keeps a second call during a load from
    // refreshing again.
    if (m_shown->isEmpty() && !m_loading) {
        m_loading = true;
        refresh();
    }
    // The callbacks may run after this widget is gone, so they hold a guarded pointer and return
    // when it has become null.
    QPointer<FavoriteStocksWidget> self(this);
    favorites().ensureLoaded(
        [self] {
            if (!self)
                return;
            const MineChooseList list = self->favorites().userFavorites();
            corekit::Console::out(QStringLiteral("[FavoriteStocksWidget] 从 FavoriteMag 获取到 ") + QString::number(list.size()) +
                                  QStringLiteral(" 个股票"));
            // An unchanged list is left alone, which spares the rows a reset. The m_loading test
            // is still needed: for a user with no favourites, empty equals empty, and without it
            // the loading text would never go away.
            if (!_listEquals(list, *self->m_shown) || self->m_loading) {
                self->m_shown = std::make_shared<const MineChooseList>(list);
                self->m_loading = false;
                self->refresh();
            }
        },
        [self](const FavoriteMag::LoadError& error) {
            if (!self)
                return;
            corekit::Console::out(QStringLiteral(" [FavoriteStocksWidget] 加载自选股票失败: ") + error.message);
            corekit::Console::out(QStringLiteral(" [FavoriteStocksWidget] 堆栈: ") + error.stack);
            // What was shown stays; with nothing shown, "加载中..." gives way to "暂无自选".
            if (self->m_loading) {
                self->m_loading = false;
                self->refresh();
            }
        });
}

QString FavoriteStocksWidget::emptyText() const
{
    if (!m_shown->isEmpty())
        return {};
    return m_loading ? QStringLiteral("加载中...") : QStringLiteral("暂无自选");
}

QStringList FavoriteStocksWidget::columnTitles() const { return shownTitles(m_titles); }

void FavoriteStocksWidget::refresh()
{
    // The preview column exists only while trends are drawn, so its title and gap follow m_trendOn
    // together.
    if (m_previewTitle) {
        m_previewTitle->setVisible(m_trendOn);
        m_previewGap->setVisible(m_trendOn);
    }
    const QString text = emptyText();
    if (m_shown->isEmpty()) {
        // The empty view is rebuilt only when its text changes or none exists yet, so repeated
        // refreshes in the same state keep the same widget.
        if (text != m_emptyText || !m_empty) {
            delete m_empty;
            m_empty = new CommonLoadingWidget(text, m_emptyHost);
            m_emptyHost->layout()->addWidget(m_empty);
            m_emptyHost->layout()->setAlignment(m_empty, Qt::AlignCenter);
            m_emptyText = text;
        }
        m_area->setCurrentWidget(m_emptyHost);
        return;
    }
    // The list widget is made at the first non-empty result and then kept. Later results go in
    // through setItems().
    if (!m_list)
        rebuildList();
    else if (m_listItems != m_shown) {
        m_list->setItems(m_shown);
        m_listItems = m_shown;
    }
    m_area->setCurrentWidget(m_listHost);
}

// Replaces the list widget, because the trend setting is handed over in the options at
// construction. Records m_listItems as well, so that the next refresh() does not pass the same
// rows in again.
void FavoriteStocksWidget::rebuildList()
{
    delete m_list;
    StocksItemList::Options o;
    o.onItemTap = [this](const MineChooseRef& r) { _onChooseItemTap(r); };
    o.showTrend = m_trendOn;
    o.trendDeps = m_o.trendDeps;
    o.subscribeVisibleRows = true;
    o.showAddButton = true;
    o.onAddTap = [this] { _onAddQuotationTap(); };
    o.deps = m_o.listDeps;
    m_list = new StocksItemList(m_shown, o, m_listHost);
    clearListGround(m_list);
    m_listItems = m_shown;
    m_listHost->layout()->addWidget(m_list);
}

// With no list built yet only the flag and the column titles change; the first rebuildList() then
// reads the flag.
void FavoriteStocksWidget::toggleTrend()
{
    m_trendOn = !m_trendOn;
    if (m_list)
        rebuildList();
    refresh();
}

// Hands over the same manager this widget was given. Nothing comes back from the editor directly:
// this list reloads on FavoriteStocksChangedEvent.
void FavoriteStocksWidget::openOrderEditor()
{
    CommonPopupPanel::Options o;
    o.title = QStringLiteral("自选管理");
    o.fWidth = 414;
    CommonPopupPanel::push(this, new FavoriteOrderWidget(m_o.favorites), o);
}

// Static and free of widget state, so it can still be called after a panel close has ended the
// widget, and RecentBrowseWidget shares it.
MarketCategoryMo FavoriteStocksWidget::_categoryFromChoose(const MineChooseMo& row)
{
    if (const auto found = SymbolUtil::symbolUtil().findMarketCategory(row.codeWithEx()))
        return *found;
    MarketCategoryMo symbol;
    symbol.code = row.code();
    symbol.decimal = row.d();
    const QStringList parts = row.codeWithEx().split(QLatin1Char('.'));
    // The exchange is the second dot-separated part: "ABC.XY" gives "XY", and a code without a dot
    // leaves it empty.
    symbol.exchange = parts.size() >= 2 ? parts[1] : QString();
    return symbol;
}

void FavoriteStocksWidget::openOnBoard(const MarketCategoryMo& symbol, const MineChooseMo& row)
{
    // The current symbol is set before either event is fired, because the mini-window event
    // carries no symbol for its receivers. A symbol without a code falls back to the row's own
    // full code.
    SymbolUtil::symbolUtil().setCurrentSymbol(symbol.code.isEmpty() ? row.codeWithEx() : symbol.fullCode());
    if (mini())
        corekit::EventBusManager::fire(QuotationWindowEvent{QStringLiteral("showChartHost")});
    else
        corekit::EventBusManager::fire(SwitchMarketCategoryEvent{symbol});
}

// Closes the panel, resolves the row, then either hands the symbol to the host or opens it on the
// board, never both. A null row does nothing, not even the close.
void FavoriteStocksWidget::_onChooseItemTap(const MineChooseRef& row)
{
    if (!row)
        return;
    // Closing the panel may end this widget; keep what the rest needs.
    const MineChooseRef keep = row;
    const auto onItemSelected = m_o.onItemSelected;
    if (m_o.onPanelClose)
        m_o.onPanelClose();
    // From here on only locals and static methods are used, so it does not matter whether the
    // widget survived the close.
    const MarketCategoryMo symbol = _categoryFromChoose(*keep);
    if (onItemSelected) {
        onItemSelected(symbol);
        return;
    }
    openOnBoard(symbol, *keep);
}

void FavoriteStocksWidget::_onAddQuotationTap()
{
    // The search widget needs its close callback before push() has returned the panel. The shared
    // holder bridges that: the callback keeps the holder, which is filled at the end, and the
    // QPointer inside turns null if the panel is deleted.
    auto panel = std::make_shared<QPointer<CommonPopupPanel>>();
    auto closeSearch = [panel] {
        if (*panel)
            (*panel)->hidePanel();
    };
    SearchStocksWidget::Options so;
    so.fillHeight = false;
    so.favorites = m_o.favorites;
    so.closePanel = closeSearch;
    if (m_o.onItemSelected) {
        // Set only when the host takes the picks itself. The host's callbacks are captured as
        // copies instead of through this, so the pick does not depend on this widget being alive
        // once the panels close.
        so.onSymbolSelected = [closeSearch, onPanelClose = m_o.onPanelClose, onItemSelected = m_o.onItemSelected](const MarketCategoryMo& s) {
            closeSearch();
            if (onPanelClose)
                onPanelClose();
            onItemSelected(s);
        };
    }
    CommonPopupPanel::Options o;
    o.title = QStringLiteral("搜索");
    o.fWidth = mini() ? 414 : 514;
    *panel = CommonPopupPanel::push(this, new SearchStocksWidget(so), o);
}

// ---------------------------------------------------------------------------------------
// Recent browse

RecentBrowseWidget::RecentBrowseWidget(Options options, QWidget* parent)
    : QWidget(parent), m_o(std::move(options))
{
    RecentMag& recent = m_o.recent ? *m_o.recent : RecentMag::instance();
    // A copy taken at construction: symbols browsed while the popup is open do not appear in it.
    // Since the rows never change, the choice between empty label and list below is made once as
    // well.
    m_rows = std::make_shared<const MineChooseList>(recent.recentBrowse());
    setMaximumHeight(kMaxHeight);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 0, 12, 12);
    col->setSpacing(0);
    auto* header = new QWidget(this);
    header->setFixedHeight(30);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(0);
    hl->addSpacing(2);
    hl->addWidget(new PanelIconButton([this] { return trendIcon(m_trendOn); }, QStringLiteral("趋势图"), [this] { toggleTrend(); }, header));
    hl->addSpacing(12);
    hl->addStretch(1);
    m_previewTitle = title(QStringLiteral("预览"), 100, Qt::AlignHCenter, header);
    // Unlike in the favourites, the header is always built here, so toggleTrend() uses these two
    // without a null test.
    m_previewGap = gap(20, header);
    m_titles << m_previewTitle << title(QStringLiteral("价格"), 70, Qt::AlignRight, header)
             << title(QStringLiteral("涨跌"), 56, Qt::AlignRight, header);
    hl->addWidget(m_previewTitle);
    hl->addWidget(m_previewGap);
    hl->addWidget(m_titles[1]);
    hl->addSpacing(20);
    hl->addWidget(m_titles[2]);
    hl->addSpacing(12);
    col->addWidget(header);

    if (m_rows->isEmpty()) {
        m_emptyLabel = new QLabel(QString::fromUtf8(kEmptyText), this);
        m_emptyLabel->setAlignment(Qt::AlignCenter);
        m_emptyLabel->setFont(FontTable::uiFont(14));
        m_emptyLabel->setContentsMargins(20, 20, 20, 20);
        SkinMgr::follow(m_emptyLabel, [l = m_emptyLabel] {
            QPalette pal = l->palette();
            pal.setColor(QPalette::WindowText, SkinMgr::onSurfaceLow());
            l->setPalette(pal);
        });
        col->addWidget(m_emptyLabel);
        col->addStretch(1);
    } else {
        m_listHost = new QWidget(this);
        auto* ll = new QVBoxLayout(m_listHost);
        ll->setContentsMargins(0, 0, 0, 0);
        col->addWidget(m_listHost, 1);
        // As tall as its rows, up to the panel's cap.
        setMinimumHeight(std::min(kMaxHeight, 30 + 12 + int(m_rows->size()) * StocksItemList::kRowHeight));
        rebuildList();
    }
}

// Uses the same shared holder as the search popup, because the widget's close callback is made
// before the panel exists.
CommonPopupPanel* RecentBrowseWidget::openPanel(QWidget* context, RecentMag* recent)
{
    auto panel = std::make_shared<QPointer<CommonPopupPanel>>();
    Options ro;
    ro.recent = recent;
    ro.onPanelClose = [panel] {
        if (*panel)
            (*panel)->hidePanel();
    };
    CommonPopupPanel::Options o;
    o.title = QStringLiteral("最近浏览");
    o.fWidth = mini() ? 414 : 474;
    *panel = CommonPopupPanel::push(context, new RecentBrowseWidget(ro), o);
    return *panel;
}

QStringList RecentBrowseWidget::columnTitles() const { return shownTitles(m_titles); }

void RecentBrowseWidget::rebuildList()
{
    // With no rows there is no list host, yet the trend button still works on the column titles,
    // so this can be called with nothing to rebuild.
    if (!m_listHost)
        return;
    delete m_list;
    StocksItemList::Options o;
    o.onItemTap = [this](const MineChooseRef& r) { _onItemTap(r); };
    o.showTrend = m_trendOn;
    o.trendDeps = m_o.trendDeps;
    o.subscribeVisibleRows = true;
    o.showAddButton = false;
    o.deps = m_o.listDeps;
    m_list = new StocksItemList(m_rows, o, m_listHost);
    clearListGround(m_list);
    m_listHost->layout()->addWidget(m_list);
}

void RecentBrowseWidget::toggleTrend()
{
    m_trendOn = !m_trendOn;
    m_previewTitle->setVisible(m_trendOn);
    m_previewGap->setVisible(m_trendOn);
    rebuildList();
}

void RecentBrowseWidget::_onItemTap(const MineChooseRef& row)
{
    if (!row)
        return;
    // Keeps the row alive through the close, which may destroy the list that the reference came
    // from. The calls after it are static and need no widget.
    const MineChooseRef keep = row;
    corekit::Console::out(QStringLiteral("StocksItemList onItemTap: ") + keep->codeWithEx());
    if (m_o.onPanelClose)
        m_o.onPanelClose();
    FavoriteStocksWidget::openOnBoard(FavoriteStocksWidget::_categoryFromChoose(*keep), *keep);
}

} // namespace app
