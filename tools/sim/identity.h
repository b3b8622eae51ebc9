#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace sim {

class AccountService;

// Who holds a token, one answer for every service: the sessions the user centre issued,
// and tokens handed out directly (tests that need a holder without a login).
class Identity {
public:
    struct Holder {
        QString userId;
        QString nick;
        bool vip = false;
    };

    explicit Identity(const AccountService* accounts = nullptr) : m_accounts(accounts) {}

    void grant(const QByteArray& token, const QString& userId, const QString& nick = {}, bool vip = false)
    {
        m_granted.insert(token, Holder{userId, nick, vip});
    }

    // The user id behind the token, empty when nobody holds it.
    [[nodiscard]] QString userOf(const QByteArray& token) const;
    // The holder's nick ("" when none).
    [[nodiscard]] QString nickOf(const QByteArray& token) const;
    [[nodiscard]] bool isVip(const QByteArray& token) const;
    // Someone holds the token (a login here issued it, or it was granted).
    [[nodiscard]] bool knows(const QByteArray& token) const;

    // When set, a market login must carry a known token (or none).
    bool marketLoginNeedsKnownToken = false;

private:
    const AccountService* m_accounts;
    QHash<QByteArray, Holder> m_granted;
};

} // namespace sim
