/*
 * Routes web pages and companion commands through callbacks that start-up code can replace. A page
 * launch first records usage and then hands title and address to the opener, while a news item
 * opened from a floating window goes to the main-window callback instead. Commands pass two checks
 * on one probe result before they reach the sender. An unset callback makes its step do nothing.
 */
#include "app/account/openwebviewmag.h"

#include "app/core/net/socketserver.h"
#include "corekit/logutils.h"

#include <QDesktopServices>
#include <QUrl>

namespace app {

OpenWebViewMag& OpenWebViewMag::instance()
{
    static OpenWebViewMag s;
    return s;
}

OpenWebViewMag::OpenWebViewMag()
{
    // No companion program exists on this platform; a backend that can verify one replaces this.
    m_probe = [] {
        // One verified flag fills both fields, so a listener that fails the check also counts as
        // not running.
        const bool verified = SocketClient::platformCompanionVerified(SocketClient::kDefaultPort);
        return CompanionState{verified, verified};
    };
    m_sender = [](const ordered_json& command) {
        SocketClient::sendMessage(command, nullptr, [](bool) {});
    };
}

void OpenWebViewMag::launchQuvioWebView(const QString& id, const QString& url, const QString& strTitle)
{
    if (m_usage) {
        ordered_json opp = ordered_json::object();
        opp["id"] = id.toStdString();
        opp["url"] = url.toStdString();
        m_usage(QStringLiteral("1"), QStringLiteral("webview窗口页"), QStringLiteral("启动webview窗口"),
                QString::fromUtf8(corekit::dumpJson(opp)));
    }
    if (m_opener)
        m_opener(strTitle, url);
}

void OpenWebViewMag::launchQuvioWebViewForNewsItem(bool inFloatWindow, const QString& id, const QString& url,
                                                   const QString& strTitle)
{
    if (inFloatWindow) {
        if (m_mainRequest)
            m_mainRequest(id, strTitle, url);
        return;
    }
    launchQuvioWebView(id, url, strTitle);
}

bool OpenWebViewMag::openInBrowser(const QString& url)
{
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    if (!u.isValid() || (u.scheme() != QLatin1String("http") && u.scheme() != QLatin1String("https")) || u.host().isEmpty()) {
        corekit::LogUtils::e(QStringLiteral("打开网页失败, 不是网页地址: ") + url);
        return false;
    }
    if (!QDesktopServices::openUrl(u)) {
        corekit::LogUtils::e(QStringLiteral("打开网页失败: ") + u.toString());
        return false;
    }
    return true;
}

OpenWebViewMag::CompanionState OpenWebViewMag::companionState() const
{
    return m_probe ? m_probe() : CompanionState{};
}

void OpenWebViewMag::setQuvioWebViewSate(const ordered_json& command)
{
    // Probed once, so both checks below judge the same state: {"idark": 1} needs running alone, a
    // token needs verified too.
    const CompanionState state = companionState();
    if (!state.running || !m_sender)
        return;
    // The login token never goes to a listener we could not identify.
    if (command.contains("token") && !state.verified) {
        corekit::LogUtils::e(QStringLiteral("companion not verified; token not sent"));
        return;
    }
    m_sender(command);
}

} // namespace app
