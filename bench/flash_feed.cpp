// The flash intake as the app runs it: a scrambled frame is unscrambled, read, dispatched to
// the news hub, logged ("快讯推送:"), cached, built into a record and applied to the category
// on screen, whose list (an observer of the list's notice here) hears about it. The app log
// is started as the app starts it, so its pending text goes to a file on the 5 s tick instead
// of piling up, and holds the application ids the app registers.
//
// Each stream is a cycle of adds with updates and deletes of items added earlier in the same
// cycle, so both find their item; the hub is cleared at the start of every cycle, as a
// reconnect would, to keep the category at a realistic size.
//
// Every intake case has a partner over the same frames in the same run: a plain loop that
// unscrambles each frame into a buffer, finds the text's end and appends the text to a log
// buffer. Read the goal as a rate and as the ratio to that partner. Each case warms up first,
// as a running app has: the log's buffers and the caches have their memory already. The
// bodies' parse is measured alone as well, beside the general parser.
#include "app/core/neighbours.h"
#include "app/core/net/serviceconfig.h"
#include "app/news/flashdispatcher.h"
#include "app/news/newsmag.h"
#include "corekit/apppaths.h"
#include "corekit/json.h"
#include "corekit/jsonflat.h"
#include "corekit/jsonquick.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "corekit/net/bytebufferhelper.h"
#include "corekit/net/xorcryptoutil.h"

#include "benchloop.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

struct NoRest : app::NewsRestSource {
    void requestNewsChannelList(QObject*, Reply reply) override
    {
        reply(app::FlashReply::of(app::ServiceFamily::FlashData, ordered_json::parse(R"({"status":200,"data":[{"id":-8200,"real_channels":[1,5]}]})")));
    }
    void requestNewsClassify(QObject*, Reply reply) override
    {
        reply(app::FlashReply::of(app::ServiceFamily::FlashClassify, ordered_json::parse(R"({"status":200,"data":[]})")));
    }
};

// The float news window the app opens at its first start: it is reached, so the intake
// makes every item's message (the send itself is measured by bench_windows_broadcast).
struct OpenFloatWindow : app::SubWindowService {
    bool hasWindowOfKind(const QString& kind) const override { return kind == QLatin1String(kNewsKind); }
    bool reachesWindowsOfKind(const QString& kind) const override { return kind == QLatin1String(kNewsKind); }
    void broadcastMessageToKind(const QString&, const QString&, const ordered_json& args) override
    {
        benchmark::DoNotOptimize(args);
    }
};

const QString& sessionKey()
{
    static const QString key = corekit::XorCryptoUtil::generateKey(QByteArray::fromHex("000000003930000040e20100"));
    return key;
}

QByteArray scrambled(const QByteArray& json, int messageId)
{
    corekit::ByteBufferHelper w(int(json.size()) + 4);
    w.writeInt16(messageId);
    w.writeString(QString::fromUtf8(json));
    return corekit::XorCryptoUtil::decrypt(w.packet(), sessionKey());
}

constexpr int kCycle = 2000;

// Action of the n-th frame of a cycle and the index of the item it names: mostly adds, every
// tenth an update of the item added five frames before, every fiftieth a delete of the item
// added seven frames before.
struct Step {
    int action;
    int item;
};
Step stepOf(int n)
{
    if (n >= 10 && n % 50 == 7)
        return {3, n - 7};
    if (n >= 10 && n % 10 == 3)
        return {2, n - 5};
    return {1, n};
}

int messageIdOf(int n) { return n % 3 == 0 ? 1000 : n % 3 == 1 ? 1010 : 1100; }

// A small push: 127 bytes on the wire (id, length, 123 bytes of JSON).
QByteArray smallFrame(int n)
{
    const Step s = stepOf(n);
    ordered_json item{{"id", "s" + std::to_string(s.item)}, {"action", s.action},
                      {"time", "2025-03-05 09:30:00"}, {"channel", {1}},
                      {"data", {{"content", "美联储维持利率"}, {"title", ""}}}};
    QByteArray json = corekit::dumpJson(item);
    // Pad the content to the wire size; the text stays valid UTF-8.
    json.replace("利率\"", QByteArray("利率") + QByteArray(123 - json.size(), '.') + '"');
    const QByteArray frame = scrambled(json, messageIdOf(n));
    if (frame.size() != 127)
        qFatal("a small frame is %d bytes", int(frame.size()));
    return frame;
}

