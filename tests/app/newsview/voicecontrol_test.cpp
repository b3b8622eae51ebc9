/*
 * Tests the voice broadcast's controls: the settings panel, the top-bar control with its switch
 * and drop-down, and the message that tells the socket the chosen speaker. The fixture ties them
 * to a fake session and a fake audio output through VoiceBroadcastDeps, so a click or flip travels
 * from the widget to the stored setting and on to VoiceMag, and ends as a file name in out.played.
 * The stored keys and the static window, skin and filter settings are shared state, prepared in
 * SetUp and put back in TearDown. openPanel() and openControl() replace one shared host window, so
 * a widget from an earlier call is gone after the next.
 */
#include "waituntil.h"
#include "support/fakemusicoutput.h"
#include "support/fakesession.h"
#include "app/account/loginpagerequest.h"
#include "app/account/userinfomag.h"
#include "app/core/collectdatamag.h"
#include "app/core/windowutil.h"
#include "app/news/flashvisibility.h"
#include "app/news/newscaches.h"
#include "app/news/newsfixture.h"
#include "uikit/controls/controlrules.h"
#include "app/news/newwebsocket1.h"
#include "app/news/voicemag.h"
#include "app/newsview/newsfilterpanel.h"
#include "app/newsview/newtopwidget.h"
#include "app/newsview/voicebroadpanel.h"
#include "app/newsview/voicewidget.h"
#include "corekit/localstorageutil.h"
#include "corekit/notifycenter.h"
#include "qtrywait.h"
#include "sim/simserver.h"
#include "snapshotcheck.h"
#include "testenv.h"
#include "uikit/controls/customslider.h"
#include "uikit/controls/customswitchadvanced.h"
#include "uikit/controls/expandablemenu.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/dialogs.h"
#include "uikit/widgets/images.h"
#include "uikit/widgets/selection.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QLayout>
#include <QTest>
#include <gtest/gtest.h>

using namespace app;
using corekit::LocalStorageUtil;

