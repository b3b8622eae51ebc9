#pragma once

#include "identity.h"
#include "corekit/json.h"
#include "klinewalk.h"
#include "routetable.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace corekit {
class ByteBuffer;
}

namespace sim {

class MarketSession;
class MarketSocketService;

// The market feed behind the market WebSocket: the 10018 login check and answer, the server
// clock (798, answered with 799), quote subscriptions (10003: acknowledgement, then 10005 at
// the asked frequency), K-lines (10002: a first series per series, then live 10004 bars),
// history-file lists (10006), volume ticks (10124: a 10126 snapshot, then 10025), trends
// (20002), and the recorded-only 10020, 10024 and 10100. Every price of a symbol comes from one
// seeded walk (sim::klineWalk): its minute bars are the one-minute history, the live price runs
// through them as time passes, and the series of every other period end in that live price, so
// a symbol's last bar and its last quote always agree (the rate "USDCNH.FXCM" stays near 7.2).
// Prices travel as int64 times 1e6. Control routes under "/__sim/market/" for tests.
// The socket's handlers live in files by topic: marketfeed.cpp (login, clock, connections),
// marketfeedwalk.cpp (the walks and the live step), marketfeedquotes.cpp (quotes, trend),
// marketfeedbars.cpp (K-lines, history lists and files), marketfeedticks.cpp (volume
// ticks), marketfeedrooms.cpp (rooms, capital flow, bombs), marketfeedcontrols.cpp (routes).
class MarketFeed : public QObject {
    Q_OBJECT
public:
    struct Timing {
        int walkStepMs = 250;
        int serverTimeMs = 5000;
        int bombBroadcastMs = 30000; // a seeded 5005 for XAUUSD, XAGUSD, USOIL in turn; 0 = none
        int capitalFlowMs = 3000;    // a 5005 type 5002 value to every joined room; 0 = none
    };
    // The last accepted login.
    struct Login {
        QByteArray packet;
        qint32 userId = 0;
        QString token;
        QString machineId;
        qint32 membershipCode = 0;
    };

    MarketFeed(MarketSocketService& service, quint32 seed, QObject* parent = nullptr);
    void install(RouteTable& routes);
    void setTiming(const Timing& t);
    [[nodiscard]] const Timing& timing() const { return m_timing; }

    // The nine int64 values of a quote in wire order: price, buy, sell, volume, high, open,
    // low, previous close, and a spare 0.
    using QuoteValues = std::array<qint64, 9>;
    [[nodiscard]] QuoteValues quoteValues(const QString& fullCode);
    // Codes stepped on every walk step whoever hears them, and what hears each step of them
    // (the alert book watches the symbols that hold alerts).
    std::function<QStringList()> watchedCodes;
    std::function<void(const QString& code, const QuoteValues& values)> onWatchedStep;
    // Added to a walk's live price (times 1e6): the alert drift moves symbols with it.
    QHash<QString, qint64> priceShift;
    // A symbol's bars of one period, oldest first, the live bar last (times 1e6).
    struct BarValues {
        qint64 time = 0;
        qint64 high = 0;
        qint64 open = 0;
        qint64 low = 0;
        qint64 close = 0;
    };
    [[nodiscard]] QList<BarValues> barsOf(const QString& fullCode, int timeType);
    // Walks the bars of a period to serverMs (the step moves only minutes and days).
    void stepSeries(const QString& fullCode, int timeType);

    // Who holds a token (the server's). When it asks for known tokens, a login's token must
    // be one (a guest's empty token always passes); otherwise every token passes.
    const Identity* identity = nullptr;

    void dropConnections();
    void setSilent(bool silent);
    // One packet to every connection, scrambled; or a raw frame as it is.
    void sendAll(const QByteArray& packet);
    void sendRawAll(const QByteArray& frame);
    void pushHot(const ordered_json& event);
    // The walk's current price of a symbol (times 1e6), started on first use.
    [[nodiscard]] qint64 priceOf(const QString& fullCode);
    // The trade state the feed reports for a symbol (acknowledgements, 714): 0 trading. The
    // walk moves every symbol all the time, so every symbol is trading.
    [[nodiscard]] static int tradeStateOf(const QString& fullCode);

    // One history request (10006) as received.
    struct HistoryRequest {
        QString fullCode;
        int timeType = 0;
        qint64 timestamp = 0;
    };
    QList<HistoryRequest> historyRequests;
    // The history files' downloads: the route table keeps their calls and faults.
    static constexpr const char* kHistoryFileRoute = "/files/kline/";
    // A download failed on purpose ("/__sim/market/kline/fail" {"count"} sets it).
    [[nodiscard]] static HttpReply downloadFailure() { return HttpReply::text("failed on purpose", 500); }

    // Test controls of the history files (also routes under "/__sim/market/kline/").
    void corruptNextDownload(const QString& name = QStringLiteral("*")) { m_corruptNames << name; }
    void sendHistoryBeforeFirst() { m_historyFirst = true; }
    // Series whose history ends at their newest page: an older page lists no files (a rolling
    // futures contract whose older bars sit in last year's contract, rb2401.DCE here).
    QStringList historyEndsAtNewestPage{QStringLiteral("rb2501.DCE")};
    // Bars one history page lists, in files of 500 (rounded up): 10000 seeds long histories.
    int historyPageBars = 1000;

    // A history file "/files/kline/<fullCode>/<timeType>/<name>": gzip of 48-byte records,
    // newest first, or none when the name is not one of ours.
    [[nodiscard]] std::optional<QByteArray> historyFile(const QString& fullCode, int timeType, const QString& name);
    // The bars of a history file before gzip (the same content historyFile compresses).
    [[nodiscard]] QByteArray historyRecords(const QString& fullCode, int timeType, qint64 newest, int count);
    [[nodiscard]] static QByteArray gzip(const QByteArray& content);

