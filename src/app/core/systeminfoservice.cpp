/*
 * Finds a stable machine id and gathers the device description sent with usage data. The id comes
 * from a file or, failing that, from a UUID kept in local storage, and is cached for machineId().
 * collectInfo() computes the id itself, then fills one JSON object from small helpers. Those
 * helpers return an empty or fixed text when the system gives no answer.
 */
#include "app/core/systeminfoservice.h"

#include "app/core/appinfo.h"
#include "app/core/net/serviceconfig.h"
#include "corekit/clock.h"
#include "corekit/localstorageutil.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QScreen>
#include <QSysInfo>
#include <QUuid>

namespace app {
namespace {
QString& cachedId() { static QString s; return s; }
// Kept behind a function so setMachineIdFile() can redirect it; a new path takes effect at the
// next initMachineId(), as the cached id is not cleared.
QString& idFile() { static QString s = QStringLiteral("/etc/machine-id"); return s; }

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).remove(QLatin1Char('-')); }
} // namespace

void SystemInfoService::setMachineIdFile(const QString& path) { idFile() = path; }
QString SystemInfoService::machineId() { return cachedId(); }
QString SystemInfoService::getPlatform() { return QStringLiteral("linux"); }

QString SystemInfoService::normalizeMachineCode(const QString& raw)
{
    QString s = raw;
    s.remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QLatin1Char('-'));
    // File contents usually end in a newline, which would defeat the comparison with "unknown"
    // below.
    s = s.trimmed();
    if (s.isEmpty() || s.compare(QLatin1String("unknown"), Qt::CaseInsensitive) == 0)
        return {};
    // An id of zeros only identifies no machine, so it counts as missing and the caller falls back
    // to the local UUID.
    static const QRegularExpression zeros(QStringLiteral("^0+$"));
    if (zeros.match(s).hasMatch())
        return {};
    return s;
}

QString SystemInfoService::getOrCreateLocalUuid()
{
    const QString stored = corekit::LocalStorageUtil::getString(QStringLiteral("local_uuid")).value_or(QString());
    if (!stored.isEmpty())
        return stored;
    // Stored at once so that later starts find the same id; without that, each call would return a
    // different one.
    const QString id = newUuid();
    corekit::LocalStorageUtil::setData(QStringLiteral("local_uuid"), corekit::toStd(id));
    return id;
}

QString SystemInfoService::initMachineId()
{
    QString id;
    QFile f(idFile());
    if (f.open(QIODevice::ReadOnly))
        id = normalizeMachineCode(QString::fromUtf8(f.readAll()));
    // Covers a file that cannot be opened as well as one whose content was rejected.
    if (id.isEmpty())
        id = getOrCreateLocalUuid();
    cachedId() = id;
    return id;
}

QString SystemInfoService::maskIp(const QString& address)
{
    const QStringList parts = address.split(QLatin1Char('.'));
    // a.b.c.d becomes a.b.***.***; text without exactly four parts, including the empty text of a
    // missing Wi-Fi address, passes through unchanged.
    if (parts.size() != 4)
        return address;
    return parts[0] + QLatin1Char('.') + parts[1] + QStringLiteral(".***.***");
}

QString SystemInfoService::timezoneText(const QDateTime& localTime)
{
    const int offset = localTime.offsetFromUtc();
    // The sign is taken from the offset itself, so the division works on its absolute value. For
    // -12600 seconds this gives 210 minutes and the text "-03:30".
    const int minutes = qAbs(offset) / 60;
    return QStringLiteral("%1%2:%3").arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString SystemInfoService::osVersionFromText(const QString& text)
{
    // The three-part form is tried first: "5.15.0-91-generic" gives "5.15.0", and a fourth part is
    // dropped. Only without it does a lone number of four to six digits count, as in "build
    // 22631".
    static const QRegularExpression full(QStringLiteral("(\\d+\\.\\d+\\.\\d+)(?:\\.\\d+)?"));
    static const QRegularExpression build(QStringLiteral("\\b(\\d{4,6})\\b"));
    if (auto m = full.match(text); m.hasMatch())
        return m.captured(1);
    if (auto m = build.match(text); m.hasMatch())
        return m.captured(1);
    return QStringLiteral("Unknown");
}

QString SystemInfoService::osVersion() { return osVersionFromText(QSysInfo::kernelVersion()); }

QString SystemInfoService::screenSizeText()
{
    // The cast yields null under a plain QCoreApplication, where no screen may be asked for; the
    // result is then empty.
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    QScreen* screen = gui ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen)
        return {};
    // size() is in logical pixels, so it is scaled first. 1920x1080 at ratio 1.5 gives "28801620",
    // and a portrait screen gives the same text.
    const QSize s = screen->size() * screen->devicePixelRatio();
    return QString::number(qMax(s.width(), s.height())) + QString::number(qMin(s.width(), s.height()));
}

QString SystemInfoService::wifiAddress()
{
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
        // Interfaces that are down are skipped, and the first IPv4 address found wins.
        if (nif.type() != QNetworkInterface::Wifi || !(nif.flags() & QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry& e : nif.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return e.ip().toString();
    }
    return {};
}

ordered_json SystemInfoService::collectInfo(const QString& versionText, const std::function<int()>& ping,
                                            qint64 timestampMs)
{
    const QString id = initMachineId();
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    QScreen* screen = gui ? QGuiApplication::primaryScreen() : nullptr;
    ordered_json d = ordered_json::object();
    d["userId"] = id.toStdString();
    d["machineId"] = id.toStdString();
    d["ipAddress"] = maskIp(wifiAddress()).toStdString();
    d["os"] = "linux";
    d["osVersion"] = osVersion().toStdString();
    d["gpu"] = "N/A";
    d["language"] = QLocale::system().name().toStdString();
    d["resolution"] = screenSizeText().toStdString();
    d["dpi"] = screen ? screen->devicePixelRatio() : 1.0;
    d["timezone"] = timezoneText(corekit::Clock::now()).toStdString();
    d["installPath"] = QCoreApplication::applicationFilePath().toStdString();
    d["upgradeStatus"] = "success";
    d["upgradeVersionFrom"] = "1.3.17";
    d["upgradeVersionTo"] = (versionText.isEmpty() ? QStringLiteral("1.3.17") : versionText).toStdString();
    d["upgradeTimestamp"] = timestampMs;
    d["networkType"] = "Unknown";
    // Calling an empty std::function would throw, so a fixed number stands in when no ping was
    // supplied.
    d["ping"] = ping ? ping() : 42;
    return d;
}

} // namespace app
