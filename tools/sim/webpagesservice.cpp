#include "webpagesservice.h"

#include <QRegularExpression>
#include <tuple>

namespace sim {
namespace {

QString htmlEscape(const QString& s) { return s.toHtmlEscaped(); }

// A JSON text as a script literal; "</" is broken up so it cannot end the script element.
QString jsLiteral(const ordered_json& v)
{
    return QString::fromStdString(v.dump()).replace(QStringLiteral("</"), QStringLiteral("<\\/"));
}

QByteArray tokenOfCookie(const QByteArray& cookie)
{
    for (const QByteArray& part : cookie.split(';')) {
        const QByteArray kv = part.trimmed();
        if (kv.startsWith("x-token="))
            return kv.mid(8);
    }
    return {};
}

// Shared by every page: reporting, the dark-mode bridge, the marker watch and a channel wait.
const char* const kCommonScript = R"JS(
function report(key, value) {
  try {
    fetch('/__sim/web/report', {method: 'POST', headers: {'Content-Type': 'application/json'},
      body: JSON.stringify({page: PAGE, key: key, value: value === undefined ? null : value})});
  } catch (e) {}
}
window.webBridge = { setDark: function (dark) { document.body.dataset.dark = String(dark); report('dark', dark); } };
(function watchMarker() {
  var reported = false;
  var timer = setInterval(function () {
    if (!reported && typeof window._quvio_desktop === 'object' && window._quvio_desktop !== null) {
      reported = true; report('marker', 'object'); clearInterval(timer);
    }
  }, 50);
})();
function whenChannel(name, fn) {
  var timer = setInterval(function () {
    if (window[name] && typeof window[name].postMessage === 'function') { clearInterval(timer); fn(window[name]); }
  }, 50);
}
)JS";

void putLe16(QByteArray& out, int v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

void putLe32(QByteArray& out, qint64 v)
{
    putLe16(out, int(v & 0xffff));
    putLe16(out, int((v >> 16) & 0xffff));
}

} // namespace

const std::vector<WebPagesService::OpenedPage>& WebPagesService::openedPages()
{
    static const std::vector<OpenedPage> pages{
        {"/minipro/index.html", "minipro", "小程序页面"},
        {"/topic/quvio_important_news.html", "topic", "重要事件专题"},
        {"/vip_payment/index.html", "vipPayment", "开通VIP会员"},
        {"/plus/payment/index.html", "plusPayment", "开通快讯Plus"},
        {"/activities/vip_propaganda_page/index.html", "vipPropaganda", "VIP特权介绍"},
        {"/home/index.html", "home", "Quvio首页"},
    };
    return pages;
}

QByteArray WebPagesService::favicon()
{
    // A blue disc with a light centre, drawn bottom row first as the icon format keeps it.
    constexpr int kSide = 16;
    constexpr int kHeader = 40;
    constexpr int kPixels = kSide * kSide * 4;
    constexpr int kMask = kSide * 4; // one bit a pixel, rows padded to four bytes
    QByteArray out;
    putLe16(out, 0);
    putLe16(out, 1); // an icon
    putLe16(out, 1); // one image
    out.append(char(kSide));
    out.append(char(kSide));
    out.append(char(0)); // no palette
    out.append(char(0));
    putLe16(out, 1);  // planes
    putLe16(out, 32); // bits a pixel
    putLe32(out, kHeader + kPixels + kMask);
    putLe32(out, 6 + 16);
    putLe32(out, kHeader);
    putLe32(out, kSide);
    putLe32(out, kSide * 2); // the image and its mask
    putLe16(out, 1);
    putLe16(out, 32);
    putLe32(out, 0); // uncompressed
    putLe32(out, kPixels + kMask);
    for (int i = 0; i < 4; ++i)
        putLe32(out, 0);
    for (int y = kSide - 1; y >= 0; --y) {
        for (int x = 0; x < kSide; ++x) {
            const double dx = x + 0.5 - kSide / 2.0;
            const double dy = y + 0.5 - kSide / 2.0;
            const double r2 = dx * dx + dy * dy;
            const bool inDisc = r2 <= 7.5 * 7.5;
            const bool centre = r2 <= 3.0 * 3.0;
            out.append(char(centre ? 0xf4 : 0xd9)); // blue
            out.append(char(centre ? 0xf4 : 0x7b)); // green
            out.append(char(centre ? 0xf4 : 0x3d)); // red
            out.append(char(inDisc ? 0xff : 0x00)); // alpha
        }
    }
    out.append(QByteArray(kMask, char(0)));
    return out;
}

HttpReply WebPagesService::page(const HttpCall& call, const QString& name, const QString& title, const QString& body,
                                const QString& script)
{
    gets << PageGet{call.path, call.query.toString(QUrl::FullyEncoded), call.header("Cookie")};
    const QString html = QStringLiteral(
                             "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title>"
                             "<style>body{font-family:sans-serif;margin:24px;background:#fff;color:#222}"
                             "body[data-dark=true]{background:#1b1d22;color:#e8e8e8}a{color:#3d7bd9}pre{white-space:pre-wrap;word-break:break-all}</style></head>"
                             "<body>%2<script>var PAGE = %3;%4\n%5</script></body></html>")
                             .arg(htmlEscape(title), body, jsLiteral(name.toStdString()), QString::fromLatin1(kCommonScript), script);
    return HttpReply::text(html.toUtf8(), 200, "text/html; charset=utf-8");
}

bool WebPagesService::takeTicket(const QString& ticket, const QString& randstr)
{
    auto it = m_tickets.find(ticket);
    if (it == m_tickets.end() || it.value() != randstr)
        return false;
    m_tickets.erase(it);
    return true;
}

ordered_json WebPagesService::lastReport(const QString& page, const QString& key) const
{
    for (auto it = reports.crbegin(); it != reports.crend(); ++it) {
        if (it->page == page && it->key == key)
            return it->value;
    }
    return nullptr;
}

QList<WebPagesService::PageGet> WebPagesService::getsOf(const QString& path) const
{
    QList<PageGet> out;
    for (const PageGet& g : gets) {
        if (g.path == path)
            out << g;
    }
    return out;
}

void WebPagesService::install(RouteTable& routes)
{
    routes.add("GET", QStringLiteral("/"), [this](const HttpCall& c) {
        const QByteArray token = tokenOfCookie(c.header("Cookie"));
        const QString account = token.isEmpty() || !accountOfToken ? QString() : accountOfToken(token);
        const QString line = account.isEmpty() ? QStringLiteral("未登录") : QStringLiteral("已登录：") + account;
        return page(c, QStringLiteral("vip"), QStringLiteral("VIP专区"),
                    QStringLiteral("<h1>VIP专区</h1><p id=\"account\">%1</p>"
                                   "<p id=\"sel\">会员专享内容，可选中复制。</p><input id=\"field\" value=\"输入框\">"
                                   "<p><a id=\"second\" href=\"/vip/second\">更多内容</a></p>")
                        .arg(htmlEscape(line)),
                    QStringLiteral(R"JS(
var m = document.cookie.match(/(?:^|; )x-token=([^;]*)/);
window.u_token = m ? m[1] : null;
if (m) { try { localStorage.setItem('x-token', m[1]); } catch (e) {} }
report('load', {cookie: document.cookie, u_token: window.u_token, account: document.getElementById('account').textContent});
)JS"));
    });
    routes.add("GET", QStringLiteral("/vip/second"), [this](const HttpCall& c) {
        return page(c, QStringLiteral("vip2"), QStringLiteral("VIP第二页"),
                    QStringLiteral("<h1>VIP第二页</h1><p><a id=\"back\" href=\"/\">返回</a></p>"),
                    QStringLiteral("report('load', {title: document.title});"));
    });
    // The headlines tab's article page and the capital-flow introduction.
    routes.add("GET", QStringLiteral("/webapp/details.html"), [this](const HttpCall& c) {
        const QString id = c.query.queryItemValue(QStringLiteral("id"));
        return page(c, QStringLiteral("article"), QStringLiteral("头条"),
                    QStringLiteral("<h1>头条文章</h1><p id=\"id\">%1</p>").arg(htmlEscape(id)),
                    QStringLiteral("report('load', {id: document.getElementById('id').textContent});"));
    });
    for (const char* intro : {"/activities/2025/indicator_intro/index.html", "/activities/2025/indicator_intro/test/index.html"})
        routes.add("GET", QString::fromLatin1(intro), [this](const HttpCall& c) {
            return page(c, QStringLiteral("capital-flow-intro"), QStringLiteral("资金流向"),
                        QStringLiteral("<h1>资金流向</h1><p>开通会员后查看主力资金的实时流向。</p>"),
                        QStringLiteral("report('load', {type: location.search});"));
        });
    routes.add("GET", QStringLiteral("/privacy/index.html"), [this](const HttpCall& c) {
        return page(c, QStringLiteral("privacy"), QStringLiteral("协议"),
                    QStringLiteral("<section id=\"agreement\"><h1>用户协议</h1><p>模拟的用户协议。</p></section>"
                                   "<section id=\"privacy\"><h1>隐私政策</h1><p>模拟的隐私政策。</p></section>"),
                    QStringLiteral(R"JS(
function showDoc() {
  var want = (location.hash || '#agreement').substring(1);
  ['agreement', 'privacy'].forEach(function (id) { document.getElementById(id).style.display = id === want ? '' : 'none'; });
  document.title = want === 'privacy' ? '隐私政策' : '用户协议';
}
window.addEventListener('hashchange', showDoc); showDoc();
)JS"));
    });
    routes.add("GET", QStringLiteral("/files/quvioclient/config/index.html"), [this](const HttpCall& c) {
        ++m_serial;
        const QString ticket = QStringLiteral("sim-ticket-%1").arg(m_serial);
        const QString randstr = QStringLiteral("sim-rand-%1").arg(m_serial);
        ordered_json result{{"ret", captcha.ret}, {"ticket", ticket.toStdString()}};
        if (captcha.withRandstr)
            result["randstr"] = randstr.toStdString();
        if (captcha.ret == 0 && captcha.withRandstr)
            m_tickets.insert(ticket, randstr);
        return page(c, QStringLiteral("captcha"), QStringLiteral("安全验证"),
                    QStringLiteral("<h1>安全验证</h1><button id=\"verify\">点击完成验证</button>"),
                    QStringLiteral(R"JS(
var RESULT = %1;
var AUTO = %2;
whenChannel('VerifyCallback', function (ch) {
  function send() { ch.postMessage(JSON.stringify(RESULT)).then(function (a) { report('answer', a); }); }
  report('channel', true);
  if (AUTO) send(); else document.getElementById('verify').onclick = send;
});
)JS")
                        .arg(jsLiteral(result), captcha.automatic ? QStringLiteral("true") : QStringLiteral("false")));
    });
    routes.add("GET", QStringLiteral("/files/quvioclient/dist/feedback/index.html"), [this](const HttpCall& c) {
        return page(c, QStringLiteral("feedback"), QStringLiteral("意见反馈"),
                    QStringLiteral("<h1>意见反馈</h1><pre id=\"query\"></pre><textarea id=\"text\"></textarea>"),
                    QStringLiteral(R"JS(
document.getElementById('query').textContent = location.search;
if (new URLSearchParams(location.search).get('dark') === '1') document.body.dataset.dark = 'true';
report('query', location.search);
whenChannel('FeedbackBridge', function (ch) {
  ch.postMessage(JSON.stringify({type: 'feedbackUnread', count: 0})).then(function (a) {
    report('answer', a);
    return ch.postMessage('not json');
  }).then(function (a) { report('answerBad', a); });
});
)JS"));
    });
    for (const OpenedPage& p : openedPages()) {
        const QString title = QString::fromUtf8(p.title);
        routes.add("GET", QString::fromLatin1(p.path), [this, p, title](const HttpCall& c) {
            return page(c, QString::fromLatin1(p.name), title,
                        QStringLiteral("<h1>%1</h1><p id=\"where\"></p><p>模拟页面，内容为合成数据。</p>").arg(htmlEscape(title)),
                        QStringLiteral(R"JS(
document.getElementById('where').textContent = location.pathname + location.search + location.hash;
report('load', {title: document.title, search: location.search, hash: location.hash});
)JS"));
        });
    }
    // Article pages by id, and the article site's topics ("/topic/<id>"; the important-events
    // topic above is an exact route and wins).
    for (const auto& [prefix, name, heading] : {std::tuple{"/article/", "article", "文章"}, std::tuple{"/topic/", "articleTopic", "专题"}}) {
        routes.addPrefix("GET", QString::fromLatin1(prefix), [this, name, heading](const HttpCall& c) {
            const QString title = QString::fromUtf8(heading) + QLatin1Char(' ') + c.rest;
            return page(c, QString::fromLatin1(name), title,
                        QStringLiteral("<h1>%1</h1><p>模拟文章，内容为合成数据。</p>").arg(htmlEscape(title)),
                        QStringLiteral("report('load', {title: document.title});"));
        });
    }
    routes.add("GET", QStringLiteral("/favicon.ico"), [this](const HttpCall&) {
        ++faviconGets;
        return HttpReply::text(favicon(), 200, "image/x-icon");
    });
    routes.add("POST", QStringLiteral("/__sim/web/report"), [this](const HttpCall& c) {
        const ordered_json b = c.json();
        if (!b.is_object() || !b.contains("page") || !b["page"].is_string() || !b.contains("key") || !b["key"].is_string())
            return HttpReply::envelope(nullptr, 400, QStringLiteral("page and key wanted"));
        reports << Report{QString::fromStdString(b["page"].get<std::string>()), QString::fromStdString(b["key"].get<std::string>()),
                          b.value("value", ordered_json())};
        return HttpReply::envelope(nullptr);
    });
    routes.add("GET", QStringLiteral("/__sim/web/reports"), [this](const HttpCall&) {
        ordered_json list = ordered_json::array();
        for (const Report& r : reports)
            list.push_back({{"page", r.page.toStdString()}, {"key", r.key.toStdString()}, {"value", r.value}});
        return HttpReply::envelope(list);
    });
    routes.add("GET", QStringLiteral("/__sim/web/gets"), [this](const HttpCall&) {
        ordered_json list = ordered_json::array();
        for (const PageGet& g : gets)
            list.push_back({{"path", g.path.toStdString()}, {"query", g.query.toStdString()}, {"cookie", g.cookie.toStdString()}});
        return HttpReply::envelope(list);
    });
    // {"ret": 0, "randstr": true, "auto": true}
    routes.add("POST", QStringLiteral("/__sim/web/captcha"), [this](const HttpCall& c) {
        const ordered_json b = c.json();
        if (!b.is_object())
            return HttpReply::envelope(nullptr, 400, QStringLiteral("object wanted"));
        try {
            captcha.ret = b.value("ret", 0);
            captcha.withRandstr = b.value("randstr", true);
            captcha.automatic = b.value("auto", true);
        } catch (const std::exception&) {
            return HttpReply::envelope(nullptr, 400, QStringLiteral("ret: integer, randstr and auto: booleans"));
        }
        return HttpReply::envelope(nullptr);
    });
}

} // namespace sim
