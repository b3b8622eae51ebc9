// What a reader waits for on the news tab and on the share card.
//
// Page: building the flash list view (top bar, important-events panel with 5 actions, 50
// rows) offscreen and painting it once, beside the partner: a plain widget of 50 word-wrapped
// labels of the same texts, built and painted at the same size.
//
// Share: capturing the share card of a long item as PNG, beside the partner: painting one
// word-wrapped label of the same text at the card's width and encoding it as PNG.
#include "app/news/newsmag.h"
#include "app/newsview/newsshareview.h"
#include "app/newsview/newsview.h"
#include "corekit/localstorageutil.h"
#include "uikit/fonttable.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 50;
const QString kText = QStringLiteral("美联储官员表示，通胀回落仍需时间，市场关注下周公布的就业与物价数据。");

struct CannedRest : app::NewsRestSource {
    void requestNewsChannelList(QObject*, Reply reply) override
    {
        reply(app::FlashReply::of(app::ServiceFamily::FlashData, ordered_json::parse(R"({"status":200,"data":[{"id":-8200,"real_channels":[1,5]}]})")));
    }
    void requestNewsClassify(QObject*, Reply reply) override { reply(app::FlashReply::of(app::ServiceFamily::FlashClassify, ordered_json::parse(R"({"status":200,"data":[]})"))); }
};

app::NewsModelPtr flash(int i)
{
    auto m = std::make_shared<app::NewsModel>();
    m->id = QStringLiteral("p%1").arg(i);
    m->action = 1;
    m->title = QStringLiteral("快讯 %1").arg(i);
    m->content = kText;
    m->sourceTime = QDateTime::currentDateTimeUtc();
    return m;
}

void paintOnce(QWidget& w)
{
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    w.render(&img);
    benchmark::DoNotOptimize(img.constBits());
}

void BM_NewsPageBuildAndPaint(benchmark::State& state)
{
    app::NewsCategoryPtr main = app::NewsMag::instance().categoryList().first();
    main->clearNews();
    for (int i = 0; i < kRows; ++i)
        main->addNews(flash(i));
    for (auto _ : state) {
        app::NewsView view;
        view.resize(720, 4200); // tall enough that every row is laid out and painted
        view.show();
        view._reloadData(QStringLiteral("bench"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        paintOnce(view);
    }
}

void BM_PlainLabelsBuildAndPaint(benchmark::State& state)
{
    for (auto _ : state) {
        QWidget page;
        auto* col = new QVBoxLayout(&page);
        for (int i = 0; i < kRows; ++i) {
            auto* l = new QLabel(QStringLiteral("快讯 %1\n").arg(i) + kText, &page);
            l->setWordWrap(true);
            l->setFont(app::FontTable::uiFont(15));
            col->addWidget(l);
        }
        page.resize(720, 4200);
        page.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        paintOnce(page);
    }
}

const QString& longText()
{
    static const QString t = kText.repeated(60);
    return t;
}

void BM_ShareCardCapture(benchmark::State& state)
{
    auto m = flash(1);
    m->content = longText();
    app::NewsShareView card(m, 576);
    card.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (auto _ : state) {
        const auto shot = card.shotController().makeImageUint8List();
        if (!shot.ok())
            state.SkipWithError("capture failed");
        benchmark::DoNotOptimize(shot.png.constData());
    }
}

void BM_PlainLabelPng(benchmark::State& state)
{
    QLabel label(longText());
    label.setWordWrap(true);
    label.setFont(app::FontTable::uiFont(16));
    label.setFixedWidth(414);
    label.resize(414, label.heightForWidth(414));
    label.show();
    for (auto _ : state) {
        QImage img(label.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        label.render(&img);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        benchmark::DoNotOptimize(png.constData());
    }
}

BENCHMARK(BM_NewsPageBuildAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLabelsBuildAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShareCardCapture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLabelPng)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Everything stays on the loopback: the slide file and the usage log go nowhere.
    for (const char* v : {"QUVIO_FILES_URL", "QUVIO_LOG_URL", "QUVIO_FLASH_URL", "QUVIO_FLASH_EXTRAS_URL",
                          "ORVANTA_STATIC_BASE_URL", "QUVIO_COMMENT_URL"})
        qputenv(v, "http://127.0.0.1:9");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    corekit::LocalStorageUtil::init(dir.path());
    CannedRest rest;
    app::NewsMag::instance().setRestSource(&rest);
    app::NewsMag::instance().requestNewsNavBar();
    if (app::NewsMag::instance().categoryList().isEmpty())
        return 1;
    app::NewsMag::instance().receFlasshAction(ordered_json::parse(
        R"([{"action":1,"flash_id":"a1","title":"央行开展逆回购"},{"action":1,"flash_id":"a2","title":"美元指数走强"},
            {"action":1,"flash_id":"a3","title":"原油库存下降"},{"action":1,"flash_id":"a4","title":"黄金短线拉升"},
            {"action":1,"flash_id":"a5","title":"非农数据公布"}])"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
