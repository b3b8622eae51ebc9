#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace app::chart {

// The three symbols a chart cell shows when nothing better is known, in rotation order.
struct ChartLayoutPlaceholder {
    const char* symbol;
    const char* label; // UTF-8
};
inline constexpr ChartLayoutPlaceholder kChartLayoutPlaceholders[] = {
    {"XAUUSD.GOODS", "黄金"},
    {"XAGUSD.GOODS", "白银"},
    {"USOIL.GOODS", "美原油"},
};

// One candidate symbol for a new chart cell.
struct ChartLayoutSymbolSeed {
    QString symbol;               // full code, trimmed, never empty
    std::optional<QString> label; // the row's trimmed name; none when empty
    QString source;               // "favorite", "hot" or "fallback"
    bool operator==(const ChartLayoutSymbolSeed&) const = default;
};

// A quote-list row as the seeder reads it.
struct ChartLayoutSeedRow {
    QString name;
    QString codeWithEx;
};

// What the seeder needs of the quotes board's favourites manager. The chart screens sit
// beside the quotes board, so the composition root installs the real one; without it the
// lists are empty and cells get the placeholders.
class ChartLayoutSymbolSource {
public:
    using Loaded = std::function<void(const QString& error)>; // empty error: loaded

    virtual ~ChartLayoutSymbolSource() = default;
    // Loads the favourites and hot stocks; done runs once, bound to context.
    virtual void ensureLoaded(QObject* context, Loaded done) = 0;
    [[nodiscard]] virtual QList<ChartLayoutSeedRow> userFavorites() const = 0;
    [[nodiscard]] virtual QList<ChartLayoutSeedRow> hotStocks() const = 0;
    // CNY-priced A-shares are never offered to a chart cell.
    [[nodiscard]] virtual bool isExcludedCnyAStock(const QString& fullCode) const = 0;

    [[nodiscard]] static std::shared_ptr<ChartLayoutSymbolSource> current();
    // nullptr puts the empty default back.
    static void install(std::shared_ptr<ChartLayoutSymbolSource> source);
};

// Builds the ordered candidates for the cells a layout switch adds: favourites, then hot
// stocks, then the placeholders, each symbol once and none of `used`.
class ChartLayoutSymbolSeeder {
public:
    using Done = std::function<void(QList<ChartLayoutSymbolSeed>)>;
    using Fail = std::function<void(const QString& error)>;

    explicit ChartLayoutSymbolSeeder(std::shared_ptr<ChartLayoutSymbolSource> source = ChartLayoutSymbolSource::current());

    // At most `wanted` seeds. wanted < 1 answers an empty list at once without loading.
    void buildQueue(const QSet<QString>& used, int wanted, QObject* context, Done done, Fail fail) const;
    void ensureHotStocksLoaded(QObject* context, ChartLayoutSymbolSource::Loaded done) const;

    // The queue from the lists as they are now (the part after loading).
    [[nodiscard]] QList<ChartLayoutSymbolSeed> queueFromLists(const QSet<QString>& used, int wanted) const;

private:
    std::shared_ptr<ChartLayoutSymbolSource> m_source;
};

} // namespace app::chart
