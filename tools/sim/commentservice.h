#pragma once

#include "routetable.h"

#include <QHash>
#include <QList>
#include <QString>

namespace sim {

// The comment service of flash items: GET "/count" with "type" "flash" and "item_id"
// answers {"data": {"total", "allowed"}} for a seeded item (allowed 0, total 0 for any
// other). A request without "x-app-id" or with "x-version" other than "2.0" is refused.
class CommentService {
public:
    struct Count {
        qint64 total = 0;
        qint64 allowed = 1;
    };
    void install(RouteTable& routes);

    // Counts by item id.
    QHash<QString, Count> counts;
    // The "x-app-id" to accept; empty accepts any that is present.
    QString appId;
    // Every "/count" call, oldest first.
    QList<HttpCall> calls;
    // The next replies fail with HTTP 500 while this is above 0 (it counts down).
    int failNext = 0;
    // Replies are sent this many ms late.
    int delayMs = 0;

private:
    HttpReply count(const HttpCall& call);
};

} // namespace sim