namespace {

void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

// Joins the voice player, session and login handler to fakes whose records (played, roles, logins)
// the tests read. The members that the static hooks point to live in the fixture, so TearDown has
// to empty those hooks before the members go.
class VoiceControlTest : public NewsHubFixture {
protected:
    // The base runs first; the storage set up next takes its folder from m_dirs. The token makes a
    // test start signed in, and the tests about signing out clear it themselves.
    void SetUp() override
    {
        NewsHubFixture::SetUp();
        corekit::CollectStorageUtil::init(m_dirs.supportDir());
        LocalStorageUtil::setData(QStringLiteral("strOppKey"), true);
        // Nothing here may reach a host off the loopback.
        for (const char* v : {"QUVIO_LOG_URL", "QUVIO_FLASH_URL", "ORVANTA_STATIC_BASE_URL", "ORVANTA_MEDIA_BASE_URL",
                              "ORVANTA_IMAGE_BASE_URL"})
            qputenv(v, "http://127.0.0.1:9");
        qputenv("QUVIO_FILES_URL", "http://127.0.0.1:9/files");
        NewsFilterFacade::resetAll();
        WindowUtil::instance().setMiniWindows(false);
        session.setToken(QStringLiteral("tk"));
        LocalStorageUtil::setData(QStringLiteral("appVoicePlay"), true);
        // Hands the panel and the control the fixture's player, and notes each role that would go
        // to the socket. Both the pointer and the captured this end with the fixture.
        VoiceBroadcastDeps::install({&vm, [this](const QString& role) { roles << role; }});
        LoginPageRequest::setHandler([this](QWidget*) { ++logins; });
        // The usage queue belongs to a singleton and may already hold events; its size now marks
        // where this test's own begin, and switchEvents() starts reading there.
        m_events = CollectDataMag::instance().queue().size();
    }
    // Widgets go first, while the player and handlers they were built with are still installed.
    // Then the static handlers that captured this are replaced by empty ones, and the base is torn
    // down last, the reverse of SetUp.
    void TearDown() override
    {
        delete host;
        LoginPageRequest::setHandler({});
        VoiceBroadcastDeps::install({});
        NewsFilterFacade::resetAll();
        SkinMgr::setSkinIndex(0);
        WindowUtil::instance().setMiniWindows(false);
        corekit::CollectStorageUtil::init(m_dirs.supportDir() + QStringLiteral("/gone"));
        for (const char* v : {"QUVIO_LOG_URL", "QUVIO_FLASH_URL", "ORVANTA_STATIC_BASE_URL", "ORVANTA_MEDIA_BASE_URL",
                              "ORVANTA_IMAGE_BASE_URL", "QUVIO_FILES_URL"})
            qunsetenv(v);
        NewsHubFixture::TearDown();
    }
    static void set(const char* key, ordered_json v) { LocalStorageUtil::setData(QString::fromLatin1(key), std::move(v)); }
    static std::optional<qint64> stored(const char* key) { return LocalStorageUtil::getInt(QString::fromLatin1(key)); }
    // Deletes the previous host and with it the panel or control opened before, so a caller must
    // take the returned pointer anew after each call. The panel reads the store when it opens, so
    // keys are set before this.
    VoiceBroadPanel* openPanel()
    {
        delete host;
        host = new QWidget;
        host->resize(600, 900);
        auto* p = new VoiceBroadPanel(host);
        host->show();
        QCoreApplication::processEvents();
        return p;
    }
    VoiceWidget* openControl()
    {
        delete host;
        host = new QWidget;
        host->resize(800, 600);
        // Made before it is placed, as the top bar makes it.
        auto* w = new VoiceWidget;
        // Parented before host->show(), so it becomes visible together with the host; a child
        // added to a host already on screen needs its own show().
        w->setParent(host);
        w->move(500, 10);
        w->adjustSize();
        host->show();
        QCoreApplication::processEvents();
        return w;
    }
    // The file exists but holds no sound, just four bytes. QFile flushes and closes when f leaves
    // scope, so the file is complete before the caller uses the path. Its last part is what
    // out.played shows: the name h1_t is seen as h1_t.wav.
    QString wav(const QString& name)
    {
        const QString path = m_dirs.supportDir() + QLatin1Char('/') + name + QStringLiteral(".wav");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("RIFF");
        return path;
    }
    // A main-category item with a ready title and body voice.
    NewsModelPtr held(const QString& id, int minutesAgo)
    {
        auto m = std::make_shared<NewsModel>();
        m->id = id;
        // Counted back from now: 5 minutes give addSecs(-300), so a smaller minutesAgo means a
        // newer item.
        m->sourceTime = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
        m->important = 1;
        NewsFlashVoiceModel v;
        v.title = wav(id + QStringLiteral("_t"));
        v.content = wav(id + QStringLiteral("_c"));
        v.voiceStatus = QStringLiteral("ready");
        m->flashVoice = v;
        NewsModelCache::instance().add(m);
        return m;
    }
    // The "opo" of the voice switch's usage events since the test began.
    QStringList switchEvents() const
    {
        QStringList out;
        const ordered_json q = CollectDataMag::instance().queue();
        // Entries below m_events are older than the test and are skipped. Every voice switch event
        // met is also checked for its page and opn, and for having no mn.
        for (size_t i = m_events; i < q.size(); ++i)
            if (q[i].value("opt", std::string()) == "语音播报") {
                // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value and
                // cannot be used in a function that returns one.
                EXPECT_EQ(q[i].value("pn", std::string()), "快讯页");
                EXPECT_EQ(q[i].value("opn", std::string()), "1");
                EXPECT_FALSE(q[i].contains("mn"));
                out << QString::fromStdString(q[i].value("opo", std::string()));
            }
        return out;
    }
    // The position of the single selected item, -1 when none is selected and -2 when two or more
    // are. With items 0 and 2 selected, found goes from -1 to 0 to -2, so a double selection
    // cannot pass for a valid index.
    static int selectedIndex(const QList<SelectableItem*>& items)
    {
        int found = -1;
        for (int i = 0; i < items.size(); ++i)
            if (items[i]->isSelected())
                found = found == -1 ? i : -2;
        return found;
    }

    testsupport::FakeSession session;
    testsupport::FakeMusicOutput out;
    // Takes its output from a callback that returns the fixture's out. Declared after out, so it
    // is destroyed before the output it points to.
    VoiceMag vm{[this] { return &out; }};
    QStringList roles;
    int logins = 0;
    size_t m_events = 0;
    // A QPointer turns null when the window is deleted, and deleting null does nothing, so
    // TearDown and the open helpers can delete it without asking.
    QPointer<QWidget> host;
};

} // namespace

