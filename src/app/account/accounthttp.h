#pragma once

#include "app/core/net/servicecall.h"

#include <QObject>
#include <QString>
#include <functional>

namespace app {

// How the account services' requests leave: the one call, with the app client's console
// lines and toasts for a failed transfer. Tests install a fake that answers from a queue.
using AccountTransport =
    std::function<void(ServiceRequest request, QObject* context, ServiceCall::Data data, ServiceCall::Failed failed)>;

namespace AccountHttp {
void send(ServiceRequest request, QObject* context, ServiceCall::Data data, ServiceCall::Failed failed);
// An empty function restores the default.
void setTransport(AccountTransport transport);
} // namespace AccountHttp

// Base addresses of the account pages and services: environment variable, then settings
// key, then the production default.
enum class AccountHost { UserCentre, Logout, Web, Files, Privacy, AppServer };

namespace AccountHosts {
[[nodiscard]] QString baseUrl(AccountHost host);
[[nodiscard]] QString url(AccountHost host, const QString& path);
[[nodiscard]] QString envName(AccountHost host);
[[nodiscard]] QString settingsKey(AccountHost host);
} // namespace AccountHosts

} // namespace app
