#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

namespace candlegraph {

// One trading period of a symbol's day, in seconds.
struct TimePeriod {
    qint64 start = 0;
    qint64 end = 0;
};

// The trading-session tables as the market feed asks them. The tables themselves come with
// the chart core; until they are installed the stand-in knows no symbol ("no table").
class TradeTimeUtil {
public:
    virtual ~TradeTimeUtil() = default;

    // The installed tables, or the stand-in. Not owned by the caller.
    [[nodiscard]] static TradeTimeUtil& instance();
    // nullptr puts the stand-in back.
    static void install(std::shared_ptr<TradeTimeUtil> tables);

    // Loads the tables (refresh: fetch fresh copies too); done runs on the event loop once
    // they are loaded, and only while the context lives.
    virtual void init(bool refresh, QObject* context, std::function<void()> done);
    // The symbol's trading periods in force now; empty without an exchange part or a row.
    [[nodiscard]] virtual QList<TimePeriod> getOpenCloseTimePeriods(const QString& fullCode) const;
    // Opening and closing time (epoch seconds) of the symbol's trading day at that time;
    // both 0 when unknown.
    [[nodiscard]] virtual std::pair<qint64, qint64> getOpenCloseTime(const QString& fullCode, qint64 epochSeconds) const;
};

// Tables a caller fills by hand (tests, and a build without the session files).
class SettableTradeTimeUtil : public TradeTimeUtil {
public:
    void setPeriods(const QString& fullCode, QList<TimePeriod> periods) { m_periods.insert(fullCode, std::move(periods)); }
    void setOpenClose(const QString& fullCode, qint64 open, qint64 close) { m_openClose.insert(fullCode, {open, close}); }
    [[nodiscard]] int initCount() const { return m_inits; }

    void init(bool refresh, QObject* context, std::function<void()> done) override;
    [[nodiscard]] QList<TimePeriod> getOpenCloseTimePeriods(const QString& fullCode) const override
    {
        return m_periods.value(fullCode);
    }
    [[nodiscard]] std::pair<qint64, qint64> getOpenCloseTime(const QString& fullCode, qint64) const override
    {
        return m_openClose.value(fullCode, {0, 0});
    }

private:
    QHash<QString, QList<TimePeriod>> m_periods;
    QHash<QString, std::pair<qint64, qint64>> m_openClose;
    int m_inits = 0;
};

} // namespace candlegraph
