// One alert message (10017) as the market socket hands it over, at its sub-operation: the
// price manager reads the price replies and pushes and passes the others to the indicator
// manager. Short or odd frames read as -1 and empty fields; a throw out of the entry point,
// or anything the sanitizers see, is a finding.
#include "fuzzsupport.h"

#include "app/alerts/indexwarnmag.h"
#include "app/alerts/pricewarnmag.h"
#include "corekit/net/bytebuffer.h"

namespace {

QByteArray alertMessage(int subOp, const std::function<void(corekit::ByteBuffer&)>& body)
{
    corekit::ByteBuffer w;
    w.writeInt16(subOp);
    body(w);
    return w.toBuffer();
}

app::STWarn seedWarn()
{
    app::STWarn w;
    w.warnID = 7;
    w.userID = 42;
    w.warnMore = 2400000;
    w.warnLess = app::kWarnNoLowerBound;
    w.strCodeMarket = QStringLiteral("AB.CD");
    return w;
}

app::STIndexWarn seedIndexWarn()
{
    app::STIndexWarn w;
    w.iWarnID = 5;
    w.iUserID = 42;
    w.iIndexType = 3;
    w.strCode = QStringLiteral("AB.CD");
    w.iTimeType = 5;
    w.vtSetting = {9, 3, 3};
    w.vtCmp = {{0, 0}, {1, 80000000}, {0, 0}};
    return w;
}

} // namespace

std::vector<QByteArray> fuzzsupport::seeds()
{
    return {
        alertMessage(1, [](corekit::ByteBuffer& w) { w.writeInt16(1); seedWarn().write(w); }),
        alertMessage(2, [](corekit::ByteBuffer& w) { w.writeInt16(1); }),
        alertMessage(3, [](corekit::ByteBuffer& w) { w.writeInt16(0); }),
        alertMessage(4, [](corekit::ByteBuffer& w) { w.writeInt16(1); }),
        alertMessage(5, [](corekit::ByteBuffer& w) {
            seedWarn().write(w);
            for (int i = 0; i < 9; ++i)
                w.writeUint64(2500000);
        }),
        alertMessage(11, [](corekit::ByteBuffer& w) { w.writeInt16(1); seedIndexWarn().write(w); }),
        alertMessage(12, [](corekit::ByteBuffer& w) { w.writeInt16(1); seedIndexWarn().write(w); }),
        alertMessage(13, [](corekit::ByteBuffer& w) { w.writeUint32(42).writeInt16(1); }),
        alertMessage(15, [](corekit::ByteBuffer& w) {
            seedIndexWarn().write(w);
            w.writeInt32(1).writeUint64(80000000).writeUint64(81234567);
        }),
        alertMessage(11, [](corekit::ByteBuffer& w) { w.writeInt16(32767); }),
        QByteArray(),
    };
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int runs = 0;
    if (++runs % 512 == 0)
        fuzzsupport::drainLog();
    // Managers that hold a little, as after a login, and send nowhere.
    app::IndexWarnMag index([](const QByteArray&) {});
    app::PriceWarnMag price(index, [](const QByteArray&) {});
    corekit::ByteBuffer list(alertMessage(1, [](corekit::ByteBuffer& w) { w.writeInt16(1); seedWarn().write(w); }));
    price.handleWarnOperationMessage(list);
    corekit::ByteBuffer r(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    price.handleWarnOperationMessage(r);
    (void)price.getAllWarns();
    (void)index.getTriggeredWarns();
    return 0;
}
