// A hosted page from nothing to its own script having run: a WebViewPanel (the webpane
// channel, "create", the marker and the dark push) beside a bare engine view loading the same
// simulator page in the same run. The manager's "init" waits a fixed 300 ms for the backend
// to settle before any panel asks for its browser; that wait is the same whatever the page
// costs, so the panel's Time runs from its "create" reaching the backend to the page's script
// (the whole road, the wait included, is the counter whole_ms). The difference from the bare
// view is what the channel and the panel's bridge cost a user opening a page.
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
    double whole = 0;
    for (auto _ : state) {
        const qsizetype before = f.loads();
        QElapsedTimer clock;
        clock.start();
        qint64 created = -1;
        webpane::WebViewPanel::Options o;
        o.url = f.url();
        auto* panel = new webpane::WebViewPanel(std::move(o), &f.window);
        f.window.layout()->addWidget(panel);
        if (!PageFixture::waitFor([&] {
                if (created < 0 && f.host->browserCount() > 0)
                    created = clock.nsecsElapsed();
                return f.loads() > before;
            }) || created < 0) {
            state.SkipWithError("the page never ran its script");
            break;
        }
        const qint64 done = clock.nsecsElapsed();
        state.SetIterationTime(double(done - created) / 1e9);
        whole += double(done) / 1e6;
        // The page is the panel's: its browser shows in the panel.
        if (!panel->findChild<QWebEngineView*>()) {
            state.SkipWithError("the page is not in the panel");
            break;
        }
        delete panel;
        PageFixture::waitFor([&] { return f.host->browserCount() == 0; });
    }
    if (state.iterations() > 0)
        state.counters["whole_ms"] = whole / double(state.iterations());
}

void BM_BareEngineViewToPageScript(benchmark::State& state)
{
    PageFixture& f = benchmain::appFixture<PageFixture>();
    for (auto _ : state) {
        const qsizetype before = f.loads();
        QElapsedTimer clock;
        clock.start();
        auto* view = new QWebEngineView(&f.window);
        auto* page = new QWebEnginePage(f.host->profile(), view);
        view->setPage(page);
        f.window.layout()->addWidget(view);
        page->load(QUrl(f.url()));
        if (!PageFixture::waitFor([&] { return f.loads() > before; })) {
            state.SkipWithError("the page never ran its script");
            break;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        delete view;
    }
}

} // namespace

BENCHMARK(BM_PanelToPageScript)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);
BENCHMARK(BM_BareEngineViewToPageScript)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return benchmain::runOffscreen<QApplication>(argc, argv);
}
