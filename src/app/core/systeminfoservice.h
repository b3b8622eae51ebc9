#pragma once

#include "corekit/json.h"
#include "corekit/net/headermap.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace app {

// The machine id, the device description of the first usage event, and the usage-post headers.
class SystemInfoService {
public:
    // Computes and caches the machine id: /etc/machine-id, else "local_uuid".
    static QString initMachineId();
    [[nodiscard]] static QString machineId(); // empty until computed

    [[nodiscard]] static ordered_json collectInfo(const QString& versionText, const std::function<int()>& ping,
                                                  qint64 timestampMs);
    [[nodiscard]] static QString getPlatform(); // "linux"

    // Pieces, public for the tests.
    [[nodiscard]] static QString normalizeMachineCode(const QString& raw); // "" when unusable
    [[nodiscard]] static QString getOrCreateLocalUuid();
    [[nodiscard]] static QString maskIp(const QString& address);
    [[nodiscard]] static QString timezoneText(const QDateTime& localTime); // "+08:00"
    [[nodiscard]] static QString osVersion();
    [[nodiscard]] static QString osVersionFromText(const QString& text);
    [[nodiscard]] static QString screenSizeText(); // longest side then shortest, physical pixels
    [[nodiscard]] static QString wifiAddress();

    static void setMachineIdFile(const QString& path); // tests; "/etc/machine-id" by default
};

} // namespace app
