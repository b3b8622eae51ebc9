/*
 * Tests the reading aloud of news voices: which ones are accepted, in what order they are read and
 * when the reading stops. A server message goes into parseServerVoiceData, which finds the item it
 * belongs to, queues the voice and starts the output as soon as that is free. Most tests use a
 * fake output that notes each file started and is ended by hand, and let the event loop run so
 * that the queue can move on. Besides the voices arriving live there is the history, begun by
 * tryPlayLatestHistoryVoice. The last test sends voices from the simulator through the socket to
 * the real sound manager.
 */
#include "waituntil.h"
#include "support/fakemusicoutput.h"
#include "support/fakesession.h"
#include "app/news/newscaches.h"
#include "app/news/plusedition.h"
#include "app/news/voicemag.h"
#include "corekit/clock.h"
#include "corekit/notifycenter.h"
#include "newsfixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace app;

using FakeOutput = testsupport::FakeMusicOutput;

class Voice : public NewsHubFixture {
protected:
    // The starting point is a signed-in user with voice on, reading old to new (order 0) with
    // title and body (content 0). Tests that need order 1, new to old, or content 1, titles only,
    // overwrite these values.
    void SetUp() override
    {
        NewsHubFixture::SetUp();
        session.setToken(QStringLiteral("tk"));
        set("voiceBroadcast", true);
        set("appVoicePlay", true);
        set("voiceBroadcastOrder", 0);
        set("voiceBroadcastContent", 0);
        PlusEditionMag::instance().resetForTests();
        m_post = corekit::NotifyCenter::instance().addObserver(corekit::NotifyKey::strVoicePlay,
                                                               [this](const QVariant&) { ++voicePlays; });
    }
    void TearDown() override
    {
        corekit::NotifyCenter::instance().removeCallback(m_post);
        PlusEditionMag::instance().resetForTests();
        NewsHubFixture::TearDown();
    }
    static void set(const char* key, ordered_json v) { corekit::LocalStorageUtil::setData(QString::fromLatin1(key), std::move(v)); }
    // Writes a four-byte file into the test's own support folder and returns its full path; the
    // tests compare the file name alone, as in "a1_t.wav".
    QString wav(const QString& name)
    {
        const QString path = m_dirs.supportDir() + QLatin1Char('/') + name + QStringLiteral(".wav");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("RIFF");
        return path;
    }
    // An item the client holds, with ready voices "<id>_t" and "<id>_c".
    NewsModelPtr held(const QString& id, int minutesAgo = 0, bool plus = false)
    {
        auto m = std::make_shared<NewsModel>();
        m->id = id;
        // The age decides the place in the history, whatever the order of the list.
        m->sourceTime = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
        // Important by default, so an item passes the important-only setting unless a test lowers
        // this.
        m->important = 1;
        if (plus)
            m->exclusiveEditions = {QStringLiteral("plus")};
        NewsFlashVoiceModel v;
        v.title = wav(id + QStringLiteral("_t"));
        v.content = wav(id + QStringLiteral("_c"));
        v.voiceStatus = QStringLiteral("ready");
        m->flashVoice = v;
        // Puts the item among those the client holds; a voice whose id is not found there is
        // dropped.
        NewsModelCache::instance().add(m);
        return m;
    }
    QString voiceText(const QString& id, bool sameUrls = false)
    {
        held(id);
        const QString t = wav(id + QStringLiteral("_t"));
        return QString::fromUtf8(corekit::dumpJson(ordered_json{
            {"id", id.toStdString()}, {"skip", false}, {"action", 1}, {"title_voice", t.toStdString()},
            {"content_voice", (sameUrls ? t : wav(id + QStringLiteral("_c"))).toStdString()}}));
    }
    // Ends the audio now playing and waits until the next one starts (or nothing is left).
    bool endCurrent()
    {
        // Taken before the audio is ended, so the wait sees a start that belongs to the next
        // audio.
        const qsizetype n = out.played.size();
        out.playing = false;
        // Either outcome counts as success, so a caller that needs a further start must check
        // out.played itself.
        return QTest::qWaitFor([&] { return out.played.size() > n || vm.strCurPlayVoiceId == VoiceMag::kFinishedId; }, 5000);
    }
    bool started(qsizetype n)
    {
        return QTest::qWaitFor([&] { return out.played.size() >= n; }, 5000);
    }

