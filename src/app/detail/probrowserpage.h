#pragma once

#include "app/detail/proview.h"

#include <QPointer>

namespace webpane {
class PageCover;
class WebViewController;
} // namespace webpane

namespace app::detail {

// The PRO page in the embedded browser: a spinner until the browser exists, then its view,
// covered until its first load ends and while a load has failed.
// Ready once created; load events, channels, scripts and replies go through its controller.
class BrowserProPage : public ProWebPage {
public:
    explicit BrowserProPage(QWidget* parent);
    ~BrowserProPage() override;
    QWidget* widget() override;
    void initialize(const QString& url, Events events) override;
    bool isReady() const override;
    void setJavaScriptChannels(const QMap<QString, ChannelHandler>& channels) override;
    void executeJavaScript(const QString& script, ScriptResult result = {}) override;
    void sendJavaScriptChannelCallBack(bool error, const QString& result, const QString& callbackId,
                                       const QString& frameId) override;
    void reload() override;
    void dispose() override;

    [[nodiscard]] webpane::WebViewController* controller() const;
    [[nodiscard]] bool showingPlaceholder() const;
    [[nodiscard]] webpane::PageCover* cover() const { return m_cover; }

private:
    QPointer<QWidget> m_box;
    QWidget* m_placeholder = nullptr;
    webpane::PageCover* m_cover = nullptr;
    QPointer<webpane::WebViewController> m_controller;
};

[[nodiscard]] std::unique_ptr<ProWebPage> makeBrowserProPage(QWidget* parent);

} // namespace app::detail
