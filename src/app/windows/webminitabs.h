#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

namespace webpane {
class WebViewController;
}

namespace app {

// The web mini window's configuration: environment variable, then settings key, then default.
struct WebMiniConfig {
    // The service's own domain; its pages and sub-domains show the own icon.
    [[nodiscard]] static QString ownDomain();
    // The public home page of the home tab.
    [[nodiscard]] static QString homePage();
    [[nodiscard]] static QString ownIconUrl();
};

// The icon address of a page: its host's "/favicon.ico", the own icon for the own domain,
// "" without a scheme or host.
[[nodiscard]] QString faviconUrlForPageUrl(const QString& pageUrl);

// Only these addresses become tabs or reach the system browser: the page gets the app's
// script bridge, and other schemes reach local files or other programs. An address
// without a scheme (or an empty one) keeps its row.
[[nodiscard]] bool webMiniAcceptsUrl(const QString& url);

struct WebMiniTabItem {
    QString id;
    QString title;
    QString url; // as opened, trimmed; navigation never changes it
    QString avatarUrl;

    [[nodiscard]] static WebMiniTabItem create(const QString& title, const QString& url);
};

// The tabs of the web mini window and the active one; every change publishes the whole list.
class WebMiniTabMag : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kNewTabTitle = "新标签";
    static constexpr const char* kHomeTitle = "Quvio";

    static WebMiniTabMag& instance();

    [[nodiscard]] const QList<WebMiniTabItem>& tabs() const { return m_tabs; }
    [[nodiscard]] std::optional<QString> activeTabId() const { return m_active; }
    [[nodiscard]] std::optional<WebMiniTabItem> activeTab() const;

    // False (and no tab) for a scheme other than http and https.
    bool openTab(const QString& title, const QString& url);
    void selectTab(const QString& id);
    void closeTab(const QString& id);
    void updateTabTitle(const QString& id, const QString& title);
    void reset();

signals:
    void tabsChanged();
    void activeChanged();

private:
    void setActive(const std::optional<QString>& id);

    QList<WebMiniTabItem> m_tabs;
    std::optional<QString> m_active;
};

// The browsers of the tabs by tab id, for the bar's commands and the dark-mode push.
class WebMiniWebController {
public:
    static WebMiniWebController& instance();

    void registerController(const QString& tabId, webpane::WebViewController* controller);
    void unregisterController(const QString& tabId);
    void clearAll();
    void setActiveId(const std::optional<QString>& id) { m_active = id; }
    [[nodiscard]] std::optional<QString> activeId() const { return m_active; }
    [[nodiscard]] webpane::WebViewController* controller(const QString& tabId) const;
    [[nodiscard]] int count() const;

    void goBack();
    void goForward();
    void reload();
    void syncDarkModeToAll(bool dark);

private:
    [[nodiscard]] webpane::WebViewController* active() const;

    QHash<QString, QPointer<webpane::WebViewController>> m_map;
    std::optional<QString> m_active;
};

} // namespace app
