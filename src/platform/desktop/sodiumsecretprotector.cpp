/*
 * Passes sealing and unsealing to m_box, adding only a logged warning with the box's last error
 * when sealing fails; the caller still gets the empty optional.
 */
#include "platform/desktop/sodiumsecretprotector.h"

#include "corekit/console.h"

#include <QDebug>

namespace platform::desktop {

SodiumSecretProtector::SodiumSecretProtector(QString keyFile) : m_box(std::move(keyFile)) {}

std::optional<QByteArray> SodiumSecretProtector::seal(const QByteArray& plain)
{
    auto sealed = m_box.seal(plain);
    if (!sealed)
        corekit::Console::warning(QStringLiteral("secrets: cannot seal: ") + m_box.lastError());
    return sealed;
}

std::optional<QByteArray> SodiumSecretProtector::unseal(const QByteArray& sealed)
{
    // A failure here is returned without a log line.
    return m_box.open(sealed);
}

} // namespace platform::desktop
