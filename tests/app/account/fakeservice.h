#pragma once

#include "app/account/accounthttp.h"

#include <QList>
#include <QTimer>

namespace accounttest {

// Records every account request and answers from a queue (nothing = transport failure).
class FakeService {
public:
    QList<app::AccountRequest> sent;
    QList<std::optional<ordered_json>> replies;

    FakeService()
    {
        app::AccountHttp::setTransport([this](const app::AccountRequest& r, QObject* ctx, app::AccountReply done) {
            sent << r;
            std::optional<ordered_json> reply = replies.isEmpty() ? std::nullopt : replies.takeFirst();
            QTimer::singleShot(0, ctx, [done = std::move(done), reply] { done(reply); });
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
