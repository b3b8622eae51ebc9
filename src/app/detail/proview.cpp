/*
 * Shows web pages inside the app and, for the PRO page, answers the messages it sends. ProView
 * opens its page on first showing, passes it the app's identity at load start, and adds the
 * message channel and the interface script after load end. Channel messages go to ProBridge, which
 * decodes them, acts through its opener and runner callbacks and returns a reply for the page.
 * WatchToolView is simpler: it wraps a ready-made panel and has no bridge. Both put the skin into
 * the address and load anew when it changes.
 */
#include "app/detail/proview.h"

#include "app/account/accounthttp.h"
#include "app/account/openwebviewmag.h"
#include "app/account/userinfomag.h"
#include "app/core/appinfo.h"
#include "app/core/systeminfoservice.h"
#include "corekit/logutils.h"
#include "uikit/skinmgr.h"
#include "webpane/webviewcontroller.h"
#include "webpane/webviewpanel.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace app::detail {

namespace {

// Created on first use, so a factory can be installed at any point of startup. It is shared by all
// views and read when a view starts its page.
ProWebPageFactory& proPageFactory()
{
    static ProWebPageFactory factory;
    return factory;
}

QString proJsonText(const ordered_json& j) { return QString::fromUtf8(corekit::dumpJson(j)); }

// Names the JSON kind for the error text. Objects are not told apart and would come out as
// "String"; the caller gets here with non-objects.
QString proKindOf(const ordered_json& v)
{
    if (v.is_array())
        return QStringLiteral("List");
    if (v.is_number())
        return QStringLiteral("num");
    if (v.is_boolean())
        return QStringLiteral("bool");
    if (v.is_null())
        return QStringLiteral("Null");
    return QStringLiteral("String");
}

// Thrown while decoding a message and caught in handleMessage, where its text becomes both the log
// line and the error reply.
struct ProFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The service's web host, the token's and the interception's own domain.
QString proWebHost() { return QUrl(AccountHosts::baseUrl(AccountHost::Web)).host(); }

QToolButton* proRefreshButton(QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setIcon(QIcon(QStringLiteral(":/assets/svg/refresh.svg")));
    b->setIconSize(QSize(22, 22));
    b->setToolTip(QStringLiteral("刷新"));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(30, 30);
    return b;
}

} // namespace

ProWebPageFactory setProWebPageFactory(ProWebPageFactory factory)
{
    // The previous factory is returned, so a caller can put it back later. Pages already open are
    // not affected.
    return std::exchange(proPageFactory(), std::move(factory));
}

// ---------------------------------------------------------------- helpers

QString jsStringLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u'\b': out += QLatin1String("\\b"); break;
        case u'\f': out += QLatin1String("\\f"); break;
        default:
            if (u < 0x20 || u == 0x2028 || u == 0x2029 || u == u'<')
                out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// Gives the address its night value. For dark, "page" becomes "page?night=1" and
