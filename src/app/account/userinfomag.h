#pragma once

#include <QObject>
#include <QString>

namespace app {

// Who is signed in and with which membership: the one source for every subsystem.
// Grows with the account work; keep these accessors stable.
class UserInfoMag : public QObject {
    Q_OBJECT
public:
    static UserInfoMag& instance();
    UserInfoMag() = default;

    [[nodiscard]] QString token() const { return m_token; }
    void setToken(const QString& token);
    [[nodiscard]] bool isLoggedIn() const { return !m_token.isEmpty(); }

signals:
    void tokenChanged(const QString& token);

private:
    QString m_token;
};

} // namespace app