    testsupport::FakeSession session;
    FakeOutput out;
    // Declared after the output it points to, so it is destroyed first and does not outlive it.
    VoiceMag vm{[this] { return &out; }};
    int voicePlays = 0;
    int m_post = 0;
};

TEST_F(Voice, OldToNewReadsInArrivalOrderTitleThenBodyButNeverTheBootstrapItem)
{
    // The newest item, one minute old, becomes the bootstrap voice. Its id is remembered and not
    // read, not even when the server sends its voice below.
    main()->newsList = {held(QStringLiteral("boot"), 1), held(QStringLiteral("older"), 5)};
    vm.tryPlayLatestHistoryVoice(main());
    EXPECT_EQ(vm.bootstrapVoiceId(), QStringLiteral("boot"));
    EXPECT_TRUE(vm.playQueue().isEmpty()) << "the old-to-new bootstrap plays nothing";

    vm.parseServerVoiceData(voiceText(QStringLiteral("boot")));
    vm.parseServerVoiceData(voiceText(QStringLiteral("a1")));
    vm.parseServerVoiceData(voiceText(QStringLiteral("a2"), true));
    vm.parseServerVoiceData(QStringLiteral(R"({"id":"unknown","title_voice":"x"})")); // not held: dropped
    ASSERT_TRUE(started(1));
    EXPECT_EQ(vm.strCurPlayVoiceId, QStringLiteral("a1"));
    ASSERT_TRUE(endCurrent());
    ASSERT_TRUE(endCurrent());
    // Two ends lead from the title of a1 to its body and then to the title of a2. "boot" and the
    // unknown id leave no trace.
    EXPECT_EQ(out.played, (QStringList{"a1_t.wav", "a1_c.wav", "a2_t.wav"})) << "equal title and body play once";
    const int before = voicePlays;
    out.playing = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return vm.strCurPlayVoiceId == VoiceMag::kFinishedId; }, 5000));
    // Reaching the end of the queue is itself announced, with exactly one post.
    EXPECT_EQ(voicePlays, before + 1);
    EXPECT_TRUE(vm.isPlayingShown()) << "the shown state keeps its last value";
}

TEST_F(Voice, NewToOldReadsRealtimeVoicesBeforeTheOlderHistory)
{
    set("voiceBroadcastOrder", 1);
    set("voiceBroadcastContent", 1); // titles only
    // Out of order on purpose: the history must be sorted by time, so h1, one minute old, starts
    // first.
    main()->newsList = {held(QStringLiteral("h2"), 5), held(QStringLiteral("h1"), 1), held(QStringLiteral("h3"), 9)};
    vm.tryPlayLatestHistoryVoice(main());
    ASSERT_TRUE(started(1));
    EXPECT_EQ(out.played.last(), QStringLiteral("h1_t.wav"));
    vm.parseServerVoiceData(voiceText(QStringLiteral("r1")));
    vm.parseServerVoiceData(voiceText(QStringLiteral("h3"))); // still in the history: read as realtime
    vm.parseServerVoiceData(voiceText(QStringLiteral("r1"))); // replaces its waiting entry in place
    // The queue holds r1 and h3; the second r1 took the place of the first and did not move behind
    // h3.
    EXPECT_EQ(vm.insertQueue().size(), 2);
    // Three of the ends start r1, h3 and h2, the fourth finishes. h3 was read as a live voice and
    // does not come again from the history.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(endCurrent());
    EXPECT_EQ(out.played, (QStringList{"h1_t.wav", "r1_t.wav", "h3_t.wav", "h2_t.wav"}));
    EXPECT_EQ(vm.strCurPlayVoiceId, VoiceMag::kFinishedId);
}

TEST_F(Voice, AVoiceWhileSignedOutOrSwitchedOffEmptiesEveryQueue)
{
    set("voiceBroadcastOrder", 1);
    out.playing = true; // something else plays: the history waits
    main()->newsList = {held(QStringLiteral("h1"), 1), held(QStringLiteral("h2"), 2)};
    vm.tryPlayLatestHistoryVoice(main());
    // The sum is checked because it does not matter here which of the two queues holds an item.
    EXPECT_EQ(vm.historyQueue().size() + vm.playQueue().size(), 2);
    // An empty token means signed out. The next voice is not just refused, it also clears what was
    // already waiting.
    session.setToken(QString());
    vm.parseServerVoiceData(voiceText(QStringLiteral("r1")));
    EXPECT_TRUE(vm.historyQueue().isEmpty());
    EXPECT_TRUE(vm.playQueue().isEmpty());
    EXPECT_TRUE(vm.insertQueue().isEmpty());
    EXPECT_TRUE(vm.strCurPlayVoiceId.isEmpty());
}