// Each stored key as the panel reads it when it opens; the player's rate starts at 1.1 so a
// row that sets no rate shows it.
TEST_F(VoiceControlTest, ThePanelShowsWhatIsStoredAndAppliesTheStoredSpeed)
{
    // A null key leaves the store empty, so that row shows the defaults. order, content and
    // speaker are positions in the panel's lists, with -1 for none selected; rate is the player's
    // speed once the panel is open.
    struct Row {
        const char* name;
        const char* key;
        ordered_json value;
        int order, content, speed, speaker;
        double rate;
    };
    const Row rows[] = {
        {"fresh store", nullptr, nullptr, 0, 0, 1, 0, 1.0},
        {"speaker outside the catalogue", "voiceType", 7, 0, 0, 1, 0, 1.0},
        {"unknown speed sets no rate", "voiceSpeed", 5, 0, 0, 5, 0, 1.1},
        {"order 2 selects neither", "voiceBroadcastOrder", 2, -1, 0, 1, 0, 1.0},
        {"slow", "voiceSpeed", 0, 0, 0, 0, 0, 0.9},
        {"third speaker, body only", "voiceType", 2, 0, 0, 1, 2, 1.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // All six keys go before each row, or the value of the row before would still be stored.
        for (const char* k : {"voiceBroadcastOrder", "voiceBroadcastContent", "voiceImportantOnly", "voiceBackground",
                              "voiceSpeed", "voiceType"})
            LocalStorageUtil::remove(QString::fromLatin1(k));
        if (r.key)
            set(r.key, r.value);
        vm.player().setPlaybackSpeed(1.1);
        VoiceBroadPanel* p = openPanel();
        EXPECT_EQ(selectedIndex(p->orderItems()), r.order);
        EXPECT_EQ(selectedIndex(p->contentItems()), r.content);
        // An absent "only important" is off, as the queue reads it.
        EXPECT_FALSE(p->importantSwitch()->shownValue());
        EXPECT_FALSE(p->backgroundSwitch()->shownValue());
        // The slider has three stops, so a stored 5 shows at 2, yet the rate stays at the 1.1 set
        // above since no speed belongs to 5. A stored 0 gives stop 0 and rate 0.9.
        EXPECT_EQ(p->speedSlider()->value(), std::clamp(r.speed, 0, 2));
        EXPECT_EQ(p->shownSpeaker(), r.speaker);
        EXPECT_DOUBLE_EQ(vm.player().backend().speed(), r.rate);
        ASSERT_EQ(p->speakerCards().size(), 4);
        EXPECT_EQ(p->speakerCards()[r.speaker]->findChild<QWidget*>(QStringLiteral("voiceSpeakerCheck"))->isVisibleTo(p), true);
        if (r.key) {
            EXPECT_EQ(LocalStorageUtil::getData(QString::fromLatin1(r.key)), r.value) << "the panel rewrites nothing";
        }
    }
}

TEST_F(VoiceControlTest, OrderContentSwitchesAndSpeedAreStoredAtOnce)
{
    set("voiceBroadcast", true);
    // The older item stands first here, while the flip test lists the newest first; both expect
    // h1, so the choice follows sourceTime and not the place in the list.
    main()->newsList = {held(QStringLiteral("h2"), 5), held(QStringLiteral("h1"), 1)};
    VoiceBroadPanel* p = openPanel();

    // The history order reads the newest item at once; choosing it again builds the queue anew.
    click(p->orderItems()[1]);
    EXPECT_EQ(stored("voiceBroadcastOrder"), 1);
    EXPECT_EQ(selectedIndex(p->orderItems()), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return out.played.size() == 1; }, 3000));
    EXPECT_EQ(out.played.last(), QStringLiteral("h1_t.wav"));
    // Choosing it again builds the queue anew: once the title ends, the newest is read from
    // its start again instead of going on with its body.
    click(p->orderItems()[1]);
    EXPECT_EQ(stored("voiceBroadcastOrder"), 1);
    // Tells the player that the title has ended. Without the rebuilt queue h1_c.wav would come
    // next.
    out.playing = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return out.played.size() == 2; }, 3000));
    EXPECT_EQ(out.played.last(), QStringLiteral("h1_t.wav")) << "the queue was built again";

    const qsizetype played = out.played.size();
    click(p->contentItems()[1]);
    EXPECT_EQ(stored("voiceBroadcastContent"), 1);
    EXPECT_EQ(selectedIndex(p->contentItems()), 1);
    QTest::qWait(50);
    EXPECT_EQ(out.played.size(), played) << "what is read changes nothing now";

    p->importantSwitch()->tap();
    p->backgroundSwitch()->tap();
    EXPECT_EQ(LocalStorageUtil::getBool(QStringLiteral("voiceImportantOnly")), true);
    EXPECT_EQ(LocalStorageUtil::getBool(QStringLiteral("voiceBackground")), true);

    // A move over nearly the whole width takes the slider to its last stop, 2, which stands for
    // rate 1.1; the panel opened with the default 1.0.
    p->speedSlider()->updateValueByDx(p->speedSlider()->width() - 1);
    EXPECT_DOUBLE_EQ(vm.player().backend().speed(), 1.1);
    EXPECT_EQ(stored("voiceSpeed"), 2);
}

