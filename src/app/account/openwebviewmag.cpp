#include "app/account/openwebviewmag.h"

#include "corekit/logutils.h"

namespace app {

OpenWebViewMag& OpenWebViewMag::instance()
{
    static OpenWebViewMag s;
    return s;
}

OpenWebViewMag::OpenWebViewMag()
{
    // No companion program exists on this platform; a backend that can verify one replaces this.
    m_probe = [] { return CompanionState{}; };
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

OpenWebViewMag::CompanionState OpenWebViewMag::companionState() const
{
    return m_probe ? m_probe() : CompanionState{};
}

void OpenWebViewMag::setQuvioWebViewSate(const ordered_json& command)
{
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