// "page?night=0&a=1" becomes "page?night=1&a=1&night=1". A value is appended on every call, so
// pass the bare address and not an earlier result.
QString urlWithNight(const QString& url, bool dark)
{
    const QString value = dark ? QStringLiteral("1") : QStringLiteral("0");
    // An address made under the other skin already names its night; the page reads the first
    // one, so every earlier value is set to the skin shown now.
    static const QRegularExpression earlier(QStringLiteral("([?&])night=[^&#]*"));
    QString out = url;
    out.replace(earlier, QStringLiteral("\\1night=") + value);
    return out + (out.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + QStringLiteral("night=") + value;
}

// ---------------------------------------------------------------- bridge

ProBridge::ProBridge(Opener opener, Runner runner) : m_opener(std::move(opener)), m_runner(std::move(runner)) {}

bool ProBridge::currentUrlIsOwnDomain() const
{
    const QString host = QUrl(m_currentUrl).host().toLower();
    QString own = proWebHost().toLower();
    if (own.startsWith(QLatin1String("www.")))
        own = own.mid(4);
    return !own.isEmpty() && (host == own || host == QStringLiteral("www.") + own);
}

// The token is filled in just for a page on the service's own domain; elsewhere the field is there
// but empty. The answer depends on the current URL, so that has to be set first.
ordered_json ProBridge::identity() const
{
    const QString token = currentUrlIsOwnDomain() ? UserInfoMag::instance().token() : QString();
    return {{"appVer", (QStringLiteral("win_base_") + AppInfo::version()).toStdString()},
            {"token", token.toStdString()},
            {"udid", SystemInfoService::getOrCreateLocalUuid().toStdString()}};
}

// Builds a script that hands the identity to the page as JSON text, not as an object. If the page
// has not defined its callback yet, the script tries once more after 100 ms and then gives up.
QString ProBridge::identityScript() const
{
    const ordered_json map = {{"getAppUserInfos", identity()}};
    // The map goes in as one string literal, so no value can end the script early.
    return QStringLiteral("(function(){var d=%1;function f(){if(typeof window.setJsApiCallbackData==='function')"
                          "{window.setJsApiCallbackData(d);return true;}return false;}"
                          "if(!f()){setTimeout(f,100);}})();")
        .arg(jsStringLiteral(proJsonText(map)));
}

// Decodes a message, runs it and builds the reply. Code 200 means the message was decoded and
// dispatched: an unknown method or a bad argument is logged and still answered with 200.
// Exceptions end here as a 500 reply and do not reach the browser's callback.
ProBridge::Outcome ProBridge::handleMessage(const QString& message)
{
    try {
        QString text = message.trimmed();
        corekit::LogUtils::i(QStringLiteral("[ProView] 收到消息 (%1): %2").arg(text.size()).arg(text));
        // The message may arrive as a JSON string holding JSON. One layer is taken off here and
        // one more below if the parsed value is again a string. A failure here is passed over,
        // because the next parse reports it.
        if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'))) {
            const auto once = corekit::parseJsonText(text.toUtf8());
            if (once.ok() && once.value.is_string())
                text = QString::fromStdString(once.value.get<std::string>());
        }
        auto parsed = corekit::parseJsonText(text.toUtf8());
        if (!parsed.ok())
            throw ProFailure("JSON 解析失败: " + parsed.errorText.toStdString());
        ordered_json value = parsed.value;
        if (value.is_string()) {
            auto twice = corekit::parseJsonText(QByteArray::fromStdString(value.get<std::string>()));
            if (!twice.ok())
                throw ProFailure("双重编码解析失败: " + twice.errorText.toStdString());
            value = twice.value;
        }
        if (!value.is_object())
            throw ProFailure(("消息格式错误: 期望 Map，实际 " + proKindOf(value) + ", 值: " + proJsonText(value)).toStdString());
        const auto m = value.find("method");
        QString method;
        // A missing or null method stays empty and ends in the unknown branch; one that is not a
        // string is used as its JSON text, so 5 becomes "5".
        if (m != value.end() && !m->is_null())
            method = m->is_string() ? QString::fromStdString(m->get<std::string>()) : proJsonText(*m);
        const auto a = value.find("args");
        dispatch(method, a == value.end() ? ordered_json() : *a);
        return {false, proJsonText({{"code", 200}, {"message", "success"}})};
    } catch (const std::exception& e) {
        const QString why = QString::fromUtf8(e.what());
        corekit::LogUtils::e(QStringLiteral("[ProView] ") + why);
        return {true, proJsonText({{"code", 500}, {"message", ("error: " + why).toStdString()}})};
    }
}

