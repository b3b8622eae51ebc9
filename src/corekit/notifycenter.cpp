/*
 * Keeps one list of observers per key and calls them synchronously when that key is posted. The
 * lists are immutable once stored: adding or removing copies the list, changes the copy and swaps
 * the pointer. A running post holds its own reference to the old list, so the swap cannot pull the
 * list from under its loop.
 */
#include "corekit/notifycenter.h"

#include <algorithm>

namespace corekit {

const char* notifyKeyName(NotifyKey key)
{
    // Indexed by the enum's value, so the names must stand in the enum's order; a key added there
    // needs its name at the same place here.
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

namespace {
bool known(NotifyKey key) { return int(key) >= 0 && int(key) < kNotifyKeyCount; }
} // namespace

int NotifyCenter::addObserver(NotifyKey key, NotifyCallback callback)
{
    // The id is used up even for an unknown key, whose callback is dropped; removing such an id
    // later finds nothing.
    const int id = m_nextId++;
    if (!known(key))
        return id;
    std::shared_ptr<const Listeners>& slot = m_listeners[size_t(key)];
    // A key without observers has a null slot, which counts as an empty list.
    auto next = std::make_shared<Listeners>(slot ? *slot : Listeners{});
    next->push_back({id, std::move(callback)});
    slot = std::move(next);
    return id;
}

void NotifyCenter::postNotification(NotifyKey key, const QVariant& data)
{
    if (!known(key))
        return;
    // The list as the post began: callbacks may add or remove observers of this very key.
    const std::shared_ptr<const Listeners> listeners = m_listeners[size_t(key)];
    if (!listeners)
        return;
    for (const NotifyListener& l : *listeners) {
        // An empty std::function may be registered, and calling it would throw.
        if (l.callback)
            l.callback(data);
    }
}

void NotifyCenter::removeCallback(std::optional<int> id)
{
    if (!id)
        return;
    // The id does not tell its key, so the lists are searched one after another.
    for (std::shared_ptr<const Listeners>& slot : m_listeners) {
        if (!slot)
            continue;
        auto it = std::find_if(slot->begin(), slot->end(), [&](const NotifyListener& l) { return l.id == *id; });
        if (it == slot->end())
            continue;
        auto next = std::make_shared<Listeners>(*slot);
        // The iterator belongs to the old list; its distance from the start gives the same place
        // in the copy.
        next->erase(next->begin() + (it - slot->begin()));
        slot = std::move(next);
    }
}

int NotifyCenter::observerCount(NotifyKey key) const
{
    if (!known(key))
        return 0;
    const std::shared_ptr<const Listeners>& slot = m_listeners[size_t(key)];
    return slot ? int(slot->size()) : 0;
}

} // namespace corekit
