#pragma once

#include "corekit/json.h"

#include <QString>
#include <functional>

namespace app {

// Opens hosted pages in the web mini window and passes state changes to the separate
// web-view companion program. The token goes only to a companion the platform layer has
// verified; on Linux there is no companion, so nothing is sent.
class OpenWebViewMag {
public:
    static OpenWebViewMag& instance();
    OpenWebViewMag();

    void launchQuvioWebView(const QString& id, const QString& url, const QString& strTitle = {});
    void launchQuvioWebViewForNewsItem(bool inFloatWindow, const QString& id, const QString& url,
                                       const QString& strTitle = {});

    // One-entry command map: {"token": t}, {"idark": 0|1}, {"close": "close"}.
    void setQuvioWebViewSate(const ordered_json& command);

    struct CompanionState {
        bool running = false;
        bool verified = false; // the platform layer checked it is our own companion
    };

    // Seams wired at start-up (and replaced in tests).
    using MiniWindowOpener = std::function<void(const QString& title, const QString& url)>;
    using MainWindowRequest = std::function<void(const QString& id, const QString& title, const QString& url)>;
    using UsageRecorder = std::function<void(const QString& opn, const QString& pn, const QString& opt,
                                             const QString& opp)>;
    using CompanionProbe = std::function<CompanionState()>;
    using CommandSender = std::function<void(const ordered_json& command)>;
    void setMiniWindowOpener(MiniWindowOpener f) { m_opener = std::move(f); }
    void setMainWindowRequest(MainWindowRequest f) { m_mainRequest = std::move(f); }
    void setUsageRecorder(UsageRecorder f) { m_usage = std::move(f); }
    void setCompanionProbe(CompanionProbe f) { m_probe = std::move(f); }
    void setCommandSender(CommandSender f) { m_sender = std::move(f); }

    [[nodiscard]] CompanionState companionState() const;

    // The opener used until the web windows exist: an http(s) page goes to the user's browser;
    // anything else is refused (false) and logged.
    static bool openInBrowser(const QString& url);

private:
    MiniWindowOpener m_opener;
    MainWindowRequest m_mainRequest;
    UsageRecorder m_usage;
    CompanionProbe m_probe;
    CommandSender m_sender;
};

} // namespace app
