#include "corekit/secretbox.h"

#include "corekit/apppaths.h"

#include <QDir>
#include <QFileInfo>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corekit {
namespace {

const QString kPrefix = QStringLiteral("sealed:v1:");

bool sodiumReady()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

} // namespace

QString SecretBox::defaultKeyFile() { return AppPaths::supportDir() + QStringLiteral("/secret.key"); }

SecretBox::SecretBox(QString keyFile)
    : m_keyFile(std::move(keyFile))
{
}

bool SecretBox::loadKey(bool create)
{
    if (m_key.size() == int(crypto_secretbox_KEYBYTES))
        return true;
    if (!sodiumReady()) {
        m_error = QStringLiteral("libsodium unavailable");
        return false;
    }
    const QByteArray path = QFile::encodeName(m_keyFile);
    int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0)
            ::fchmod(fd, 0600); // someone widened it; the key is ours alone
        QByteArray key(int(crypto_secretbox_KEYBYTES), '\0');
        const ssize_t n = ::read(fd, key.data(), size_t(key.size()));
        ::close(fd);
        if (n != key.size()) {
            m_error = QStringLiteral("key file damaged: ") + m_keyFile;
            return false;
        }
        m_key = key;
        return true;
    }
    if (errno != ENOENT || !create) {
        m_error = QStringLiteral("cannot read key file: ") + errnoText();
        return false;
    }
    QDir().mkpath(QFileInfo(m_keyFile).absolutePath());
    // O_EXCL: two processes racing here must not both write a key.
    fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return loadKey(false);
        m_error = QStringLiteral("cannot create key file: ") + errnoText();
        return false;
    }
    QByteArray key(int(crypto_secretbox_KEYBYTES), '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    const bool ok = ::write(fd, key.constData(), size_t(key.size())) == key.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        m_error = QStringLiteral("cannot write key file: ") + errnoText();
        ::unlink(path.constData());
        return false;
    }
    m_key = key;
    return true;
}

std::optional<QByteArray> SecretBox::seal(const QByteArray& plain)
{
    if (!loadKey(true))
        return std::nullopt;
    QByteArray out(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          quint64(plain.size()), nonce,
                          reinterpret_cast<const unsigned char*>(m_key.constData()));
    return out;
}

std::optional<QByteArray> SecretBox::open(const QByteArray& sealed)
{
    const qsizetype overhead = qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    if (sealed.size() < overhead) {
        m_error = QStringLiteral("sealed value too short");
        return std::nullopt;
    }
    if (!loadKey(false))
        return std::nullopt;
    QByteArray plain(sealed.size() - overhead, '\0');
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   quint64(sealed.size() - qsizetype(crypto_secretbox_NONCEBYTES)),
                                   nonce, reinterpret_cast<const unsigned char*>(m_key.constData()))
        != 0) {
        m_error = QStringLiteral("sealed value does not open with this key");
        return std::nullopt;
    }
    return plain;
}

std::optional<QString> SecretBox::sealText(const QString& plain)
{
    const auto sealed = seal(plain.toUtf8());
    if (!sealed)
        return std::nullopt;
    return kPrefix + QString::fromLatin1(sealed->toBase64());
}

std::optional<QString> SecretBox::openText(const QString& sealed)
{
    if (!isSealedText(sealed)) {
        m_error = QStringLiteral("not a sealed value");
        return std::nullopt;
    }
    const auto decoded = QByteArray::fromBase64Encoding(sealed.mid(kPrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        m_error = QStringLiteral("sealed value is not base64");
        return std::nullopt;
    }
    const auto plain = open(*decoded);
    if (!plain)
        return std::nullopt;
    return QString::fromUtf8(*plain);
}

bool SecretBox::isSealedText(const QString& text) { return text.startsWith(kPrefix); }

} // namespace corekit
