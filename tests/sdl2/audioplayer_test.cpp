/*
 * Drives the audio player manager from play() to its completion report, mostly with a fake music
 * channel and a loopback web server in place of SDL and the network. A local file goes straight to
 * the output; a remote address is first downloaded into the cache folder, and the cached file is
 * played. Recorder collects the status changes and completions that the tests compare. Downloads
 * and the poll for the end of playback need a running event loop, hence the QTRY macros and timed
 * waits. The last test plays a real WAV file through SoundMgr.
 */
#include "sdl2/audioplayer.h"
#include "waituntil.h"
#include "sdl2/soundmgr.h"

#include "testenv.h"
#include "wavfixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using sdl2::AudioCache;
using sdl2::AudioPlayerManager;
using sdl2::AudioPlayerStatus;

namespace {

// The music channel under the test's control.
class FakeOutput final : public sdl2::MusicOutput {
public:
    bool available = true;
    bool playing = false;
    QStringList played;
    int halts = 0;
    bool isAvailable() const override { return available; }
    QString unavailableReason() const override { return QStringLiteral("no SDL here"); }
    // Takes a path as playing when the file exists. Playback never ends by itself: a test sets
    // playing to false to imitate the end of the sound.
    void playWarn(const QString& path) override { played << path; playing = QFile::exists(path); }
    void haltAndFreeCustomMusic() override { ++halts; playing = false; }
    void pauseMusic() override {}
    void resumeMusic() override {}
    bool isMusicPlaying() const override { return playing; }
};

// A loopback HTTP server with fixed bodies per path; counts the requests.
class TinyHttp : public QObject {
public:
    TinyHttp()
    {
        // Port 0 lets the system choose a free port, which url() then reads back, so parallel test
        // runs don't collide.
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray head = s->readAll();
                    // The second word of the request line: "GET /a/voice.wav HTTP/1.1" gives
                    // "/a/voice.wav". Percent escapes are not decoded, so keys in bodies must be
                    // written as they are sent.
                    const QByteArray path = head.split(' ').value(1);
                    // Counted before the lookup, so requests answered with 404 count too.
                    ++hits[QString::fromLatin1(path)];
                    const auto it = bodies.find(QString::fromLatin1(path));
                    const QByteArray body = it == bodies.end() ? QByteArray("not here") : it.value();
                    s->write((it == bodies.end() ? QByteArray("HTTP/1.1 404 Not Found\r\n") : QByteArray("HTTP/1.1 200 OK\r\n"))
                             + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // Closes only after the pending bytes are written, in keeping with the
                    // "Connection: close" header.
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }
    QTcpServer server;
    QHash<QString, QByteArray> bodies;
    QHash<QString, int> hits;
};

// Notes what the player reports, in order, with times from one clock so that the gap between idle
// and completion can be measured.
struct Recorder {
    QList<AudioPlayerStatus> statuses;
    QStringList completed; // ids
    QElapsedTimer clock;
    qint64 idleAt = -1;
    qint64 completedAt = -1;
    bool completedWithinTheErrorCall = false;

