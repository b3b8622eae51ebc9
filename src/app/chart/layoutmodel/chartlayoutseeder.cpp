/*
 * Turns favourites, hot stocks and the fixed placeholders into an ordered list of symbols for new
 * chart cells. A seeder shares ownership of one source, either the one passed in or the one
 * installed process-wide. buildQueue has that source load first and reads its lists only in the
 * reply, through queueFromLists; a load error goes to fail and no queue is built.
 */
#include "app/chart/layoutmodel/chartlayoutseeder.h"

#include <QPointer>
#include <QTimer>

namespace app::chart {

namespace {

class EmptySource : public ChartLayoutSymbolSource {
public:
    void ensureLoaded(QObject* context, Loaded done) override
    {
        // Answers from the event loop, so done runs after ensureLoaded has returned, and Qt drops
        // the call if context is destroyed first.
        QTimer::singleShot(0, context, [done = std::move(done)] { done({}); });
    }
    QList<ChartLayoutSeedRow> userFavorites() const override { return {}; }
    QList<ChartLayoutSeedRow> hotStocks() const override { return {}; }
    bool isExcludedCnyAStock(const QString&) const override { return false; }
};

std::shared_ptr<ChartLayoutSymbolSource>& installedSource()
{
    static std::shared_ptr<ChartLayoutSymbolSource> source = std::make_shared<EmptySource>();
    return source;
}

} // namespace

std::shared_ptr<ChartLayoutSymbolSource> ChartLayoutSymbolSource::current() { return installedSource(); }

void ChartLayoutSymbolSource::install(std::shared_ptr<ChartLayoutSymbolSource> source)
{
    // Replaces the source only for later calls of current(); a seeder built earlier keeps its own
    // shared pointer to the old one.
    installedSource() = source ? std::move(source) : std::make_shared<EmptySource>();
}

ChartLayoutSymbolSeeder::ChartLayoutSymbolSeeder(std::shared_ptr<ChartLayoutSymbolSource> source)
    : m_source(source ? std::move(source) : ChartLayoutSymbolSource::current())
{
}

void ChartLayoutSymbolSeeder::ensureHotStocksLoaded(QObject* context, ChartLayoutSymbolSource::Loaded done) const
{
    m_source->ensureLoaded(context, std::move(done));
}

void ChartLayoutSymbolSeeder::buildQueue(const QSet<QString>& used, int wanted, QObject* context, Done done,
                                         Fail fail) const
{
    if (wanted < 1) {
        done({});
        return;
    }
    auto source = m_source;
    // The callback owns a copy of the seeder and of used, so a temporary seeder may go away while
    // the load is running, and later changes to the caller's set have no effect.
    ensureHotStocksLoaded(context, [self = ChartLayoutSymbolSeeder(source), used, wanted, done = std::move(done),
                                    fail = std::move(fail)](const QString& error) {
        if (!error.isEmpty()) {
            if (fail)
                fail(error);
            return;
        }
        done(self.queueFromLists(used, wanted));
    });
}

QList<ChartLayoutSymbolSeed> ChartLayoutSymbolSeeder::queueFromLists(const QSet<QString>& used, int wanted) const
{
    // Starting from used makes one check cover both taken symbols and repeats. With used holding
    // XAUUSD.GOODS, both lists empty and wanted 5, the result is XAGUSD.GOODS and USOIL.GOODS, so
    // callers must accept fewer than wanted.
    QSet<QString> seen = used;
    QList<ChartLayoutSymbolSeed> out;
    auto offer = [&](const ChartLayoutSeedRow& row, const char* source) {
        if (out.size() >= wanted)
            return;
        const QString symbol = row.codeWithEx.trimmed();
        if (symbol.isEmpty() || seen.contains(symbol))
            return;
        seen.insert(symbol);
        const QString name = row.name.trimmed();
        out << ChartLayoutSymbolSeed{symbol, name.isEmpty() ? std::nullopt : std::optional<QString>(name),
                                     QString::fromLatin1(source)};
    };
    // The CNY rule is asked with the code as the list holds it, as the quotes board does.
    for (const ChartLayoutSeedRow& row : m_source->userFavorites())
        if (!m_source->isExcludedCnyAStock(row.codeWithEx))
            offer(row, "favorite");
    for (const ChartLayoutSeedRow& row : m_source->hotStocks())
        if (!m_source->isExcludedCnyAStock(row.codeWithEx))
            offer(row, "hot");
    for (const ChartLayoutPlaceholder& p : kChartLayoutPlaceholders) {
        if (out.size() >= wanted)
            break;
        const QString symbol = QString::fromLatin1(p.symbol);
        if (seen.contains(symbol))
            continue;
        seen.insert(symbol);
        out << ChartLayoutSymbolSeed{symbol, QString::fromUtf8(p.label), QStringLiteral("fallback")};
    }
    return out;
}

} // namespace app::chart
