#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

class QWebEngineProfile;
class QWebEngineView;

namespace platform {
class BinaryMessenger;
struct MethodCall;
class MethodReply;
} // namespace platform

namespace webpane {
class BrowserSurfaces;
} // namespace webpane

namespace webengine {

// Answers the "webpane" channel on the plug-in end with the browser engine: one
// off-the-record profile for every browser (cookies, cache and storage stay in memory),
// one page in one engine view per browser, the page's script channels over a web channel,
// and the load, address, title and navigation events sent back to the app.
class WebEngineHost : public QObject {
    Q_OBJECT
public:
    // Over this process's channel end and surface table.
    explicit WebEngineHost(QObject* parent = nullptr);
    // Over the ones the app hands the engine module.
    WebEngineHost(platform::BinaryMessenger& pluginEnd, webpane::BrowserSurfaces& surfaces, QObject* parent = nullptr);
    ~WebEngineHost() override;

    // Starts or stops answering the channel.
    void install();
    void uninstall();
    // Answers one call of the channel, as the installed handler does.
    void handle(const platform::MethodCall& call, const platform::MethodReply& reply);

    [[nodiscard]] QWebEngineProfile* profile() const { return m_profile; }
    [[nodiscard]] int browserCount() const { return int(m_browsers.size()); }
    [[nodiscard]] QWebEngineView* viewOf(qint64 browserId) const;

    // From a page's channel object: the text a page posted; gives the call's id.
    QString post(qint64 browserId, const QString& channel, const QString& text);

    struct Browser;

private:
    void sendEvent(const QString& event, const QVariantMap& args);
    qint64 create(const QString& url, qint64* surfaceId);
    void close(qint64 browserId);
    void setChannels(Browser& b, const QStringList& names);
    void setCookie(const QString& domain, const QString& name, const QString& value, bool remove);

    platform::BinaryMessenger& m_pluginEnd;
    webpane::BrowserSurfaces& m_surfaces;
    QWebEngineProfile* m_profile;
    QHash<qint64, std::shared_ptr<Browser>> m_browsers;
    qint64 m_nextBrowser = 1;
    qint64 m_nextCallback = 1;
    bool m_installed = false;
};

} // namespace webengine