    // Call it before initialize() or play(), or the first status changes are missed. The callbacks
    // keep the address of this recorder, so it must not be moved or copied away afterwards.
    void attach(AudioPlayerManager& m)
    {
        clock.start();
        m.onStatusChanged([this, &m] {
            statuses << m.status();
            if (m.status() == AudioPlayerStatus::idle)
                idleAt = clock.elapsed();
        });
        m.onAudioCompleted([this](const QString& id, const QString&) {
            completed << id;
            completedAt = clock.elapsed();
        });
    }
};

} // namespace

TEST(AudioPlayer, ReportsCompletionFiftyMillisecondsAfterTheEnd)
{
    testkit::ScopedTestDirs dirs;
    FakeOutput out;
    AudioPlayerManager player([&] { return &out; });
    Recorder rec;
    rec.attach(player);
    const QString file = dirs.root() + QStringLiteral("/a.mp3");
    ASSERT_TRUE(wavfixture::save(file, "ID3 not really"));

    player.initialize();
    player.play(file, QStringLiteral("item-1"));
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(out.played, QStringList{file});
    // The whole list is compared, so an extra or repeated status change fails the test as well.
    EXPECT_EQ(rec.statuses, (QList<AudioPlayerStatus>{AudioPlayerStatus::stopped, AudioPlayerStatus::playing}));

    // Two poll periods give the player time to look at the channel at least once; it must not
    // report an end while the channel is still playing.
    PASS_TIMERS_OF(sdl2::DesktopAudioPlayerBackend::kPollMs * 2);
    EXPECT_TRUE(rec.completed.isEmpty()) << "still playing";
    out.playing = false; // the channel falls silent
    QTRY_COMPARE_WITH_TIMEOUT(rec.completed.size(), 1, 5000);
    EXPECT_EQ(rec.completed.first(), QStringLiteral("item-1"));
    EXPECT_EQ(player.status(), AudioPlayerStatus::idle);
    // Idle is reported first and completion follows after the delay. Both times come from the
    // recorder's clock, so slow polling before idle does not distort the difference.
    EXPECT_GE(rec.completedAt - rec.idleAt, sdl2::DesktopAudioPlayerBackend::kCompletionDelayMs);
    // Further polls find the channel still silent and must not report the same item again.
    PASS_TIMERS_OF(sdl2::DesktopAudioPlayerBackend::kPollMs * 2);
    EXPECT_EQ(rec.completed.size(), 1) << "reported once";
}

TEST(AudioPlayer, AFailedDownloadReportsErrorAndCompletionAtOnce)
{
    testkit::ScopedTestDirs dirs;
    TinyHttp http;
    FakeOutput out;
    AudioPlayerManager player([&] { return &out; });
    Recorder rec;
    rec.attach(player);
    player.onStatusChanged([&] {
        rec.statuses << player.status();
        // The zero timer fires on the next turn of the event loop, after the error callback has
        // returned. The flag becomes true only if completion has arrived by then, which a 50 ms
        // delay like the one after normal playback would prevent.
        if (player.status() == AudioPlayerStatus::error)
            QTimer::singleShot(0, [&] { rec.completedWithinTheErrorCall = !rec.completed.isEmpty(); });
    });

    // This path has no entry in http.bodies, so the server answers 404 with a short text body.
    player.play(http.url(QStringLiteral("/gone/voice.mp3")), QStringLiteral("lost"));
    QTRY_COMPARE_WITH_TIMEOUT(rec.completed.size(), 1, 10000);
    EXPECT_EQ(player.status(), AudioPlayerStatus::error);
    QTRY_VERIFY_WITH_TIMEOUT(rec.completedWithinTheErrorCall, 5000);
    EXPECT_TRUE(out.played.isEmpty());
    // That body must not stay behind in the cache, or a later play of the same address would take
    // it for sound.
    EXPECT_TRUE(QDir(AudioCache::cacheDir()).isEmpty()) << "an error page is not cached as audio";

    // The next play starts normally.
    const QString file = dirs.root() + QStringLiteral("/ok.mp3");
    ASSERT_TRUE(wavfixture::save(file, "x"));
    player.play(file, QStringLiteral("next"));
    EXPECT_TRUE(player.isPlaying());
}

TEST(AudioPlayer, WithoutSoundEveryItemCompletesAtOnce)
{
    FakeOutput out;
    out.available = false;
    AudioPlayerManager player([&] { return &out; });
    Recorder rec;
    rec.attach(player);
    player.initialize();
    EXPECT_EQ(player.status(), AudioPlayerStatus::error);
    player.play(QStringLiteral("/x.mp3"), QStringLiteral("a"));
    // Checked without running the event loop, so the completion has to come from within play()
    // itself.
    EXPECT_EQ(rec.completed, QStringList{QStringLiteral("a")}) << "a queue of items must not stall";
    EXPECT_TRUE(out.played.isEmpty());
}

TEST(AudioPlayer, DownloadsEachAddressOnceUnderAHashedName)
{
    testkit::ScopedTestDirs dirs;
    TinyHttp http;
    http.bodies[QStringLiteral("/a/voice.wav")] = "first voice";
    http.bodies[QStringLiteral("/b/voice.wav")] = "second voice";
    // The escapes decode to "../" and "/". If the cache used the decoded text as a path, the file
    // could land outside its folder.
    http.bodies[QStringLiteral("/c/..%2F..%2Fescape.m%2Fp3")] = "tricky";
    http.bodies[QStringLiteral("/d/")] = "no name";
    FakeOutput out;
    AudioPlayerManager player([&] { return &out; });
    Recorder rec;
    rec.attach(player);

    // Plays one address and returns the local path handed to the output. It waits for the list of
    // played files to grow by one, since the download finishes later; on a timeout it returns an
    // empty string.
    auto playAndWait = [&](const QString& path) -> QString {
        const qsizetype before = out.played.size();
        player.play(http.url(path), path);
        EXPECT_TRUE(QTest::qWaitFor([&] { return out.played.size() == before + 1; }, 10000)) << path.toStdString();
        return out.played.value(before);
    };
    const QString a = playAndWait(QStringLiteral("/a/voice.wav"));
    const QString b = playAndWait(QStringLiteral("/b/voice.wav"));
    EXPECT_NE(a, b) << "same file name, different addresses";
    EXPECT_EQ(wavfixture::load(a), QByteArray("first voice"));
    EXPECT_EQ(wavfixture::load(b), QByteArray("second voice"));
    EXPECT_TRUE(a.endsWith(QStringLiteral(".wav")));
    EXPECT_EQ(QFileInfo(a).fileName(), AudioCache::fileNameFor(http.url(QStringLiteral("/a/voice.wav"))));

    // The second play of the same address gives the same path while the server's count stays at 1,
    // so the file came from the cache.
    EXPECT_EQ(playAndWait(QStringLiteral("/a/voice.wav")), a);
    EXPECT_EQ(http.hits.value(QStringLiteral("/a/voice.wav")), 1) << "reused, not downloaded again";

    const QString tricky = playAndWait(QStringLiteral("/c/..%2F..%2Fescape.m%2Fp3"));
    const QString noName = playAndWait(QStringLiteral("/d/"));
    // Whatever the address looks like, the file lies directly in the cache folder, not in a
    // subfolder or above it.
    for (const QString& p : {a, b, tricky, noName})
        EXPECT_EQ(QFileInfo(p).absolutePath(), QDir(AudioCache::cacheDir()).absolutePath()) << p.toStdString();
    // The decoded last segment is "p3": no extension at all.
    EXPECT_EQ(QFileInfo(tricky).suffix(), QStringLiteral("bin"));
    EXPECT_EQ(QFileInfo(noName).suffix(), QStringLiteral("bin"));
    EXPECT_TRUE(AudioCache::cacheDir().startsWith(dirs.cacheDir())) << "an app-owned cache folder";
}

// The name is a hash of the full address plus an extension taken from its last path segment. The
// extension is lower-cased, loses characters such as a space ("wa v" gives "wav"), and becomes
// "bin" when it is missing or too long.
TEST(AudioPlayer, CacheNamesTable)
{
    const QString h = QStringLiteral("https://cdn.example/x/");
    EXPECT_TRUE(AudioCache::fileNameFor(h + "voice.MP3").endsWith(".mp3"));
    EXPECT_TRUE(AudioCache::fileNameFor(h + "voice.mp3?sig=..%2Fetc").endsWith(".mp3"));
    EXPECT_TRUE(AudioCache::fileNameFor(h + "voice").endsWith(".bin"));
    EXPECT_TRUE(AudioCache::fileNameFor(h + "v.wa v").endsWith(".wav"));
    EXPECT_TRUE(AudioCache::fileNameFor(h + "v.averyverylongext").endsWith(".bin"));
    // The query does not affect the extension but is part of the hash, so two versions of a file
    // don't share a cache entry.
    EXPECT_NE(AudioCache::fileNameFor(h + "voice.mp3"), AudioCache::fileNameFor(h + "voice.mp3?v=2"));
    // 64 characters of hash and four for ".mp3".
    EXPECT_EQ(AudioCache::fileNameFor(h + "voice.mp3").size(), 64 + 4);
    // The scheme is compared without regard to case; plain paths and file: addresses count as
    // local.
    EXPECT_TRUE(AudioCache::isRemote(QStringLiteral("HTTPS://a/b.mp3")));
    EXPECT_FALSE(AudioCache::isRemote(QStringLiteral("/home/u/a.mp3")));
    EXPECT_FALSE(AudioCache::isRemote(QStringLiteral("file:///a.mp3")));
}

TEST(AudioPlayer, ALaterPlayWinsAndSpeedRestartsTheItem)
{
    testkit::ScopedTestDirs dirs;
    TinyHttp http;
    http.bodies[QStringLiteral("/slow.mp3")] = "remote";
    FakeOutput out;
    AudioPlayerManager player([&] { return &out; });
    Recorder rec;
    rec.attach(player);
    const QString wav = dirs.root() + QStringLiteral("/x.wav");
    // Real PCM data, not a few dummy bytes, because the speed change below derives a new WAV file
    // from it.
    ASSERT_TRUE(wavfixture::save(wav, wavfixture::pcm(16000, 1, 16, 0.1)));

    player.play(http.url(QStringLiteral("/slow.mp3")), QStringLiteral("first"));
    // Follows at once, before the event loop can deliver the first download, so that download
    // finishes for an item nobody waits for any more.
    player.play(wav, QStringLiteral("second"));
    QTRY_COMPARE_WITH_TIMEOUT(http.hits.value(QStringLiteral("/slow.mp3")), 1, 10000);
    // The request has reached the server; this leaves time for the reply to come back and, if it
    // were not ignored, to start the first item.
    QTest::qWait(100);
    EXPECT_EQ(out.played, QStringList{wav}) << "only the second item plays";

    player.setPlaybackSpeed(5);
    // 5 is above the upper limit and is cut to 3.0.
    EXPECT_EQ(player.backend().speed(), 3.0);
    player.setPlaybackSpeed(0.9); // while playing: restart at the new speed
    // The speed goes into the file name with two decimals and an underscore for the point: 0.9
    // gives "x_0_90.wav" beside the source.
    EXPECT_EQ(out.played.last(), dirs.root() + QStringLiteral("/x_0_90.wav"));
    EXPECT_TRUE(player.isPlaying());

    player.stop();
    EXPECT_EQ(player.status(), AudioPlayerStatus::stopped);
    // Long enough for a poll to notice the halted channel, which must not be taken for a natural
    // end.
    PASS_TIMERS_OF(sdl2::DesktopAudioPlayerBackend::kPollMs * 2);
    EXPECT_TRUE(rec.completed.isEmpty()) << "stop reports no completion";
}

TEST(AudioPlayer, PlaysAWavToTheEndThroughSdl)
{
    testkit::ScopedTestDirs dirs;
    sdl2::SoundMgr mgr;
    ASSERT_TRUE(mgr.isAvailable());
    AudioPlayerManager player([&] { return &mgr; });
    Recorder rec;
    rec.attach(player);
    const QString wav = dirs.root() + QStringLiteral("/short.wav");
    ASSERT_TRUE(wavfixture::save(wav, wavfixture::pcm(22050, 1, 16, 0.25)));
    // Set before play(), so the item starts from the converted copy "short_1_10.wav" straight
    // away, without a restart.
    player.setPlaybackSpeed(1.1);
    player.play(wav, QStringLiteral("voice"));
    EXPECT_TRUE(player.isPlaying());
    EXPECT_TRUE(mgr.isMusicPlaying());
    QTRY_COMPARE_WITH_TIMEOUT(rec.completed, QStringList{QStringLiteral("voice")}, 10000);
    EXPECT_EQ(player.status(), AudioPlayerStatus::idle);
    EXPECT_TRUE(QFile::exists(dirs.root() + QStringLiteral("/short_1_10.wav")));
}
