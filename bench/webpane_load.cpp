// A hosted page from nothing to its own script having run: a WebViewPanel (the webpane
// channel, the manager's "init" and its 300 ms settle, "create", the marker and the dark
// push) beside a bare engine view loading the same simulator page in the same run. The
// difference is what the channel and the panel's bridge cost a user opening a page.
#include "offscreenmain.h"

#include "sim/simserver.h"
#include "webengine/webenginehost.h"
#include "webpane/webviewmanager.h"
#include "webpane/webviewpanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <unistd.h>

namespace {

struct PageFixture {
    sim::SimServer server;
    std::unique_ptr<webengine::WebEngineHost> host;
    QWidget window;

    PageFixture()
    {
        server.start();
        host = std::make_unique<webengine::WebEngineHost>();
        host->install();
        window.resize(1280, 800);
        new QVBoxLayout(&window);
        window.show();
    }
    ~PageFixture()
    {
        host.reset();
        webpane::WebviewManager::instance().resetForTests();
    }
    [[nodiscard]] QString url() const { return server.httpBase() + QStringLiteral("/?quvio_desktop=1"); }
    [[nodiscard]] qsizetype loads()
    {
        qsizetype n = 0;
        for (const auto& r : server.webPages().reports)
            n += r.page == QLatin1String("vip") && r.key == QLatin1String("load");
        return n;
    }
    // Runs the event loop until the condition holds (or ten seconds passed).
    template <class Cond>
    static bool waitFor(Cond cond)
    {
        QElapsedTimer t;
        t.start();
        while (!cond() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        return cond();
    }
};

void BM_PanelToPageScript(benchmark::State& state)
{
    PageFixture& f = benchmain::appFixture<PageFixture>();
    for (auto _ : state) {
        const qsizetype before = f.loads();
        webpane::WebViewPanel::Options o;
        o.url = f.url();
        auto* panel = new webpane::WebViewPanel(std::move(o), &f.window);
        f.window.layout()->addWidget(panel);
        if (!PageFixture::waitFor([&] { return f.loads() > before; }))
            state.SkipWithError("the page never ran its script");
        state.PauseTiming();
        delete panel;
        PageFixture::waitFor([&] { return f.host->browserCount() == 0; });
        state.ResumeTiming();
    }
}

void BM_BareEngineViewToPageScript(benchmark::State& state)
{
    PageFixture& f = benchmain::appFixture<PageFixture>();
    for (auto _ : state) {
        const qsizetype before = f.loads();
        auto* view = new QWebEngineView(&f.window);
        auto* page = new QWebEnginePage(f.host->profile(), view);
        view->setPage(page);
        f.window.layout()->addWidget(view);
        page->load(QUrl(f.url()));
        if (!PageFixture::waitFor([&] { return f.loads() > before; }))
            state.SkipWithError("the page never ran its script");
        state.PauseTiming();
        delete view;
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_PanelToPageScript)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);
BENCHMARK(BM_BareEngineViewToPageScript)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return benchmain::runOffscreen<QApplication>(argc, argv);
}
