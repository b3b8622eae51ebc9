#pragma once

#include "identity.h"
#include "routetable.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

namespace sim {

// The hosted web pages: on the web host "/" (the VIP area, naming the account its "x-token"
// cookie belongs to), "/vip/second" (a page to go back from) and "/privacy/index.html" (two
// documents by fragment); on the files host the captcha page "/files/quvioclient/config/index.html" (posts {ret, ticket, randstr}
// on "VerifyCallback" once the channel exists, at once or on a click) and the feedback page
// "/files/quvioclient/dist/feedback/index.html" (shows its query, posts on "FeedbackBridge").
// Every page defines `window.webBridge.setDark` and reports what it saw to
// "/__sim/web/report"; "/__sim/web/reports" and "/__sim/web/gets" read the reports and the
// page requests (with their Cookie header) back, "/__sim/web/captcha" sets the next result.
// The pages the app opens in its web mini window are on the web host too (`openedPages`,
// each with its own title), article pages ("/article/<id>", "/topic/<id>") and the 16 x 16
// "/favicon.ico".
class WebPagesService {
public:
    void install(RouteTable& routes);

    struct PageGet {
        QString path;
        QString query;
        QByteArray cookie;
    };
    struct Report {
        QString page;
        QString key;
        ordered_json value;
    };
    struct CaptchaPlan {
        int ret = 0;
        bool withRandstr = true;
        bool automatic = true;
    };

    // Who holds a token (the server's): the account (user id) a cookie's token names.
    const Identity* identity = nullptr;
    CaptchaPlan captcha;
    QList<PageGet> gets;
    QList<Report> reports;

    struct OpenedPage {
        const char* path;
        const char* name; // as reported
        const char* title;
    };
    // The mini-program page (the path after its "#"), the important-events topic, the VIP and
    // plus payment pages, the VIP feature page and the web mini window's home page.
    static const std::vector<OpenedPage>& openedPages();
    // The registration and licence entries of "/about/licence.html", by fragment.
    struct LicenceEntry {
        const char* id;
        const char* title;
        const char* text;
    };
    static const std::vector<LicenceEntry>& licenceEntries();
    // The indicator tutorials (by "type", the first one for an unknown type) and the AI
    // drawing tools' tutorials (by "first").
    struct Tutorial {
        const char* key;
        const char* title;
        const char* text;
    };
    static const std::vector<Tutorial>& tutorials();
    static const std::vector<Tutorial>& aiTutorials();
    static Tutorial tutorialOf(const std::vector<Tutorial>& list, const QString& key);
    // The PRO board ("/vip_quote_board/index.html#/?symbol=..&night=..") and the browser sign-in
    // page ("/login/index.html?clientid=..&redirect=quviodesktop&dark=.."), which posts the
    // account to "/login/web" and follows the callback address it answers with.

    // The icon's bytes: a 16 x 16 icon file of one 32-bit image.
    [[nodiscard]] static QByteArray favicon();
    int faviconGets = 0;

    // A ticket and random string this service handed out; each pair counts once.
    bool takeTicket(const QString& ticket, const QString& randstr);
    // The latest value a page reported under the key; null when none.
    [[nodiscard]] ordered_json lastReport(const QString& page, const QString& key) const;
    [[nodiscard]] QList<PageGet> getsOf(const QString& path) const;

private:
    // Pages on the web host.
    HttpReply vipPage(const HttpCall& call);
    HttpReply vipSecondPage(const HttpCall& call);
    HttpReply articleDetailsPage(const HttpCall& call);
    HttpReply indicatorIntroPage(const HttpCall& call);
    HttpReply aiPaintPage(const HttpCall& call);
    HttpReply privacyPage(const HttpCall& call);
    HttpReply licencePage(const HttpCall& call);
    HttpReply proBoardPage(const HttpCall& call);
    HttpReply loginPage(const HttpCall& call);
    HttpReply openedPage(const HttpCall& call, const OpenedPage& p);
    HttpReply articlePage(const HttpCall& call, const char* name, const char* heading);
    HttpReply faviconReply();
    // Pages on the files host.
    HttpReply captchaPage(const HttpCall& call);
    HttpReply feedbackPage(const HttpCall& call);
    // The controls.
    HttpReply reportControl(const HttpCall& call);
    [[nodiscard]] HttpReply reportsReply() const;
    [[nodiscard]] HttpReply getsReply() const;
    HttpReply captchaControl(const HttpCall& call);

    HttpReply page(const HttpCall& call, const QString& name, const QString& title, const QString& body,
                   const QString& script);
    QHash<QString, QString> m_tickets; // ticket -> randstr
    int m_serial = 0;
};

} // namespace sim
