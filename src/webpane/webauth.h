#pragma once

#include <QObject>
#include <QString>

namespace webpane {

// Who is signed in, as hosted pages see it: the login token and its changes. The account
// installs its user manager behind it at start; without one a guest answers.
class WebAuthSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] virtual QString token() const = 0;

signals:
    void tokenChanged(const QString& token);
};

namespace WebAuth {
[[nodiscard]] WebAuthSource& source();
// Not owned; null restores the guest. The source outlives every page that reads it.
void install(WebAuthSource* source);
} // namespace WebAuth

namespace WebConfig {
// The login cookie's domain: QUVIO_COOKIE_DOMAIN, then the setting "svc_cookie_domain",
// then ".quvio.com". A name has a leading dot; an IP address stands alone.
[[nodiscard]] QString cookieDomain();
// The address text contains the domain as configured.
[[nodiscard]] bool urlContainsDomain(const QString& url);
// The address's host contains the domain without its leading dot.
[[nodiscard]] bool hostInDomain(const QString& url);
} // namespace WebConfig

} // namespace webpane
