#pragma once

#include "corekit/net/appnetwork.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <vector>

class QNetworkAccessManager;

namespace corekit {
class SpUtil;
}

namespace candlegraph {

// One trading session in Beijing clock seconds; one whose end is not after its start runs
// over midnight. A seasonal session (written with a prefix) applies only in its season.
struct TimePeriod {
    qint64 startTime = 0; // getOpenCloseTime puts instants here
    qint64 endTime = 0;
    bool isDst = false;
    bool isSeasonal = false;
    [[nodiscard]] QString toString() const;
    [[nodiscard]] bool operator==(const TimePeriod& o) const = default;
};

// A summer-time rule: hours are whole hours of the market's standard time (UTC + offset);
// a week is the occurrence of the weekday in its month (0 = Sunday, 7 also Sunday).
struct DstConf {
    int utcOffsetHours = 0;
    int startMonth = 0;
    int startWeek = 0;
    int startWeekday = 0;
    int startHour = 0;
    int endMonth = 0;
    int endWeek = 0;
    int endWeekday = 0;
    int endHour = 0;
};

// A futures product of the futures table: a sample contract and its number of digits.
struct FuTu {
    QString contractCode;
    int digitCount = 0;
};

// When each instrument trades: the futures, summer-time and session tables that ship with the
// chart package (the last two replaceable by the service's copies for the next start), and the
// questions the market feed and the chart ask of them. One instance per process.
class TradeTimeUtil : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kFutuAsset = "packages/candlegraph/assets/csv/futu_trade_time.csv";
    static constexpr const char* kDstAsset = "packages/candlegraph/assets/csv/dst_rule.csv";
    static constexpr const char* kTradeTimeAsset = "packages/candlegraph/assets/csv/trade_time.csv";
    static constexpr const char* kDstPreference = "spDstRule";
    static constexpr const char* kTradeTimePreference = "spTradeTime";
    static constexpr const char* kDstPath = "/dealhawk/config/tradeTimeConf/dst_rule.csv";
    static constexpr const char* kTradeTimePath = "/dealhawk/config/tradeTimeConf/tradetime.csv";

    explicit TradeTimeUtil(QObject* parent = nullptr);
    ~TradeTimeUtil() override;
    static TradeTimeUtil& instance();

    // The files host of the service ("http://host/files"); the app hands it over.
    void setFilesHost(const QString& base);
    // The preference store of the stored tables; unset = the app's (none before it starts).
    void setPreferences(corekit::SpUtil* preferences);
    void setNetworkAccessManager(QNetworkAccessManager* nam);

    // Reads the tables; with refresh, also fetches the service's copies for the next start.
    // The futures table is read on every call, the others while they are empty. Errors are
    // recorded; what was read before them stays.
    void init(bool refresh = false);
    // Forgets every table read, as before the first init(): a test that started the market
    // socket (which reads them) leaves the shared tables as it found them.
    void resetForTests();

    [[nodiscard]] std::vector<TimePeriod> getTimePeriods(const QString& symbol, qint64 time = 0) const;
    [[nodiscard]] std::vector<TimePeriod> getOpenCloseTimePeriods(const QString& symbol, qint64 cycleT = 0) const;
    // Today's open and close instants in startTime and endTime, or both 0.
    [[nodiscard]] TimePeriod getOpenCloseTime(const QString& symbol, qint64 time = 0) const;
    [[nodiscard]] static bool daylightSavingTime(qint64 time, const DstConf& rule);
    [[nodiscard]] bool isInFirstTradePeriod(const QString& symbol, qint64 time) const;
    // The instant at which the trading day holding the time opened, or 0.
    [[nodiscard]] qint64 preFirstOpenTime(const QString& symbol, qint64 time = 0) const;
    // The start of the bar of `minutes` that holds the time, or 0.
    [[nodiscard]] qint64 getKlineTime(const QString& symbol, qint64 time, int minutes) const;

    // One symbol's rows of the tables, looked up once for a run of questions about it (a
    // long history asks for every bar). Points into the tables: valid until they change.
    struct SymbolSessions {
        enum class Kind { Table, AllDay, Energy, Abc };
        Kind kind = Kind::Table;
        const std::vector<TimePeriod>* timeList = nullptr;
        const DstConf* rule = nullptr;
    };
    [[nodiscard]] SymbolSessions sessionsOf(const QString& symbol) const;