    // Every 10124 as received: its codes in order.
    QList<QStringList> volTickRequests;
    // A 5005 capital-bomb broadcast (type 1) {"code": code, "data": records} to every
    // connection; records empty = one seeded record at the current minute.
    void pushBomb(const QString& code, ordered_json records = ordered_json::array());
    // A 10025 to every connection; missing values come from the walk of the code.
    void pushVolTick(const ordered_json& body);

    // One 10024 room command as received, with its simStamp().
    struct RoomCommand {
        QString target;
        int flag = 0;
        quint64 stamp = 0;
    };
    QList<RoomCommand> roomCommands;
    // The rooms joined now, one per connection that joined one.
    [[nodiscard]] QStringList joinedRooms() const;
    // A 5005 type 5002 capital-flow value to the connections in a room (every joined room
    // when empty); missing keys come from the seeded series at the current minute.
    void pushCapitalFlow(const QString& room, ordered_json value = ordered_json::object());

    Login lastLogin;
    int loginCount = 0;
    int refusedLogins = 0;
    int serverTimeAcks = 0; // 799 answers
    int quotesSent = 0;
    // Walk steps taken: the barrier for "nothing happened on the next steps".
    int walkSteps = 0;

private:
    // One bar as the wire carries it: epoch s (Beijing time, as the service sends), prices
    // times 1e6.
    struct Bar {
        qint64 time = 0;
        qint64 high = 0;
        qint64 open = 0;
        qint64 low = 0;
        qint64 close = 0;
        qint64 volume = 0;
    };
    // The bars of one period, oldest first; the last one is the live bar.
    struct Series {
        qint64 barSeconds = 60;
        std::vector<Bar> bars;
        // A long period's walk reaches back to where its history begins: no page holds an
        // older bar (another walk there would not meet this one). 0: pages reach any time.
        qint64 historyStart = 0;
    };
    struct Walk {
        quint32 seed = 0;
        double start = 0; // the walk's first price, chosen so that it is near its level now
        qint64 origin = 0; // time of the first minute bar
        std::vector<WalkBar> minutes; // the walk's minute bars, oldest first
        qint64 price = 0; // the live price
        qint64 shift = 0; // priceShift of the code at the last step
        quint64 state = 0; // volumes and the trend line
        std::map<int, Series> series; // by time type; references stay valid as it grows
    };
    Walk& walkOf(const QString& fullCode);
    // The live price at serverMs and every series brought up to it.
    void advance(Walk& w, qint64 serverMs);
    [[nodiscard]] double livePrice(Walk& w, qint64 serverMs);
    [[nodiscard]] const WalkBar& minuteAt(Walk& w, qint64 time);
    Series& seriesOf(Walk& w, int timeType);
    [[nodiscard]] Bar liveBarOf(Walk& w, int timeType);
    // The socket's messages and the timers, by topic.
    void onLogin(MarketSession& s, corekit::ByteBuffer& r);
    void onClockTick();
    void sendServerTime(MarketSession& s);
    void onQuoteSubscribe(MarketSession& s, corekit::ByteBuffer& r);
    void onTrend(MarketSession& s, corekit::ByteBuffer& r);
    void onKLineSubscribe(MarketSession& s, corekit::ByteBuffer& r);
    void onHistoryFiles(MarketSession& s, corekit::ByteBuffer& r);
    void onVolTickSubscribe(MarketSession& s, corekit::ByteBuffer& r);
    void onRoomCommand(MarketSession& s, corekit::ByteBuffer& r);
    void onCapitalFlowTick();
    void onBombTick();
    void onWalkStep();
    [[nodiscard]] QByteArray quotePacket(const QString& code);
    [[nodiscard]] QByteArray firstKLines(const QString& code, int timeType);
    [[nodiscard]] QByteArray liveBar(const QString& code, int timeType);
    [[nodiscard]] QByteArray volTickSnapshot(const QStringList& codes);
    [[nodiscard]] QByteArray volTickUpdate(const QString& code);
    [[nodiscard]] static qint64 barSeconds(int timeType);
    HttpReply serveHistoryFile(const HttpCall& call);
    // The control routes under "/__sim/market/".
    HttpReply controlCorrupt(const HttpCall& c);
    static HttpReply controlFailDownloads(RouteTable& routes, const HttpCall& c);
    HttpReply controlHistoryFirst();
    HttpReply controlDrop();
    HttpReply controlSend(const HttpCall& c);
    HttpReply controlSilence(const HttpCall& c);
    HttpReply controlHot(const HttpCall& c);
    HttpReply controlBomb(const HttpCall& c);
    HttpReply controlCapitalFlow(const HttpCall& c);
    [[nodiscard]] HttpReply controlRooms() const;
    HttpReply controlVolTick(const HttpCall& c);
    [[nodiscard]] HttpReply controlVolTickRequests() const;
    [[nodiscard]] static qint64 serverNow();
    [[nodiscard]] static qint64 serverNowMs();

    MarketSocketService& m_service;
    quint32 m_seed;
    Timing m_timing;
    std::map<QString, Walk> m_walks; // references stay valid as it grows
    QTimer m_walkTimer;
    QTimer m_clockTimer;
    QTimer m_bombTimer;
    QTimer m_capitalFlowTimer;
    int m_bombTurn = 0;
    bool m_silent = false;
    // Test controls of the history files.
    QStringList m_corruptNames;     // the next download of each is no gzip ("*" = any)
    bool m_historyFirst = false;    // the next 10002 answers come after the next 10006 answer
    QList<QPair<QPointer<MarketSession>, QByteArray>> m_heldFirst;
};

} // namespace sim