TEST_F(Voice, PauseInATitleAndResumeGoesOnWithTheSameVoice)
{
    vm.parseServerVoiceData(voiceText(QStringLiteral("a1")));
    ASSERT_TRUE(started(1));
    vm.pausePlayback();
    EXPECT_FALSE(vm.isPlayingShown());
    // Arrives during the pause: it is queued but must not start.
    vm.parseServerVoiceData(voiceText(QStringLiteral("a2")));
    PASS_TIMERS_OF(400);
    EXPECT_EQ(out.played, QStringList{"a1_t.wav"}) << "nothing starts while paused";
    vm.resumeCurrentPlayback();
    EXPECT_TRUE(vm.isPlayingShown());
    // The first end leads to the body of a1, so resuming went on with the same voice instead of
    // skipping to a2 or starting over.
    ASSERT_TRUE(endCurrent());
    ASSERT_TRUE(endCurrent());
    EXPECT_EQ(out.played, (QStringList{"a1_t.wav", "a1_c.wav", "a2_t.wav"}));
}

TEST_F(Voice, TheNormalEditionDropsPlusVoicesAndStopsTheCurrentOne)
{
    // Without a plus membership the plus voices would not be accepted in the first place.
    session.setMembershipCode(4);
    held(QStringLiteral("p1"), 0, true);
    held(QStringLiteral("p2"), 0, true);
    // Builds the message by itself, because voiceText() would create the item again without its
    // plus mark. It carries a title only, so each voice is one file.
    auto text = [this](const char* id) {
        return QString::fromUtf8(corekit::dumpJson(ordered_json{
            {"id", id}, {"title_voice", wav(QString::fromLatin1(id) + QStringLiteral("_t")).toStdString()}}));
    };
    vm.parseServerVoiceData(text("p1"));
    vm.parseServerVoiceData(text("p2"));
    vm.parseServerVoiceData(voiceText(QStringLiteral("n1")));
    ASSERT_TRUE(started(1));
    EXPECT_EQ(vm.strCurPlayVoiceId, QStringLiteral("p1"));
    PlusEditionMag::instance().setUiShowEnhancedEdition(false);
    vm.onEditionSwitchedToNormal(); // the edition tells the app's one queue; this test's queue is its own
    // The output is not ended by hand here: the switch has to stop p1, drop the waiting p2 and go
    // on with n1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return out.played.size() == 2; }, 5000));
    EXPECT_EQ(out.played, (QStringList{"p1_t.wav", "n1_t.wav"}));
}

TEST_F(Voice, OnlyImportantHoldsOverMinutesAndNothingIsReadHiddenWithoutBackground)
{
    set("voiceImportantOnly", true);
    // The clock is fixed, so time moves only by the steps below and the minutes in the table are
    // exact.
    corekit::Clock::setFixed(QDateTime(QDate(2025, 1, 6), QTime(10, 0)));
    out.playing = true; // a long first voice: every voice taken waits in the queue
    vm.parseServerVoiceData(voiceText(QStringLiteral("first")));
    struct Row {
        // Minutes since the start, not since the previous row, so the rows must be in ascending
        // order.
        int minute;
        const char* window; // "shown", "hidden" (background off), "hidden+bg" (background on)
        const char* id;
        bool important;
        bool taken;
    };
    // An unimportant voice is refused at every minute and in every window state. An important one
    // is refused only while the window is hidden without background play, as i4 shows.
    const Row rows[] = {
        {0, "shown", "i0", true, true},       {1, "shown", "u1", false, false},
        {4, "hidden", "u4", false, false},    {4, "hidden", "i4", true, false},
        {6, "shown", "u6", false, false},     {6, "shown", "i6", true, true},
        {9, "hidden+bg", "u9", false, false}, {9, "hidden+bg", "i9", true, true},
        {30, "shown", "u30", false, false},   {30, "shown", "i30", true, true},
    };
    int at = 0;
    for (const Row& r : rows) {
        // Moves by the difference to the previous row: from minute 4 to minute 6 that is 2 * 60 *
        // 1000 ms.
        corekit::Clock::advanceMs(qint64(r.minute - at) * 60 * 1000);
        at = r.minute;
        // What the tray leaves in "appVoicePlay": "voiceBackground" when it hides the window,
        // true again when it shows it.
        set("appVoicePlay", std::string(r.window) != "hidden");
        const QString id = QString::fromLatin1(r.id);
        const QString text = voiceText(id);
        // Changed after voiceText(), which creates the item as important, and before the message
        // is parsed.
        NewsModelCache::instance().lookup(id)->important = r.important ? 1 : 0;
        vm.parseServerVoiceData(text);
        // Looking into the queue works because the output stays busy; otherwise a voice taken
        // could already have left it.
        const bool taken = std::any_of(vm.playQueue().begin(), vm.playQueue().end(),
                                       [&](const ServerVoiceModel& v) { return v.id == id; });
        EXPECT_EQ(taken, r.taken) << "minute " << r.minute << ' ' << r.window << ' ' << r.id;
    }
    // The clock is shared with later tests. Nothing above ends the test early, so the fixed time
    // is removed even when a row fails.
    corekit::Clock::setSource({});
}

