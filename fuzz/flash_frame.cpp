// The flash socket's receive path on one frame: unscramble with the session key, read the
// message id, dispatch the body to its handler and the news hub. A bad frame is abandoned
// by the socket (an exception); anything else (a crash, a sanitizer report) is a finding.
#include "fuzzsupport.h"

#include "app/news/flashdispatcher.h"
#include "app/news/newrechandle.h"
#include "app/news/newsmag.h"
#include "corekit/apppaths.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/net/bytebufferhelper.h"
#include "corekit/net/xorcryptoutil.h"

#include <stdexcept>

namespace {

// A key as the socket derives it from a key frame.
const QString kKey = QStringLiteral("1879048192.-1431655766");

// The hub the tests build: main category -8200 over channels [1, 5], classify child 12.
struct CannedRest : app::NewsRestSource {
    void requestNewsChannelList(QObject*, Reply reply) override
    {
        reply(app::FlashReply::of(app::ServiceFamily::FlashData,
                                  ordered_json::parse(R"({"status":200,"data":[{"id":-8200,"real_channels":[1,5]}]})")));
    }
    void requestNewsClassify(QObject*, Reply reply) override
    {
        reply(app::FlashReply::of(
            app::ServiceFamily::FlashClassify,
            ordered_json::parse(R"({"status":200,"data":[{"name":"外汇","id":3,"isNew":false,"child":[{"id":12,"name":"欧元"}]}]})")));
    }
};

void buildHub()
{
    static CannedRest rest;
    app::NewsMag& mag = app::NewsMag::instance();
    mag.resetForTests();
    mag.connectFlashSocket = [] {};
    mag.setRestSource(&rest);
    mag.requestNewsNavBar([](const ordered_json&) {});
}

QByteArray frame(const QByteArray& plain) { return corekit::XorCryptoUtil::decrypt(plain, kKey); }

// Little-endian int16/int32 and int16-length UTF-8 strings, as the tests write packets.
struct Body {
    QByteArray bytes;
    Body& i16(int v) { bytes.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); return *this; }
    Body& i32(qint32 v) { for (int k = 0; k < 4; ++k) bytes.append(char((v >> (8 * k)) & 0xff)); return *this; }
    Body& str(const QByteArray& s) { i16(int(s.size())); bytes.append(s); return *this; }
};

QByteArray item(const char* id, int action, const char* extra = R"("channel":[1])")
{
    return QStringLiteral(R"({"id":"%1","action":%2,"time":"2024-01-02 08:00:00","important":1,%3,"data":{"title":"T%1","content":"正文"}})")
        .arg(QLatin1String(id)).arg(action).arg(QLatin1String(extra)).toUtf8();
}

} // namespace

std::vector<QByteArray> fuzzsupport::seeds()
{
    return {
        frame(Body().i16(1000).str(item("a1", 1)).bytes),
        frame(Body().i16(1010).str(item("a2", 2, R"("channel":[5],"classify":[12])")).bytes),
        frame(Body().i16(1100).str(item("a1", 3)).bytes),
        frame(Body().i16(1005).str(R"([{"id":"t1","action":1,"expire":"2099-01-01 00:00:00"}])").str("plus").bytes),
        frame(Body().i16(1006).str(R"({"id":"v1","voice":"https://x/v.mp3"})").bytes),
        frame(Body().i16(1110).str(R"({"data":[{"id":"a1","hot":5}]})").bytes),
        frame(Body().i16(1200).i32(2).str(item("c1", 1)).str("not json").bytes),
        frame(Body().i16(2006).str("{}").bytes),
        frame(Body().i16(4002).str(R"({"status":200,"userLevel":1,"message":"ok"})").bytes),
        frame(Body().i16(4005).bytes),
        frame(Body().i16(4007).str(R"({"speaker":1})").bytes),
        frame(Body().i16(1201).bytes),
        // Bodies for the single-pass reader's branches: escapes, surrogate pairs, number
        // kinds, nesting, repeated keys, and near misses it must hand to the general parser.
        frame(Body().i16(1000).str(R"({"id":"e1","action":1,"channel":[1],"data":{"content":"a\"\\\/\n\u6b63\ud83d\ude00","title":"\u0000"}})").bytes),
        frame(Body().i16(1000).str(R"({"id":"e2","action":1,"channel":[1,-0,1.5e3],"n":[123456789012345678,1234567890123456789,18446744073709551616],"data":{"content":"x","m":{"a":[{}]}},"action":2})").bytes),
        frame(Body().i16(1000).str(R"({"id":"e3","action":01,"data":{"content":"\ud800"}})").bytes),
    };
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::start(argc, argv);
    corekit::LocalStorageUtil::init(corekit::AppPaths::supportDir());
    app::NewsSideEffects::current() = {};
    // Values registered as the running app registers its ids and token: every line is checked
    // for them, and one that holds one ("channel" is in most pushes) is masked.
    for (const char* v : {"Tq7LmWx3Rb8KzNa5", "Hs4VpQe9Yd2GwLc6", "channel", "tk_0a1b2c3d4e5f6a7b8c9d0e1f"})
        corekit::LogUtils::registerSecret(QString::fromLatin1(v));
    buildHub();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int runs = 0;
    if (++runs % 512 == 0) { // the hub keeps what it is sent: start it afresh now and then
        buildHub();
        fuzzsupport::drainLog();
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        app::FlashBodyReader reader = app::FlashBodyReader::fromBytes(frame(bytes));
        const int id = reader.readInt16();
        app::WebSocket1MessageDispatcher::dispatch(id, reader, [](const QString&) {});
    } catch (const std::exception&) {
        // the socket abandons such a frame and keeps the connection
    }
    return 0;
}
