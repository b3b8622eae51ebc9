#pragma once

#include "marketfeed.h"
#include "routetable.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace corekit { class ByteBuffer; }

namespace sim {

class MarketSession;
class MarketSocketService;

// The alert book behind command 10017 on the market socket. A connection may only touch the
// alerts of the user id its 10018 login was accepted with; a request naming another id (or 0)
// is refused (result 0, or an empty list). Alerts are kept for the simulator's life, so an
// app restart finds them. The book watches the symbols that hold untriggered alerts: a price
// alert fires when a quote reaches its bound, an indicator alert when a compared line crosses
// its value between two bars; a fired alert is marked 1, stays listed and is pushed once
// (5 or 15) to its user's connections. Control routes under "/__sim/alerts/".
class AlertService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kNoUpper = 9999999999999999LL;
    static constexpr qint64 kNoLower = -9999999999999999LL;

    struct PriceAlert {
        int state = 0;
        quint32 userId = 0;
        quint32 warnId = 0;
        QString code;
        quint32 warnTime = 0;
        qint64 more = kNoUpper;
        qint64 less = kNoLower;
    };
    struct Cmp {
        int type = 0; // 0 none, 1 greater, 2 equal, 3 less
        qint64 value = 0;
    };
    struct IndexAlert {
        int state = 0;
        quint32 userId = 0;
        quint32 warnId = 0;
        QString code;
        int timeType = 0;
        int indexType = 0;
        QList<qint32> settings;
        QList<Cmp> cmps;
    };
    // One 10017 as received: the connection's user and what it asked.
    struct Request {
        qint32 sessionUser = 0;
        int subOp = 0;
        qint64 userId = 0;
        qint64 warnId = 0;
        bool refused = false;
    };

    AlertService(MarketSocketService& service, MarketFeed& feed, QObject* parent = nullptr);
    void install(RouteTable& routes);

    [[nodiscard]] const QList<PriceAlert>& priceAlerts() const { return m_price; }
    [[nodiscard]] const QList<IndexAlert>& indexAlerts() const { return m_index; }
    QList<Request> requests;
    int pricePushes = 0;
    int indexPushes = 0;

    // Controls (also routes).
    quint32 seedPrice(PriceAlert alert);
    quint32 seedIndex(IndexAlert alert);
    // One alert as the seed route and the seed file write it: a price alert {"code",
    // "warnMore"?, "warnLess"?, "state"?} or, with "indexType", an indicator alert {"code",
    // "indexType", "timeType", "settings", "cmps": [{"type", "value"}], "state"?}. Its id, 0 when
    // it lacks a code.
    quint32 seedJson(quint32 userId, const ordered_json& alert);
    // {"<mobile>": [alert, ...]}: each mobile's alerts go to the user id userIdOf gives it;
    // a mobile without one is skipped. False (with why) when the file is unreadable.
    bool loadSeedFile(const QString& path, const std::function<qint64(const QString&)>& userIdOf, QString* error = nullptr);
    // The next step of the symbol passes its nearest untriggered bound.
    void crossNext(const QString& code) { m_cross.insert(code); }
    // Pushes 15 for a held indicator alert with the given line, threshold and value.
    bool pushIndexTrigger(quint32 warnId, qint32 line, qint64 userVal, qint64 triggerVal);
    // The result the next set (2 or 12) answers; a result other than 1 stores nothing.
    void setNextSetResult(int result) { m_nextSetResult = result; }
    // Pushes 4 (price) or 14 (indicator) to the user's connections; result 1 empties that book.
    void pushClear(quint32 userId, bool indicator, int result = 1);
    // Each watched symbol reaches its nearest untriggered bound in about driftMs.
    void setDrift(bool on) { m_drift = on; }
    // Off: the feed's steps fire no indicator alert, only pushIndexTrigger does, so a test can
    // show an alert's unfired state while the walk moves its lines. Back on, each line is
    // compared with the side it was last seen on.
    void setIndexWatch(bool on) { m_indexWatch = on; }
    qint64 driftMs = 10000;

    // The fired price alerts at one step of a symbol, exposed for the benchmark.
    void evaluateStep(const QString& code, const MarketFeed::QuoteValues& values);

private:
    // The control routes: the book and the requests, seeds, and pushes and answers to come.
    [[nodiscard]] HttpReply bookReply() const;
    [[nodiscard]] HttpReply requestsReply() const;
    HttpReply seedAlert(const HttpCall& call);
    HttpReply crossControl(const HttpCall& call);
    HttpReply triggerControl(const HttpCall& call);
    HttpReply nextSetResultControl(const HttpCall& call);
    HttpReply clearControl(const HttpCall& call);
    HttpReply driftControl(const HttpCall& call);
    HttpReply indexWatchControl(const HttpCall& call);

    void onMessage(MarketSession& s, corekit::ByteBuffer& r);
    void pushToUser(quint32 userId, const QByteArray& packet);
    [[nodiscard]] QStringList watchedCodes() const;
    void evaluateIndex(const QString& code);
    void drift(const QString& code, qint64 price);
    [[nodiscard]] std::optional<qint64> nearestBound(const QString& code, qint64 price) const;
    [[nodiscard]] static QByteArray priceRecord(const PriceAlert& a);
    [[nodiscard]] static QByteArray indexRecord(const IndexAlert& a);
    [[nodiscard]] ordered_json bookJson() const;

    MarketSocketService& m_service;
    MarketFeed& m_feed;
    QList<PriceAlert> m_price;
    QList<IndexAlert> m_index;
    // Untriggered price alerts by code: indexes into m_price, so a quote tests only its own.
    QHash<QString, QList<int>> m_openByCode;
    quint32 m_nextId = 1;
    std::optional<int> m_nextSetResult;
    QSet<QString> m_cross;
    bool m_drift = false;
    bool m_indexWatch = true;
    // Per symbol: the alert the drift heads for and when it should get there.
    struct DriftTarget {
        quint32 warnId = 0;
        qint64 deadlineMs = 0;
    };
    QHash<QString, DriftTarget> m_driftTargets;
    // Per indicator alert: each compared line's side of its value at the last bar seen.
    QHash<quint32, QList<int>> m_lastSides;

    void rebuildOpen();
};

} // namespace sim