// Against the simulator, on the sound manager (SDL_AUDIODRIVER=dummy): two pushed voices are
// read to their end in order.
#include "app/news/flashdispatcher.h"
#include "app/news/newwebsocket1.h"
#include "sim/simserver.h"

TEST_F(NewsHubFixture, TwoPushedVoicesPlayToTheirEndInOrder)
{
    testsupport::FakeSession session;
    session.setToken(QStringLiteral("tk"));
    for (const char* k : {"voiceBroadcast", "appVoicePlay"})
        corekit::LocalStorageUtil::setData(QString::fromLatin1(k), true);
    corekit::LocalStorageUtil::setData(QStringLiteral("voiceBroadcastOrder"), 0);
    sim::SimServer server;
    ASSERT_TRUE(server.start());
    NewWebSocket1 socket;
    // All four tiers lead to the one simulated server, so the login arrives there whichever tier
    // the socket picks.
    for (auto t : {FlashSocketTier::normal, FlashSocketTier::vip, FlashSocketTier::plus, FlashSocketTier::plusVip})
        socket.setEndpoint(t, server.flashWsUrl());
    socket.loginInfoProvider = [] { return NewWebSocket1::LoginInfo{QStringLiteral("1"), QStringLiteral("tk"), QStringLiteral("M1"), 0}; };
    VoiceMag vm;
    QStringList heard;
    // Title and body of a voice both post, so an id is noted only when it differs from the last
    // one.
    const int obs = corekit::NotifyCenter::instance().addObserver(corekit::NotifyKey::strVoicePlay, [&](const QVariant&) {
        if (heard.isEmpty() || heard.last() != vm.strCurPlayVoiceId)
            heard << vm.strCurPlayVoiceId;
    });
    // A shared hook that refers to the local vm, so it is emptied again before vm goes out of
    // scope.
    FlashMessageSinks::current().voiceIntake = [&vm](const QString& t) { vm.parseServerVoiceData(t); };
    socket.connectToWebSocket1();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.flashFeed().loginCount == 1; }, 10000));
    server.flashFeed().pushItem(1000, item("v1", 1));
    server.flashFeed().pushItem(1000, item("v2", 1));
    // Both items must have arrived before their voices are sent, since a voice for an item not
    // held is dropped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ids(main()).size() == 2; }, 10000));
    for (const char* id : {"v1", "v2"}) {
        sim::HttpCall call;
        call.method = "POST";
        call.path = QStringLiteral("/__sim/flash/voice");
        call.headers = {{"Host", QStringLiteral("127.0.0.1:%1").arg(server.httpPort()).toLatin1()}};
        call.body = QByteArray(R"({"id":")") + id + "\"}";
        // Called on the route table directly, without a connection; a path no route answers counts
        // as not found and fails here.
        ASSERT_EQ(server.routes().dispatch(call).value_or(sim::HttpReply::notFound()).status, 200);
    }
    // The result is kept and checked only after the observer, the hook and the socket are cleared
    // away, so a timeout does not leave them behind.
    const bool done = QTest::qWaitFor([&] { return vm.strCurPlayVoiceId == VoiceMag::kFinishedId; }, 20000);
    corekit::NotifyCenter::instance().removeCallback(obs);
    FlashMessageSinks::current().voiceIntake = {};
    socket.closeSocket1();
    ASSERT_TRUE(done);
    // The end is posted as well, so the id of the finished state closes the list.
    EXPECT_EQ(heard, (QStringList{"v1", "v2", "-1000"}));
}