// Runs one decoded message. Methods that answer the page do so by running a script later, apart
// from the reply that handleMessage returns.
void ProBridge::dispatch(const QString& method, const ordered_json& args)
{
    const auto log = [](const QString& line) { corekit::LogUtils::i(QStringLiteral("[ProView] ") + line); };
    if (method == QLatin1String("openUrl")) {
        // The order matters: contains() needs an object, and reading a missing key from a const
        // JSON value is undefined.
        if (!args.is_object() || !args.contains("url") || !args["url"].is_string()) {
            corekit::LogUtils::e(QStringLiteral("[ProView] 打开 URL 失败: 参数格式错误，args=") + proJsonText(args));
            return;
        }
        open(QString::fromStdString(args["url"].get<std::string>()));
    } else if (method == QLatin1String("onButtonClick")) {
        onButtonClick(args);
    } else if (method == QLatin1String("openAppLoginView")) {
        log(QStringLiteral("打开登录页面"));
    } else if (method == QLatin1String("getAppWebTheme")) {
        const QString theme = SkinMgr::isDark() ? QStringLiteral("dark") : QStringLiteral("light");
        log(QStringLiteral("获取应用主题: ") + theme);
        // Asks first whether the page has the callback, since calling a missing function would
        // raise a script error there. The theme is the one at the time of the request.
        m_runner(QStringLiteral("typeof window.getAppWebThemeCallback === 'function'"), [this, theme](const QVariant& v) {
            if (v.toBool())
                m_runner(QStringLiteral("window.getAppWebThemeCallback(%1);").arg(jsStringLiteral(theme)), {});
        });
    } else if (method == QLatin1String("getAppUserInfos")) {
        m_runner(QStringLiteral("typeof window.getAppUserInfosCallback === 'function'"), [this](const QVariant& v) {
            if (!v.toBool())
                return;
            // Read when the probe answers and not at the request, so the token check uses the
            // address that is current by then.
            const ordered_json id = identity();
            const auto lit = [&id](const char* key) { return jsStringLiteral(QString::fromStdString(id[key].get<std::string>())); };
            // The three values are filled in by one arg() call, so a "%2" inside one of them is
            // not taken for a placeholder.
            m_runner(QStringLiteral("window.getAppUserInfosCallback(%1, %2, %3, \"com.quvio\", false);")
                         .arg(lit("udid"), lit("appVer"), lit("token")),
                     {});
        });
    } else if (method == QLatin1String("openAppWebViewWithNav") || method == QLatin1String("openKline")
               || method == QLatin1String("returnShareLink") || method == QLatin1String("uploadAppStatics")) {
        log(method + QStringLiteral(": ") + proJsonText(args));
    } else {
        log(QStringLiteral("未知的方法: ") + method);
    }
}

// Picks an address from the button's text. An address sent along wins over the built-in ones;
// without a matching word, it is the sole way to open something.
void ProBridge::onButtonClick(const ordered_json& args)
{
    if (!args.is_object()) {
        corekit::LogUtils::e(QStringLiteral("[ProView] 按钮点击参数格式错误: ") + proJsonText(args));
        return;
    }
    // A missing or null field gives an empty string, and other kinds give their JSON text, so a
    // tag of 7 reads "7".
    const auto textAt = [&args](const char* key) {
        auto it = args.find(key);
        if (it == args.end() || it->is_null())
            return QString();
        return it->is_string() ? QString::fromStdString(it->get<std::string>()) : proJsonText(*it);
    };
    const QString text = textAt("text");
    const QString url = textAt("url");
    corekit::LogUtils::i(QStringLiteral("[ProView] 按钮点击: %1 %2 %3 %4")
                             .arg(text, textAt("currentUrl"), textAt("className"), textAt("tag")));
    if (text.isEmpty()) {
        corekit::LogUtils::i(QStringLiteral("[ProView] 按钮文本为空，无法处理"));
        return;
    }
    const auto has = [&text](std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (text.contains(QString::fromUtf8(w)))
                return true;
        return false;
    };
    const QString web = AccountHosts::baseUrl(AccountHost::Web);
    // Tested before the general words: "查看指标" also contains "查看" and would otherwise lead to the
    // benefits page. "立即开通" matches through "开通" and opens the payment page.
    if (has({"查看指标并开通", "查看指标", "开通"}))
        open(url.isEmpty() ? web + QStringLiteral("/vip/payment/index.html") : url);
    else if (has({"查看更多", "查看", "更多"}) || has({"VIP", "会员"}))
        open(url.isEmpty() ? web + QStringLiteral("/vip/vip_benefit_intro/index.html") : url);
    else if (!url.isEmpty())
        open(url);
    else
        corekit::LogUtils::i(QStringLiteral("[ProView] 按钮文本: ") + text + QStringLiteral("，但未找到目标 URL，仅记录日志"));
}

