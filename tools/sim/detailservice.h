#pragma once

#include "identity.h"
#include "routetable.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace sim {

// The market detail's side-tab services: the fluctuation status "/info" and events
// "/events", and the pivot levels "/indicator/pivot/point". Every call is kept with its
// headers in the route table. Controls under "/__sim/detail/": "behaviour" shapes one
// route until reset, "calls" reads the calls back, "reset" clears both.
class DetailService {
public:
    // How a route answers instead of its fixture.
    struct Behaviour {
        QString mode;    // "http500", "status" (envelope status), "text", "array", "empty"
        int status = 500;
        int waitMs = 0;
        QByteArray body; // the "text" mode's body
    };
    void install(RouteTable& routes);
    // The routes whose calls the table keeps.
    [[nodiscard]] static QStringList servedRoutes();

    // The live walk price of a full code; the pivot levels centre on it.
    std::function<double(const QString& fullCode)> livePrice;
    // Who holds a token; the flash pages are served unlocked to a VIP's "x-token".
    const Identity* identity = nullptr;
    QHash<QString, Behaviour> behaviours;

    [[nodiscard]] static bool hasFluctuation(const QString& fullCode);
    // The 45 seeded events of a symbol with fluctuations, newest first.
    [[nodiscard]] static ordered_json seededEvents(qint64 nowMs, double price);
    // A symbol's seeded flash elements in every form the search service sends, each with
    // its "offset" (its place from 1); redirect links open article pages under `articleBase`,
    // and their cards show a picture under `filesBase` (none when it is empty).
    [[nodiscard]] static ordered_json seededFlash(const QString& fullCode, qint64 nowMs, const QString& articleBase,
                                                  const QString& filesBase = {});
    // A symbol's reference articles (one page, gold and silver only): elite, VIP and
    // reveal-tag badges, each thumbnail source, with pictures under `filesBase` and redirect
    // links to article pages under `articleBase`.
    [[nodiscard]] static ordered_json seededHeadlines(const QString& fullCode, const QString& filesBase, const QString& articleBase);
    // The pictures the articles name, as paths under "/files/".
    [[nodiscard]] static QStringList headlinePicturePaths();
    // A flash element as a member gets it: no lock title, no members-only marker, no locked remark.
    static void unlockFlashForVip(ordered_json& element);

    QString filesBase; // set when the server starts
    QString articleBase; // the server's own "/article/" pages, set when it starts

private:
    HttpReply answer(const HttpCall& call, const ordered_json& data);
    [[nodiscard]] ordered_json pivot(const HttpCall& call) const;
    [[nodiscard]] ordered_json events(const HttpCall& call) const;
    [[nodiscard]] HttpReply info(const HttpCall& call);
    [[nodiscard]] HttpReply eventList(const HttpCall& call);
    [[nodiscard]] HttpReply market(const HttpCall& call);
    [[nodiscard]] HttpReply pivotPoint(const HttpCall& call);
    HttpReply setBehaviour(const HttpCall& call);
    [[nodiscard]] HttpReply callList(const RouteTable& routes) const;
    HttpReply reset(RouteTable& routes);
};

} // namespace sim
