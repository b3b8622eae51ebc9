#pragma once

#include "corekit/json.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

namespace app {

// One REST call of the account services, as handed to the app's HTTP client.
struct AccountRequest {
    QString url;                                  // full address
    QString method = QStringLiteral("get");       // "get", "post"
    ordered_json params = ordered_json::object(); // query
    std::optional<ordered_json> data;             // JSON body
    QList<QPair<QString, QString>> headers;
    bool showResponse = false;
    // Told the HTTP status (0 without a reply) of a request that failed, before the empty reply.
    std::function<void(int status)> failedStatus;
};

// The decoded reply body, or nothing when the request failed (the HTTP layer has then
// already shown its toast).
using AccountReply = std::function<void(std::optional<ordered_json> body)>;
using AccountTransport = std::function<void(const AccountRequest&, QObject* context, AccountReply)>;

namespace AccountHttp {
// Sends through the installed transport (the app's shared HTTP client by default).
void send(const AccountRequest& request, QObject* context, AccountReply reply);
// Tests install a fake; an empty function restores the default.
void setTransport(AccountTransport transport);
} // namespace AccountHttp

// Base addresses and the application id of the account services: environment variable,
// then settings key, then the production default.
enum class AccountHost { UserCentre, Logout, Web, Files, Privacy, AppServer };

namespace AccountHosts {
[[nodiscard]] QString baseUrl(AccountHost host);
[[nodiscard]] QString url(AccountHost host, const QString& path);
[[nodiscard]] QString envName(AccountHost host);
[[nodiscard]] QString settingsKey(AccountHost host);
[[nodiscard]] QString userAppId(); // "x-app-id" of the user-services family
} // namespace AccountHosts

} // namespace app
