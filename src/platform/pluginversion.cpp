/*
 * Answers with Qt's kernel version string, prefixed by "Linux ".
 */
#include "platform/pluginregistrar.h"

#include <QSysInfo>

namespace platform {

QString platformVersionText() { return QStringLiteral("Linux ") + QSysInfo::kernelVersion(); }

} // namespace platform
