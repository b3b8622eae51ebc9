/*
 * Starts the float window's engine from the arguments it was launched with. initialize applies the
 * saved appearance and membership, seeds the news cache, sets up the skin and image cache, and
 * then builds the page and, given a window id, the channel to the main window. The order matters:
 * seedNews reads a setting that the window state has just filled in. The returned Running holds
 * the channel and the page, so the caller has to keep it for as long as the window is in use.
 */
#include "app/windows/subwindowinitializer.h"

#include "app/account/openwebviewmag.h"
#include "app/account/userinfomag.h"
#include "app/core/collectdatamag.h"
#include "app/news/newsmajorrequest.h"
#include "app/newsview/newsitemviews.h"
#include "app/windows/subnewsmag.h"
#include "app/windows/subtomainchannel.h"
#include "app/windows/subwindownewshandoff.h"
#include "app/windows/subwindowpage.h"
#include "app/windows/subwindowrecords.h"
#include "corekit/console.h"
#include "platform/platform.h"
#include "uikit/imagecacheutil.h"
#include "uikit/skinmgr.h"
#include "uikit/skinqtpalette.h"

#include <QCoreApplication>

namespace app {
namespace {

void initTrace(const QString& line) { corekit::Console::info(line); }

} // namespace

SubWindowInitializer::Running::~Running()
{
    // The request function holds a raw pointer to the channel, so it is cleared here, before the
    // members are destroyed; a later request would otherwise reach a dead channel.
    OpenWebViewMag::instance().setMainWindowRequest({});
    delete page.data();
}

void SubWindowInitializer::seedNews(const ordered_json& map)
{
    // The sources are tried in order and the first that applies ends the search: the request for
    // important items, then the handoff, then the single item in the arguments. In important-only
    // mode the other two are not consulted, even if the request brings nothing.
    if (SubWindowAppearance::instance().onlyPushImportant()) {
        NewsMajorRequestMag::instance().reqImportantQuvioNow([](QList<NewsModelPtr> items) {
            SubNewsMag::instance().replaceImportantCacheNewestFirst(items);
            initTrace(QStringLiteral("子窗口只看重要：已从接口加载 %1 条").arg(SubNewsMag::instance().importantItems().size()));
        });
        return;
    }
    const QList<NewsModelPtr> handoff = SubWindowNewsHandoff::read();
    if (!handoff.isEmpty()) {
        SubNewsMag::instance().seedCacheNewestFirst(handoff);
        initTrace(QStringLiteral("子窗口已从 handoff 加载 %1 条快讯").arg(handoff.size()));
        return;
    }
    // Anything but an object goes straight to end(), so the test below covers a wrong type, a
    // missing key, a value that is no string and an empty one.
    auto news = map.is_object() ? map.find("newsJson") : map.end();
    if (news != map.end() && news->is_string() && !news->get<std::string>().empty()) {
        const QByteArray text = QByteArray::fromStdString(news->get<std::string>());
        // By default Qt skips characters that are not Base64 and decodes the rest; with this
        // option damaged text is reported as an error and does not reach the JSON parser.
        const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            initTrace(QStringLiteral("解析新闻 JSON 失败: invalid Base64"));
            return;
        }
        const auto parsed = corekit::parseJsonText(*decoded);
        if (!parsed.ok() || !parsed.value.is_object()) {
            initTrace(QStringLiteral("解析新闻 JSON 失败: ") + (parsed.ok() ? QStringLiteral("not an object") : parsed.errorText));
            return;
        }
        if (auto item = NewsModel::fromJsonForBroadcast(parsed.value)) {
            // Shared ownership lets the cache and the trace below use the same item.
            auto ptr = std::make_shared<NewsModel>(std::move(*item));
            SubNewsMag::instance().addToCache(ptr);
            initTrace(QStringLiteral("子窗口已解析并缓存最新新闻: ") + ptr->id);
        } else {
            initTrace(QStringLiteral("从 JSON 创建 NewsModel 失败"));
        }
        return;
    }
    initTrace(QStringLiteral("未收到 handoff 且无新闻参数"));
}

