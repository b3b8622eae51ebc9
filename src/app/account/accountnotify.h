#pragma once

#include <QString>
#include <functional>

namespace app {

// The notification keys the account services post.
namespace AccountNotify {
inline const QString kLoginSucces = QStringLiteral("strLoginSucces");
inline const QString kSavePhoneToHistory = QStringLiteral("strSavePhoneToHistory");
inline const QString kPrivacyConsentChanged = QStringLiteral("strPrivacyConsentChanged");

// Posts through the app's notification centre.
void post(const QString& key);
// Tests observe posts here; an empty function removes the observer.
void setObserver(std::function<void(const QString& key)> observer);
} // namespace AccountNotify

} // namespace app
