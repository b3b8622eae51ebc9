#pragma once

#include "app/account/accounthttp.h"
#include "corekit/net/neterror.h"

#include <QList>
#include <QPair>
#include <QTimer>

namespace accounttest {

// One account request as it would leave: the address without its query, the query, the
// body and every header the family and the request give.
struct SentRequest {
    app::ServiceFamily family;
    QString url;
    QString method; // "get", "post"
    ordered_json params;
    std::optional<ordered_json> data;
    QList<QPair<QString, QString>> headers;
};

// Records every account request and answers from a queue (nothing = transport failure),
// read by the family's envelope rule as the one call reads it.
class FakeService {
public:
    QList<SentRequest> sent;
    QList<std::optional<ordered_json>> replies;

    FakeService()
    {
        app::AccountHttp::setTransport([this](app::ServiceRequest r, QObject* ctx, app::ServiceCall::Data data,
                                              app::ServiceCall::Failed failed) {
            SentRequest s{r.family, {}, QString::fromLatin1(r.method).toLower(), r.query, r.body, {}};
            s.url = app::ServiceCall::urlOf(app::ServiceRequest{r.family, r.method, r.path});
            const corekit::HeaderMap headers = app::ServiceCall::headersOf(r);
            for (const auto& [name, value] : headers.entries())
                s.headers.append({name, value});
            sent << s;
            std::optional<ordered_json> reply = replies.isEmpty() ? std::nullopt : replies.takeFirst();
            const app::ServiceFamily family = r.family;
            QTimer::singleShot(0, ctx, [family, data = std::move(data), failed = std::move(failed), reply] {
                if (!reply) {
                    failed(std::make_exception_ptr(corekit::NetError(-1, QStringLiteral("no reply"), std::nullopt)));
                    return;
                }
                ordered_json answer;
                try {
                    answer = app::ServiceCall::dataOf(family, *reply);
                } catch (...) {
                    failed(std::current_exception());
                    return;
                }
                data(answer);
            });
        });
    }
    ~FakeService() { app::AccountHttp::setTransport({}); }
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;
};

inline ordered_json ok(const ordered_json& data)
{
    return ordered_json{{"status", 200}, {"message", "ok"}, {"data", data}};
}

} // namespace accounttest
