/*
 * Ranks symbols against a typed query and prepares the count text, tracking data and highlighted
 * text that go with a result. performSearch scores the popular rows, then the store symbols not
 * among them, with calculateMatchPriority, where a lower number is a better match. Each group is
 * sorted by itself and the popular one comes first. The functions share no state; everything they
 * need is passed in.
 */
#include "app/quotes/searchengine.h"

#include "app/quotes/marketstockfilterutil.h"

#include <algorithm>

namespace app::search {
namespace {

// Lets the query "abcd" find the name "ab cd".
QString compact(const QString& lowerName)
{
    QString out;
    out.reserve(lowerName.size());
    for (QChar c : lowerName)
        if (!c.isSpace())
            out += c;
    return out;
}

bool inChineseRange(QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5; }

template <class M>
void sortByPriority(QList<M>& v)
{
    // Stable, so matches of equal priority keep the order of their source list.
    std::stable_sort(v.begin(), v.end(), [](const M& a, const M& b) { return a.priority < b.priority; });
}

} // namespace

bool isChineseQuery(const QString& q) { return std::any_of(q.cbegin(), q.cend(), inChineseRange); }

// Looks at single characters, not their order: "安平" matches a name containing "平安". A query
// without Chinese characters passes as well, so the caller checks isChineseQuery first.
bool containsChineseKeywords(const QString& q, const QString& lowerName)
{
    for (QChar c : q)
        if (inChineseRange(c) && !lowerName.contains(c))
            return false;
    return true;
}

// The tests run from best to worst and the first hit returns, so a symbol gets its best rank. For
// a symbol that is not popular, lq "ab" gives 1 for code "ab", 10 for code "abc" and 100 for code
// "xab". lq must be q in lower case, as the fields are lowered before comparing.
std::optional<int> calculateMatchPriority(const QString& code0, const QString& display0, const QString& dn0,
                                          const QString& full0, const QString& name0, bool popular, const QString& q,
                                          const QString& lq)
{
    const QString code = code0.toLower();
    const QString display = display0.toLower();
    const QString dn = dn0.toLower();
    const QString full = full0.toLower();
    const QString name = name0.toLower();
    const QString compactName = compact(name);
    const int base = popular ? kPopularBase : 0;
    if (code == lq || display == lq || dn == lq)
        return base + 1;
    if (name == lq || compactName == lq)
        return base + 2;
    if (full == lq)
        return base + 3;
    if (code.startsWith(lq) || display.startsWith(lq) || (!dn.isEmpty() && dn.startsWith(lq)))
        return base + 10;
    if (name.startsWith(lq))
        return base + 20;
    if (full.startsWith(lq))
        return base + 30;
    // A single character matches only whole fields or their beginnings; the looser tests below
    // need at least two.
    if (lq.size() < 2)
        return std::nullopt;
    if (code.contains(lq) || display.contains(lq) || (!dn.isEmpty() && dn.contains(lq)))
        return base + 100;
    if (name.contains(lq) || compactName.contains(lq))
        return base + 200;
    if (full.contains(lq))
        return base + 300;
    if (isChineseQuery(q) && containsChineseKeywords(q, name))
        return base + 400;
    return std::nullopt;
}

QSet<QString> cryptoKeySet(const std::optional<MarketDataMo>& data)
{
    QSet<QString> keys;
    if (!data || !data->allType)
        return keys;
    for (const MarketTypeMo& t : *data->allType)
        for (const MarketTypeChildMo& c : t.list.value_or(QList<MarketTypeChildMo>()))
            if (c.showname == QStringLiteral("加密数字货币"))
                for (const QString& k : c.exchange)
                    keys.insert(k);
    return keys;
}

bool isCrypto(const MarketCategoryMo& s, const QSet<QString>& cryptoKeys)
{
    // With no keys, as when the market data is absent, no symbol counts as crypto.
    return !cryptoKeys.isEmpty() && !s.exchange.isEmpty() && !s.ntype.isEmpty() &&
           cryptoKeys.contains(s.exchange + QLatin1Char('-') + s.ntype);
}

Outcome performSearch(const QString& q, const MineChooseList& popular, const QList<MarketCategoryMo>& store,
                      const QSet<QString>& cryptoKeys, const Lookup& lookup)
{
    Outcome out;
    // An empty store ends the search even when popular rows would match.
    if (store.isEmpty())
        return out;
    const QString lq = q.toLower();

    struct PopularMatch { MineChooseRef row; int priority; };
    QList<PopularMatch> popularMatches;
    QSet<QString> popularCodes;
    for (const MineChooseRef& row : popular) {
        // Recorded before any filter, so the store pass skips this code even if the popular row is
        // excluded or does not match.
        popularCodes.insert(row->codeWithEx());
        if (lookup) {
            // A row the lookup does not find is kept, and without a lookup no popular row is
            // excluded.
            if (const auto s = lookup(row->codeWithEx()); s && (isCrypto(*s, cryptoKeys) || shouldExcludeCnyAStock(*s)))
                continue;
        }
        if (const auto p = calculateMatchPriority(row->code(), row->_displayCode(), row->dn(), row->codeWithEx(), row->name(),
                                                  true, q, lq))
            popularMatches.push_back({row, *p});
    }

    struct StoreMatch { int priority; const MarketCategoryMo* symbol; };
    QList<StoreMatch> storeMatches;
    for (const MarketCategoryMo& s : store) {
        const QString full = s.fullCode();
        if (popularCodes.contains(full) || isCrypto(s, cryptoKeys) || shouldExcludeCnyAStock(s))
            continue;
        if (const auto p = calculateMatchPriority(s.code, s._displayCode(), s.DN, full, s.cn, false, q, lq)) {
            // Points into the caller's list, which stays unchanged during the search; a row is
            // made only for the matches that are kept.
            storeMatches.push_back({*p, &s});
            // Keeps the working list bounded on broad queries. A match dropped here already has
            // kScanKeep better or earlier ones ahead of it, so it could not have survived the
            // final cut either.
            if (storeMatches.size() > kScanCap) {
                sortByPriority(storeMatches);
                storeMatches.resize(kScanKeep);
            }
        }
    }
    sortByPriority(popularMatches);
    sortByPriority(storeMatches);
    if (storeMatches.size() > kScanKeep)
        storeMatches.resize(kScanKeep);

    for (const PopularMatch& m : popularMatches)
        out.rows << m.row;
    for (const StoreMatch& m : storeMatches)
        out.rows << rowOf(*m.symbol);
    // Taken before the cut to kMaxRows, so countText can tell that there were more. It counts at
    // most kScanKeep store matches, not every symbol that matched.
    out.total = int(out.rows.size());
    if (out.rows.size() > kMaxRows)
        out.rows.resize(kMaxRows);
    return out;
}

QString countText(int total)
{
    if (total < 1)
        return {};
    // A total equal to kMaxRows is still shown as a number; only a larger one gets the "100+"
    // text.
    return total > kMaxRows ? QStringLiteral("   100+条") : QStringLiteral("   %1条").arg(total);
}

ordered_json trackPayload(int total, const MineChooseList& rows)
{
    ordered_json codes = ordered_json::array();
    // At most the first 20 rows are listed, while the total is passed on as given.
    for (int i = 0; i < rows.size() && i < 20; ++i)
        codes.push_back(corekit::toStd(rows[i]->name() + QStringLiteral(": ") + rows[i]->codeWithEx()));
    ordered_json o = ordered_json::object();
    o["total"] = total;
    o["codes"] = std::move(codes);
    return o;
}

// Joined together, the runs give back the text. "abcABd" with the query " ab " becomes "ab"
// marked, "c" plain, "AB" marked, "d" plain. A blank query gives the text as one plain run, and an
// empty text with a real query gives no runs.
QList<Run> highlightRuns(const QString& text, const QString& query)
{
    const QString q = query.trimmed();
    if (q.isEmpty())
        return {Run{text, false}};
    QList<Run> runs;
    qsizetype pos = 0;
    while (pos < text.size()) {
        // Case-insensitive search on the text itself: the match has the query's length in the
        // text, so no cut lands past its end even where lower-casing changes a length.
        const qsizetype at = text.indexOf(q, pos, Qt::CaseInsensitive);
        if (at < 0)
            break;
        if (at > pos)
            runs << Run{text.mid(pos, at - pos), false};
        runs << Run{text.mid(at, q.size()), true};
        // Continuing after the match keeps the matches apart: "aaa" with "aa" gives one marked run
        // and a plain "a".
        pos = at + q.size();
    }
    if (pos < text.size())
        runs << Run{text.mid(pos), false};
    return runs;
}

} // namespace app::search
