/*
 * Provides an MD5 text helper and the switches for the autostart entry.
 */
#include "app/core/utils.h"

#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "platform/platform.h"

#include <QCryptographicHash>

namespace app {

QString Utils::MD5(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString SettingUtils::setAutoStar()
{
    const QString key = QStringLiteral("strWinAutoStart");
    if (corekit::LocalStorageUtil::getBool(key).value_or(false))
        return {};
    // Stored before the entry is written, so after a failed write the next call returns early with
    // an empty text and does not retry.
    corekit::LocalStorageUtil::setData(key, true);
    const QString error = platform::Platform::instance().autoStart().setEnabled(true);
    if (!error.isEmpty()) {
        corekit::LogUtils::e(QStringLiteral("开机启动设置失败: ") + error);
        return error;
    }
    // Reached only when the entry was written; a failure returns its error without notifying.
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strAutoStart);
    return {};
}

void SettingUtils::followRunningCopyForAutoStart()
{
    platform::AutoStart& autoStart = platform::Platform::instance().autoStart();
    if (!autoStart.isEnabled())
        return;
    // Enabling an entry that is already on is intended: it rewrites the entry for this copy.
    const QString error = autoStart.setEnabled(true);
    if (!error.isEmpty())
        corekit::LogUtils::e(QStringLiteral("开机启动项更新失败: ") + error);
}

} // namespace app