std::unique_ptr<SubWindowInitializer::Running> SubWindowInitializer::initialize(const std::optional<ordered_json>& map)
{
    CollectDataMag::instance().setSubWindowEngine(true);
    initTrace(QStringLiteral("========== 子窗口启动 =========="));
    // No map reads as an empty object, so the lookups below find nothing and the defaults stand.
    const ordered_json args = map.value_or(ordered_json::object());
    std::optional<qint64> windowId;
    if (auto it = args.find("windowId"); it != args.end() && it->is_number_integer())
        windowId = it->get<qint64>();
    (void)parseSubWindowKindWire(args.value("subWindowKind", ordered_json()));

    auto& look = SubWindowAppearance::instance();
    int themeIndex = 0;
    bool pinned = false;
    // Each setting is taken by itself: a missing key or a value of the wrong type leaves that one
    // at its default and does not stop the others.
    if (auto state = args.find("windowState"); state != args.end() && state->is_object()) {
        if (auto v = state->find("isAlwaysOnTop"); v != state->end() && v->is_boolean())
            pinned = v->get<bool>();
        if (auto v = state->find("opacity"); v != state->end() && v->is_number())
            look.setBackgroundOpacity(v->get<double>());
        if (auto v = state->find("cardColorMode"); v != state->end() && v->is_boolean())
            look.setCardColorMode(v->get<bool>());
        if (auto v = state->find("onlyPushImportant"); v != state->end() && v->is_boolean())
            look.setOnlyPushImportant(v->get<bool>());
        if (auto v = state->find("fontShadow"); v != state->end() && v->is_boolean())
            look.setFontShadow(v->get<bool>());
        // Any JSON number will do, and the fraction is cut off: 2 and 2.0 both give 2.
        if (auto v = state->find("themeIndex"); v != state->end() && v->is_number())
            themeIndex = static_cast<int>(v->get<double>());
    }
    if (auto plus = args.find("isPlusMember"); plus != args.end()) {
        // Membership may come as a boolean or as a number, where 0 means no and anything else yes.
        // Other types leave it unchanged.
        if (plus->is_boolean())
            UserInfoMag::instance().applySubEnginePlusMembership(plus->get<bool>());
        else if (plus->is_number())
            UserInfoMag::instance().applySubEnginePlusMembership(plus->get<double>() != 0);
    }
    // Must follow the window state above, because seedNews chooses its source by
    // onlyPushImportant.
    seedNews(args);

    initTrace(QStringLiteral("准备运行子窗口应用..."));
    // The index is set before the application begins to follow the skin and before the page is
    // built, so neither starts from another theme.
    SkinMgr::setSkinIndex(themeIndex);
    followSkinInApplication(qApp);
    ImageCacheUtil::configureImageCache();

    auto running = std::make_unique<Running>();
    // Without an id there is no main window to talk to, so neither the channel nor the web view
    // request is set up.
    if (windowId) {
        running->channel = std::make_unique<SubToMainChannel>(*windowId);
        // The function below captures this raw pointer, as the unique_ptr stays with Running,
        // whose destructor withdraws the function first.
        SubToMainChannel* channel = running->channel.get();
        OpenWebViewMag::instance().setMainWindowRequest([channel](const QString& id, const QString& title, const QString& url) {
            channel->requestLaunchQuvioWebView(id, title, url);
        });
    }
    auto* page = new SubWindowPage(windowId);
    // Its flags before its first show: on X11 a later change makes the native window again.
    // A news window always stays off the task bar; a restored one may be pinned.
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
    if (pinned)
        flags |= Qt::WindowStaysOnTopHint;
    page->setWindowFlags(flags);
    // Closing the window deletes the page, and its destroyed signal then ends the event loop with
    // code 0 through the connection below.
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->setWindowTitle(QStringLiteral("Quvio"));
    page->resize(int(SubWindowDefaultSize::width), int(SubWindowDefaultSize::height));
    // The window is this engine: it ends with it.
    QObject::connect(page, &QObject::destroyed, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    running->page = page;
    auto& engine = platform::Platform::instance().multiWindows();
    engine.attachWindow(page);
    // Started by the main window, it waits for its frame and show; on its own it shows now.
    if (!windowId)
        page->show();
    initTrace(QStringLiteral("子窗口应用已启动"));
    // Dropping the result deletes a page that is still open, which also asks the application to
    // exit.
    return running;
}

} // namespace app
