/*
 * Builds the scrolling page for one market tab: highlight cards, then the tab's visible sections
 * as grids or lists, or an empty text. Each rebuild() throws the old widgets away and makes new
 * ones from m_tab, while the row objects come from m_cache and outlive a rebuild as long as the
 * tab name stays the same. Taps on cards and rows end in openQuoteRow(), which makes the symbol
 * current and then announces it; the "more" link passes the section's full list to m_onMore.
 */
#include "app/quotes/quotationcontent.h"

#include "app/core/windowutil.h"
#include "app/market/quotecachemanager.h"
#include "app/market/symbolutil.h"
#include "app/quotes/quotesevents.h"
#include "app/quotes/stockslists.h"
#include "corekit/console.h"
#include "corekit/eventbus.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/selection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

// The flag changes only the logging; both variants open the symbol the same way. A code the store
// does not know gets a symbol made from the row's code, exchange and decimals.
void openQuoteRow(const MineChooseMo& row, bool listVariant)
{
    if (listVariant)
        corekit::Console::out(QStringLiteral("StocksItemList onItemTap: ") + row.codeWithEx());
    MarketCategoryMo symbol;
    if (const auto found = SymbolUtil::symbolUtil().findMarketCategory(row.codeWithEx())) {
        symbol = *found;
    } else {
        symbol.code = row.code();
        symbol.exchange = exchangeOf(row.codeWithEx());
        symbol.decimal = row.d();
    }
    // Comes before the events, since the mini-window event names no symbol and its receivers have
    // only the current one to go by.
    SymbolUtil::symbolUtil().setCurrentSymbol(symbol.fullCode());
    if (WindowUtil::instance().isMiniWindow())
        corekit::EventBusManager::fire(QuotationWindowEvent{QStringLiteral("showChartHost")});
    else
        corekit::EventBusManager::fire(SwitchMarketCategoryEvent{symbol});
}

QuotationHighlightCards::QuotationHighlightCards(MineChooseList rows, QWidget* parent) : QWidget(parent)
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 12, 12, 12);
    // No rows, no grid; only the empty layout with its margins remains.
    if (rows.isEmpty())
        return;
    StocksGridList::Options o;
    // Exactly two cards share the row in two wider columns. Any other count, a single card
    // included, uses three.
    o.crossAxisCount = rows.size() == 2 ? 2 : 3;
    o.childAspectRatio = rows.size() == 2 ? 2.4 : 1.8;
    o.crossAxisSpacing = o.mainAxisSpacing = 12;
    o.onItemTap = [](const MineChooseRef& r) { openQuoteRow(*r, false); };
    m_grid = new StocksGridList(std::move(rows), o, this);
    lay->addWidget(m_grid);
}

namespace {

// The "查看更多" link with its right-pointing arrow.
class MoreLink : public QWidget {
public:
    explicit MoreLink(QWidget* parent = nullptr) : QWidget(parent)
    {
        auto* lay = new QHBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(2);
        auto* text = new QLabel(QString::fromUtf8(QuotationExpandableSection::kMoreText), this);
        text->setFont(FontTable::uiFont(14));
        SkinMgr::follow(text, [text] {
            QPalette pal = text->palette();
            pal.setColor(QPalette::WindowText, SkinMgr::primary());
            text->setPalette(pal);
        });
        lay->addWidget(text);
        auto* arrow = new QLabel(this);
        arrow->setFixedSize(12, 12);
        QPixmap pm = QIcon(QStringLiteral(":/assets/svg/svg_down_arrow.svg")).pixmap(12, 12);
        // Rotation runs clockwise on screen, so the down arrow passes left at 90 degrees and up at
        // 180, and points right at 270.
        arrow->setPixmap(pm.transformed(QTransform().rotate(270)));
        lay->addWidget(arrow);
    }
};

} // namespace

