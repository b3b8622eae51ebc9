/*
 * Encrypts short values with a key that is read from its file on first need and then kept in the
 * object. Sealing may create the key file; opening expects it to exist. loadKey() hands over to
 * createKey() when the file is missing or has the wrong size, and createKey() goes back to
 * loadKey() when another process was first, with a counter limiting the rounds. The text methods
 * wrap the byte methods in a prefix and base64. A failure gives an empty result, with the reason
 * in m_error.
 */
#include "corekit/secretbox.h"

#include "corekit/apppaths.h"
#include "corekit/clock.h"
#include "corekit/errnotext.h"
#include "corekit/logutils.h"

#include <QDir>
#include <QFileInfo>

#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corekit {
namespace {

const QString kPrefix = QStringLiteral("sealed:v1:");

bool sodiumReady()
{
    // The static runs sodium_init() once; its result 1, meaning already initialised, counts as
    // success too.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

} // namespace

QString SecretBox::defaultKeyFile() { return AppPaths::supportDir() + QStringLiteral("/secret.key"); }

SecretBox::SecretBox(QString keyFile)
    : m_keyFile(std::move(keyFile))
{
}

// With create false a missing file is an error. attempt counts how often a lost race has led back
// here.
bool SecretBox::loadKey(bool create, int attempt)
{
    // m_key is set only to a whole key, so its size alone tells whether it is loaded.
    if (m_key.size() == int(crypto_secretbox_KEYBYTES))
        return true;
    if (!sodiumReady()) {
        m_error = QStringLiteral("libsodium unavailable");
        return false;
    }
    const QByteArray path = QFile::encodeName(m_keyFile);
    // O_NOFOLLOW refuses a symbolic link in place of the key file.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno != ENOENT || !create) {
            m_error = QStringLiteral("cannot read key file: ") + errnoText();
            return false;
        }
        return createKey(attempt);
    }
    struct stat st {};
    // If fstat() fails the key is still read, and the count of bytes read stands in for the size
    // in the log line.
    const bool statted = ::fstat(fd, &st) == 0;
    if (statted && (st.st_mode & 077) != 0)
        ::fchmod(fd, 0600); // someone widened it; the key is ours alone
    // One byte more than a key, to tell a long file from a key.
    QByteArray key(int(crypto_secretbox_KEYBYTES) + 1, '\0');
    qsizetype got = 0;
    // read() may return fewer bytes than asked for or be interrupted, so it repeats until the
    // buffer is full or the file ends.
    while (got < key.size()) {
        const ssize_t n = ::read(fd, key.data() + got, size_t(key.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            m_error = QStringLiteral("cannot read key file: ") + errnoText();
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    // A key is 32 bytes and the buffer 33, so a longer file gives 33 here and is treated as
    // damaged, just like a short one.
    if (got == qsizetype(crypto_secretbox_KEYBYTES)) {
        key.truncate(got);
        m_key = key;
        return true;
    }
    // An empty or short file is a key write that never finished (a kill at the wrong
    // moment); nothing sealed under it can be opened. Keep it for a person, start afresh.
    keepDamagedKey(statted ? qint64(st.st_size) : qint64(got));
    // This happens even with create false: open() on a damaged key file also gets a new key, and
    // then fails on the value sealed under the old one.
    return createKey(attempt);
}

// Frees the key file's path, by renaming if possible and otherwise by deleting, because
// createKey() does not replace an existing file.
void SecretBox::keepDamagedKey(qint64 size)
{
    m_replacedDamaged = true;
    const QString base = m_keyFile + QStringLiteral(".bad-") + Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    // Files set aside within the same second get "-2", "-3" and so on, so an earlier one is not
    // overwritten by the rename.
    QString target = base;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    if (::rename(QFile::encodeName(m_keyFile).constData(), QFile::encodeName(target).constData()) != 0) {
        if (errno == ENOENT)
            return; // another process moved it first
        LogUtils::e(QStringLiteral("密钥文件已损坏（%1 字节），也无法另存: ").arg(size) + errnoText());
        ::unlink(QFile::encodeName(m_keyFile).constData());
    } else {
        LogUtils::e(QStringLiteral("密钥文件已损坏（%1 字节），已另存为 ").arg(size) + target
                    + QStringLiteral("，将生成新密钥"));
    }
}

bool SecretBox::createKey(int attempt)
{
    QDir().mkpath(QFileInfo(m_keyFile).absolutePath());
    const QByteArray path = QFile::encodeName(m_keyFile);
    // Written whole to a private temporary file and moved into place, so the key file is
    // never seen empty or half written.
    const QByteArray tmp = path + ".tmp-" + QByteArray::number(qint64(::getpid()));
    // The process id keeps the temporary names of two processes apart; O_TRUNC clears a leftover
    // of the same name.
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = QStringLiteral("cannot create key file: ") + errnoText();
        return false;
    }
    ::fchmod(fd, 0600);
    QByteArray key(int(crypto_secretbox_KEYBYTES), '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    // The data is synced before the move, so that after a crash the final name does not point to a
    // file whose content never reached the disk.
    const bool written = ::write(fd, key.constData(), size_t(key.size())) == key.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        m_error = QStringLiteral("cannot write key file: ") + errnoText();
        ::unlink(tmp.constData());
        return false;
    }
    // No-replace: two processes racing here must not both install a key.
    int moved = ::renameat2(AT_FDCWD, tmp.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE);
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) { // a file system without it
        // link() also fails with EEXIST when the target exists, so the no-replace rule holds here
        // too. The unlink() below then removes just the temporary name.
        moved = ::link(tmp.constData(), path.constData());
    }
    // Saved because the unlink() that follows can change errno; it is put back before errnoText()
    // is called.
    const int moveErrno = errno;
    ::unlink(tmp.constData()); // gone already after a rename
    if (moved != 0) {
        // The winner's file is read instead. Should that be damaged in turn, attempt goes 0, 1, 2
        // and the third lost race ends in an error.
        if (moveErrno == EEXIST && attempt < 2)
            return loadKey(false, attempt + 1); // the other process's key
        errno = moveErrno;
        m_error = QStringLiteral("cannot create key file: ") + errnoText();
        return false;
    }
    // Syncing the directory makes the new name itself last through a crash. A failure is ignored,
    // as the key is already in place.
    const QByteArray dir = QFile::encodeName(QFileInfo(m_keyFile).absolutePath());
    const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    m_key = key;
    return true;
}

std::optional<QByteArray> SecretBox::seal(const QByteArray& plain)
{
    if (!loadKey(true))
        return std::nullopt;
    // The nonce takes 24 bytes and the authentication tag 16, so 5 plain bytes give 45.
    QByteArray out(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    // A nonce must not repeat under one key, so each call draws a random one; sealing the same
    // text twice gives different results.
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
    // Exactly 40 bytes is valid: a sealed empty value. The check comes before loadKey(), so a
    // short value does not touch the key file.
    if (sealed.size() < overhead) {
        m_error = QStringLiteral("sealed value too short");
        return std::nullopt;
    }
    // No key is created for a missing file, since a new one could not open an existing value.
    if (!loadKey(false))
        return std::nullopt;
    QByteArray plain(sealed.size() - overhead, '\0');
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    // The length covers everything after the nonce, tag included: 45 sealed bytes pass 21 and
    // yield 5. The tag is verified first, and a mismatch returns non-zero.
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
    // Without the abort option the decoder would skip invalid characters and the damage would show
    // up only later, as a failed open().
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