TEST_F(VoiceControlTest, ASpeakerCardIsStoredAndToldToTheSocketAndListeningPlaysItsSample)
{
    VoiceBroadPanel* p = openPanel();
    click(p->speakerCards()[2]);
    EXPECT_EQ(stored("voiceType"), 2);
    EXPECT_EQ(roles, QStringList{QStringLiteral("xiaotong")});
    QCoreApplication::processEvents();
    EXPECT_EQ(p->shownSpeaker(), 2);
    ASSERT_EQ(p->speakerCards().size(), 4);
    EXPECT_TRUE(p->speakerCards()[2]->findChild<QWidget*>(QStringLiteral("voiceSpeakerCheck"))->isVisibleTo(p));

    // A sample replaces the voice that plays and carries no id.
    vm.player().play(wav(QStringLiteral("busy")), QStringLiteral("n1"));
    click(p->listenButtons()[1]);
    // The item played before had the id n1, so an empty id here shows that the sample took its
    // place.
    const auto current = vm.player().backend().currentItem();
    ASSERT_TRUE(current.has_value());
    EXPECT_EQ(current->address, VoiceBroadcastModel::catalogue()[1].sampleUrl);
    EXPECT_TRUE(current->id.isEmpty());
    EXPECT_EQ(roles.size(), 1) << "listening chooses nothing";
}

TEST_F(VoiceControlTest, TheHelpLayerOpensFromItsIconAndClosesOnTheBackdropOrItsButton)
{
    VoiceBroadPanel* p = openPanel();
    // The first round closes the layer by a click near its corner, off the card, the second by the
    // button; the second round also shows that the layer opens again after being closed.
    for (bool byButton : {false, true}) {
        click(p->helpIcon());
        QCoreApplication::processEvents();
        ASSERT_TRUE(p->orderHelpVisible());
        VoiceOrderHelpLayer* layer = p->helpLayer();
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->geometry(), p->rect()) << "it lies over the whole panel";
        EXPECT_LE(layer->cardBox().width(), VoiceOrderHelpLayer::kMaxCardWidth);
        auto* body = qobject_cast<QScrollArea*>(layer->body());
        ASSERT_NE(body, nullptr);
        EXPECT_LE(body->widget()->width(), body->viewport()->width()) << "no text runs past the card";
        EXPECT_FALSE(body->verticalScrollBar()->isVisible()) << "the short text needs no bar";
        EXPECT_LE(layer->body()->height(), int(host->height() * VoiceOrderHelpLayer::kMaxBodyShare));
        QStringList texts;
        for (auto* l : layer->findChildren<QLabel*>())
            texts << l->text();
        EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(QStringLiteral("播报顺序说明")));
        EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(QStringLiteral("等待新快讯下发后播报新快讯。")));
        // A tap on the card keeps it.
        click(layer->card());
        EXPECT_TRUE(p->orderHelpVisible());
        if (byButton)
            click(layer->closeButton());
        else
            QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(2, 2));
        // Asked before events are processed, so closing has to take effect within the click
        // itself.
        EXPECT_FALSE(p->orderHelpVisible());
        QCoreApplication::processEvents();
    }
}