// A full push as the service sends one: markup, a remark, the important flag.
QByteArray fullFrame(int n)
{
    const Step s = stepOf(n);
    ordered_json item{{"id", "b" + std::to_string(s.item)}, {"action", s.action},
                      {"time", "2025-03-05 09:30:00"}, {"important", n % 5 == 0}, {"channel", {1}},
                      {"data", {{"content", "【美联储】美联储宣布维持利率不变，报1023.45。<br/>详情稍后。"}, {"title", ""}}},
                      {"remark", ordered_json::array({{{"type", "link"}, {"title", "原文"}, {"link", "https://e.org/a"}}})}};
    return scrambled(corekit::dumpJson(item), messageIdOf(n));
}

std::vector<QByteArray> cycleOf(QByteArray (*make)(int))
{
    std::vector<QByteArray> frames;
    frames.reserve(kCycle);
    for (int n = 0; n < kCycle; ++n)
        frames.push_back(make(n));
    return frames;
}

// The app as it runs: its log started in a private support folder, the hub built with the
// main category on screen, and a listener standing for the list.
class Intake {
public:
    Intake()
    {
        corekit::AppPaths::setSupportDirOverride(m_dir.path());
        corekit::LogUtils::init();
        // The application ids the app's first requests register: every log line is checked
        // for them, as in the app.
        for (app::HeaderFamily f : {app::HeaderFamily::FlashData, app::HeaderFamily::UserServices,
                                    app::HeaderFamily::FlashExtras, app::HeaderFamily::Market, app::HeaderFamily::Comment})
            (void)app::ServiceConfig::appId(f);
        app::Neighbours::setSubWindows(std::make_shared<OpenFloatWindow>());
        app::NewsMag& mag = app::NewsMag::instance();
        mag.resetForTests();
        mag.setRestSource(&m_rest);
        mag.requestNewsNavBar();
        // The list hears of a change as the app's list does: through the notice of the key.
        m_listener = corekit::NotifyCenter::instance().addObserver(corekit::NotifyKey::strAddNewsKey, [this](const QVariant& v) {
            const auto c = v.value<app::NewsCategoryPtr>();
            ++m_changes;
            if (c && c->lastChangedNews)
                m_seen += c->lastChangedNews->content.size();
        });
    }
    ~Intake()
    {
        corekit::NotifyCenter::instance().removeCallback(m_listener);
        app::Neighbours::setSubWindows(nullptr);
        corekit::LogUtils::flush();
        app::NewsMag::instance().resetForTests();
        corekit::AppPaths::setSupportDirOverride({});
    }

    void run(benchmark::State& state, const std::vector<QByteArray>& frames)
    {
        app::NewsMag& mag = app::NewsMag::instance();
        const QString& key = sessionKey();
        benchloop::cycle(
            state, frames,
            [&key](const QByteArray& frame, size_t n) {
                // As the app's socket reads a frame: the unscrambled bytes go to the reader.
                auto reader = corekit::ByteBufferHelper::fromBytes(corekit::XorCryptoUtil::decrypt(frame, key));
                const int id = reader.readInt16();
                const bool handled = app::WebSocket1MessageDispatcher::dispatch(id, reader, {});
                if ((n + 1) % 1024 == 0)
                    QCoreApplication::processEvents(); // the log's 5 s tick runs as in the app
                return handled;
            },
            [&mag] { mag.cleanHistData(); });
        state.counters["list_changes"] = double(m_changes);
        benchmark::DoNotOptimize(m_seen);
    }

private:
    QTemporaryDir m_dir;
    NoRest m_rest;
    int m_listener = 0;
    qint64 m_changes = 0;
    qint64 m_seen = 0;
};

