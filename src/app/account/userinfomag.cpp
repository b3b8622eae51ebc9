#include "app/account/userinfomag.h"

namespace app {

UserInfoMag& UserInfoMag::instance()
{
    static UserInfoMag s;
    return s;
}

void UserInfoMag::setToken(const QString& token)
{
    if (m_token == token)
        return;
    m_token = token;
    emit tokenChanged(m_token);
}

} // namespace app