    // What a run of day-open questions about one symbol has found out. Stepping back from a
    // closed moment an hour at a time is most of the cost (a weekend is some fifty steps a
    // bar), and moments a whole number of hours apart step back to the same trading moment,
    // so each stretch walked is kept: per second of the hour, the closed moments from `top`
    // down to the trading moment `landing`, and the open that follows from it. Minute bars
    // use one slot each. Belongs to one symbol's sessions; made again for other sessions.
    class OpenMemo {
    public:
        [[nodiscard]] const qint64* find(const SymbolSessions& sessions, qint64 time) const;
        void put(const SymbolSessions& sessions, qint64 top, qint64 landing, qint64 open);

    private:
        struct Stretch {
            qint64 top = 0;
            qint64 landing = 0;
            qint64 open = 0;
            bool used = false;
        };
        [[nodiscard]] bool sameSessions(const SymbolSessions& sessions) const;
        static constexpr size_t kSlots = 64;
        std::array<Stretch, kSlots> m_slots{};
        SymbolSessions::Kind m_kind = SymbolSessions::Kind::Table;
        const std::vector<TimePeriod>* m_timeList = nullptr;
        const DstConf* m_rule = nullptr;
    };

    // The same questions over a looked-up symbol; the time must be set (not 0). A memo kept
    // over a run of questions gives the same answers sooner.
    [[nodiscard]] static qint64 preFirstOpenTime(const SymbolSessions& sessions, qint64 time, OpenMemo* memo = nullptr);
    [[nodiscard]] static qint64 getKlineTime(const SymbolSessions& sessions, qint64 time, int minutes,
                                             OpenMemo* memo = nullptr);
    [[nodiscard]] QString extraFutuLetters(const QString& symbol) const;

    // Parsing one sessions text into a key's list (the sorted or the file-order table).
    void parseTime(const QString& text, const QString& key);
    void parseOcTime(const QString& text, const QString& key);

    [[nodiscard]] const QHash<QString, std::vector<TimePeriod>>& timeData() const { return m_timeData; }
    [[nodiscard]] const QHash<QString, std::vector<TimePeriod>>& ocTimeData() const { return m_ocTimeData; }
    [[nodiscard]] const QHash<QString, DstConf>& dstConf() const { return m_dstConf; }
    [[nodiscard]] const QHash<QString, FuTu>& futuConf() const { return m_futuConf; }

signals:
    // A fetched table was stored under its preference key.
    void tableStored(const QString& preferenceKey);

private:
    struct Keys {
        QString exchange;
        QString symbol;
        QString prefix;
    };
    [[nodiscard]] static Keys keysOf(const QString& symbol);
    [[nodiscard]] bool isSummer(const QString& symbol, qint64 time) const;
    [[nodiscard]] const DstConf* ruleOf(const Keys& keys) const;
    [[nodiscard]] static SymbolSessions::Kind kindOf(const Keys& keys);
    [[nodiscard]] static bool tradesAt(SymbolSessions::Kind kind, const std::vector<TimePeriod>* list, const DstConf* rule,
                                       qint64 time);
    [[nodiscard]] const std::vector<TimePeriod>* timeListOf(const QString& symbol) const;
    [[nodiscard]] static std::vector<TimePeriod> seasonFiltered(const std::vector<TimePeriod>& list, bool summer);
    // The open of the trading day of a trading moment (or of where the step back stopped).
    [[nodiscard]] static qint64 openOfDayAt(const SymbolSessions& sessions, qint64 t);

    void loadFutures();
    void loadDstRules(bool refresh);
    void loadTradeTimes(bool refresh);
    [[nodiscard]] QString storedOrAsset(const char* preferenceKey, const QString& assetText) const;
    void fetchForNextStart(const char* path, const char* preferenceKey);
    [[nodiscard]] static bool isUsableTable(const QByteArray& body, bool ruleTable);
    [[nodiscard]] corekit::SpUtil* preferences() const;
    void parseInto(const QString& text, const QString& key, std::vector<TimePeriod>& list, bool sorted);

    QHash<QString, std::vector<TimePeriod>> m_timeData;
    QHash<QString, std::vector<TimePeriod>> m_ocTimeData;
    QHash<QString, DstConf> m_dstConf;
    QHash<QString, FuTu> m_futuConf;

    QString m_filesHost;
    corekit::SpUtil* m_preferences = nullptr;
    QPointer<QNetworkAccessManager> m_nam; // handed over, else m_ownNam
    corekit::AppNetworkManager m_ownNam;   // the instance lives to process exit: this ends with the application
};

} // namespace candlegraph