// Puts a clickable title, with a link when onMore is set, over a body that is either a
// three-column grid or a list. The body starts expanded.
QuotationExpandableSection::QuotationExpandableSection(QString title, MineChooseList rows, std::function<void()> onMore,
                                                       bool isGrid, QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    SkinMgr::follow(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, SkinMgr::surface());
        setPalette(pal);
    });
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* header = new QWidget(this);
    header->setFixedHeight(34);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(12, 0, 12, 0);
    m_title = new ExpandableTitle(title, true, [this, title] {
        corekit::Console::debug(QStringLiteral("ExpandableTitle onTap: ") + title);
        toggle();
    });
    m_title->setParent(header);
    hl->addWidget(m_title);
    hl->addStretch(1);
    if (onMore) {
        auto* link = new MoreLink;
        HoverLightContainer::Options ho;
        ho.height = 30;
        ho.onTap = onMore;
        ho.normalColor = Qt::transparent;
        ho.hoverColor = Qt::transparent;
        m_more = new HoverLightContainer(link, ho, header);
        hl->addWidget(m_more);
    }
    lay->addWidget(header);

    if (isGrid) {
        // An empty grid makes no body at all, so m_body can be null and is tested before each use.
        if (!rows.isEmpty()) {
            StocksGridList::Options o;
            o.crossAxisCount = 3;
            o.childAspectRatio = 1.9;
            o.crossAxisSpacing = o.mainAxisSpacing = 8;
            o.onItemTap = [](const MineChooseRef& r) { openQuoteRow(*r, false); };
            // The margins sit on a wrapper that serves as the body, so collapsing the section
            // removes them along with the grid.
            auto* wrap = new QWidget(this);
            auto* wl = new QVBoxLayout(wrap);
            wl->setContentsMargins(12, 0, 12, 12);
            wl->addWidget(new StocksGridList(rows, o, wrap));
            m_body = wrap;
        }
    } else {
        StocksItemList::Options o;
        o.subscribeVisibleRows = false;
        o.onItemTap = [](const MineChooseRef& r) { openQuoteRow(*r, true); };
        // The list is fixed to the height of all its rows, so the page's scroll area does the
        // scrolling instead of the list. Zero rows give a height of 0.
        const int height = StocksItemList::kRowHeight * int(rows.size());
        auto* list = new StocksItemList(std::make_shared<const MineChooseList>(rows), o, this);
        list->setFixedHeight(height);
        m_body = list;
    }
    if (m_body)
        lay->addWidget(m_body);
}

void QuotationExpandableSection::toggle()
{
    m_expanded = !m_expanded;
    m_title->setExpanded(m_expanded);
    if (m_body)
        m_body->setVisible(m_expanded);
}

QuotationContent::QuotationContent(TabLabelRef tab, OnMore onMore, QWidget* parent)
    : QWidget(parent), m_tab(std::move(tab)), m_onMore(std::move(onMore))
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lay->addWidget(scroll);
    m_column = new QWidget;
    // The page lies on the skin's surface, in the dark skin too.
    m_column->setAutoFillBackground(true);
    SkinMgr::follow(m_column, [column = m_column] {
        QPalette pal = column->palette();
        pal.setColor(QPalette::Window, SkinMgr::surface());
        column->setPalette(pal);
    });
    scroll->setWidget(m_column);
    // rebuild() fetches this layout from the column, so it has to be installed first.
    new QVBoxLayout(m_column);
    rebuild();
}

void QuotationContent::setTab(TabLabelRef tab)
{
    m_tab = std::move(tab);
    rebuild();
}

// Returns the same row object for the same full code, so a symbol that is both a highlight and in
// a section shares one row. The cached quote is applied only when the row is first made; later
// calls return the row as it then stands.
MineChooseRef QuotationContent::_toMineChoose(const MarketCategoryMo& symbol)
{
    const QString key = symbol.fullCode();
    if (const auto it = m_cache.constFind(key); it != m_cache.cend())
        return *it;
    MineChooseRef row = rowOf(symbol);
    if (const auto q = QuoteCacheManager::instance().getCache(key))
        row->updateFromQuote(*q);
    m_cache.insert(key, row);
    return row;
}