// A throwing opener is logged here and goes no further, so the message that asked for it is still
// answered as handled.
void ProBridge::open(const QString& url)
{
    try {
        m_opener(url);
    } catch (const std::exception& e) {
        corekit::LogUtils::e(QStringLiteral("[ProView] 打开 URL 失败: ") + QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------- PRO view

ProView::ProView(QString url, QWidget* parent, ProBridge::Opener opener)
    : QWidget(parent), m_url(std::move(url)),
      m_bridge(opener ? std::move(opener) : ProBridge::Opener([](const QString& u) { OpenWebViewMag::instance().launchQuvioWebView(u, u); }),
               [this](const QString& script, ProWebPage::ScriptResult result) {
                   // A script for a page that is not ready is dropped, and its result callback is
                   // then not called.
                   if (m_page && m_page->isReady())
                       m_page->executeJavaScript(script, std::move(result));
               })
{
    setObjectName(QStringLiteral("ProView"));
    setProperty("pageUrl", m_url);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    m_refresh = proRefreshButton(this);
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_page && m_page->isReady())
            m_page->reload();
    });
    // The page takes its skin from the address alone: a switch loads it anew at the other
    // night value, now when shown, else on the next showing.
    SkinMgr::follow(this, [this] {
        // Before the first start there is nothing to reload, as start() reads the skin itself. An
        // unchanged address means the page already has the right skin.
        if (!m_started || urlWithNight(m_url, SkinMgr::isDark()) == m_urlWithNight)
            return;
        closePage();
        m_started = false;
        if (isVisible())
            start();
    });
}

// Closes the browser first, then takes the widget pointer while the page object still exists to
// give it. The pointer is guarded in case the widget goes away with the page; deleting null does
// nothing.
void ProView::closePage()
{
    if (!m_page)
        return;
    m_page->dispose();
    QPointer<QWidget> shown = m_page->widget();
    m_page.reset();
    delete shown.data();
}

// Disposes the page but leaves its widget, which sits in this view's layout and is deleted with
// the view's other children.
ProView::~ProView()
{
    if (m_page)
        m_page->dispose();
}

void ProView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Hiding and showing again keeps the page; it is started anew when a skin change has cleared
    // the flag.
    if (!m_started)
        start();
}

// Builds the page for the current skin. The flag is set first, so a start that gets no page is not
// repeated on each showing.
void ProView::start()
{
    m_started = true;
    m_urlWithNight = urlWithNight(m_url, SkinMgr::isDark());
    const ProWebPageFactory& factory = proPageFactory();
    if (factory)
        m_page = factory(this);
    if (!m_page) {
        corekit::LogUtils::e(QStringLiteral("[ProView] 没有安装浏览器页面，无法打开 ") + m_url);
        return;
    }
    layout()->addWidget(m_page->widget());
    // The page may report a load after this view is gone; the guarded pointer turns such a report
    // into nothing.
    QPointer<ProView> self(this);
    m_page->initialize(m_urlWithNight, ProWebPage::Events{[self](const QString& u) {
                                                               if (self)
                                                                   self->onLoadStart(u);
                                                           },
                                                           [self] {
                                                               if (self)
                                                                   self->onLoadEnd();
                                                           }});
    // The page's widget was added after the button and would lie over it.
    m_refresh->raise();
}

void ProView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the button 10 from the right edge: in a view 800 wide, the 30 wide button stands at x
    // 760.
    m_refresh->move(width() - m_refresh->width() - 10, 15);
    m_refresh->raise();
}

