#pragma once

#include "app/market/chartconfigmo.h"
#include "app/chartdata/chartpreferencestore.h"
#include "app/market/marketdatamo.h"
#include "candlegraph/model/bomb/bombmo.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace app {

// What one chart works on: which column it is, its symbol and the configuration record it
// draws with, loaded from the chart settings and written back when they change.
class ChartSession {
public:
    static constexpr const char* kDefaultSessionId = "default"; // the single chart

    ChartSession(QString sessionId, QString symbol, ChartConfigMo config = {})
        : m_sessionId(std::move(sessionId)), m_symbol(std::move(symbol)), config(std::move(config))
    {
    }

    // "default" is global; any other id, the empty one too, is a column.
    [[nodiscard]] static PreferenceScope preferenceScopeFor(const QString& sessionId);
    [[nodiscard]] PreferenceScope preferenceScope() const { return preferenceScopeFor(m_sessionId); }

    // The stored record (without AI drawings while VIP indicators are hidden; the stored entry
    // keeps them) with the separately stored default period.
    [[nodiscard]] static ChartSession fromPreferences(const QString& sessionId, const QString& symbol, bool isVip,
                                                      bool showVipIndicator);

    // A column without its own lists takes copies of the non-empty global ones.
    void seedColumnIndicatorsFromGlobalIfNeeded();
    // A column without drawings or a record of its own takes the global drawings and the
    // drawn-line switch, and stores its record.
    void seedColumnDrawSettingsFromGlobalIfNeeded();
    // The stored selections with the membership gating; an empty stored list changes nothing.
    void applyPrimaryIndicators(bool showVipIndicator, const QString& symbol);
    void applySecondaryIndicators(bool showVipIndicator, const QString& symbol);

    void persistPeriod();
    void persistChartConfig();

    [[nodiscard]] const QString& sessionId() const { return m_sessionId; }
    [[nodiscard]] const QString& symbol() const { return m_symbol; }

private:
    [[nodiscard]] QStringList gated(const QList<PriIndMo>& stored, bool showVipIndicator, const QStringList& neverGated) const;

    QString m_sessionId;
    QString m_symbol;

public:
    ChartConfigMo config;
};

// What the hosting screen offers the chart elements below it.
struct ChartSessionHost {
    bool showVipIndicator = true;
    std::map<QString, std::function<void()>> extraCallbacks;
    std::function<void(const candlegraph::BombList&)> onBombList;
    std::function<void()> onRequestRebuild;
};

// Held by the hosting widget (as a child object) above the chart elements; they find it by
// walking their parents. Looking it up does not subscribe anybody to its changes.
class ChartSessionScope : public QObject {
    Q_OBJECT
public:
    ChartSessionScope(std::shared_ptr<ChartSession> session, std::optional<MarketCategoryMo> marketCategory,
                      std::shared_ptr<ChartSessionHost> host, QObject* owner);

    [[nodiscard]] const std::shared_ptr<ChartSession>& session() const { return m_session; }
    [[nodiscard]] const std::optional<MarketCategoryMo>& marketCategory() const { return m_marketCategory; }
    [[nodiscard]] const std::shared_ptr<ChartSessionHost>& host() const { return m_host; }

    // The nearest scope held by the element or one of its parents.
    [[nodiscard]] static ChartSessionScope* maybeOf(const QObject* element);
    // The scope's record, else the session symbol's from the symbol store, else an empty one.
    [[nodiscard]] static MarketCategoryMo marketCategoryOf(const QObject* element);
    // Empty without a scope; the record's full code, else the session's symbol.
    [[nodiscard]] static QString symbolFullCodeOf(const QObject* element);
    // No host of this app offers a time-share panel host.
    [[nodiscard]] static std::nullptr_t timeshareHostOf(const QObject*) { return nullptr; }

private:
    std::shared_ptr<ChartSession> m_session;
    std::optional<MarketCategoryMo> m_marketCategory;
    std::shared_ptr<ChartSessionHost> m_host;
};

} // namespace app
