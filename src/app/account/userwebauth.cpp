/*
 * Gives hosted pages the token held by UserInfoMag, fetched at each call, and forwards its change
 * signal.
 */
#include "app/account/userwebauth.h"

#include "app/account/userinfomag.h"

namespace app {

UserWebAuth::UserWebAuth(QObject* parent)
    : webpane::WebAuthSource(parent)
{
    connect(&UserInfoMag::instance(), &UserInfoMag::tokenChanged, this, &WebAuthSource::tokenChanged);
}

QString UserWebAuth::token() const { return UserInfoMag::instance().token(); }

} // namespace app