void ProView::onLoadStart(const QString& url)
{
    // Must come before identityScript(), which decides from this address whether the token goes
    // along. It is stored even when the page is not ready.
    m_bridge.setCurrentUrl(url);
    if (!m_page || !m_page->isReady())
        return;
    m_page->executeJavaScript(m_bridge.identityScript());
    ordered_json shown = m_bridge.identity();
    // The token is taken out of this copy before it is logged.
    shown.erase("token");
    corekit::LogUtils::i(QStringLiteral("onPageStarted getAppUserInfos ") + proJsonText(shown));
}

// Connects the page to the app once it has loaded: the channel comes first, so the script injected
// afterwards finds it in place.
void ProView::onLoadEnd()
{
    if (!m_page || !m_page->isReady())
        return;
    QPointer<ProView> self(this);
    m_page->setJavaScriptChannels({{QStringLiteral("JsApi"), [self](const QString& m, const QString& cb, const QString& frame) {
                                        if (self)
                                            self->onChannelMessage(m, cb, frame);
                                    }}});
    QTimer::singleShot(100, this, [this] {
        // Checked again, because a skin change may have closed the page during the 100 ms. The
        // timer itself is dropped with the view.
        if (!m_page || !m_page->isReady())
            return;
        m_page->executeJavaScript(ProBridge::interfaceScript(proWebHost()));
        corekit::LogUtils::i(QStringLiteral("已注入 JavaScript SDK 和链接拦截脚本"));
    });
}

// The reply carries the ids that came with the message, so it can be matched to the call and frame
// that sent it. The page is checked after handling, as it is needed just for the reply.
void ProView::onChannelMessage(const QString& message, const QString& callbackId, const QString& frameId)
{
    const ProBridge::Outcome out = m_bridge.handleMessage(message);
    if (m_page && m_page->isReady())
        m_page->sendJavaScriptChannelCallBack(out.error, out.reply, callbackId, frameId);
}

// ---------------------------------------------------------------- watch tool

WatchToolView::WatchToolView(QString url, QWidget* parent) : QWidget(parent), m_url(std::move(url))
{
    setObjectName(QStringLiteral("WatchToolView"));
    setProperty("pageUrl", m_url);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    // With no address there is a text label and nothing else: the early return leaves out the
    // button and the skin callback, so build() is not reached from here.
    if (m_url.isEmpty()) {
        auto* label = new QLabel(QStringLiteral("盯盘神器"), this);
        label->setAlignment(Qt::AlignCenter);
        SkinMgr::follow(label, [label] { label->setStyleSheet(QStringLiteral("color: %1;").arg(SkinMgr::primary().name())); });
        box->addWidget(label);
        m_empty = label;
        return;
    }
    m_refresh = proRefreshButton(this);
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_controller && m_controller->isCreated())
            m_controller->reload();
    });
    // The address carries the skin, so a skin change builds the panel anew.
    SkinMgr::follow(this, [this] { build(); });
}

// Replaces the panel with one for the current skin. The old panel goes first, so two browsers do
// not stand in the layout together.
void WatchToolView::build()
{
    if (m_panel)
        delete m_panel;
    // This pointer came from the old panel. It is cleared before the new panel is made, whose
    // callback sets it again; until then the refresh button does nothing.
    m_controller = nullptr;
    webpane::WebViewPanel::Options o;
    o.url = urlWithNight(m_url, SkinMgr::isDark());
    o.vipAuth = false;
    o.onWebViewCreated = [this](webpane::WebViewController* c) { m_controller = c; };
    m_panel = new webpane::WebViewPanel(std::move(o), this);
    layout()->addWidget(m_panel);
    m_refresh->raise();
}

void WatchToolView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // There is no button when the view was made without an address.
    if (m_refresh) {
        m_refresh->move(width() - m_refresh->width() - 10, 15);
        m_refresh->raise();
    }
}

} // namespace app::detail
