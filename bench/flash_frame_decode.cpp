// Throughput of the flash socket's receive path: unscramble a frame, then read it.
#include "corekit/net/bytebufferhelper.h"
#include "corekit/net/xorcryptoutil.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <vector>

namespace {

using corekit::ByteBufferHelper;
using corekit::XorCryptoUtil;

// Scrambling in makePacket and unscrambling in decode share this key; with two different keys the
// fields would come back as noise.
const QString kKey = QStringLiteral("1879048192.-1431655766");

// A news-push-like packet: id, a few integers and Chinese texts of the given size.
QByteArray makePacket(int textChars)
{
    // Reserves room for four texts of three-byte characters, each behind a two-byte length, plus
    // slack: 16 characters give 16 + 4 * 50 + 64 = 280 bytes.
    ByteBufferHelper w(16 + 4 * (2 + 3 * textChars) + 64);
    w.writeInt16(4010);
    w.writeInt32(123456789);
    w.writeInt32(1709256605);
    w.writeString(QStringLiteral("快讯").repeated(textChars / 2));
    w.writeString(QStringLiteral("https://example.invalid/img/%1.png").arg(textChars));
    w.writeInt16(3);
    // The phrase has nine characters, so 200 gives 22 repeats; qMax keeps one repeat for sizes
    // below nine.
    w.writeString(QStringLiteral("美联储维持利率不变").repeated(qMax(1, textChars / 9)));
    // XOR with the same key is its own inverse, so decrypt also does the scrambling here.
    return XorCryptoUtil::decrypt(w.packet(), kKey);
}

// The reads must follow makePacket's write order, since nothing in the frame names its fields.
// Summing values and text lengths makes the result depend on each read.
qint64 decode(const QByteArray& frame)
{
    auto r = ByteBufferHelper::fromBytes(XorCryptoUtil::decrypt(frame, kKey));
    qint64 sum = r.readInt16();
    sum += r.readInt32();
    sum += r.readInt32();
    sum += r.readString().size();
    sum += r.readString().size();
    sum += r.readInt16();
    sum += r.tryReadString().value_or(QString()).size();
    return sum;
}

void BM_UnscrambleAndDecode(benchmark::State& state)
{
    const QByteArray frame = makePacket(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(decode(frame));
    state.SetBytesProcessed(state.iterations() * frame.size());
    state.counters["frame_bytes"] = double(frame.size());
}
BENCHMARK(BM_UnscrambleAndDecode)->Arg(16)->Arg(200)->Arg(2000);

void BM_UnscrambleOnly(benchmark::State& state)
{
    const QByteArray frame = makePacket(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(XorCryptoUtil::decrypt(frame, kKey));
    state.SetBytesProcessed(state.iterations() * frame.size());
}
BENCHMARK(BM_UnscrambleOnly)->Arg(200)->Arg(2000);

} // namespace

BENCHMARK_MAIN();
