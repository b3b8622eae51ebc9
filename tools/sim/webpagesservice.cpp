/*
 * Builds the HTML pages of the simulated web and files hosts and records what clients asked for
 * and what the pages' scripts observed. The page handlers end in page(), which logs the request in
 * gets and puts a common script before the page's own. That script's report() posts to
 * "/__sim/web/report", where reportControl() appends to reports for lastReport() and
 * reportsReply() to read. For the captcha, captchaControl() sets the next outcome, captchaPage()
 * issues a ticket and takeTicket() uses it up. The routes hold handlers bound to this object, so
 * it must outlive them.
 */
#include "webpagesservice.h"

#include <QRegularExpression>
#include <tuple>

namespace sim {
namespace {

// Covers <, >, & and the double quote but not the apostrophe, so the result fits element text and
// double-quoted attributes only.
QString htmlEscape(const QString& s) { return s.toHtmlEscaped(); }

// A JSON text as a script literal; "</" is broken up so it cannot end the script element.
QString jsLiteral(const ordered_json& v)
{
    // A script string reads "\/" as a plain "/", so the value itself is unchanged by the
    // replacement. dump() throws if a string in the value is not valid UTF-8.
    return QString::fromStdString(v.dump()).replace(QStringLiteral("</"), QStringLiteral("<\\/"));
}

// Finds the token in a Cookie header: "a=1; x-token=abc" splits at the semicolon, the trim drops
// the blank, and mid(8) skips "x-token=" to give "abc". The first match wins; without one the
// result is empty.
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

// Low byte first: 40 is written as 28 00 in hexadecimal.
void putLe16(QByteArray& out, int v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

// The low half goes first, so 1128, which is 0x468, becomes 68 04 00 00.
void putLe32(QByteArray& out, qint64 v)
{
    putLe16(out, int(v & 0xffff));
    putLe16(out, int((v >> 16) & 0xffff));
}

// Shows the section the fragment names: its last path segment ("#/quvio_desktop/privacy"
// and "#privacy" alike), the first one when it names none; %1 the default, %2 the titles.
const char* const kFragmentSectionsScript = R"JS(
var TITLES = %2;
function showSection() {
  var parts = (location.hash || '').replace(/^#/, '').split(/[/?&]/).filter(function (p) { return p.length > 0; });
  var want = '%1';
  for (var i = parts.length - 1; i >= 0; --i) { if (TITLES[parts[i]]) { want = parts[i]; break; } }
  Object.keys(TITLES).forEach(function (id) { document.getElementById(id).style.display = id === want ? '' : 'none'; });
  document.title = TITLES[want];
  report('section', want);
}
window.addEventListener('hashchange', showSection); showSection();
)JS";

// This text and the next are markup that privacyPage() inserts without escaping, so that the
// paragraph tags take effect. They are UTF-8 and must be read with fromUtf8().
const char* const kAgreementText =
    "<p>欢迎使用 Quvio 桌面客户端。本协议是您与服务提供方之间就使用本客户端及相关服务所订立的协议。</p>"
    "<p>一、服务内容：本客户端提供财经快讯、行情、经济日历等信息服务，信息仅供参考，不构成投资建议。</p>"
    "<p>二、账号：您应妥善保管账号与密码，因您保管不善造成的损失由您自行承担。</p>"
    "<p>三、会员服务：会员权益以开通时页面展示为准，到期后相应权益自动停止。</p>"
    "<p>四、协议变更：协议内容变更时，将在客户端内以显著方式提示。</p>";
const char* const kPrivacyText =
    "<p>我们重视您的个人信息保护。本政策说明我们如何收集、使用、存储和保护您的信息。</p>"
    "<p>一、我们收集的信息：注册时的手机号码、设备标识与使用日志，用于提供与改进服务。</p>"
    "<p>二、信息的使用：仅在提供服务所必需的范围内使用，不会出售您的个人信息。</p>"
    "<p>三、信息的存储与保护：信息存储于境内服务器，并采取加密等安全措施。</p>"
    "<p>四、您的权利：您可以查询、更正、删除您的个人信息，或注销账号。</p>";

} // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The id serves twice in licencePage(): as the id of the section element and as the key of its
// title in the script.
const std::vector<WebPagesService::LicenceEntry>& WebPagesService::licenceEntries()
{
    static const std::vector<LicenceEntry> entries{
        {"telecom", "增值电信业务经营许可证", "许可证编号：示例-000000。经营范围：信息服务业务（仅限互联网信息服务）。"},
        {"record", "网站备案信息", "备案号：示例备案 00000000 号。主办单位性质：企业。"},
        {"security", "公安机关互联网备案", "公网安备 00000000000000 号。"},
        {"service", "信息服务资格证书", "证书编号：示例-00000。有效期至 2099 年 12 月 31 日。"},
    };
    return entries;
}

// The first entry has an empty key and must stay in front: tutorialOf() returns the front entry
// for a key it does not find, so the general introduction is what an unknown or absent type shows.
const std::vector<WebPagesService::Tutorial>& WebPagesService::tutorials()
{
    static const std::vector<Tutorial> list{
        {"", "指标教程", "选择一个指标，查看它的原理、参数与用法。"},
        {"capital_flow", "资金流向", "资金流向统计主力与散户在各价位的买卖金额，开通会员后查看主力资金的实时流向。"},
        {"smc", "聪明钱", "聪明钱指标标出订单块、公允价值缺口与结构突破，帮助识别机构资金的入场区域。"},
        {"silver_bullet", "银弹", "银弹指标融合多种策略，监测主力埋伏区与多周期趋势，识别大单入场时的加速行情。"},
        {"delta_divergence", "Delta背离", "Delta背离比较主动买卖量差与价格的走向，价格创新高而买卖量差走弱时提示背离。"},
        {"radar", "假突破雷达", "假突破雷达识别价格短暂突破关键位置后迅速反向的形态，提示流动性获取的位置。"},
        {"pinbar", "PinBar", "PinBar 是实体小、影线长的K线形态，长影线代表市场在该方向上的强烈拒绝。"},
        {"chip_peak", "筹码峰", "筹码峰把所选时间段的成交量按价格区间分布成柱状图，显示成交密集的价位。"},
        {"pregnancyline", "孕线", "孕线由两根K线组成，母线完全包住子线，常出现在趋势的末端，提示动能减弱。"},
        {"swallowing", "吞没", "吞没形态中右侧K线完全包住左侧K线，出现在趋势末端时常预示反转。"},
    };
    return list;
}

// No entry here has an empty key, so the fallback of tutorialOf() is the trend line tutorial,
// "qushi".
const std::vector<WebPagesService::Tutorial>& WebPagesService::aiTutorials()
{
    static const std::vector<Tutorial> list{
        {"qushi", "AI趋势线教程", "AI趋势线自动连接K线的高点与低点：下方的蓝色线充当支撑位，上方的黄色线充当阻力位。"},
        {"feibo", "AI斐波那契教程", "AI斐波那契在最近的波段上画出回调线，用来识别支撑位、阻力位与入场出场点。"},
        {"vpc", "AI VPC教程", "AI VPC标出震荡区间的支撑与阻力：区间内高抛低吸，突破阻力位视作上涨趋势，跌破支撑位视作下跌趋势。"},
    };
    return list;
}

// Compares keys exactly, case included. The list must not be empty, because front() has no defined
// result then.
WebPagesService::Tutorial WebPagesService::tutorialOf(const std::vector<Tutorial>& list, const QString& key)
{
    for (const Tutorial& t : list)
        if (QLatin1String(t.key) == key)
            return t;
    return list.front();
}

// install() adds an exact route for each row. The second field becomes PAGE in the script and with
// it the "page" of the reports, so two rows sharing a name could not be told apart by
// lastReport().
const std::vector<WebPagesService::OpenedPage>& WebPagesService::openedPages()
{
    static const std::vector<OpenedPage> pages{
        {"/minipro/index.html", "minipro", "小程序页面"},
        {"/topic/quvio_important_news.html", "topic", "重要事件专题"},
        {"/vip_payment/index.html", "vipPayment", "开通VIP会员"},
        {"/plus/payment/index.html", "plusPayment", "开通快讯Plus"},
        {"/activities/vip_propaganda_page/index.html", "vipPropaganda", "VIP特权介绍"},
        {"/home/index.html", "home", "Quvio首页"},
        {"/vip/payment/index.html", "vipPaymentPage", "开通VIP"},
        {"/vip/vip_benefit_intro/index.html", "vipBenefits", "VIP会员权益"},
        {"/vip_black_gold/index.html", "vipBlackGold", "黑金VIP"},
        {"/activities/super_vip/index.html", "superVip", "超级VIP"},
        {"/activities/2023/6/fundbomb/index.html", "fundBomb", "资金炸弹"},
        {"/market/index.html", "market", "行情"},
        {"/flash/detail.html", "flashDetail", "快讯详情"},
        {"/dingpan/index.html", "watchTool", "盯盘神器"},
        {"/qihuo/index.html", "futures", "期货"},
    };
    return pages;
}

// Writes a complete icon file in memory: 6 bytes of file header, 16 of directory entry, 40 of
// bitmap header, 1024 of pixels and 64 of mask, 1150 in all. The sizes and offsets written early
// must agree with what is appended later.
QByteArray WebPagesService::favicon()
{
    // A blue disc with a light centre, drawn bottom row first as the icon format keeps it.
    constexpr int kSide = 16;
    constexpr int kHeader = 40;
    constexpr int kPixels = kSide * kSide * 4;
    // Sixteen pixels need 2 bytes, padded to 4, so 16 rows take 64 bytes.
    constexpr int kMask = kSide * 4; // one bit a pixel, rows padded to four bytes
    QByteArray out;
    putLe16(out, 0);
    putLe16(out, 1); // an icon
    putLe16(out, 1); // one image
    // The directory entry keeps width and height in one byte each, unlike the four-byte fields of
    // the bitmap header below.
    out.append(char(kSide));
    out.append(char(kSide));
    out.append(char(0)); // no palette
    out.append(char(0));
    putLe16(out, 1);  // planes
    putLe16(out, 32); // bits a pixel
    // The length of the image data: 40 + 1024 + 64 = 1128.
    putLe32(out, kHeader + kPixels + kMask);
    // The image data starts at byte 22, right after the file header and the single directory
    // entry.
    putLe32(out, 6 + 16);
    putLe32(out, kHeader);
    putLe32(out, kSide);
    // The icon format counts the rows of the colour image and the mask together, so the height is
    // 32 for a picture of 16 rows.
    putLe32(out, kSide * 2); // the image and its mask
    putLe16(out, 1);
    putLe16(out, 32);
    putLe32(out, 0); // uncompressed
    putLe32(out, kPixels + kMask);
    // The last four header fields, resolution across and down and the two palette counts, may be
    // zero here. Their 16 bytes complete the 40 announced in kHeader.
    for (int i = 0; i < 4; ++i)
        putLe32(out, 0);
    for (int y = kSide - 1; y >= 0; --y) {
        for (int x = 0; x < kSide; ++x) {
            // Distances are taken from the middle of a pixel to the middle of the image. In column
            // 0 dx is -7.5 and dy is at least 0.5 either way, so r2 is at least 56.5, above the
            // limit of 56.25: the disc covers columns 1 to 14 and leaves a clear edge.
            const double dx = x + 0.5 - kSide / 2.0;
            const double dy = y + 0.5 - kSide / 2.0;
            const double r2 = dx * dx + dy * dy;
            const bool inDisc = r2 <= 7.5 * 7.5;
            const bool centre = r2 <= 3.0 * 3.0;
            // The format wants the bytes in the order blue, green, red, alpha. Pixels outside the
            // disc still carry the blue tone but are invisible through alpha 0.
            out.append(char(centre ? 0xf4 : 0xd9)); // blue
            out.append(char(centre ? 0xf4 : 0x7b)); // green
            out.append(char(centre ? 0xf4 : 0x3d)); // red
            out.append(char(inDisc ? 0xff : 0x00)); // alpha
        }
    }
    // An all-zero mask hides no pixel, which leaves the transparency to the alpha bytes.
    out.append(QByteArray(kMask, char(0)));
    return out;
}

// Logs the request, then assembles the document. Only the title is escaped here: callers pass it
// raw, and must escape any request text they put into body or script themselves. PAGE is set
// before the scripts run because report() reads it.
HttpReply WebPagesService::page(const HttpCall& call, const QString& name, const QString& title, const QString& body,
                                const QString& script)
{
    // The query is kept percent-encoded, so whoever compares it must expect "%20" and the like
    // rather than decoded text.
    gets << PageGet{call.path, call.query.toString(QUrl::FullyEncoded), call.header("Cookie")};
    // A single arg() call with all five texts replaces the markers in one pass. Chained calls
    // would also replace a "%2" that happens to stand in an inserted text, such as an id from the
    // query.
    const QString html = QStringLiteral(
                             "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title>"
                             "<style>body{font-family:sans-serif;margin:24px;background:#fff;color:#222}"
                             "body[data-dark=true]{background:#1b1d22;color:#e8e8e8}a{color:#3d7bd9}pre{white-space:pre-wrap;word-break:break-all}</style></head>"
                             "<body>%2<script>var PAGE = %3;%4\n%5</script></body></html>")
                             .arg(htmlEscape(title), body, jsLiteral(name.toStdString()), QString::fromLatin1(kCommonScript), script);
    return HttpReply::text(html.toUtf8(), 200, "text/html; charset=utf-8");
}

// Accepts a ticket once and only with the randstr issued beside it: "sim-ticket-1" with
// "sim-rand-1" succeeds the first time and fails the second. A wrong randstr leaves the ticket in
// place, so the right pair still works afterwards.
bool WebPagesService::takeTicket(const QString& ticket, const QString& randstr)
{
    auto it = m_tickets.find(ticket);
    if (it == m_tickets.end() || it.value() != randstr)
        return false;
    m_tickets.erase(it);
    return true;
}

// Searches from the newest report backwards, so repeated reports of one key give the latest value.
// A null result means either no such report or one whose value was null.
ordered_json WebPagesService::lastReport(const QString& page, const QString& key) const
{
    for (auto it = reports.crbegin(); it != reports.crend(); ++it) {
        if (it->page == page && it->key == key)
            return it->value;
    }
    return nullptr;
}

// Matches the whole path, without the query, and keeps the order of arrival.
QList<WebPagesService::PageGet> WebPagesService::getsOf(const QString& path) const
{
    QList<PageGet> out;
    for (const PageGet& g : gets) {
        if (g.path == path)
            out << g;
    }
    return out;
}

// Pages on the web host.

HttpReply WebPagesService::vipPage(const HttpCall& call)
{
    // The account is worked out on the server from the Cookie header, while the page's script
    // reads document.cookie by itself. The load report carries both, so it shows whether the two
    // sides saw the same sign-in. A missing token, no identity and a token nobody holds look
    // alike: the account is empty and the page says it is not signed in.
    const QByteArray token = tokenOfCookie(call.header("Cookie"));
    const QString account = token.isEmpty() || !identity ? QString() : identity->userOf(token);
    const QString line = account.isEmpty() ? QStringLiteral("未登录") : QStringLiteral("已登录：") + account;
    return page(call, QStringLiteral("vip"), QStringLiteral("VIP专区"),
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
}

// Ignores the sign-in, but the Cookie header of the request still ends up in gets through page().
HttpReply WebPagesService::vipSecondPage(const HttpCall& call)
{
    return page(call, QStringLiteral("vip2"), QStringLiteral("VIP第二页"),
                QStringLiteral("<h1>VIP第二页</h1><p><a id=\"back\" href=\"/\">返回</a></p>"),
                QStringLiteral("report('load', {title: document.title});"));
}

// The headlines tab's article page and the capital-flow introduction.
HttpReply WebPagesService::articleDetailsPage(const HttpCall& call)
{
    // The id is escaped for the markup and read back with textContent, so the report has the id as
    // it was sent. The reports share the page name "article" with those of articlePage(); here the
    // value has an "id", there a "title".
    const QString id = call.query.queryItemValue(QStringLiteral("id"));
    return page(call, QStringLiteral("article"), QStringLiteral("头条"),
                QStringLiteral("<h1>头条文章</h1><p id=\"id\">%1</p>").arg(htmlEscape(id)),
                QStringLiteral("report('load', {id: document.getElementById('id').textContent});"));
}

HttpReply WebPagesService::indicatorIntroPage(const HttpCall& call)
{
    // "type=smc" selects the smart money entry. The report holds the raw query string, so it also
    // shows a type that fell back to the introduction.
    const Tutorial t = tutorialOf(tutorials(), call.query.queryItemValue(QStringLiteral("type")));
    return page(call, QStringLiteral("indicator-intro"), QString::fromUtf8(t.title),
                QStringLiteral("<h1>%1</h1><p>%2</p>").arg(QString::fromUtf8(t.title), QString::fromUtf8(t.text)),
                QStringLiteral("report('load', {type: location.search});"));
}

// The AI drawing tools' tutorial, one section per tool ("first" opens it).
HttpReply WebPagesService::aiPaintPage(const HttpCall& call)
{
    // All the sections are sent, and those not chosen get the hidden attribute. "first=vpc" leaves
    // only the vpc section visible and also gives the page its title.
    const Tutorial first = tutorialOf(aiTutorials(), call.query.queryItemValue(QStringLiteral("first")));
    QString body = QStringLiteral("<h1>%1</h1>").arg(QString::fromUtf8(first.title));
    for (const Tutorial& t : aiTutorials())
        body += QStringLiteral("<section id=\"%1\"%4><h2>%2</h2><p>%3</p></section>")
                    .arg(QLatin1String(t.key), QString::fromUtf8(t.title), QString::fromUtf8(t.text),
                         qstrcmp(t.key, first.key) == 0 ? QString() : QStringLiteral(" hidden"));
    return page(call, QStringLiteral("ai-paint"), QString::fromUtf8(first.title), body,
                QStringLiteral("report('load', {first: location.search});"));
}

// Sends both texts and lets the script pick one, because a browser does not send the fragment to
// the server. The keys of the titles object must equal the section ids: showSection() looks up an
// element for each key and would stop at one that does not exist.
HttpReply WebPagesService::privacyPage(const HttpCall& call)
{
    return page(call, QStringLiteral("privacy"), QStringLiteral("用户协议"),
                QStringLiteral("<section id=\"agreement\"><h1>用户协议</h1>%1</section>"
                               "<section id=\"privacy\"><h1>隐私政策</h1>%2</section>")
                    .arg(QString::fromUtf8(kAgreementText), QString::fromUtf8(kPrivacyText)),
                QString::fromLatin1(kFragmentSectionsScript).arg(QStringLiteral("agreement"),
                                                                  QStringLiteral("{agreement: '用户协议', privacy: '隐私政策'}")));
}

// The settings footer's four registration and licence entries, one section each.
HttpReply WebPagesService::licencePage(const HttpCall& call)
{
    // One loop fills both the sections and the titles object, which keeps ids and keys in step
    // when an entry is added.
    QString body;
    QStringList titles;
    for (const LicenceEntry& e : licenceEntries()) {
        body += QStringLiteral("<section id=\"%1\"><h1>%2</h1><p>%3</p></section>")
                    .arg(QLatin1String(e.id), QString::fromUtf8(e.title), QString::fromUtf8(e.text));
        // The title goes between apostrophes in the script without escaping, so it must not
        // contain an apostrophe or a backslash.
        titles << QStringLiteral("%1: '%2'").arg(QLatin1String(e.id), QString::fromUtf8(e.title));
    }
    // The default section has to be one of the entry ids, since the script takes the document
    // title from it when the fragment names none.
    return page(call, QStringLiteral("licence"), QStringLiteral("资质证照"), body,
                QString::fromLatin1(kFragmentSectionsScript)
                    .arg(QStringLiteral("telecom"), QLatin1Char('{') + titles.join(QStringLiteral(", ")) + QLatin1Char('}')));
}

// The table is fixed; the script reads the parameters, mostly from a query inside the fragment.
// With "#/board?symbol=XAU&night=1" it takes what follows the question mark, shows XAU and turns
// dark. "night" may also stand in the ordinary query. Each change of the fragment runs
// applyBoard() again and sends another load report.
HttpReply WebPagesService::proBoardPage(const HttpCall& call)
{
    return page(call, QStringLiteral("proBoard"), QStringLiteral("PRO指标"),
                QStringLiteral("<h1>PRO指标 <span id=\"symbol\"></span></h1>"
                               "<table id=\"board\"><tr><th>指标</th><th>信号</th><th>强度</th></tr>"
                               "<tr><td>趋势强度</td><td>偏多</td><td>72</td></tr>"
                               "<tr><td>多空比</td><td>1.35</td><td>中</td></tr>"
                               "<tr><td>主力持仓</td><td>增持</td><td>高</td></tr>"
                               "<tr><td>波动率</td><td>收窄</td><td>低</td></tr></table>"
                               "<p><button id=\"open\">查看指标并开通</button> <button id=\"more\">查看更多</button></p>"),
                QStringLiteral(R"JS(
function hashParams() {
  var h = location.hash || '', q = h.indexOf('?');
  return new URLSearchParams(q >= 0 ? h.substring(q + 1) : '');
}
function applyBoard() {
  var p = hashParams(), s = new URLSearchParams(location.search);
  document.getElementById('symbol').textContent = p.get('symbol') || '';
  if (p.get('night') === '1' || s.get('night') === '1') document.body.dataset.dark = 'true';
  report('load', {symbol: p.get('symbol'), night: p.get('night') || s.get('night'), groupId: p.get('groupId'), type: p.get('type')});
}
window.addEventListener('hashchange', applyBoard); applyBoard();
)JS"));
}

// The form posts JSON to "/login/web", passing on clientid and redirect from the page's own query,
// empty when absent. Success needs both status 200 and a callback in the data; otherwise the
// reply's message is shown. The callback is set through href rather than written into innerHTML,
// so it is not parsed as markup. The reports leave out the mobile number and password.
HttpReply WebPagesService::loginPage(const HttpCall& call)
{
    return page(call, QStringLiteral("webLogin"), QStringLiteral("登录 Quvio"),
                QStringLiteral("<h1>登录 Quvio</h1><form id=\"form\">"
                               "<p><label>手机号 <input id=\"mobile\" name=\"mobile\" autocomplete=\"username\"></label></p>"
                               "<p><label>密码 <input id=\"password\" name=\"password\" type=\"password\" autocomplete=\"current-password\"></label></p>"
                               "<p><button id=\"submit\" type=\"submit\">登录并返回客户端</button></p></form>"
                               "<p id=\"error\" style=\"color:#e14454\"></p>"
                               "<p>测试账号见模拟器的账号文件（tools/sim/data/accounts.json）。</p>"),
                QStringLiteral(R"JS(
var q = new URLSearchParams(location.search);
if (q.get('dark') === '1') document.body.dataset.dark = 'true';
report('load', {clientid: q.get('clientid'), redirect: q.get('redirect'), dark: q.get('dark')});
document.getElementById('form').addEventListener('submit', function (e) {
  e.preventDefault();
  var body = {mobile: document.getElementById('mobile').value, password: document.getElementById('password').value,
              clientid: q.get('clientid') || '', redirect: q.get('redirect') || ''};
  fetch('/login/web', {method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(body)})
    .then(function (r) { return r.json(); })
    .then(function (j) {
      if (j.status === 200 && j.data && j.data.callback) {
        document.getElementById('error').textContent = '';
        // The browser asks before it opens the app; the link is there when it does not.
        var done = document.createElement('p');
        done.innerHTML = '登录成功，正在返回客户端… <a id="done">打开 Quvio 客户端</a>';
        document.body.appendChild(done);
        document.getElementById('done').href = j.data.callback;
        report('callback', true);
        location.href = j.data.callback;
      } else {
        document.getElementById('error').textContent = j.message || '登录失败';
      }
    });
});
)JS"));
}

// The path line is filled in by the script, as only the browser knows the fragment. Setting it
// through textContent keeps it plain text.
HttpReply WebPagesService::openedPage(const HttpCall& call, const OpenedPage& p)
{
    const QString title = QString::fromUtf8(p.title);
    return page(call, QString::fromLatin1(p.name), title,
                QStringLiteral("<h1>%1</h1><p id=\"where\"></p><p>模拟页面，内容为合成数据。</p>").arg(htmlEscape(title)),
                QStringLiteral(R"JS(
document.getElementById('where').textContent = location.pathname + location.search + location.hash;
report('load', {title: document.title, search: location.search, hash: location.hash});
)JS"));
}

// For "/article/12" the title is the heading, a space and "12". It is escaped for the body here
// but handed to page() raw, because page() escapes it again for the title element.
HttpReply WebPagesService::articlePage(const HttpCall& call, const char* name, const char* heading)
{
    const QString title = QString::fromUtf8(heading) + QLatin1Char(' ') + call.rest;
    return page(call, QString::fromLatin1(name), title,
                QStringLiteral("<h1>%1</h1><p>模拟文章，内容为合成数据。</p>").arg(htmlEscape(title)),
                QStringLiteral("report('load', {title: document.title});"));
}

// Counts its requests in faviconGets; they do not appear in gets, since no page is built.
HttpReply WebPagesService::faviconReply()
{
    ++faviconGets;
    return HttpReply::text(favicon(), 200, "image/x-icon");
}

// Pages on the files host.

HttpReply WebPagesService::captchaPage(const HttpCall& call)
{
    // Every load takes a new number, so a reload gives a different pair and leaves the earlier
    // ticket valid until it is used.
    ++m_serial;
    const QString ticket = QStringLiteral("sim-ticket-%1").arg(m_serial);
    const QString randstr = QStringLiteral("sim-rand-%1").arg(m_serial);
    ordered_json result{{"ret", captcha.ret}, {"ticket", ticket.toStdString()}};
    // Without withRandstr the field is absent from the result, not empty.
    if (captcha.withRandstr)
        result["randstr"] = randstr.toStdString();
    // Only a passing result that carries its randstr is remembered. For a result with another ret,
    // takeTicket() finds nothing and refuses the ticket the page handed out.
    if (captcha.ret == 0 && captcha.withRandstr)
        m_tickets.insert(ticket, randstr);
    return page(call, QStringLiteral("captcha"), QStringLiteral("安全验证"),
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
}

// Once the FeedbackBridge channel exists, the script sends a well-formed message and, after its
// answer, a text that is not JSON. Chaining the two keeps the reports in order: "answer" first,
// then "answerBad". The query is reported at once, whether or not a channel ever appears.
HttpReply WebPagesService::feedbackPage(const HttpCall& call)
{
    return page(call, QStringLiteral("feedback"), QStringLiteral("意见反馈"),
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
}

// The controls: what the pages reported and asked for, and the next captcha.

HttpReply WebPagesService::reportControl(const HttpCall& call)
{
    const ordered_json b = call.json();
    // Each contains() has to come before the lookup of the same key, because [] on a constant
    // object must not be used with a key it lacks.
    if (!b.is_object() || !b.contains("page") || !b["page"].is_string() || !b.contains("key") || !b["key"].is_string())
        return HttpReply::envelope(nullptr, 400, QStringLiteral("page and key wanted"));
    // The value may be of any JSON type, and one left out is stored as null.
    reports << Report{QString::fromStdString(b["page"].get<std::string>()), QString::fromStdString(b["key"].get<std::string>()),
                      b.value("value", ordered_json())};
    return HttpReply::envelope(nullptr);
}

// Lists the reports in order of arrival. Reading does not clear them, so a second call repeats the
// earlier ones.
HttpReply WebPagesService::reportsReply() const
{
    ordered_json list = ordered_json::array();
    for (const Report& r : reports)
        list.push_back({{"page", r.page.toStdString()}, {"key", r.key.toStdString()}, {"value", r.value}});
    return HttpReply::envelope(list);
}

// Like the reports, the log is not emptied by reading. It covers the pages of both hosts, as they
// share page().
HttpReply WebPagesService::getsReply() const
{
    ordered_json list = ordered_json::array();
    for (const PageGet& g : gets)
        list.push_back({{"path", g.path.toStdString()}, {"query", g.query.toStdString()}, {"cookie", g.cookie.toStdString()}});
    return HttpReply::envelope(list);
}

// {"ret": 0, "randstr": true, "auto": true}
HttpReply WebPagesService::captchaControl(const HttpCall& call)
{
    // Each call sets all three values, and those left out return to their defaults, so an empty
    // object restores a passing, automatic captcha. The settings apply to every captcha page
    // served until the next call.
    const ordered_json b = call.json();
    if (!b.is_object())
        return HttpReply::envelope(nullptr, 400, QStringLiteral("object wanted"));
    try {
        captcha.ret = b.value("ret", 0);
        captcha.withRandstr = b.value("randstr", true);
        captcha.automatic = b.value("auto", true);
    } catch (const std::exception&) {
        // value() falls back to the default only for an absent key. A present one of an unsuitable
        // type, such as a text for ret, makes it throw and ends here.
        return HttpReply::envelope(nullptr, 400, QStringLiteral("ret: integer, randstr and auto: booleans"));
    }
    return HttpReply::envelope(nullptr);
}

void WebPagesService::install(RouteTable& routes)
{
    routes.add("GET", QStringLiteral("/"), [this](const HttpCall& c) { return vipPage(c); });
    routes.add("GET", QStringLiteral("/vip/second"), [this](const HttpCall& c) { return vipSecondPage(c); });
    routes.add("GET", QStringLiteral("/webapp/details.html"), [this](const HttpCall& c) { return articleDetailsPage(c); });
    // The ordinary and the test address of the introduction share one handler, so they differ only
    // in the path logged in gets.
    for (const char* intro : {"/activities/2025/indicator_intro/index.html", "/activities/2025/indicator_intro/test/index.html"})
        routes.add("GET", QString::fromLatin1(intro), [this](const HttpCall& c) { return indicatorIntroPage(c); });
    routes.add("GET", QStringLiteral("/app_pages/pages/AIPaint/index.html"), [this](const HttpCall& c) { return aiPaintPage(c); });
    routes.add("GET", QStringLiteral("/privacy/index.html"), [this](const HttpCall& c) { return privacyPage(c); });
    routes.add("GET", QStringLiteral("/about/licence.html"), [this](const HttpCall& c) { return licencePage(c); });
    routes.add("GET", QStringLiteral("/files/quvioclient/config/index.html"), [this](const HttpCall& c) { return captchaPage(c); });
    routes.add("GET", QStringLiteral("/files/quvioclient/dist/feedback/index.html"), [this](const HttpCall& c) { return feedbackPage(c); });
    // Each handler captures its own copy of the row, so it does not depend on the loop variable.
    for (const OpenedPage& p : openedPages())
        routes.add("GET", QString::fromLatin1(p.path), [this, p](const HttpCall& c) { return openedPage(c, p); });
    routes.add("GET", QStringLiteral("/vip_quote_board/index.html"), [this](const HttpCall& c) { return proBoardPage(c); });
    routes.add("GET", QStringLiteral("/login/index.html"), [this](const HttpCall& c) { return loginPage(c); });
    // Article pages by id, and the article site's topics ("/topic/<id>"; the important-events
    // topic above is an exact route and wins).
    for (const auto& [prefix, name, heading] : {std::tuple{"/article/", "article", "文章"}, std::tuple{"/topic/", "articleTopic", "专题"}})
        routes.addPrefix("GET", QString::fromLatin1(prefix), [this, name, heading](const HttpCall& c) { return articlePage(c, name, heading); });
    routes.add("GET", QStringLiteral("/favicon.ico"), [this](const HttpCall&) { return faviconReply(); });
    // The scripts post to this path without a host, so it must be reachable on whichever host and
    // port served the page.
    routes.add("POST", QStringLiteral("/__sim/web/report"), [this](const HttpCall& c) { return reportControl(c); });
    routes.add("GET", QStringLiteral("/__sim/web/reports"), [this](const HttpCall&) { return reportsReply(); });
    routes.add("GET", QStringLiteral("/__sim/web/gets"), [this](const HttpCall&) { return getsReply(); });
    routes.add("POST", QStringLiteral("/__sim/web/captcha"), [this](const HttpCall& c) { return captchaControl(c); });
}

} // namespace sim
