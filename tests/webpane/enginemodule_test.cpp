// The browser engine module: nothing of the engine is mapped until the first call, which
// loads the built module from the plug-in folders; without a module every call fails.
#include "platform/methodchannel.h"
#include "platform/platform.h"
#include "webpane/browsersurfaces.h"
#include "webpane/enginemodule.h"
#include "webpane/webviewcontroller.h"
#include "webpane/webviewmanager.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

using webpane::EngineModule;
using webpane::WebviewManager;

namespace {

constexpr int kModulePageWait = 15000;

// As the app's main() does: the engine, loaded after the application exists, draws through
// the context the application shares, which must be asked for before it is made.
[[maybe_unused]] const bool kSharesContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

bool engineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

platform::MethodChannel moduleChannel()
{
    return platform::MethodChannel(platform::Platform::instance().channels().pluginEnd(), QStringLiteral("webpane"));
}

struct ModuleManagerReset {
    ModuleManagerReset() { WebviewManager::instance().resetForTests(); }
    ~ModuleManagerReset()
    {
        moduleChannel().setMethodCallHandler({});
        WebviewManager::instance().resetForTests();
    }
};

} // namespace

// A loaded module stays mapped and answers every later call for the life of the process, so
// where an earlier test of this program loaded it, this one runs again in a process of its own.
TEST(EngineModule, WithoutTheModuleOrItsOwnerEveryCallFailsAsNoBackend)
{
    if (engineMapped() && !qEnvironmentVariableIsSet("ORVANTA_ENGINE_MODULE_CHILD")) {
        const ::testing::TestInfo* self = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVANTA_ENGINE_MODULE_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(self->test_suite_name()), QLatin1String(self->name()))});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return;
    }
    ModuleManagerReset reset;
    ASSERT_FALSE(EngineModule::isLoaded());
    QTemporaryDir empty;
    {
        QObject owner;
        EngineModule::installLazily(&owner, {empty.path()});
        for (int i = 0; i < 2; ++i) {
            const webpane::ReadyPtr r = WebviewManager::instance().initialize();
            QTRY_VERIFY(!r->isPending());
            EXPECT_TRUE(r->isFailed());
            EXPECT_TRUE(EngineModule::lastError().contains(QStringLiteral("libwebengine_module.so not found")))
                << EngineModule::lastError().toStdString();
        }
    }
    {
        auto owner = std::make_unique<QObject>();
        EngineModule::installLazily(owner.get());
        owner.reset();
        const webpane::ReadyPtr r = WebviewManager::instance().initialize();
        QTRY_VERIFY(!r->isPending());
        EXPECT_TRUE(r->isFailed());
    }
    EXPECT_FALSE(EngineModule::isLoaded());
    EXPECT_FALSE(engineMapped());
}

TEST(EngineModule, FirstCallLoadsTheModuleWhoseBrowserShowsThePage)
{
    ModuleManagerReset reset;
    auto owner = std::make_unique<QObject>();
    EngineModule::installLazily(owner.get());
    EXPECT_FALSE(engineMapped());
    EXPECT_FALSE(EngineModule::isLoaded());

    const webpane::ReadyPtr r = WebviewManager::instance().initialize();
    QTRY_VERIFY_WITH_TIMEOUT(!r->isPending(), kModulePageWait);
    ASSERT_TRUE(r->isDone()) << EngineModule::lastError().toStdString();
    EXPECT_TRUE(EngineModule::isLoaded());
    EXPECT_TRUE(engineMapped());

    QWidget holder;
    webpane::WebViewController* c = WebviewManager::instance().createWebView(nullptr, &holder);
    c->initialize(QStringLiteral("data:text/html,<title>from the module</title>"));
    QTRY_VERIFY_WITH_TIMEOUT(c->value(), kModulePageWait);
    // The module fills the app's surface table, not a copy of its own.
    webpane::BrowserSurface* surface = webpane::BrowserSurfaces::instance().find(c->textureId());
    ASSERT_NE(surface, nullptr);
    QWidget* view = surface->widget();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->inherits("QWebEngineView"));
    QTRY_COMPARE_WITH_TIMEOUT(view->property("title").toString(), QStringLiteral("from the module"), kModulePageWait);

    c->dispose();
    QTRY_COMPARE(webpane::BrowserSurfaces::instance().find(c->textureId()), nullptr);
    // The backend goes with its owner and stops answering.
    owner.reset();
    EXPECT_FALSE(platform::Platform::instance().channels().pluginEnd().hasHandler(QStringLiteral("webpane")));
}