// The flip's outcomes, one row each: what reaches the login, the dialog, the store and the queue.
TEST_F(VoiceControlTest, AFlipIsAppliedOrRefusedWithItsEvent)
{
    set("voiceBroadcastOrder", 1);
    VoiceWidget* w = openControl();

    // Signed out: the login is asked for, nothing is stored, the switch goes back to off.
    session.setToken(QString());
    w->flip(true);
    EXPECT_EQ(logins, 1);
    EXPECT_FALSE(w->enabled());
    // No value at all, not a stored false: a flip refused for want of a login leaves the key
    // untouched.
    EXPECT_FALSE(LocalStorageUtil::getBool(QStringLiteral("voiceBroadcast")).has_value());
    QTRY_VERIFY(!w->voiceSwitch()->shownValue());

    // A news filter on: the dialog says why, and the store keeps false.
    session.setToken(QStringLiteral("tk"));
    NewsFilterFacade::setImportantOnly(true);
    w->flip(true);
    auto* dialog = host->findChild<OverlayDialog*>();
    ASSERT_NE(dialog, nullptr);
    QStringList texts;
    for (auto* l : dialog->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("提示")));
    EXPECT_TRUE(texts.contains(QStringLiteral("语音播报功能仅在「Quvio快讯」且未筛选快讯时可用")));
    EXPECT_FALSE(w->enabled());
    EXPECT_EQ(LocalStorageUtil::getBool(QStringLiteral("voiceBroadcast")).value_or(false), false);
    NewsFilterFacade::setImportantOnly(false);
    LocalStorageUtil::setData(QStringLiteral("voiceBroadcast"), false);
    // A filter change reloads the list: the history is laid down after it.
    main()->newsList = {held(QStringLiteral("h1"), 1), held(QStringLiteral("h2"), 3)};

    // On: stored, and in history order the newest item starts at once.
    w->flip(true);
    EXPECT_TRUE(w->enabled());
    EXPECT_EQ(LocalStorageUtil::getBool(QStringLiteral("voiceBroadcast")), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !out.played.isEmpty(); }, 3000));
    EXPECT_EQ(out.played.first(), QStringLiteral("h1_t.wav"));

    // Off while a voice plays: the queues empty, the audio ends by itself, nothing follows.
    w->flip(false);
    EXPECT_FALSE(w->enabled());
    EXPECT_EQ(LocalStorageUtil::getBool(QStringLiteral("voiceBroadcast")), false);
    EXPECT_TRUE(vm.playQueue().isEmpty());
    EXPECT_TRUE(vm.historyQueue().isEmpty());
    EXPECT_TRUE(out.playing) << "the current audio is not stopped";
    // Ending the clip is what would start the next one, so the count is taken first and compared
    // after 600 ms of timers.
    const qsizetype played = out.played.size();
    out.playing = false;
    PASS_TIMERS_OF(600);
    EXPECT_EQ(out.played.size(), played);

    // Four flips were made: signed out, filtered, accepted and off. The two refused ones are
    // recorded as open as well.
    EXPECT_EQ(switchEvents(), (QStringList{"open", "open", "open", "close"}));
}

TEST_F(VoiceControlTest, EveryControlFollowsTheStoreAndTheLogin)
{
    VoiceWidget* a = openControl();
    auto* b = new VoiceWidget(host);
    b->show();
    a->flip(true);
    ASSERT_TRUE(a->enabled());
    EXPECT_TRUE(b->enabled()) << "the other control heard the change";
    // enabled() changes at once, whereas the drawn switch follows later, hence the waiting check.
    QTRY_VERIFY(b->voiceSwitch()->shownValue());

    // Ticking "只看重要" in the filter panel turns the broadcast off at once.
    NewsFilterPanel filters;
    filters.setCheck(QStringLiteral("只看重要"), true);
    EXPECT_FALSE(a->enabled());
    EXPECT_FALSE(b->enabled());
    filters.setCheck(QStringLiteral("只看重要"), false);
    a->flip(true);
    ASSERT_TRUE(a->enabled());

    // Signing out shows off and keeps the stored value; signing in shows it again.
    session.setToken(QString());
    // The session is changed before the signal goes out, so whoever reads the token while handling
    // it finds the new one.
    emit UserInfoMag::instance().tokenChanged(QString());
    EXPECT_FALSE(a->enabled());
    EXPECT_EQ(LocalStorageUtil::getBool(QStringLiteral("voiceBroadcast")), true);
    EXPECT_TRUE(vm.playQueue().isEmpty());
    session.setToken(QStringLiteral("tk2"));
    emit UserInfoMag::instance().tokenChanged(QStringLiteral("tk2"));
    EXPECT_TRUE(a->enabled());
}

