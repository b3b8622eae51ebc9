#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace webpane {
class WebViewController;
struct JavascriptMessage;
} // namespace webpane

namespace app {

// The feedback page's address: the files host's feedback page with the app, user and device
// context in its query, every value percent-encoded whole.
namespace FeedbackUrlUtil {
[[nodiscard]] QString buildPageUrl();
// In the page's order: appId, token, udid, appVersion, os, osVersion, brand, model, dark.
[[nodiscard]] QList<QPair<QString, QString>> buildQueryParams();
[[nodiscard]] QString readOsVersion();
} // namespace FeedbackUrlUtil

// The feedback form in the embedded browser: the login cookie, the marker, the
// "FeedbackBridge" channel, and a freshly built address after every token or skin change.
class FeedbackWebView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kBridge = "FeedbackBridge";

    explicit FeedbackWebView(QWidget* parent = nullptr);
    ~FeedbackWebView() override;

    [[nodiscard]] webpane::WebViewController* controller() const;
    [[nodiscard]] QString currentUrl() const { return m_currentUrl; }
    [[nodiscard]] bool showingPlaceholder() const;

private:
    void initWebView();
    void syncHostContext();
    void ensureChannels();
    void setCookie(const QString& url, std::function<void()> then);
    void reloadWithLatestContext();
    void handleBridgeMessage(const webpane::JavascriptMessage& message);

    QPointer<webpane::WebViewController> m_controller;
    QWidget* m_placeholder = nullptr;
    QString m_currentUrl;
    bool m_channelsReady = false;
    bool m_listening = false;
    quint64 m_darkListener = 0;
    QMetaObject::Connection m_tokenConnection;
};

namespace FeedbackPopup {
// Signed in: the 480-wide right panel "意见反馈"; otherwise the login page.
void open(QWidget* context);
} // namespace FeedbackPopup

} // namespace app
