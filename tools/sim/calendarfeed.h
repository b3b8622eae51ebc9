#pragma once

#include "corekit/json.h"
#include "routetable.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace corekit {
class ByteBufferHelper;
}

namespace sim {

class FlashSocketService;
class FlashSession;

// The economic calendar: the flash socket's calendar requests (2006, 2007) answered with
// 2006 frames whose payload is {"data": Base64 of a zlib stream of the JSON}, and the HTTP
// family "/get/data", "/get/event", "/get/holiday" in the service envelope. Every day is
// seeded from its date; today's macro items sit around the simulator's clock so that every
// group of the day list is there. Controls under "/__sim/calendar/".
class CalendarFeed : public QObject {
    Q_OBJECT
public:
    CalendarFeed(FlashSocketService& service, QObject* parent = nullptr);
    void install(RouteTable& routes);

    // How the socket answers one kind.
    struct SocketMode {
        bool silent = false;
        int lateMs = 0;
        std::optional<qint32> requestId; // answered with this id instead of the request's
    };
    QHash<int, SocketMode> socketModes; // by kind code

    // How one HTTP path answers ("/get/data", "/get/event", "/get/holiday").
    struct HttpMode {
        int status = 200;
        std::optional<QString> message; // none: the envelope has no "message"
        bool nonJson = false;
        bool badElement = false;
        int delayMs = 0;
        bool emptyList = false; // a success with no items
    };
    QHash<QString, HttpMode> httpModes;

    // Every socket request: {"id", "kind", "date", "request_id"}.
    QList<ordered_json> socketRequests;
    // The HTTP routes, whose calls the route table keeps.
    [[nodiscard]] static QStringList httpRoutes();
    // The "x-app-id" to accept; empty accepts any that is present.
    QString appId;
    // Monday of the seeded week; none: the simulator's current local week.
    std::optional<QDate> pinnedMonday;
    // Adds to each macro day one element whose "actual" is a number, for readers that must skip it.
    bool numericActual = false;
    // Where the flag pictures are served (the simulator's "/files" address); set at start.
    QString filesBase;
    // Pushes a flash item as message 1000 (the simulator's flash feed).
    std::function<void(const ordered_json& item)> pushFlash;

    [[nodiscard]] QDate monday() const;
    // The seeded items of a day (the reply's JSON before compression).
    [[nodiscard]] ordered_json macroDay(const QDate& day) const;
    [[nodiscard]] ordered_json eventDay(const QDate& day) const;
    [[nodiscard]] ordered_json holidays() const; // {"data": [...]}
    [[nodiscard]] ordered_json futuresDay(const QDate& day) const;
    [[nodiscard]] ordered_json aStockDay(const QDate& day) const; // {"data": [...]}
    [[nodiscard]] ordered_json hkDay(const QDate& day) const;
    [[nodiscard]] ordered_json usDay(const QDate& day) const;
    // The JSON of one kind for a date key (or "page=1"): what both roads answer.
    [[nodiscard]] ordered_json itemsFor(int kind, const QString& date) const;

    // A 2006 reply frame.
    [[nodiscard]] static QByteArray calendarReply(qint32 kind, const QString& date, qint32 requestId, const ordered_json& items);
    // The payload text {"data": Base64(zlib(json))}.
    [[nodiscard]] static QString payloadFor(const ordered_json& items);
    // Flag pictures: file path under "/files/" -> PNG; the simulator serves them.
    [[nodiscard]] static QStringList flagPaths();

    // A release of today's first unpublished macro item, as a 1000 calendar-value item;
    // the item pushed, or none when today has no unpublished item.
    std::optional<ordered_json> release();

    // The simulator's clock (tests may move it).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // That clock on the Beijing wall clock, the zone of every time the service sends.
    [[nodiscard]] QDateTime beijingNow() const { return now().toOffsetFromUtc(8 * 3600); }

private:
    // The two roads: a 2006 or 2007 request on the socket, and the HTTP family.
    void answerSocket(FlashSession& session, qint16 messageId, corekit::ByteBufferHelper& r);
    HttpReply answerHttp(const HttpCall& call, int kind, const QString& path);
    // The controls.
    HttpReply setSocketMode(const HttpCall& call);
    HttpReply setHttpMode(const HttpCall& call);
    HttpReply releaseControl();
    HttpReply pinWeek(const HttpCall& call);
    [[nodiscard]] HttpReply requestsReply(const RouteTable& routes) const;

    FlashSocketService& m_service;
    QHash<qint64, QString> m_released; // data id -> actual
};

} // namespace sim
