// The market detail's PRO tab in the real browser engine, against a page quvio-sim serves:
// the installed page makes the browser, gets the script interface, and a call from the page
// comes back with the app's reply.
#include "app/account/userinfomag.h"
#include "app/detail/probrowserpage.h"
#include "app/detail/proview.h"
#include "corekit/localstorageutil.h"
#include "sim/simserver.h"
#include "testenv.h"
#include "uikit/skinmgr.h"
#include "webengine/webenginehost.h"
#include "webpane/webviewcontroller.h"
#include "webpane/webviewmanager.h"

#include <QTest>

namespace {

// Drives the PRO page in a real engine, with an in-process server standing behind QUVIO_WEB_URL.
// The fixture starts the server, installs the engine host and swaps the page factory, and the test
// then builds a ProView, polls the page through evaluate() until its script interface is there,
// makes one call and reads the reply from a page global. The view has to exist before controller()
// or evaluate() is used, because both reach the engine through it.
constexpr int kProPageWait = 15000;

const char* const kProPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>PRO</title></head>
<body><div>PRO</div><script>
window.setJsApiCallbackData = function (d) { window.__identity = d; };
</script></body></html>)";

class ProEnginePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        hadWeb = qEnvironmentVariableIsSet("QUVIO_WEB_URL");
        // qgetenv gives an empty value both for an unset and for an empty variable, so hadWeb is
        // what tells TearDown whether to restore or to unset.
        oldWeb = qgetenv("QUVIO_WEB_URL");
        qputenv("QUVIO_WEB_URL", server.httpBase().toUtf8());
        corekit::LocalStorageUtil::init(dirs.supportDir());
        server.addFile(QStringLiteral("pro/index.html"), QByteArray(kProPage));
        webpane::WebviewManager::instance().resetForTests();
        host = std::make_unique<webengine::WebEngineHost>();
        host->install();
        // The setter returns the factory it replaces, which is kept for TearDown to put back.
        oldFactory = app::detail::setProWebPageFactory([](QWidget* p) { return app::detail::makeBrowserProPage(p); });
    }
    void TearDown() override
    {
        // The view goes while the engine host is still installed, and the short wait runs the
        // event loop once more before the host is destroyed.
        view.reset();
        QTest::qWait(20);
        app::detail::setProWebPageFactory(std::move(oldFactory));
        host.reset();
        webpane::WebviewManager::instance().resetForTests();
        if (hadWeb)
            qputenv("QUVIO_WEB_URL", oldWeb);
        else
            qunsetenv("QUVIO_WEB_URL");
        app::SkinMgr::setSkinIndex(0);
    }
    webpane::WebViewController* controller() const
    {
        // The cast is unchecked and relies on the factory set in SetUp, which makes its pages with
        // makeBrowserProPage.
        return static_cast<app::detail::BrowserProPage*>(view->page())->controller();
    }
    QVariant evaluate(const QString& script)
    {
        QVariant out;
        bool done = false;
        // The result arrives by callback, so the event loop runs until done is set. On a timeout
        // the expectation fails and an invalid QVariant is returned.
        controller()->evaluateJavascript(script, view.get(), [&](const QVariant& v) { out = v; done = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kProPageWait)) << script.toStdString();
        return out;
    }

    testkit::ScopedTestDirs dirs;
    sim::SimServer server;
    QByteArray oldWeb;
    bool hadWeb = false;
    std::unique_ptr<webengine::WebEngineHost> host;
    app::detail::ProWebPageFactory oldFactory;
    std::unique_ptr<app::detail::ProView> view;
};

} // namespace

TEST_F(ProEnginePage, ThePageGetsTheInterfaceAndItsCallsAreAnswered)
{
    view = std::make_unique<app::detail::ProView>(server.httpBase() + QStringLiteral("/files/pro/index.html"), nullptr,
                                                  [](const QString&) {});
    view->resize(414, 600);
    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->page()->isReady(); }, kProPageWait));
    ASSERT_TRUE(QTest::qWaitFor([&] { return evaluate(QStringLiteral("typeof window.QuvioApp")).toString() == QLatin1String("object"); },
                                kProPageWait));
    // The reply comes after the script has ended, so it is parked in window.__reply as JSON text;
    // the closing 1 gives the script a plain value to return.
    evaluate(QStringLiteral("window.QuvioApp.getAppWebTheme(function(e, r){ window.__reply = JSON.stringify(r); }); 1"));
    QString reply;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Until the callback has run, the expression gives an empty string, which keeps the wait
        // going.
        reply = evaluate(QStringLiteral("window.__reply || ''")).toString();
        return !reply.isEmpty();
    }, kProPageWait));
    EXPECT_EQ(reply, QStringLiteral(R"({"code":200,"message":"success"})"));
    EXPECT_EQ(host->browserCount(), 1);
    view.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->browserCount() == 0; }, kProPageWait));
}
