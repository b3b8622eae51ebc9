/*
 * Builds the quotes board's tab list and keeps it in memory. A load polls the symbol store until
 * the market types are there or the waits run out; build() then puts the favourites tab first,
 * sorts the types by the stored order and lets each TabLabelModel work out its symbols, sections
 * and subscription codes. updateTabOrder replaces the list and stores the names that the next
 * build matches against the type names. m_loading keeps a second chain of waits from starting
 * while one runs.
 */
#include "app/quotes/quotationtabmag.h"

#include "app/account/updatechecker.h"
#include "app/market/symbolutil.h"
#include "corekit/console.h"
#include "corekit/localstorageutil.h"

#include <QHash>
#include <QSet>
#include <QTimer>

namespace app {
namespace {

void consoleLine(const QString& text) { corekit::Console::out(text); }

// The form in which a child market lists its members: exchange "X" with ntype "1" gives "X-1".
QString keyOf(const MarketCategoryMo& s) { return s.exchange + QLatin1Char('-') + s.ntype; }

} // namespace

void TabLabelModel::initData() { initData(SymbolUtil::symbolUtil()); }

void TabLabelModel::initData(const SymbolUtil& symbols)
{
    // Emptied ahead of the early returns, so a tab without a market type or market data ends with
    // empty lists, not with those of an earlier call.
    allStocks.clear();
    highlightStocks.clear();
    sections.clear();
    visibleCodes.clear();
    if (!marketTypeMo)
        return;
    name = marketTypeMo->name;
    const QString typeName = marketTypeMo->name.value_or(QString());
    const bool global = typeName == QString::fromUtf8(kGlobalType);
    if (global) {
        isGrid = true;
        // Has to be set before the sections are cut below, where it limits the first rows of each
        // one.
        rowsPerSection = 9;
    }
    const auto& data = symbols.marketData();
    if (!data || !data->allStock)
        return;
    const QList<MarketTypeChildMo> children = marketTypeMo->list.value_or(QList<MarketTypeChildMo>());
    QSet<QString> keys;
    for (const MarketTypeChildMo& c : children)
        for (const QString& k : c.exchange)
            keys.insert(k);
    // The highlights are the first matching symbols in store order: none for the global tab, two
    // for kOtherType, three otherwise.
    const int maxHighlights = typeName == QString::fromUtf8(kOtherType) ? 2 : 3;
    for (const MarketCategoryMo& s : *data->allStock) {
        if (s.exchange.isEmpty() || s.ntype.isEmpty() || !keys.contains(keyOf(s)))
            continue;
        allStocks << s;
        if (!global && highlightStocks.size() < maxHighlights)
            highlightStocks << s;
    }
    QStringList codes;
    for (const MarketTypeChildMo& c : children) {
        if (c.exchange.isEmpty())
            continue;
        // A symbol whose key stands in two children lands in both sections; the codes are made
        // unique only at the end.
        const QSet<QString> own(c.exchange.cbegin(), c.exchange.cend());
        SectionsModel section;
        for (const MarketCategoryMo& s : allStocks)
            if (own.contains(keyOf(s)))
                section.allStocks << s;
        if (section.allStocks.isEmpty())
            continue;
        section.name = c.showname.value_or(QString());
        section.isCrypto = section.name == QString::fromUtf8(kCryptoSection);
        section.isVisible = !section.isCrypto;
        section.hasMore = section.allStocks.size() > 1;
        const QList<MarketCategoryMo> first = section.allStocks.mid(0, rowsPerSection);
        // A crypto section gets no shown rows, yet the codes of its first rows still join the
        // subscription below.
        if (!section.isCrypto)
            section.shownStocks = first;
        for (const MarketCategoryMo& s : first)
            codes << s.fullCode();
        sections << section;
    }
    for (const MarketCategoryMo& s : highlightStocks)
        codes << s.fullCode();
    // The set only tests for repeats while the list keeps the order, section codes before
    // highlights: A, B, C, A becomes A, B, C.
    QSet<QString> seen;
    for (const QString& c : codes)
        if (!seen.contains(c)) {
            seen.insert(c);
            visibleCodes << c;
        }
}

QuotationTabMag& QuotationTabMag::instance()
{
    // Never deleted, so this QObject's destructor does not run during static teardown at exit.
    static QuotationTabMag* mag = new QuotationTabMag;
    return *mag;
}

QuotationTabMag::QuotationTabMag(const SymbolUtil* symbols, QObject* parent) : QObject(parent), m_symbols(symbols)
{
    // With this as the timer's context, a pending call is dropped when the manager dies, so the
    // captured pointer is not used afterwards.
    m_waiter = [this](int ms, std::function<void()> fn) { QTimer::singleShot(ms, this, std::move(fn)); };
    m_showA = []() -> std::optional<bool> {
        const auto& cached = UpdateChecker::instance().cached();
        if (!cached)
            return std::nullopt;
        return cached->show_a;
    };
}

const SymbolUtil& QuotationTabMag::symbols() const { return m_symbols ? *m_symbols : SymbolUtil::symbolUtil(); }

// A caller that arrives during a running load gets done at once, when the list may still be empty,
// so done alone does not mean that tabs exist. If the market types are already there, the whole
// load, done included, runs inside this call.
void QuotationTabMag::loadTabModelListData(std::function<void()> done)
{
    if (!m_tabs.isEmpty() || m_loading) {
        if (done)
            done();
        return;
    }
    m_loading = true;
    waitForData(0, [this, done] {
        // Cleared before done runs, so that done may start another load itself.
        m_loading = false;
        if (done)
            done();
    });
}

void QuotationTabMag::waitForData(int waitsDone, std::function<void()> done)
{
    const auto& data = symbols().marketData();
    const bool ready = data && data->allType;
    // With five waits of 100 ms the data is checked up to six times, and the load gives up after
    // about half a second. The store is asked anew on each round.
    if (!ready && waitsDone < kWaits) {
        m_waiter(kWaitMs, [this, waitsDone, done] { waitForData(waitsDone + 1, done); });
        return;
    }
    if (!ready) {
        consoleLine(QStringLiteral(" [QuotationMag] 加载市场类型失败: MarketDataMo 数据未准备好"));
        consoleLine(QStringLiteral(" [QuotationMag] 堆栈: loadTabModelListData"));
    } else {
        // build() sets m_tabs near its end, so an earlier exception leaves the list as it was.
        // Catching it here lets done() run, which also resets m_loading.
        try {
            build();
        } catch (const std::exception& e) {
            consoleLine(QStringLiteral(" [QuotationMag] 加载市场类型失败: ") + QString::fromUtf8(e.what()));
            consoleLine(QStringLiteral(" [QuotationMag] 堆栈: loadTabModelListData"));
        }
    }
    done();
}

void QuotationTabMag::build()
{
    QList<TabLabelRef> tabs;
    tabs << std::make_shared<TabLabelModel>(TabLabelModel::Args{QString::fromUtf8(favoriteTabName), std::nullopt});
    // The dereferences rely on the check in waitForData. Sorting works on this copy and leaves the
    // store's order alone.
    QList<MarketTypeMo> types = *symbols().marketData()->allType;

    QStringList order;
    const ordered_json stored = corekit::LocalStorageUtil::getData(QString::fromLatin1(kOrderKey));
    if (stored.is_array())
        for (const ordered_json& e : stored)
            order << (e.is_string() ? corekit::fromStd(e.get<std::string>()) : corekit::fromStd(e.dump()));
    // Types A, B, C with the stored order C, X, A become C, A, B: unknown names are skipped, and
    // types the order does not mention follow in store order.
    if (!order.isEmpty()) {
        QHash<QString, int> byName;
        for (int i = 0; i < types.size(); ++i)
            byName.insert(types[i].name.value_or(QString()), i);
        QList<MarketTypeMo> ordered;
        QSet<int> used;
        for (const QString& n : order) {
            const auto it = byName.constFind(n);
            if (it == byName.cend())
                continue;
            ordered << types[*it];
            used.insert(*it);
        }
        for (int i = 0; i < types.size(); ++i)
            if (!used.contains(i))
                ordered << types[i];
        types = ordered;
    }
    const std::optional<bool> showA = m_showA ? m_showA() : std::nullopt;
    for (const MarketTypeMo& t : types) {
        auto tab = std::make_shared<TabLabelModel>(TabLabelModel::Args{std::nullopt, t});
        tab->initData(symbols());
        consoleLine(QStringLiteral(" [QuotationTabMag] 市场类型: ") + t.name.value_or(QString()));
        // Only an explicit false drops this tab; an absent flag keeps it.
        if (t.name == QString::fromUtf8(kAShareType) && showA && !*showA)
            continue;
        tabs << tab;
    }
    m_tabs = tabs;
    consoleLine(QStringLiteral(" [QuotationTabMag] 市场类型加载完成，数量: ") + QString::number(m_tabs.size()));
}

// The list passed in must leave out the favourites tab, because the current first tab is put in
// front of it here.
void QuotationTabMag::updateTabOrder(const QList<TabLabelRef>& tabs)
{
    if (m_tabs.isEmpty() || tabs.isEmpty())
        return;
    const TabLabelRef first = m_tabs.first();
    m_tabs.clear();
    m_tabs << first << tabs;
    ordered_json names = ordered_json::array();
    QStringList shown;
    for (const TabLabelRef& t : tabs) {
        QString n;
        // The market type's name goes before the tab's own, since build() compares the stored
        // names with the type names.
        if (t && t->marketTypeMo && t->marketTypeMo->name)
            n = *t->marketTypeMo->name;
        else if (t && t->name)
            n = *t->name;
        if (n.isEmpty())
            continue;
        names.push_back(corekit::toStd(n));
        shown << n;
    }
    // If saving fails, the new order still holds in memory.
    try {
        corekit::LocalStorageUtil::setData(QString::fromLatin1(kOrderKey), names);
        consoleLine(QStringLiteral(" [QuotationTabMag] 已保存标签顺序到本地: [") + shown.join(QStringLiteral(", ")) + QLatin1Char(']'));
    } catch (const std::exception& e) {
        consoleLine(QStringLiteral(" [QuotationTabMag] 保存标签顺序失败: ") + QString::fromUtf8(e.what()));
    }
}

MarketQuMag& MarketQuMag::instance()
{
    static MarketQuMag mag;
    return mag;
}

} // namespace app
