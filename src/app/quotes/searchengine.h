#pragma once

#include "app/market/marketdatamo.h"
#include "app/quotes/quoterows.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace app::search {

static constexpr int kPopularBase = -1000;
static constexpr int kScanCap = 300;   // store matches held before a cut
static constexpr int kScanKeep = 150;  // kept at a cut and at the end
static constexpr int kMaxRows = 100;

// Lower is better; absent when nothing matches. Every text is compared lower-cased.
[[nodiscard]] std::optional<int> calculateMatchPriority(const QString& code, const QString& displayCode, const QString& dn,
                                                        const QString& fullCode, const QString& name, bool popular,
                                                        const QString& q, const QString& lq);
[[nodiscard]] bool isChineseQuery(const QString& q);
[[nodiscard]] bool containsChineseKeywords(const QString& q, const QString& lowerName);

// The exchange keys of every child market named "加密数字货币".
[[nodiscard]] QSet<QString> cryptoKeySet(const std::optional<MarketDataMo>& data);
[[nodiscard]] bool isCrypto(const MarketCategoryMo& s, const QSet<QString>& cryptoKeys);

struct Outcome {
    MineChooseList rows; // at most kMaxRows, popular matches first
    int total = 0;       // before the cut to kMaxRows
};
using Lookup = std::function<std::optional<MarketCategoryMo>(const QString& fullCode)>;
// q is the trimmed query. Popular rows are returned as they are (shared); store matches as
// new rows.
[[nodiscard]] Outcome performSearch(const QString& q, const MineChooseList& popular, const QList<MarketCategoryMo>& store,
                                    const QSet<QString>& cryptoKeys, const Lookup& lookup);

// "   N条" up to 100, "   100+条" above; empty for 0.
[[nodiscard]] QString countText(int total);
// {"total": total, "codes": ["name: fullCode", ...the first 20 rows]}
[[nodiscard]] ordered_json trackPayload(int total, const MineChooseList& rows);

struct Run {
    QString text;
    bool highlighted = false;
    bool operator==(const Run&) const = default;
};
// Every occurrence of the trimmed query, case-insensitively, without overlaps; the runs keep
// the text's own letters and never reach past its end.
[[nodiscard]] QList<Run> highlightRuns(const QString& text, const QString& query);

} // namespace app::search