TEST_F(VoiceControlTest, TheDropDownOpensAt434WideShiftedLeftOfItsTitle)
{
    for (bool mini : {false, true}) {
        SCOPED_TRACE(mini ? "mini" : "wide");
        WindowUtil::instance().setMiniWindows(mini);
        VoiceWidget* w = openControl();
        EXPECT_EQ(w->icon()->size(), QSize(24, 24));
        EXPECT_EQ(w->voiceSwitch()->size(), QSize(38, 20));
        w->menu()->tapTitle();
        QTRY_VERIFY(w->menu()->panel() != nullptr && testkit::animationsSettled(w));
        QWidget* panel = w->menu()->panel();
        ASSERT_NE(panel, nullptr);
        auto* content = panel->findChild<VoiceBroadPanel*>();
        ASSERT_NE(content, nullptr);
        // Taller than the drop-down: it scrolls, and its bar takes nothing off the right edge.
        auto* scroll = panel->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_LE(content->mapTo(scroll->viewport(), QPoint(content->width(), 0)).x(), scroll->viewport()->width());
        const QPoint title = w->menu()->mapTo(host, QPoint(0, 0));
        const QRect box(panel->mapTo(host, QPoint(0, 0)), panel->size());
        EXPECT_EQ(box.width(), VoiceWidget::kMenuWidth);
        EXPECT_EQ(title.x() - box.x(), mini ? VoiceWidget::kMiniMenuShift : VoiceWidget::kMenuShift);
        // At 70 % of the 600 px host the cap is 420, so this check and the next let the box be 412
        // to 421 px high.
        EXPECT_LE(box.height(), int(host->height() * VoiceWidget::kMaxMenuShare) + 1);
        // The panel is taller than the cap, so it takes the whole 70 % of the window it opens in.
        EXPECT_GE(box.height(), int(host->height() * VoiceWidget::kMaxMenuShare) - 8);
        PASS_TIMERS_OF(menurules::kCloseGuardMs); // a press this soon after the opening tap is part of it
        w->menu()->pressOutside();
        QTRY_VERIFY(!w->menu()->isOpen());
    }
}

TEST_F(VoiceControlTest, Snapshots)
{
    // Avatars from memory: a coloured face per address.
    MyCachedNetworkImage::setLoader([](const QUrl& url, QObject*, std::function<void(bool, QByteArray)> done) {
        QImage face(64, 64, QImage::Format_RGB32);
        // The remainder is taken before the cast to int, so the hue stays within 0 to 359; the
        // same address gives the same face.
        face.fill(QColor::fromHsv(int(qHash(url.path()) % 360), 120, 220));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        face.save(&buffer, "PNG");
        done(true, bytes);
    });
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        const QString s = skin ? QStringLiteral("dark") : QStringLiteral("light");
        set("voiceType", 1);
        VoiceBroadPanel* p = openPanel();
        p->adjustSize();
        const QImage panel = testkit::grabSnapshot(p, QStringLiteral("voice_panel_%1").arg(s));
        EXPECT_TRUE(testkit::hasGround(panel, SkinMgr::popUpColor()));
        // Headings, row names and speaker names read plainly; the skin's secondary notes
        // (12 px descriptions) are fainter by design.
        for (QLabel* l : p->findChildren<QLabel*>()) {
            if (l->isVisibleTo(p)) {
                // Secondary notes are told apart by font size: at 12 px or less the limit passed
                // to readsOn() drops from 3.0 to 2.0.
                const bool note = l->font().pixelSize() <= 12;
                EXPECT_TRUE(testkit::readsOn(panel, testkit::areaOf(p, l), note ? 2.0 : 3.0)) << l->text().toStdString();
            }
        }
        EXPECT_EQ(p->shownSpeaker(), 1);
        p->_showOrderHelp();
        QCoreApplication::processEvents();
        const QImage help = testkit::grabSnapshot(p, QStringLiteral("voice_panel_help_%1").arg(s));
        EXPECT_TRUE(testkit::hasGround(help, SkinMgr::popUpColor(), p->helpLayer()->cardBox().adjusted(4, 4, -4, -4)));

        for (bool mini : {false, true}) {
            WindowUtil::instance().setMiniWindows(mini);
            // The panel belongs to this host too, so p is gone from here on.
            delete host;
            host = new QWidget;
            host->resize(mini ? 420 : 1280, 60);
            auto* bar = new NewTopWidget(host);
            bar->setGeometry(0, 0, host->width(), NewTopWidget::kHeight);
            host->show();
            QCoreApplication::processEvents();
            bar->layout()->activate();
            for (bool on : {false, true}) {
                set("voiceBroadcast", on);
                // The store is written behind the control's back, so it has to be told that the
                // key has changed.
                corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strVoiceBroadcastChanged);
                // Waits for the switch's slide to end; a picture taken halfway would show neither
                // state.
                QTRY_VERIFY(bar->voiceWidget() != nullptr && bar->voiceWidget()->voiceSwitch()->shownValue() == on
                            && testkit::animationsSettled(bar));
                VoiceWidget* v = bar->voiceWidget();
                ASSERT_NE(v, nullptr);
                const QImage shot = testkit::grabSnapshot(
                    bar, QStringLiteral("voice_topbar_%1_%2_%3").arg(mini ? "mini" : "wide", on ? "on" : "off", s));
                EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::surface()));
                const QRect area = testkit::areaOf(bar, v);
                EXPECT_TRUE(bar->rect().contains(area)) << "the control lies inside the bar";
                EXPECT_EQ(v->voiceSwitch()->shownValue(), on);
                const QRect title = testkit::areaOf(bar, v->menu());
                EXPECT_GE(title.width(), v->menu()->sizeHint().width()) << "the title is not squeezed";
                EXPECT_GE(v->width(), v->minimumSizeHint().width()) << "the control is whole";
                EXPECT_TRUE(testkit::readsOn(shot, title));
                // Nothing of the row is cut or overlaps its neighbour.
                QList<QRect> boxes;
                // Spacers in the layout have no widget, so widget() is null for them and they are
                // left out.
                for (int i = 0; i < bar->layout()->count(); ++i)
                    if (QWidget* item = bar->layout()->itemAt(i)->widget(); item && item->isVisible())
                        boxes << item->geometry();
                // QRect::right() is left + width - 1: a box at 0 that is 100 wide has right() 99,
                // so its neighbour may start at 99 or beyond.
                for (int i = 1; i < boxes.size(); ++i)
                    EXPECT_GE(boxes[i].left(), boxes[i - 1].right()) << i;
                ASSERT_FALSE(boxes.isEmpty());
                EXPECT_LE(boxes.last().right(), bar->width());
                EXPECT_GE(bar->dateLabel()->width(), bar->dateLabel()->sizeHint().width()) << "the date is whole";
            }
        }
        WindowUtil::instance().setMiniWindows(false);
    }
    MyCachedNetworkImage::setLoader({});
}