// The partner: what any intake must touch per frame, as a plain loop.
void plainLoop(benchmark::State& state, const std::vector<QByteArray>& frames)
{
    const QByteArray keyBytes = sessionKey().toLatin1();
    const char* key = keyBytes.constData();
    const size_t keyLen = size_t(keyBytes.size());
    std::vector<char> buf(4096);
    std::string log;
    log.reserve(1 << 20);
    benchloop::cycle(state, frames, [&](const QByteArray& f, size_t) {
        const size_t len = size_t(f.size());
        const char* in = f.constData();
        size_t k = size_t(uchar(key[0])) % keyLen;
        for (size_t i = 0; i < len; ++i) {
            buf[i] = char(in[i] ^ key[k]);
            if (++k == keyLen)
                k = 0;
        }
        const size_t textLen = size_t(uchar(buf[2])) | size_t(uchar(buf[3])) << 8;
        size_t end = 4 + textLen;
        while (end > 4 && buf[end - 1] != '}')
            --end;
        if (log.size() > (1 << 20) - 512)
            log.clear();
        log.append("2025-03-05 09:30:00 [I] ");
        log.append(buf.data() + 4, end - 4);
        log.push_back('\n');
        return log.data();
    });
}

void BM_SmallFrames_PlainLoop(benchmark::State& state)
{
    static const std::vector<QByteArray> frames = cycleOf(smallFrame);
    state.counters["frame_bytes"] = double(frames.front().size());
    plainLoop(state, frames);
}
BENCHMARK(BM_SmallFrames_PlainLoop)->MinWarmUpTime(2.0);

void BM_SmallFrames_Intake(benchmark::State& state)
{
    static const std::vector<QByteArray> frames = cycleOf(smallFrame);
    state.counters["frame_bytes"] = double(frames.front().size());
    Intake intake;
    intake.run(state, frames);
}
BENCHMARK(BM_SmallFrames_Intake)->MinWarmUpTime(2.0);

void BM_FullPushes_PlainLoop(benchmark::State& state)
{
    static const std::vector<QByteArray> frames = cycleOf(fullFrame);
    state.counters["frame_bytes"] = double(frames.front().size());
    plainLoop(state, frames);
}
BENCHMARK(BM_FullPushes_PlainLoop)->MinWarmUpTime(2.0);

void BM_FullPushes_Intake(benchmark::State& state)
{
    static const std::vector<QByteArray> frames = cycleOf(fullFrame);
    state.counters["frame_bytes"] = double(frames.front().size());
    Intake intake;
    intake.run(state, frames);
}
BENCHMARK(BM_FullPushes_Intake)->MinWarmUpTime(2.0);

// The frame's text alone, read by the flash handler's single-pass reader, by the in-place
// reader it uses for a text that is its own dump and, as their partner in the same run, by the
// general parser they stand in for.
std::vector<QByteArray> bodiesOf(const std::vector<QByteArray>& frames)
{
    std::vector<QByteArray> bodies;
    for (const QByteArray& f : frames) {
        const QByteArray plain = corekit::XorCryptoUtil::decrypt(f, sessionKey());
        auto reader = corekit::ByteBufferHelper::fromBytes(plain);
        (void)reader.readInt16();
        bodies.push_back(reader.readStringUtf8().toByteArray());
    }
    return bodies;
}

template <corekit::JsonParseResult (*Parse)(const char*, qsizetype, const corekit::JsonLimits&)>
void parseBodies(benchmark::State& state)
{
    static const std::vector<QByteArray> bodies = bodiesOf(cycleOf(fullFrame));
    size_t n = 0;
    for (auto _ : state) {
        if (n == bodies.size())
            n = 0;
        const QByteArray& b = bodies[n++];
        corekit::JsonParseResult r = Parse(b.constData(), b.size(), corekit::JsonLimits::network());
        benchmark::DoNotOptimize(r.value.size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(parseBodies<corekit::parseJsonText>)->Name("BM_FullPushBodies_GeneralParse")->MinWarmUpTime(1.0);
BENCHMARK(parseBodies<corekit::parseJsonTextQuick>)->Name("BM_FullPushBodies_QuickParse")->MinWarmUpTime(1.0);

// The same bodies read in place, as the flash handler reads a body that is its own dump.
void BM_FullPushBodies_InPlace(benchmark::State& state)
{
    static const std::vector<QByteArray> bodies = bodiesOf(cycleOf(fullFrame));
    corekit::FlatJson doc;
    size_t n = 0;
    for (auto _ : state) {
        if (n == bodies.size())
            n = 0;
        const QByteArray& b = bodies[n++];
        if (!doc.parseObject(b))
            state.SkipWithError("a body was not read in place");
        benchmark::DoNotOptimize(doc.root().size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FullPushBodies_InPlace)->MinWarmUpTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
