/*
 * Translates between Qt types and the cores' UTF-16 and byte types. A Native class converts the
 * arguments of a Qt call, asks its core and converts the answer back; QtRegistryStore does the
 * reverse over a Qt registry. The adapters hold plain references, so the core or registry behind
 * one must outlive it. The wallpaper adapter adds rules of its own about checking the file and
 * calling back.
 */
#include "platform/nativeadapters.h"

#include "corekit/console.h"
#include "platform/native/cores.h"
#include "platform/native/wallpaperrules.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace platform {
namespace {

// The length is passed along because a string_view need not end in a null.
QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
std::u16string u16(const QString& s) { return s.toStdU16String(); }

QByteArray qbytes(const native::Bytes& b)
{
    // Makes a deep copy by size, so zero bytes inside the data survive and the result does not
    // depend on b.
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

native::Bytes nbytes(const QByteArray& b)
{
    return native::Bytes(reinterpret_cast<const std::uint8_t*>(b.constData()),
                         reinterpret_cast<const std::uint8_t*>(b.constData()) + b.size());
}

} // namespace

// A type that matches no case ends in a default-constructed RegValue; a new kind needs a case both
// here and in toNative.
RegValue fromNative(const native::RegValue& v)
{
    switch (v.type) {
    case native::RegValue::Type::String: return RegValue::string(qs(v.text));
    // The cast keeps the low 32 bits: 0x100000005 would become 5.
    case native::RegValue::Type::DWord: return RegValue::dword(static_cast<quint32>(v.number));
    case native::RegValue::Type::QWord: return RegValue::qword(v.number);
    case native::RegValue::Type::Binary: return RegValue::binary(qbytes(v.bytes));
    }
    return {};
}

native::RegValue toNative(const RegValue& v)
{
    switch (v.type) {
    case RegValue::Type::String: return native::RegValue::string(u16(v.text));
    case RegValue::Type::DWord: return native::RegValue::dword(static_cast<std::uint32_t>(v.number));
    case RegValue::Type::QWord: return native::RegValue::qword(v.number);
    case RegValue::Type::Binary: return native::RegValue::binary(nbytes(v.bytes));
    }
    return {};
}

std::optional<RegValue> NativeRegistry::value(const QString& key, const QString& name) const
{
    const auto v = m_core.value(u16(key), u16(name));
    // A missing value stays nullopt, so callers can tell it from one that is present but empty.
    if (!v)
        return std::nullopt;
    return fromNative(*v);
}

bool NativeRegistry::setValue(const QString& key, const QString& name, const RegValue& value)
{
    return m_core.setValue(u16(key), u16(name), toNative(value));
}

bool NativeRegistry::removeValue(const QString& key, const QString& name)
{
    return m_core.removeValue(u16(key), u16(name));
}

bool NativeRegistry::removeKey(const QString& key) { return m_core.removeKey(u16(key)); }

QStringList NativeRegistry::valueNames(const QString& key) const
{
    QStringList out;
    for (const auto& n : m_core.valueNames(u16(key)))
        out << qs(n);
    return out;
}

std::optional<native::RegValue> QtRegistryStore::value(std::u16string_view key, std::u16string_view name) const
{
    // The mirror of NativeRegistry::value: the key and name become QStrings for the call, and the
    // answer goes through toNative.
    const auto v = m_registry.value(qs(key), qs(name));
    if (!v)
        return std::nullopt;
    return toNative(*v);
}

bool QtRegistryStore::setValue(std::u16string_view key, std::u16string_view name, const native::RegValue& value)
{
    return m_registry.setValue(qs(key), qs(name), fromNative(value));
}

bool QtRegistryStore::removeValue(std::u16string_view key, std::u16string_view name)
{
    return m_registry.removeValue(qs(key), qs(name));
}

bool QtRegistryStore::removeKey(std::u16string_view key) { return m_registry.removeKey(qs(key)); }

std::vector<std::u16string> QtRegistryStore::valueNames(std::u16string_view key) const
{
    std::vector<std::u16string> out;
    for (const QString& n : m_registry.valueNames(qs(key)))
        out.push_back(u16(n));
    return out;
}

std::optional<QByteArray> NativeSecretProtector::seal(const QByteArray& plain)
{
    const auto sealed = m_core.seal(nbytes(plain));
    // Failure is passed on as nullopt rather than as an empty array, which could be mistaken for
    // sealed data.
    if (!sealed)
        return std::nullopt;
    return qbytes(*sealed);
}

std::optional<QByteArray> NativeSecretProtector::unseal(const QByteArray& sealed)
{
    auto plain = m_core.unseal(nbytes(sealed));
    if (!plain)
        return std::nullopt;
    // The copy has to come before the fill, which overwrites the core's buffer; out owns its bytes
    // and still holds the plain text for the caller.
    QByteArray out = qbytes(*plain);
    std::fill(plain->begin(), plain->end(), 0);
    return out;
}

namespace {
QStringList qtList(const std::vector<std::u16string>& list)
{
    QStringList out;
    for (const auto& s : list)
        out << qs(s);
    return out;
}
} // namespace

void NativeWallpaper::setWallpaper(const QString& imagePath, QObject* context, SetDone done)
{
    // The system call answers at once.
    const bool guarded = context != nullptr;
    // A null QPointer cannot tell "no context was given" from "the context has died", hence the
    // separate flag. Without a context the callback still runs; with one it runs only while that
    // object lives.
    QPointer<QObject> alive(context);
    // Capturing by reference is fine here because finish is used only before this method returns.
    auto finish = [&](bool ok) {
        if (done && (!guarded || alive))
            done(ok);
    };
    const QFileInfo info(imagePath);
    if (!info.isFile() || !info.isReadable()) {
        corekit::Console::warning(QStringLiteral("wallpaper: not a readable file: ") + imagePath);
        // The refused path reports through the callback too, so the caller is not left waiting for
        // an answer.
        finish(false);
        return;
    }
    // The core gets an absolute path with the platform's separators, so the result does not hang
    // on how it reads a relative one.
    const bool ok = m_core.setWallpaper(u16(QDir::toNativeSeparators(info.absoluteFilePath())));
    if (!ok)
        corekit::Console::warning(QStringLiteral("wallpaper: the desktop refused ") + imagePath);
    finish(ok);
}

QString NativeWallpaper::currentWallpaper() const { return qs(m_core.currentWallpaper()); }

void NativeWallpaper::clearWallpaper() { m_core.clearWallpaper(); }

WallpaperPlaces NativeWallpaper::searchPlaces() const
{
    const native::WallpaperPlaces places = m_core.searchPlaces();
    WallpaperPlaces out;
    out.cachedCopies = qtList(places.cachedCopies);
    out.defaultPictures = qtList(places.defaultPictures);
    out.defaultFolder = qs(places.defaultFolder);
    return out;
}

// Gives a list of one entry, built from the registry and not from the core.
std::vector<WallpaperMonitor> NativeWallpaper::monitors() const { return {wallpaperMonitorFromRegistry(m_registry)}; }

// The callback is dropped, not stored; false tells the caller that no changes will be reported.
bool NativeWallpaper::watch(QObject*, std::function<void()>) { return false; }

void NativeWallpaper::whenSettled(QObject* context, std::function<void()> done)
{
    // Runs done inside this call. Unlike in setWallpaper, a null context here means that done is
    // not run.
    if (QPointer<QObject>(context) && done)
        done();
}

QString NativeShellFolders::roamingAppData() const { return qs(m_core.roamingAppData()); }
QString NativeShellFolders::temp() const { return qs(m_core.temp()); }
QString NativeShellFolders::cache() const { return qs(m_core.cache()); }

} // namespace platform