// Against the simulator: the speaker chosen in the panel reaches the flash socket, and a
// choice made while it is down goes out with the next login.
TEST_F(VoiceControlTest, TheChosenSpeakerReachesTheSimulatorsSocket)
{
    // Declared before the socket, so the server is destroyed after it.
    sim::SimServer server;
    ASSERT_TRUE(server.start());
    NewWebSocket1 socket;
    // All four tiers point at the same address, so the socket reaches the simulator whichever tier
    // it picks.
    for (auto t : {FlashSocketTier::normal, FlashSocketTier::vip, FlashSocketTier::plus, FlashSocketTier::plusVip})
        socket.setEndpoint(t, server.flashWsUrl());
    socket.loginInfoProvider = [] { return NewWebSocket1::LoginInfo{QStringLiteral("1"), QStringLiteral("tk"), QStringLiteral("M1"), 0}; };
    socket.speakerRoleProvider = [] { return VoiceMag::getSpeakerRole(); };
    // Replaces the fixture's recording callback, so roles stays empty here. The lambda refers to
    // the local socket and is valid for this test only; TearDown empties the hook.
    VoiceBroadcastDeps::install({&vm, [&socket](const QString& role) { socket.sendSetSpeaker(role); }});

    // Down: stored, nothing sent; the login sends it.
    VoiceBroadPanel* p = openPanel();
    click(p->speakerCards()[3]);
    EXPECT_EQ(stored("voiceType"), 3);
    // Connected after the click, so the role in the feed cannot have been sent by the click over
    // an open socket; it has to go out with the login.
    socket.connectToWebSocket1();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.flashFeed().loginCount == 1; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.flashFeed().speakerRoles.isEmpty(); }, 5000));
    EXPECT_EQ(server.flashFeed().speakerRoles.last(), QStringLiteral("yunlong"));

    p = openPanel();
    click(p->speakerCards()[2]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.flashFeed().speakerRoles.last() == QStringLiteral("xiaotong"); }, 5000));
    socket.closeSocket1();
}
