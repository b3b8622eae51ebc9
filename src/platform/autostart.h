#pragma once

#include "platform/native/autostartrule.h"

#include <QString>

namespace platform {

// Starts the app when the user signs in. The entry the backend writes is the only truth;
// nothing is kept in memory.
class AutoStart {
public:
    virtual ~AutoStart() = default;
    // An empty text on success, else "无法打开注册表", "设置自启动失败", "取消自启动失败" or
    // "获取可执行文件路径失败". Disabling an absent entry fails.
    [[nodiscard]] virtual QString setEnabled(bool enabled) = 0;
    [[nodiscard]] virtual bool isEnabled() = 0;
};

// HKCU "...\CurrentVersion\Run" value "OrvantaApp" holding the executable path in double
// quotes (Windows reads the value as a command line).
class RegistryRunAutoStart : public AutoStart {
public:
    static inline const QString kValueName = QString::fromUtf16(native::kRunValueName);
    static inline const QString kRunKey = QString::fromUtf16(native::kRunKey);
    QString setEnabled(bool enabled) override;
    bool isEnabled() override;
};

// The program file that auto-start and the URL-scheme handler start: this executable unless
// a test points them elsewhere (an empty path restores it).
[[nodiscard]] QString executablePath();
void setExecutablePath(const QString& path);

// Desktop-entry Exec form of one argument: bare unless it holds a character the format
// reserves (space, quotes, '\', '$', ...); then inside double quotes, where '"', '`', '$' and
// '\' take a backslash. The string value then doubles every backslash; '%' is written "%%".
[[nodiscard]] QString desktopExecQuote(const QString& arg);

} // namespace platform
