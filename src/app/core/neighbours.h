#pragma once

#include "corekit/json.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace app {

// What the app core needs of subsystems that may not be wired yet. Each interface has a
// do-nothing default; the subsystem installs its real service at start-up.

class NewsFeedService {
public:
    virtual ~NewsFeedService() = default;
    virtual void reconnectToNetwork() {}
    virtual void checkFlashActionExpiration(const QDateTime&) {}
    virtual void closeSockets() {}
};

class MarketFeedService {
public:
    virtual ~MarketFeedService() = default;
    virtual void reConnectMarketSocket() {}
    // Quote subscriptions of the quotes board are held only while its tab is shown.
    virtual void setQuotationTabActive(bool /*active*/) {}
};

// The market bootstrap: symbol list, headers, socket start; fails after 12 s at the latest.
class MarketBootstrapTask {
public:
    using Done = std::function<void(bool ok, const QString& error)>;
    virtual ~MarketBootstrapTask() = default;
    // With none installed the bootstrap cannot run: it fails on the next turn of the event
    // loop, saying so, and the page offers its retry.
    static constexpr const char* kNotInstalled = "no market bootstrap installed";
    virtual void initializeAppWithTimeout(QObject* context, Done done);
};

class CalendarService {
public:
    virtual ~CalendarService() = default;
    virtual void loadReminders() {}
    virtual void checkCalenderWarring(const QDateTime&) {}
    virtual void reqRiliByWeekBySocket() {}
    // A calendar-value flash item in its JSON form: its "time" and its record ("calendarMol")
    // update that day's loaded record.
    virtual void updateRiliDate(const ordered_json& /*newsItem*/) {}
    // Days held in the wallpaper's week map (7 once a week was built or restored).
    [[nodiscard]] virtual int paperDayCount() const { return 0; }
};

// The calendar wallpaper, for callers on floors below it (the settings page). The base
// does nothing and answers none or false.
class WallpaperService {
public:
    using PathReply = std::function<void(std::optional<QString> path)>;
    virtual ~WallpaperService() = default;
    virtual void refreshCurrentStyleForWeekIfNeeded(const QDateTime&) {}

    // What the settings page's desktop-calendar section does through the wallpaper
    // subsystem. Replies are called at most once, only while context lives; the defaults
    // answer at once with nothing done.
    [[nodiscard]] virtual bool isBusy() const { return false; }
    virtual void setBusy(bool) {}
    // Composes the week over the background (none: the plain default) and sets it.
    virtual void setWallpaper(const std::optional<QString>& background, QObject* context,
                              std::function<void(std::optional<QString> path)> done);
    virtual void ensureNonQuvioWallpaper(QObject* context, std::function<void(bool ok)> done);
    [[nodiscard]] virtual QString getOriginalWallpaperPath() { return {}; }
    // done: whether the desktop took the picture.
    virtual void setAsDesktopWallpaper(const QString&, QObject*, std::function<void(bool ok)> done)
    {
        if (done)
            done(false);
    }
    // Empties the app's wallpaper folder and puts the system's default back.
    virtual void restoreSystemDefaultWallpaper(QObject* context, std::function<void()> done);
    [[nodiscard]] virtual std::optional<QString> backgroundFileForComposition() { return std::nullopt; }
    [[nodiscard]] virtual bool isCurrentWallpaperHeic() { return false; }
    // The two panels the section opens (the caller owns them): the tips (414 x 548) and
    // the colour settings. The defaults are empty.
    [[nodiscard]] virtual QWidget* createOpenTipsView();
    [[nodiscard]] virtual QWidget* createWallSettingView();
};

// A floating window's frame in physical pixels.
struct SubWindowFrame {
    QPointF position;
    QSizeF size;
};

class SubWindowService {
public:
    // A window id, or none when no window was restored or created.
    using WindowIdReply = std::function<void(std::optional<qint64> windowId)>;
    // The frame, or none with the reason (no primary screen).
    using FrameReply = std::function<void(std::optional<SubWindowFrame> frame, const QString& error)>;

    static constexpr const char* kNewsKind = "news";

    virtual ~SubWindowService() = default;
    [[nodiscard]] virtual bool hasWindowOfKind(const QString&) const { return false; }
    // Whether a broadcast to the kind reaches a window (one is open and there is a channel to
    // it): a sender makes its message only then.
    [[nodiscard]] virtual bool reachesWindowsOfKind(const QString&) const { return false; }
    // Sends the method with its arguments to every open sub window of the kind.
    virtual void broadcastMessageToKind(const QString& /*kind*/, const QString& /*method*/, const ordered_json& /*args*/) {}
    [[nodiscard]] virtual QList<qint64> windowIdsOfKind(const QString&) const { return {}; }
    [[nodiscard]] virtual QList<qint64> getAllWindowIds() const { return {}; }
    virtual void bringSubWindowToFront(qint64) {}
    virtual void closeAllWindows() {}
    virtual void setSubWindowSkipTaskbar(qint64) {}

    // The replies come later, on the event loop, and only while the context lives. The
    // base answers "no window" and a default frame (nothing installed).
    virtual void restoreSubWindow(const std::optional<ordered_json>& news, QObject* context, WindowIdReply reply);
    virtual void calculateTopRightWindowPosition(QObject* context, FrameReply reply);
    virtual void createSubWindow(const std::optional<ordered_json>& news, QPointF position, QSizeF size,
                                 QObject* context, WindowIdReply reply);
};

class AccountService {
public:
    virtual ~AccountService() = default;
    virtual void requestUserInfo(bool /*changeSocket*/) {}
    // Commands to the web-view companion ({"close": "close"}, {"idark": 0|1}).
    virtual void setQuvioWebViewState(const QString& /*key*/, const QString& /*value*/) {}
};

class UsageService {
public:
    virtual ~UsageService() = default;
    virtual void forceFlush() {}
    // One usage record (pn, opn, opt, opo, pt, opp, ...).
    virtual void addEventData(const ordered_json& /*record*/) {}
};

struct Neighbours {
    static NewsFeedService& news();
    static MarketFeedService& market();
    static MarketBootstrapTask& marketBootstrap();
    static CalendarService& calendar();
    static WallpaperService& wallpaper();
    static SubWindowService& subWindows();
    static AccountService& account();
    static UsageService& usage();

    static void setNews(std::shared_ptr<NewsFeedService> s);
    static void setMarket(std::shared_ptr<MarketFeedService> s);
    static void setMarketBootstrap(std::shared_ptr<MarketBootstrapTask> s);
    static void setCalendar(std::shared_ptr<CalendarService> s);
    static void setWallpaper(std::shared_ptr<WallpaperService> s);
    static void setSubWindows(std::shared_ptr<SubWindowService> s);
    static void setAccount(std::shared_ptr<AccountService> s);
    static void setUsage(std::shared_ptr<UsageService> s);
    // Back to the do-nothing defaults (tests).
    static void resetAll();
};

} // namespace app
