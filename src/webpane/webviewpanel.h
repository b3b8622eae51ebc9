#pragma once

#include "corekit/json.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace webpane {

class PageCover;
class WebViewController;
struct JavascriptMessage;

// The placeholder of a page whose browser does not exist yet: a turning arc in the skin's
// accent colour.
class PageSpinner : public QWidget {
    Q_OBJECT
public:
    explicit PageSpinner(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_angle = 0;
    int m_timer = 0;
};

// One hosted page in the embedded browser with the app's side of the page bridge: the
// "x-token" cookie while signed in, the `window._quvio_desktop` marker, the dark-mode push,
// the "VerifyCallback" channel, hiding and title reporting. Removing the panel closes the
// browser.
class WebViewPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kVerifyChannel = "VerifyCallback";
    static constexpr const char* kVerifyOk = "{'code':'200','message':'verification callback received'}";
    static constexpr const char* kVerifyFailed = "{'code':'500','message':'error parsing callback'}";

    struct Options {
        QString url;
        // Once, as soon as the controller exists (before its browser does).
        std::function<void(WebViewController*)> onWebViewCreated;
        // Each decoded "VerifyCallback" object; only a panel that sets it offers the channel.
        std::function<void(const ordered_json&)> onVerifyCallback;
        std::function<void(const QString&)> onTitleChanged;
        bool visible = true; // false keeps the browser hidden
        bool vipAuth = false; // the VIP page's cookie handling
    };

    explicit WebViewPanel(Options options, QWidget* parent = nullptr);
    ~WebViewPanel() override;

    [[nodiscard]] WebViewController* controller() const;
    [[nodiscard]] const Options& options() const { return m_o; }
    [[nodiscard]] QString currentUrl() const { return m_currentUrl; }
    // The placeholder shows until the browser exists.
    [[nodiscard]] bool showingPlaceholder() const;
    // Over the page until its first load ends, and while a load has failed.
    [[nodiscard]] PageCover* cover() const { return m_cover; }

    // Parameter changes: a new address loads; a new visibility reaches the browser.
    void setUrl(const QString& url);
    void setPageVisible(bool visible);

    [[nodiscard]] static QString markerScript();
    [[nodiscard]] static QString darkModeScript(bool dark);

private:
    void initPlatformState();
    void afterCreated();
    void setCookie(const QString& url, std::function<void()> then);
    void reload();
    void syncDarkModeToWeb(bool dark);
    void syncHiddenState();
    void loadUrl(const QString& url);
    void onTokenChanged(const QString& token);
    void registerVerifyChannel();
    void onVerifyMessage(const JavascriptMessage& message);
    void logFirstLoad(bool failed);
    [[nodiscard]] bool onOpeningHost() const;

    Options m_o;
    QString m_currentUrl;
    QPointer<WebViewController> m_controller;
    QWidget* m_placeholder = nullptr;
    PageCover* m_cover = nullptr;
    // From the panel's making to its first page: engine start, browser, load (ms).
    QElapsedTimer m_since;
    qint64 m_engineMs = -1;
    qint64 m_browserMs = -1;
    bool m_firstLoadLogged = false;
    quint64 m_darkListener = 0;
    QMetaObject::Connection m_tokenConnection;
};

} // namespace webpane
