#pragma once

#include <QString>

namespace app {

// Starts the app when the user signs in. Windows: HKCU "...\CurrentVersion\Run" value
// "OrvantaApp"; Linux: an XDG autostart entry in $XDG_CONFIG_HOME/autostart. The entry is
// the only truth; nothing is kept in memory.
class AutoStartManager {
public:
    static inline const QString kValueName = QStringLiteral("OrvantaApp");
    static inline const QString kRunKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");

    // An empty text on success, else "无法打开注册表", "设置自启动失败", "取消自启动失败" or
    // "获取可执行文件路径失败". Disabling an absent entry fails.
    [[nodiscard]] static QString setEnabled(bool enabled);
    [[nodiscard]] static bool isEnabled();
    [[nodiscard]] static QString autostartFilePath();
};

} // namespace app
