// One flash item from the main window into its float windows' news lists: the item's JSON
// form to channel values, the frame codec, the local socket, the frame reader, back to JSON,
// the item rebuilt and applied to the window's list — to 1 and to 3 windows. Beside it, the
// same bytes written and read back over the same sockets without any codec or list work:
// what the socket alone costs in this run.
#include "app/news/newsmodel.h"
#include "app/windows/subnewsmag.h"
#include "app/windows/subwindowrecords.h"
#include "platform/desktop/localmultiwindow.h"
#include "offscreenmain.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

namespace {

namespace rec = app::subwindowrecords;
using platform::desktop::MultiWindowFrame;
using platform::desktop::MultiWindowFrameReader;

ordered_json sampleItem(int n)
{
    return ordered_json::parse(QStringLiteral(R"({"id":"b%1","time":"2026-12-17 09:00:00","type":0,"important":0,
        "content":"【现货黄金】现货黄金短线拉升，报2650.%1。详情稍后。","title":"","action":1,"newsType":0,
        "hot":"","isBold":false,"isVip":false})").arg(n % 100).toStdString());
}

// Pairs of connected local sockets: the main window's end and a window's end.
struct SocketPairs {
    explicit SocketPairs(int n)
    {
        const QString path = QStandardPaths::writableLocation(QStandardPaths::TempLocation)
            + QStringLiteral("/quvio-bench-%1").arg(QCoreApplication::applicationPid());
        QLocalServer::removeServer(path);
        server.listen(path);
        for (int i = 0; i < n; ++i) {
            auto* client = new QLocalSocket;
            client->connectToServer(path);
            client->waitForConnected(3000);
            server.waitForNewConnection(3000);
            mains.push_back(server.nextPendingConnection());
            subs.push_back(client);
            readers.emplace_back();
            lists.push_back(std::make_unique<app::SubNewsMag>());
        }
    }
    ~SocketPairs()
    {
        for (QLocalSocket* s : subs)
            delete s;
    }
    // Reads until the window's end has len bytes more.
    static QByteArray readAll(QLocalSocket* s, qsizetype len)
    {
        QByteArray got;
        while (got.size() < len) {
            if (!s->bytesAvailable())
                s->waitForReadyRead(1000);
            got += s->readAll();
        }
        return got;
    }

    QLocalServer server;
    std::vector<QLocalSocket*> mains;
    std::vector<QLocalSocket*> subs;
    std::vector<MultiWindowFrameReader> readers;
    std::vector<std::unique_ptr<app::SubNewsMag>> lists;
};

void BM_BroadcastIntoFloatLists(benchmark::State& state)
{
    SocketPairs pairs(int(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        const ordered_json item = sampleItem(n++);
        const QByteArray frame =
            platform::desktop::encodeMultiWindowFrame({1, 0, QStringLiteral("newsDataUpdatedKey"), rec::toWire(item)});
        for (QLocalSocket* m : pairs.mains)
            m->write(frame);
        for (QLocalSocket* m : pairs.mains)
            m->flush();
        for (size_t i = 0; i < pairs.subs.size(); ++i) {
            pairs.readers[i].append(SocketPairs::readAll(pairs.subs[i], frame.size()));
            MultiWindowFrame f;
            if (pairs.readers[i].next(f) != MultiWindowFrameReader::Status::Frame) {
                state.SkipWithError("frame not read");
                return;
            }
            auto model = app::NewsModel::fromJsonForBroadcast(rec::fromWire(f.value));
            if (!model) {
                state.SkipWithError("item not rebuilt");
                return;
            }
            pairs.lists[i]->fromJsonFor(std::make_shared<app::NewsModel>(std::move(*model)));
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BroadcastIntoFloatLists)->Arg(1)->Arg(3)->MinWarmUpTime(0.5);

void BM_PlainSocketRoundTrip(benchmark::State& state)
{
    SocketPairs pairs(int(state.range(0)));
    const QByteArray frame = platform::desktop::encodeMultiWindowFrame(
        {1, 0, QStringLiteral("newsDataUpdatedKey"), rec::toWire(sampleItem(0))});
    for (auto _ : state) {
        for (QLocalSocket* m : pairs.mains)
            m->write(frame);
        for (QLocalSocket* m : pairs.mains)
            m->flush();
        for (QLocalSocket* s : pairs.subs)
            benchmark::DoNotOptimize(SocketPairs::readAll(s, frame.size()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainSocketRoundTrip)->Arg(1)->Arg(3)->MinWarmUpTime(0.5);

} // namespace

int main(int argc, char** argv) { return benchmain::runOffscreen<QApplication>(argc, argv); }
