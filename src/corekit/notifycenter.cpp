#include "corekit/notifycenter.h"

#include <algorithm>

namespace corekit {

const char* notifyKeyName(NotifyKey key)
{
    static const char* const names[kNotifyKeyCount] = {
        "ON_CLOSE_ALL_PANEL", "ON_DATE_CHANGE", "askEachClose", "strAddNewsKey", "strAutoStart",
        "strAutoStartWallpaper", "strCalendarFilter", "strCalendarSwitch", "strChangeNewsSetting",
        "strChangeSubWindows", "strChangeTimeZone", "strChangeWindows", "strDatasWebGoback",
        "strHistoryNewsKey", "strHomeSwitch", "strLoginPageKey", "strLoginSucces", "strNetWorkState",
        "strNeweResetShow", "strNewsEditionChanged", "strNewsNaBarKey", "strOnWinResized",
        "strPlusFilterChanged", "strPrivacyConsentChanged", "strRemoveOverlay",
        "strSavePhoneToHistory", "strSetTopNewsKey", "strTipsCalendarSelLiDuoKon",
        "strUpadeCalendarDate", "strUpadeCalendarEvent", "strUpadeCalendarHoliday", "strVipWebFlash",
        "strVipWebGoback", "strVipWebTitle", "strVoiceBroadcastChanged", "strVoicePlay",
        "strWarnListUpdated", "strWindowBlur", "strWindowDestroy",
    };
    const int i = int(key);
    return i >= 0 && i < kNotifyKeyCount ? names[i] : "?";
}

NotifyCenter& NotifyCenter::instance()
{
    static NotifyCenter center;
    return center;
}

int NotifyCenter::addObserver(NotifyKey key, NotifyCallback callback)
{
    const int id = m_nextId++;
    m_listeners[key].push_back({id, std::move(callback)});
    return id;
}

void NotifyCenter::postNotification(NotifyKey key, const QVariant& data)
{
    auto it = m_listeners.constFind(key);
    if (it == m_listeners.constEnd())
        return;
    // A snapshot: callbacks may add or remove observers of this very key.
    const std::vector<NotifyListener> snapshot = *it;
    for (const NotifyListener& l : snapshot) {
        if (l.callback)
            l.callback(data);
    }
}

void NotifyCenter::removeCallback(std::optional<int> id)
{
    if (!id)
        return;
    for (auto& list : m_listeners) {
        auto it = std::find_if(list.begin(), list.end(), [&](const NotifyListener& l) { return l.id == *id; });
        if (it != list.end())
            list.erase(it);
    }
}

int NotifyCenter::observerCount(NotifyKey key) const
{
    auto it = m_listeners.constFind(key);
    return it == m_listeners.constEnd() ? 0 : int(it->size());
}

} // namespace corekit
