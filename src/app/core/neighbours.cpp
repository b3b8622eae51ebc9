#include "app/core/neighbours.h"

#include "corekit/logutils.h"

#include <QTimer>
#include <QWidget>

namespace app {

// Reports failure from the event loop instead of from inside the call, so the caller sees the same
// order as with real asynchronous work. If `context` dies first, `done` is not called.
void MarketBootstrapTask::initializeAppWithTimeout(QObject* context, Done done)
{
    corekit::LogUtils::e(QStringLiteral("MarketBootstrapTask: ") + QString::fromLatin1(kNotInstalled));
    QTimer::singleShot(0, context, [done = std::move(done)] { done(false, QString::fromLatin1(kNotInstalled)); });
}

// Replies with no window id, which tells the caller that no window was restored.
void SubWindowService::restoreSubWindow(const std::optional<ordered_json>&, QObject* context, WindowIdReply reply)
{
    QTimer::singleShot(0, context, [reply = std::move(reply)] { reply(std::nullopt); });
}

// Answers with a fixed frame, 380 by 160 at the origin, without looking at the screen.
void SubWindowService::calculateTopRightWindowPosition(QObject* context, FrameReply reply)
{
    QTimer::singleShot(0, context, [reply = std::move(reply)] {
        reply(SubWindowFrame{QPointF(0, 0), QSizeF(380, 160)}, {});
    });
}

void SubWindowService::createSubWindow(const std::optional<ordered_json>&, QPointF, QSizeF, QObject* context,
                                       WindowIdReply reply)
{
    QTimer::singleShot(0, context, [reply = std::move(reply)] { reply(std::nullopt); });
}

void WallpaperService::setWallpaper(const std::optional<QString>&, QObject* context,
                                    std::function<void(std::optional<QString>)> done)
{
    QTimer::singleShot(0, context, [done = std::move(done)] { done(std::nullopt); });
}

// Answers false, while the restore below simply reports completion; neither touches the desktop.
void WallpaperService::ensureNonQuvioWallpaper(QObject* context, std::function<void(bool)> done)
{
    QTimer::singleShot(0, context, [done = std::move(done)] { done(false); });
}

void WallpaperService::restoreSystemDefaultWallpaper(QObject* context, std::function<void()> done)
{
    QTimer::singleShot(0, context, [done = std::move(done)] { done(); });
}

// An empty placeholder of fixed size. It has no parent, so the caller must give it one or delete
// it.
QWidget* WallpaperService::createOpenTipsView()
{
    auto* w = new QWidget;
    w->setFixedSize(414, 548);
    return w;
}

QWidget* WallpaperService::createWallSettingView()
{
    auto* w = new QWidget;
    w->setFixedSize(414, 480);
    return w;
}

namespace {
// One static per service type, created on first use. T must be default-constructible, so the
// service base classes cannot be abstract.
template <class T>
std::shared_ptr<T>& slot()
{
    static std::shared_ptr<T> s = std::make_shared<T>();
    return s;
}
// The slot is chosen by the pointer's static type. The typed setters convert a derived service to
// its base first; calling this with a pointer to the derived class would fill a different slot
// that no getter reads.
template <class T>
void install(std::shared_ptr<T> s)
{
    slot<T>() = s ? std::move(s) : std::make_shared<T>();
}
} // namespace

// The reference is valid only until the matching setter or resetAll replaces the instance, so
// fetch it for each use instead of storing it.
NewsFeedService& Neighbours::news() { return *slot<NewsFeedService>(); }
MarketFeedService& Neighbours::market() { return *slot<MarketFeedService>(); }
MarketBootstrapTask& Neighbours::marketBootstrap() { return *slot<MarketBootstrapTask>(); }
CalendarService& Neighbours::calendar() { return *slot<CalendarService>(); }
WallpaperService& Neighbours::wallpaper() { return *slot<WallpaperService>(); }
SubWindowService& Neighbours::subWindows() { return *slot<SubWindowService>(); }
AccountService& Neighbours::account() { return *slot<AccountService>(); }
UsageService& Neighbours::usage() { return *slot<UsageService>(); }

void Neighbours::setNews(std::shared_ptr<NewsFeedService> s) { install(std::move(s)); }
void Neighbours::setMarket(std::shared_ptr<MarketFeedService> s) { install(std::move(s)); }
void Neighbours::setMarketBootstrap(std::shared_ptr<MarketBootstrapTask> s) { install(std::move(s)); }
void Neighbours::setCalendar(std::shared_ptr<CalendarService> s) { install(std::move(s)); }
void Neighbours::setWallpaper(std::shared_ptr<WallpaperService> s) { install(std::move(s)); }
void Neighbours::setSubWindows(std::shared_ptr<SubWindowService> s) { install(std::move(s)); }
void Neighbours::setAccount(std::shared_ptr<AccountService> s) { install(std::move(s)); }
void Neighbours::setUsage(std::shared_ptr<UsageService> s) { install(std::move(s)); }

// Puts the default back in each slot. The type is spelled out because it cannot be deduced from
// nullptr.
void Neighbours::resetAll()
{
    install<NewsFeedService>(nullptr);
    install<MarketFeedService>(nullptr);
    install<MarketBootstrapTask>(nullptr);
    install<CalendarService>(nullptr);
    install<WallpaperService>(nullptr);
    install<SubWindowService>(nullptr);
    install<AccountService>(nullptr);
    install<UsageService>(nullptr);
}

} // namespace app
