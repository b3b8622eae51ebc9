// The posts tab's costs: collapsing a 2,000-character post to five lines (the galloping
// prefix search) beside one full layout of the same text, and building 20 cards offscreen
// beside 20 plain labels of the same texts.
#include "app/detail/post/postcontenttext.h"
#include "app/detail/post/postitem.h"
#include "offscreenmain.h"
#include "uikit/fonttable.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTextLayout>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

namespace {

using namespace app;
using namespace app::detail;

// Measures two costs of showing posts, each against a simpler job on the same text. The text pair
// shares one body, font size and width, with the layout object built outside the timed loop. The
// card pair shares cardTexts() and a host of fixed size, and builds, lays out, paints and destroys
// its widgets within each pass.
constexpr double kWidth = 390;

// Every 40th character is a space (indexes 39, 79 and so on, 50 in all), which offers regular
// break points. The others step by 7 through a range of 500 ideographs.
QString longBody()
{
    QString body;
    for (int i = 0; i < 2000; ++i)
        body += i % 40 == 39 ? QChar(' ') : QChar(0x4E00 + (i * 7) % 500);
    return body;
}

// The index decides the extras: multiples of 3 get a vote and even numbers a comment, so 0 and 6
// carry both and 1 carries neither. Of the 20 cards, 7 have votes and 10 have comments.
PostModel postWith(const QString& content, int i)
{
    ordered_json j = {{"id", std::to_string(1000 + i)},
                      {"nick", "交易员"},
                      {"content", content.toStdString()},
                      {"vip_types", ordered_json::array({"vip"})},
                      {"created_at", 1700000000},
                      {"counter", {{"comment_count", 3}, {"like_count", 5}}}};
    if (i % 3 == 0)
        j["votes"] = {{"endTime", 0}, {"options", ordered_json::array({{{"name", "涨"}, {"num", 1}}, {{"name", "跌"}, {"num", 2}}})}};
    if (i % 2 == 0)
        j["comments"] = ordered_json::array({{{"id", "c"}, {"nick", "网友"}, {"content", "说得对"}}});
    return PostModel::fromJson(j);
}

void BM_PostCollapseToFiveLines(benchmark::State& state)
{
    // Index 1 gives a post without votes or comments, leaving just the text to deal with.
    const PostContentLayout layout(postWith(longBody(), 1), 5, FontTable::uiFont(15));
    for (auto _ : state) {
        const PostContentLayout::Result r = layout.resolve(kWidth, false);
        benchmark::DoNotOptimize(r.spans.size());
    }
}

void BM_PostOneFullLayout(benchmark::State& state)
{
    const QString text = longBody();
    const QFont font = FontTable::uiFont(15);
    for (auto _ : state) {
        const PostContentLayout::Lines lines = PostContentLayout::measure(text, font, kWidth);
        benchmark::DoNotOptimize(lines.count);
    }
}

// The image takes the widget's current size, so callers must resize the widget first. Rendering
// into it works without showing a window.
void paintOnce(QWidget& w)
{
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    w.render(&img);
    benchmark::DoNotOptimize(img.bits());
}

QStringList cardTexts()
{
    QStringList out;
    // Cards 0, 4, 8, 12 and 16 get 400 characters and the other 15 a short sentence, so long and
    // short posts are mixed.
    for (int i = 0; i < 20; ++i)
        out << (i % 4 == 0 ? longBody().left(400) : QStringLiteral("黄金今天走势偏强，关注一线支撑，第%1条。").arg(i));
    return out;
}

void BM_PostTwentyCards(benchmark::State& state)
{
    QList<PostModel> posts;
    const QStringList texts = cardTexts();
    // Parsing the posts stays outside the timed loop; the loop covers the widgets.
    for (int i = 0; i < texts.size(); ++i)
        posts << postWith(texts[i], i);
    for (auto _ : state) {
        QWidget host;
        host.resize(414, 8000);
        auto* box = new QVBoxLayout(&host);
        for (const PostModel& p : posts)
            box->addWidget(new PostItem(p, {}, &host));
        // Applies the layout at once, as no event loop runs between adding the cards and painting
        // them.
        box->activate();
        paintOnce(host);
    }
}

void BM_PlainTwentyLabels(benchmark::State& state)
{
    const QStringList texts = cardTexts();
    for (auto _ : state) {
        QWidget host;
        host.resize(414, 8000);
        auto* box = new QVBoxLayout(&host);
        for (const QString& t : texts) {
            auto* l = new QLabel(t, &host);
            // Without wrapping, the 400-character texts would stay on one line and need far less
            // layout work.
            l->setWordWrap(true);
            box->addWidget(l);
        }
        box->activate();
        paintOnce(host);
    }
}

BENCHMARK(BM_PostCollapseToFiveLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PostOneFullLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PostTwentyCards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTwentyLabels)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Pictures and avatars go nowhere.
    qputenv("QUVIO_COMMUNITY_URL", "http://127.0.0.1:9");
    return benchmain::runOffscreen<QApplication>(argc, argv);
}