MineChooseList QuotationContent::_toMineChooseList(const QList<MarketCategoryMo>& symbols)
{
    MineChooseList rows;
    for (const MarketCategoryMo& s : symbols)
        rows << _toMineChoose(s);
    return rows;
}

// Relies on rebuild() giving each section m_column as its direct parent and unparenting the old
// ones at once.
QList<QuotationExpandableSection*> QuotationContent::sections() const
{
    return m_column->findChildren<QuotationExpandableSection*>(QString(), Qt::FindDirectChildrenOnly);
}

QuotationHighlightCards* QuotationContent::highlights() const
{
    return m_column->findChild<QuotationHighlightCards*>(QString(), Qt::FindDirectChildrenOnly);
}

void QuotationContent::rebuild()
{
    const QString name = m_tab ? m_tab->name.value_or(QString()) : QString();
    // Rows are kept when the same tab is set again with new data, and dropped when the name
    // changes. No tab and a tab without a name both count as the empty name.
    if (name != m_cacheTab) {
        m_cache.clear();
        m_cacheTab = name;
    }
    auto* lay = static_cast<QVBoxLayout*>(m_column->layout());
    // takeAt() hands over ownership of the item but not of its widget, so the two are disposed of
    // separately. Spacings and stretches have no widget and only lose their item.
    while (QLayoutItem* item = lay->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree at once (lookups see only the new page), deleted later in case
            // the rebuild runs inside one of its handlers.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    const MineChooseList highlights = m_tab ? _toMineChooseList(m_tab->highlightStocks) : MineChooseList{};
    if (!highlights.isEmpty())
        lay->addWidget(new QuotationHighlightCards(highlights, m_column));
    int shown = 0;
    if (m_tab) {
        for (const SectionsModel& s : m_tab->sections) {
            // Skipped sections leave no separator bar behind and do not count towards shown.
            if (s.allStocks.isEmpty() || !s.isVisible)
                continue;
            std::function<void()> more;
            if (s.hasMore) {
                const QString title = s.name;
                const QList<MarketCategoryMo> all = s.allStocks;
                // Holds copies of the name and the stocks, so the link does not depend on the tab
                // data staying in place. The rows are made at the tap, and cover all stocks where
                // the section itself displays only shownStocks.
                more = [this, title, all] {
                    if (m_onMore)
                        m_onMore(title, _toMineChooseList(all));
                };
            }
            lay->addWidget(new QuotationExpandableSection(s.name, _toMineChooseList(s.shownStocks), more, m_tab->isGrid, m_column));
            auto* bar = new QWidget(m_column);
            bar->setFixedHeight(8);
            bar->setAutoFillBackground(true);
            SkinMgr::follow(bar, [bar] {
                QPalette pal = bar->palette();
                pal.setColor(QPalette::Window, SkinMgr::background());
                bar->setPalette(pal);
            });
            lay->addWidget(bar);
            ++shown;
        }
    }
    // The empty text needs all three conditions. A tab that has stocks but only hidden sections
    // shows neither sections nor this text.
    m_emptyShown = highlights.isEmpty() && shown == 0 && (!m_tab || m_tab->allStocks.isEmpty());
    if (m_emptyShown) {
        auto* empty = new QLabel(QString::fromUtf8(kEmptyText), m_column);
        empty->setAlignment(Qt::AlignCenter);
        QPalette pal = empty->palette();
        pal.setColor(QPalette::WindowText, Qt::gray);
        empty->setPalette(pal);
        empty->setMinimumHeight(120);
        lay->addWidget(empty);
    }
    lay->addSpacing(16);
    // Takes up the spare height, so short pages stay at the top.
    lay->addStretch(1);
}

} // namespace app
