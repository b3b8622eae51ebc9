#pragma once

#include <QHash>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corekit {

// The keys screens and managers of one engine post to each other.
enum class NotifyKey {
    ON_CLOSE_ALL_PANEL,
    ON_DATE_CHANGE,
    askEachClose,
    strAddNewsKey,
    strAutoStart,
    strAutoStartWallpaper,
    strCalendarFilter,
    strCalendarSwitch,
    strChangeNewsSetting,
    strChangeSubWindows,
    strChangeTimeZone,
    strChangeWindows,
    strDatasWebGoback,
    strHistoryNewsKey,
    strHomeSwitch,
    strLoginPageKey,
    strLoginSucces,
    strNetWorkState,
    strNeweResetShow,
    strNewsEditionChanged,
    strNewsNaBarKey,
    strOnWinResized,
    strPlusFilterChanged,
    strPrivacyConsentChanged,
    strRemoveOverlay,
    strSavePhoneToHistory,
    strSetTopNewsKey,
    strTipsCalendarSelLiDuoKon,
    strUpadeCalendarDate,
    strUpadeCalendarEvent,
    strUpadeCalendarHoliday,
    strVipWebFlash,
    strVipWebGoback,
    strVipWebTitle,
    strVoiceBroadcastChanged,
    strVoicePlay,
    strWarnListUpdated,
    strWindowBlur,
    strWindowDestroy,
};
inline constexpr int kNotifyKeyCount = int(NotifyKey::strWindowDestroy) + 1;

// The key's name as written above ("strLoginSucces"), for log lines.
[[nodiscard]] const char* notifyKeyName(NotifyKey key);

inline size_t qHash(NotifyKey key, size_t seed = 0) noexcept { return ::qHash(int(key), seed); }

// Payload: any value, or none (an invalid QVariant).
using NotifyCallback = std::function<void(const QVariant& data)>;

struct NotifyListener {
    int id = 0;
    NotifyCallback callback;
};

// Observer registry of one engine, keyed by NotifyKey. A post calls the observers registered
// when it began, in registration order, synchronously; adding or removing observers from
// inside a callback takes effect from the next post. An exception thrown by a callback ends
// the post and reaches the poster.
class NotifyCenter {
public:
    NotifyCenter() = default;
    static NotifyCenter& instance();

    // Registration ids are unique across all keys; the first is 1.
    int addObserver(NotifyKey key, NotifyCallback callback);
    void postNotification(NotifyKey key, const QVariant& data = {});
    // Removes the first listener with this id from every key's list; none or an unknown id
    // does nothing.
    void removeCallback(std::optional<int> id);

    [[nodiscard]] int observerCount(NotifyKey key) const;

private:
    using Listeners = std::vector<NotifyListener>;
    // Each key's observers, replaced whole by a change: a post holds the list it began with,
    // without copying it (posts are many, changes few).
    std::array<std::shared_ptr<const Listeners>, kNotifyKeyCount> m_listeners;
    int m_nextId = 1;
};

} // namespace corekit
