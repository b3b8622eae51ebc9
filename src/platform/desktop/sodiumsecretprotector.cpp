#include "platform/desktop/sodiumsecretprotector.h"

#include "corekit/apppaths.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::desktop {

QString SodiumSecretProtector::defaultKeyFile()
{
    return corekit::AppPaths::supportDir() + QStringLiteral("/secret.key");
}

SodiumSecretProtector::SodiumSecretProtector(QString keyFile) : m_keyFile(std::move(keyFile)) {}

SodiumSecretProtector::~SodiumSecretProtector()
{
    if (!m_key.isEmpty())
        sodium_memzero(m_key.data(), static_cast<size_t>(m_key.size()));
}

bool SodiumSecretProtector::loadKey(bool create)
{
    if (m_key.size() == crypto_secretbox_KEYBYTES)
        return true;
    if (sodium_init() < 0)
        return false;
    QFile f(m_keyFile);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray key = f.readAll();
        if (key.size() != crypto_secretbox_KEYBYTES) {
            qWarning().noquote() << "secrets: key file has the wrong size:" << m_keyFile;
            return false;
        }
        m_key = key;
        return true;
    }
    if (!create)
        return false;
    QDir().mkpath(QFileInfo(m_keyFile).absolutePath());
    // O_EXCL: two processes creating the key at once must not end with two keys.
    const QByteArray name = QFile::encodeName(m_keyFile);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return loadKey(false); // someone else made it first
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    randombytes_buf(key.data(), static_cast<size_t>(key.size()));
    const bool ok = ::write(fd, key.constData(), static_cast<size_t>(key.size())) == key.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(name.constData());
        qWarning().noquote() << "secrets: cannot write the key file" << m_keyFile;
        return false;
    }
    m_key = key;
    return true;
}

std::optional<QByteArray> SodiumSecretProtector::seal(const QByteArray& plain)
{
    if (!loadKey(true))
        return std::nullopt;
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), nonce,
                          reinterpret_cast<const unsigned char*>(m_key.constData()));
    return out;
}

std::optional<QByteArray> SodiumSecretProtector::unseal(const QByteArray& sealed)
{
    if (sealed.size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) || !loadKey(false))
        return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    const qsizetype boxSize = sealed.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(boxSize - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(boxSize), nonce,
                                   reinterpret_cast<const unsigned char*>(m_key.constData())) != 0)
        return std::nullopt;
    return plain;
}

} // namespace platform::desktop
