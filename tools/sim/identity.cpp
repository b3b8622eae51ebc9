/*
 * Resolves a token to its holder, looking first among the directly granted tokens and then in the
 * account service if there is one, else answering empty or false.
 */
#include "identity.h"

#include "accountservice.h"

namespace sim {

QString Identity::userOf(const QByteArray& token) const
{
    if (const auto it = m_granted.constFind(token); it != m_granted.constEnd())
        return it->userId;
    return m_accounts ? m_accounts->userOfToken(token) : QString();
}

QString Identity::nickOf(const QByteArray& token) const
{
    if (const auto it = m_granted.constFind(token); it != m_granted.constEnd())
        return it->nick;
    return m_accounts ? m_accounts->nickOfToken(token) : QString();
}

bool Identity::isVip(const QByteArray& token) const
{
    // A grant settles the answer: one made without vip gives false, whatever the account service
    // holds.
    if (const auto it = m_granted.constFind(token); it != m_granted.constEnd())
        return it->vip;
    return m_accounts && m_accounts->isVipToken(token);
}

bool Identity::knows(const QByteArray& token) const
{
    return m_granted.contains(token) || (m_accounts && m_accounts->knowsToken(QString::fromUtf8(token)));
}

} // namespace sim
