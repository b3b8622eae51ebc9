/*
 * Keeps registry values in a JSON file that several processes may share. Reads parse the whole
 * file afresh through load(), so nothing is cached and another process's change shows at the next
 * call. Changes all go through mutate(), which takes the lock file, re-reads, applies a callback
 * and hands the result to writeAtomically().
 */
#include "platform/desktop/jsonfileregistry.h"

#include "corekit/clock.h"
#include "corekit/console.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace platform::desktop {
namespace {

constexpr int kLockWaitMs = 5000;
// A lock file older than this counts as left over from a crashed process and may be taken over.
constexpr int kStaleLockMs = 10000;

// exists tells a missing file from one that is there but empty or cannot be opened; the bytes are
// empty in all three cases.
QByteArray readAll(const QString& path, bool* exists)
{
    QFile f(path);
    *exists = f.exists();
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace

JsonFileRegistry::JsonFileRegistry(QString filePath) : m_path(std::move(filePath)) {}

QString JsonFileRegistry::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/orvanta/registry.json");
}

RegistryDocument JsonFileRegistry::load() const
{
    bool exists = false;
    const QByteArray bytes = readAll(m_path, &exists);
    // A missing file gives an empty document without a warning; bytes that are there but do not
    // parse are reported.
    RegistryDocument doc;
    if (exists && !RegistryDocument::parse(bytes, doc))
        corekit::Console::warning(QStringLiteral("registry: unreadable file ") + m_path);
    return doc;
}

std::optional<RegValue> JsonFileRegistry::value(const QString& key, const QString& name) const
{
    return load().value(key, name);
}

QStringList JsonFileRegistry::valueNames(const QString& key) const
{
    return load().valueNames(key);
}

bool JsonFileRegistry::setValue(const QString& key, const QString& name, const RegValue& value)
{
    // No key, nothing stored: not a success, as an unchanged document would read.
    if (RegistryDocument::normalizeKey(key).isEmpty())
        return false;
    return mutate([&](RegistryDocument& doc) { return doc.setValue(key, name, value); });
}

bool JsonFileRegistry::removeValue(const QString& key, const QString& name)
{
    return mutate([&](RegistryDocument& doc) { return doc.removeValue(key, name); });
}

bool JsonFileRegistry::removeKey(const QString& key)
{
    // Refused here, before the lock file is touched.
    if (RegistryDocument::normalizeKey(key).isEmpty())
        return false;
    return mutate([&](RegistryDocument& doc) { return doc.removeKey(key); });
}

// The callback says whether it changed the document. True means stored or nothing to store; false
// means the lock stayed busy or the write failed.
bool JsonFileRegistry::mutate(const std::function<bool(RegistryDocument&)>& change)
{
    // The lock file lives beside the registry file, so the directory must exist before locking.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.setStaleLockTime(kStaleLockMs);
    if (!lock.tryLock(kLockWaitMs)) {
        corekit::Console::warning(QStringLiteral("registry: lock busy, change dropped: ") + m_path);
        return false;
    }

    // Re-read under the lock so a change made by another process meanwhile is kept.
    bool exists = false;
    const QByteArray bytes = readAll(m_path, &exists);
    RegistryDocument doc;
    if (exists && !RegistryDocument::parse(bytes, doc)) {
        // Keep what cannot be read instead of overwriting it silently.
        const QString keep = m_path + QStringLiteral(".bad-")
            + corekit::Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
        // QFile::copy does not overwrite, so a copy kept earlier in the same second has to go
        // first.
        QFile::remove(keep);
        QFile::copy(m_path, keep);
        corekit::Console::warning(QStringLiteral("registry: unreadable file kept as ") + keep);
    }
    if (!change(doc))
        return true; // nothing to write
    return writeAtomically(doc.serialize());
}

// Call it with the lock held: the temporary name is fixed, and two writers would mix their bytes
// in it.
bool JsonFileRegistry::writeAtomically(const QByteArray& bytes)
{
    const QString tmp = m_path + QStringLiteral(".tmp");
    QFile f(tmp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        corekit::Console::warning(QStringLiteral("registry: cannot write ") + tmp + QLatin1Char(' ') + f.errorString());
        return false;
    }
    // Narrowed to the owner before any value is written.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    bool ok = f.write(bytes) == bytes.size() && f.flush();
    // The data must reach the disk before the rename, or a power cut could leave the new name on
    // an incomplete file.
    ok = ok && ::fsync(f.handle()) == 0;
    f.close();
    // std::rename replaces an existing target in one step, which QFile::rename refuses to do.
    if (ok && std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(m_path).constData()) != 0) {
        corekit::Console::warning(QStringLiteral("registry: rename failed: ") + QString::fromUtf8(std::strerror(errno)));
        ok = false;
    }
    if (!ok) {
        QFile::remove(tmp);
        corekit::Console::warning(QStringLiteral("registry: write failed, old file kept: ") + m_path);
    }
    return ok;
}

} // namespace platform::desktop
