/*
 * Builds the HTTP header sets for the detail tabs' requests, one with the user's token and one for
 * the pivot service without it. Both take the install id from local storage through storedUdid().
 */
#include "app/detail/detailheaders.h"

#include "app/account/userinfomag.h"
#include "app/core/appinfo.h"
#include "app/market/domains.h"
#include "corekit/localstorageutil.h"

namespace app::detail {

QString storedUdid() { return corekit::LocalStorageUtil::getString(QStringLiteral("local_uuid")).value_or(QString()); }

corekit::HeaderMap detailCommonHeaders(const QString& version)
{
    corekit::HeaderMap h;
    h.set(QStringLiteral("x-version"), version);
    // Read when the map is built, so a map kept across a sign-in or sign-out still carries the
    // earlier token.
    h.set(QStringLiteral("x-token"), UserInfoMag::instance().token());
    h.set(QStringLiteral("x-app-ver"), QStringLiteral("quvio_desktop_") + AppInfo::version());
    h.set(QStringLiteral("x-udid"), storedUdid());
    return h;
}

corekit::HeaderMap pivotHeaders()
{
    corekit::HeaderMap h;
    h.set(QStringLiteral("Content-Type"), QStringLiteral("application/json; charset=utf-8"));
    h.set(QStringLiteral("User-Agent"), QStringLiteral("quvio_desktop_1.0.0"));
    // This version is fixed, while x-app-ver follows the running app's version.
    h.set(QStringLiteral("x-version"), QStringLiteral("1.0.0"));
    h.set(QStringLiteral("x-app-id"), Domains::indicators.appId);
    h.set(QStringLiteral("x-app-ver"), QStringLiteral("quvio_desktop_") + AppInfo::version());
    h.set(QStringLiteral("x-udid"), storedUdid());
    return h;
}

} // namespace app::detail
