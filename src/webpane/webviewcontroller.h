#pragma once

#include "webpane/readiness.h"
#include "webpane/webviewmanager.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QWidget;

namespace webpane {

class WebView;

// Creates, drives and closes one browser over the "webpane" channel. Its value is false
// until the browser exists. Every call is a no-op once disposed; per-browser calls need a
// created browser.
class WebViewController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kCreateFailed = "[webpane] createBrowser failed: native returned null";

    WebViewController(WebviewManager& manager, int localIndex, QWidget* placeholder, QObject* parent = nullptr);
    ~WebViewController() override;

    [[nodiscard]] bool value() const { return m_s->created; }
    [[nodiscard]] bool isCreated() const { return m_s->created; }
    [[nodiscard]] bool isDisposed() const { return m_s->disposed; }
    [[nodiscard]] int localIndex() const { return m_localIndex; }
    [[nodiscard]] qint64 browserId() const { return m_s->browserId; }
    [[nodiscard]] qint64 textureId() const { return m_textureId; }
    [[nodiscard]] QWidget* placeholder() const { return m_placeholder; }
    // The browser's view, built once the browser exists.
    [[nodiscard]] WebView* view() const;

    // Asks the backend for a browser showing the address. A disposed controller creates none.
    ReadyPtr initialize(const QString& url);
    // The creation attempt; none before initialize.
    [[nodiscard]] ReadyPtr ready() const { return m_creating; }

    void loadUrl(const QString& url);
    void goBack();
    void goForward();
    void reload();
    void executeJavaScript(const QString& script);
    void evaluateJavascript(const QString& script, QObject* context, std::function<void(const QVariant&)> done);
    // Keeps every channel app-side under its name; sends only the given names.
    void setJavaScriptChannels(const QList<JavascriptChannel>& channels);
    void sendJavaScriptChannelCallBack(bool flag, const QString& result, const QString& callbackId,
                                       const QString& frameId);
    // Only once created; `done` runs after the backend answered.
    void setHidden(bool hidden, std::function<void()> done = {});
    void setRouteLinkClicksToApp();
    void setRoutePopupsToApp();
    // Closes the browser once the creation attempt is over.
    void dispose();

    void setListener(WebviewEventsListener listener) { m_listener = std::move(listener); }
    [[nodiscard]] const WebviewEventsListener& listener() const { return m_listener; }
    [[nodiscard]] bool hasChannel(const QString& name) const { return m_channels.contains(name); }
    [[nodiscard]] bool routeLinkClicksToApp() const { return m_routeLinks; }
    [[nodiscard]] bool routePopupsToApp() const { return m_routePopups; }

    // From the manager: a message the page posted on a channel.
    void dispatchChannelMessage(const QString& channel, const JavascriptMessage& message);

signals:
    void valueChanged(bool created);

private:
    friend class WebviewManager;
    // Shared with a creation reply that may arrive after this controller is gone.
    struct State {
        bool created = false;
        bool disposed = false;
        qint64 browserId = 0;
    };
    void send(const QString& method, const QVariant& arguments);
    void onCreateReply(const QVariant& reply, bool platformError, const QString& error);
    void close();

    WebviewManager* m_manager;
    int m_localIndex;
    QPointer<QWidget> m_placeholder;
    std::shared_ptr<State> m_s = std::make_shared<State>();
    qint64 m_textureId = 0;
    ReadyPtr m_creating;
    QPointer<QWidget> m_view; // a WebView
    WebviewEventsListener m_listener;
    QHash<QString, JavascriptChannel> m_channels;
    bool m_routeLinks = true;
    bool m_routePopups = true;
};

} // namespace webpane
