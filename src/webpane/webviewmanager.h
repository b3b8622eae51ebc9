#pragma once

#include "webpane/readiness.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QWidget;

namespace platform {
struct MethodCall;
struct MethodResult;
class MethodReply;
} // namespace platform

namespace webpane {

class WebViewController;

enum class ScriptInjectTime { LOAD_START, LOAD_END };

struct UserScript {
    QString script;
    ScriptInjectTime injectTime = ScriptInjectTime::LOAD_END;
};

struct InjectUserScripts {
    QList<UserScript> scripts;
    [[nodiscard]] QList<UserScript> retrieveLoadStartInjectScripts() const;
    [[nodiscard]] QList<UserScript> retrieveLoadEndInjectScripts() const;
};

// A load that ended without its page: no answer from the host, or an HTTP error status.
struct LoadError {
    QString url;
    int code = 0;
    QString description;
};

// The callbacks of one browser, set by the page that owns it; unset ones are skipped.
struct WebviewEventsListener {
    std::function<void(const QString& title)> onTitleChanged;
    std::function<void(const QString& url)> onUrlChanged;
    std::function<void(WebViewController*, const QString& url)> onLoadStart;
    std::function<void(WebViewController*, const QString& url)> onLoadEnd;
    // Just before the onLoadEnd of a failed load.
    std::function<void(WebViewController*, const LoadError&)> onLoadError;
};

struct JavascriptMessage {
    QString message;
    QString callbackId;
    QString frameId;
};

struct JavascriptChannel {
    QString name;
    std::function<void(const JavascriptMessage&)> onMessageReceived;
};

// The app's side of the "webpane" channel: initialises the browser backend, sets and
// deletes the login cookie, keeps the registry of browsers and routes the backend's events
// to their controllers. Its value turns true once an initialisation has finished.
class WebviewManager : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kChannelName = "webpane";
    static constexpr const char* kInitArgument = "quvio_desktop_1.0.0";

    static WebviewManager& instance();
    WebviewManager();
    ~WebviewManager() override;

    [[nodiscard]] bool value() const { return m_value; }

    // Sends "init", installs the event handler and 300 ms later completes the signal it
    // made. Overlapping calls each complete their own signal.
    ReadyPtr initialize();
    // The signal of the latest initialisation; none before the first.
    [[nodiscard]] ReadyPtr ready() const { return m_creating; }

    // A controller for a browser that does not exist yet, owned by `owner`.
    WebViewController* createWebView(QWidget* placeholder, QObject* owner);
    void onBrowserCreated(int localIndex, qint64 browserId);
    void removeWebView(qint64 browserId);

    // `done` runs once the backend answered.
    void setCookie(const QString& token, QObject* context = nullptr, std::function<void()> done = {});
    void deleteCookie(QObject* context = nullptr, std::function<void()> done = {});
    // Removes the event handler and forgets the created browsers.
    void dispose();

    [[nodiscard]] int nextLocalIndex() const { return m_nextLocalIndex; }
    [[nodiscard]] WebViewController* pending(int localIndex) const { return m_pending.value(localIndex); }
    [[nodiscard]] WebViewController* browser(qint64 browserId) const { return m_browsers.value(browserId); }
    [[nodiscard]] int browserCount() const { return int(m_browsers.size()); }

    std::optional<InjectUserScripts> userScripts = InjectUserScripts{};

    // One call on the channel (the controllers send theirs through here too).
    void invoke(const QString& method, const QVariant& arguments, QObject* context = nullptr,
                std::function<void(const platform::MethodResult&)> done = {});

    // Back to a fresh manager: maps, indexes, value and the channel's handler.
    void resetForTests();

signals:
    void valueChanged(bool value);

private:
    friend class WebViewController;
    void installHandler();
    void handleEvent(const platform::MethodCall& call, const platform::MethodReply& reply);
    void forget(WebViewController* controller);
    void runLoadEvent(WebViewController* c, bool start, const QString& url);

    bool m_value = false;
    ReadyPtr m_creating;
    int m_nextLocalIndex = 1;
    QHash<int, WebViewController*> m_pending;
    QHash<qint64, WebViewController*> m_browsers;
};

} // namespace webpane
