#include "webpagesservice.h"

#include <QRegularExpression>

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

} // namespace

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
    // The plus membership's payment page, as the plus dialog opens it.
    routes.add("GET", QStringLiteral("/plus/payment/index.html"), [this](const HttpCall& c) {
        return page(c, QStringLiteral("plus_payment"), QStringLiteral("开通快讯Plus"),
                    QStringLiteral("<h1>开通快讯Plus</h1><p id=\"plans\">月度 / 季度 / 年度（模拟）</p>"),
                    QStringLiteral("report('load', {title: document.title});"));
    });
    routes.add("GET", QStringLiteral("/vip/second"), [this](const HttpCall& c) {
        return page(c, QStringLiteral("vip2"), QStringLiteral("VIP第二页"),
                    QStringLiteral("<h1>VIP第二页</h1><p><a id=\"back\" href=\"/\">返回</a></p>"),
                    QStringLiteral("report('load', {title: document.title});"));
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
