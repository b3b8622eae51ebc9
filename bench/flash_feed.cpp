// Frames per second through unscramble -> dispatch -> news hub apply, for a stream of
// realistic scrambled item frames (adds, with an update and a delete now and then).
#include "app/news/flashdispatcher.h"
#include "app/news/newsmag.h"
#include "corekit/net/bytebufferhelper.h"
#include "corekit/net/xorcryptoutil.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

struct NoRest : app::NewsRestSource {
    void requestNewsChannelList(QObject*, Reply reply) override
    {
        reply(ordered_json::parse(R"({"status":200,"data":[{"id":-8200,"real_channels":[1,5]}]})"));
    }
    void requestNewsClassify(QObject*, Reply reply) override
    {
        reply(ordered_json::parse(R"({"status":200,"data":[]})"));
    }
};

QByteArray frame(const ordered_json& item, int id, const QString& key)
{
    const QByteArray json = corekit::dumpJson(item);
    corekit::ByteBufferHelper w(int(json.size()) + 8);
    w.writeInt16(id);
    w.writeString(QString::fromUtf8(json));
    return corekit::XorCryptoUtil::decrypt(w.packet(), key);
}

void BM_FlashFrames(benchmark::State& state)
{
    static NoRest rest;
    app::NewsMag& mag = app::NewsMag::instance();
    mag.resetForTests();
    mag.setRestSource(&rest);
    mag.requestNewsNavBar();
    const QString key = corekit::XorCryptoUtil::generateKey(QByteArray::fromHex("000000003930000040e20100"));
    QList<QByteArray> frames;
    for (int i = 0; i < 2000; ++i) {
        ordered_json item{{"id", "b" + std::to_string(i % 1500)}, {"action", i % 50 == 7 ? 3 : i % 10 == 3 ? 2 : 1},
                          {"time", "2025-03-05 09:30:00"}, {"important", i % 5 == 0}, {"channel", {1}},
                          {"data", {{"content", "【美联储】美联储宣布维持利率不变，报1023.45。<br/>详情稍后。"}, {"title", ""}}},
                          {"remark", ordered_json::array({{{"type", "link"}, {"title", "原文"}, {"link", "https://e.org/a"}}})}};
        frames << frame(item, i % 3 == 0 ? 1000 : i % 3 == 1 ? 1010 : 1100, key);
    }
    qsizetype n = 0;
    for (auto _ : state) {
        const QByteArray plain = corekit::XorCryptoUtil::decrypt(frames[n++ % frames.size()], key);
        auto reader = corekit::ByteBufferHelper::fromBytes(plain);
        const int id = reader.readInt16();
        benchmark::DoNotOptimize(app::WebSocket1MessageDispatcher::dispatch(id, reader, {}));
        if (n % 1000 == 0)
            mag.cleanHistData(); // keep the category at a realistic size
    }
    state.SetItemsProcessed(state.iterations());
    mag.resetForTests();
}
BENCHMARK(BM_FlashFrames);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
