#pragma once

#include "corekit/json.h"
#include "webpane/webviewpanel.h"

#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class QToolButton;


namespace app::detail {

// The operations of the embedded browser that the PRO tab drives; the browser client
// implements them.
class ProWebPage {
public:
    using ChannelHandler = std::function<void(const QString& message, const QString& callbackId, const QString& frameId)>;
    struct Events {
        std::function<void(const QString& url)> loadStart;
        std::function<void()> loadEnd;
    };
    using ScriptResult = std::function<void(const QVariant& value)>;

    virtual ~ProWebPage() = default;
    [[nodiscard]] virtual QWidget* widget() = 0;
    virtual void initialize(const QString& url, Events events) = 0;
    [[nodiscard]] virtual bool isReady() const = 0;
    virtual void setJavaScriptChannels(const QMap<QString, ChannelHandler>& channels) = 0;
    virtual void executeJavaScript(const QString& script, ScriptResult result = {}) = 0;
    virtual void sendJavaScriptChannelCallBack(bool error, const QString& result, const QString& callbackId,
                                               const QString& frameId) = 0;
    virtual void reload() = 0;
    virtual void dispose() = 0;
};

// Makes the page for a PRO view; the browser client installs its own at start-up. Without
// one a PRO view logs the fault and stays empty.
using ProWebPageFactory = std::function<std::unique_ptr<ProWebPage>(QWidget* parent)>;
// Returns the factory it replaces.
ProWebPageFactory setProWebPageFactory(ProWebPageFactory factory);

// A JavaScript string literal that no value can break out of: quotes, backslashes,
// control characters, U+2028, U+2029 and "<" are escaped.
[[nodiscard]] QString jsStringLiteral(const QString& text);
// The address with "night=0|1" added after "?" or "&"; a night value it already holds is
// set to the same.
[[nodiscard]] QString urlWithNight(const QString& url, bool dark);

// What the PRO page asks over its channel, answered without a browser: the identity, the
// message decoding and dispatch, the button rules.
class ProBridge {
public:
    using Opener = std::function<void(const QString& url)>;
    using Runner = std::function<void(const QString& script, ProWebPage::ScriptResult result)>;
    struct Outcome {
        bool error = false;
        QString reply; // the JSON text for the page
    };

    ProBridge(Opener opener, Runner runner);

    // The page whose loading started last: the token goes only to the service's own domain.
    void setCurrentUrl(const QString& url) { m_currentUrl = url; }
    [[nodiscard]] bool currentUrlIsOwnDomain() const;
    [[nodiscard]] ordered_json identity() const; // {"appVer", "token", "udid"}
    [[nodiscard]] QString identityScript() const;
    [[nodiscard]] static QString interfaceScript(const QString& webHost);

    Outcome handleMessage(const QString& message);
    void onButtonClick(const ordered_json& args);

private:
    void dispatch(const QString& method, const ordered_json& args);
    void open(const QString& url);

    Opener m_opener;
    Runner m_runner;
    QString m_currentUrl;
};

// The PRO tab: the symbol's PRO page with the app's script interface.
class ProView : public QWidget {
    Q_OBJECT
public:
    explicit ProView(QString url, QWidget* parent = nullptr, ProBridge::Opener opener = {});
    ~ProView() override;

    [[nodiscard]] ProWebPage* page() const { return m_page.get(); }
    [[nodiscard]] const QString& loadedUrl() const { return m_urlWithNight; }
    [[nodiscard]] ProBridge& bridge() { return m_bridge; }
    [[nodiscard]] QToolButton* refreshButton() const { return m_refresh; }

    void onLoadStart(const QString& url);
    void onLoadEnd();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void start();
    void closePage();
    void onChannelMessage(const QString& message, const QString& callbackId, const QString& frameId);

    QString m_url;
    QString m_urlWithNight;
    std::unique_ptr<ProWebPage> m_page;
    ProBridge m_bridge;
    QToolButton* m_refresh = nullptr;
    bool m_started = false;
};

// The watch-tool tab: the configured page in the web panel, or "盯盘神器" without one.
class WatchToolView : public QWidget {
    Q_OBJECT
public:
    explicit WatchToolView(QString url, QWidget* parent = nullptr);

    [[nodiscard]] webpane::WebViewPanel* panel() const { return m_panel; }
    [[nodiscard]] QToolButton* refreshButton() const { return m_refresh; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();

    QString m_url;
    QPointer<webpane::WebViewPanel> m_panel;
    webpane::WebViewController* m_controller = nullptr;
    QToolButton* m_refresh = nullptr;
    QWidget* m_empty = nullptr;
};

} // namespace app::detail
