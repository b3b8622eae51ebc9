/*
 * Drives the news page from outside and checks what its reader would see. Most tests fill a shared
 * category with records, open a view on it, load it, and then post notifications, scroll, press
 * keys or change session and edition state. They compare the row keys, row widgets and overlays
 * with what the records call for. Live items and history pages reach the view through the
 * notification centre, with the category as payload. Much of the state lives in process-wide
 * singletons, so tests put back what they change. Two tests work on a bare row or login tip
 * without a view.
 */
#include "waituntil.h"
#include "support/fakesession.h"
#include "app/account/loginpagerequest.h"
#include "app/news/flashvisibility.h"
#include "app/news/newsettingmag.h"
#include "app/core/net/serviceconfig.h"
#include "app/core/stateproviders.h"
#include "app/core/windowutil.h"
#include "app/news/plusedition.h"
#include "app/news/topslides.h"
#include "app/news/voicemag.h"
#include "app/newsview/newseditionsegment.h"
#include "app/newsview/newstopslidelist.h"
#include "app/newsview/newsview.h"
#include "app/newsview/newtopwidget.h"
#include "app/news/newsfixture.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "qtrywait.h"
#include "sim/simserver.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/skinmgr.h"
#include "uikit/toast.h"

#include <QCursor>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>
#include <functional>

using namespace app;

namespace {
// Builds one plain record. The live-change test uses action 1 for a new item, 2 for an update and
// 3 for a delete. The caller may change the returned record before adding or pushing it.
NewsModelPtr flash(const QString& id, qint64 action = 1, NewsType type = NewsType::eNomalContenType)
{
    auto m = std::make_shared<NewsModel>();
    m->id = id;
    m->action = action;
    m->newsType = type;
    m->title = QStringLiteral("快讯 ") + id;
    m->content = QStringLiteral("美联储官员表示，通胀回落仍需时间，市场关注下周数据。");
    // The two times name one instant: 02:30 UTC is 10:30 at UTC+8. Every record made here carries
    // this same time, so a test that needs time order must use timedFlash instead.
    m->sourceTime = QDateTime(QDate(2026, 12, 15), QTime(2, 30), QTimeZone::utc());
    m->time = QStringLiteral("2026-12-15 10:30:00");
    return m;
}

// Fixture for tests on the first news category. Googletest makes a new object for each test, so
// session and main start afresh, while stored settings and singletons carry over and have to be
// reset by hand.
class NewsViewTest : public NewsHubFixture {
protected:
    void SetUp() override
    {
        NewsHubFixture::SetUp();
        // Filters and these stored settings are reached through static calls and outlive a test. A
        // filter left on by an earlier test would hide rows and break the row counts below.
        NewsFilterFacade::resetAll();
        corekit::LocalStorageUtil::setData(QStringLiteral("bNewsMajor"), false);
        corekit::LocalStorageUtil::setData(QStringLiteral("bNewsArticle"), false);
        // Needs a fixture with at least one category, since first() must not be called on an empty
        // list.
        main = mag().categoryList().first();
        // Whatever the engine asks for goes nowhere.
        for (ServiceHost h : {ServiceHost::FlashData, ServiceHost::FlashExtras, ServiceHost::Files, ServiceHost::Reference,
                              ServiceHost::Bookmark})
            corekit::LocalStorageUtil::setData(ServiceConfig::settingsKey(h), "http://127.0.0.1:9");
    }
    // Replaces the category's records with h1 to hn, added from the highest number down: fill(3)
    // adds h3, h2, h1. It posts nothing, so a view already open shows them only after _reloadData.
    void fill(int n)
    {
        main->clearNews();
        for (int i = n; i > 0; --i)
            main->addNews(flash(QStringLiteral("h%1").arg(i)));
    }
    // Plays the arrival of a live change. The notification carries the category and not the
    // record, so lastChangedNews has to be set before posting. Tests read the rows on the next
    // line, so they count on the view handling the notification within the call.
    void push(const NewsModelPtr& m)
    {
        main->lastChangedNews = m;
        corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strAddNewsKey, QVariant::fromValue(main));
    }
    // Returns a shown view without loading any rows; the test calls _reloadData itself. The view
    // is sized and shown first, and the short wait runs the event loop, so that the list has real
    // geometry before rows are placed.
    std::unique_ptr<NewsView> makeView(int w = 720, int h = 600)
    {
        auto v = std::make_unique<NewsView>();
        v->resize(w, h);
        v->show();
        QTest::qWait(30);
        return v;
    }
    // Stands for the signed-in state. Tests of a signed-out reader set no token and rely on the
    // session starting without one.
    testsupport::FakeSession session;
    NewsCategoryPtr main;
};
} // namespace

TEST_F(NewsViewTest, LiveItemsSlideInAtTheTopOrWaitWhileTheReaderIsDown)
{
    fill(40);
    auto v = makeView();
    v->_reloadData(QStringLiteral("test"));
    ASSERT_EQ(v->rowKeys().size(), 40);
    push(flash(QStringLiteral("n1")));
    EXPECT_EQ(v->rowKeys().first(), QStringLiteral("n1"));
    auto* row = qobject_cast<NewsItem*>(v->list()->rowWidget(QStringLiteral("n1")));
    ASSERT_NE(row, nullptr);
    // Polled because the slide starts from the event loop and not within push.
    QTRY_VERIFY(row->isSliding());

    v->list()->verticalScrollBar()->setValue(800);
    ASSERT_TRUE(v->isAwayFromTop());
    QTRY_VERIFY(testkit::animationsSettled(v.get())); // the scroll itself has settled
    for (const char* id : {"A", "B", "C"})
        push(flash(QString::fromLatin1(id)));
    EXPECT_EQ(v->rowKeys().first(), QStringLiteral("n1"));
    // Remembers which row covers content offset 800, to compare at the end with the row at the
    // bar's new value. The bar moves on to 820 below, so the comparison needs one row to cover
    // both offsets.
    const QString underReader = v->list()->rows().keyAt(v->list()->rows().indexAt(800));
    // A further movement must keep the items waiting. 100 ms later the top row is still n1, and
    // only after the list has rested longer do the held items go in.
    v->list()->verticalScrollBar()->setValue(820);
    QTest::qWait(100);
    EXPECT_EQ(v->rowKeys().first(), QStringLiteral("n1"));
    QTRY_COMPARE(v->rowKeys().first(), QStringLiteral("C"));
    // A, B and C were held in order of arrival and each goes in above the one before, so they read
    // C, B, A from the top.
    EXPECT_EQ(v->rowKeys().mid(0, 4), (QStringList{"C", "B", "A", "n1"}));
    // The reader's row stays where it was.
    EXPECT_EQ(v->list()->rows().keyAt(v->list()->rows().indexAt(v->list()->verticalScrollBar()->value())), underReader);
}

// A live item pushes the rows down under a resting pointer: the light and the buttons go to
// the row now under it, and the row pushed away lets them go.
TEST_F(NewsViewTest, ALiveItemMovesTheHoverToTheRowNowUnderTheRestingPointer)
{
    fill(40);
    auto v = makeView();
    v->_reloadData(QStringLiteral("test"));
    ASSERT_EQ(v->rowKeys().size(), 40);
    // Looks the widget up by key at every use, since a row can lose or change its widget while the
    // list moves. The result may be null, hence the checks in the waits below.
    const auto rowOf = [&](const QString& key) { return qobject_cast<NewsItem*>(v->list()->rowWidget(key)); };
    const QString first = v->rowKeys().at(0);
    const QString second = v->rowKeys().at(1);
    // A point in viewport coordinates. The pointer stays here for the whole test while the rows
    // move beneath it.
    const QPoint rest = v->list()->rowRect(second).center();
    // Moves the pointer outside the view first, so that the next call is a real move onto the row
    // even if the pointer already happened to rest there.
    QCursor::setPos(v->mapToGlobal(QPoint(-50, -50)));
    QCursor::setPos(v->list()->viewport()->mapToGlobal(rest));
    WAIT_UNTIL(rowOf(second) && rowOf(second)->isHovering());

    push(flash(QStringLiteral("n1"))); // as tall as the rows below it
    ASSERT_EQ(v->rowKeys().first(), QStringLiteral("n1"));
    // Finds the row under the resting pointer. The point is relative to the viewport and indexAt
    // takes a content offset, so the scroll value is added.
    const auto underPointer = [&] {
        return v->list()->rows().keyAt(v->list()->rows().indexAt(v->list()->verticalScrollBar()->value() + rest.y()));
    };
    // Makes sure the push really changed the row under the pointer; otherwise the hover checks
    // below would prove nothing.
    ASSERT_NE(underPointer(), second);
    WAIT_UNTIL(rowOf(underPointer()) && rowOf(underPointer())->isHovering());
    // A row whose widget is gone holds no hover either, so both outcomes count.
    WAIT_UNTIL(!rowOf(second) || !rowOf(second)->isHovering());
    // The new row is as tall as the others, so everything moved down by exactly one row and the
    // former first row lies where the second was.
    EXPECT_EQ(underPointer(), first);
}

TEST_F(NewsViewTest, LiveChangesOneAfterAnotherLeaveTheRowsInTheFeedsOrder)
{
    fill(20);
    auto v = makeView();
    v->_reloadData(QStringLiteral("test"));
    // Head inserts put in only their own rows; the changes between them must still show.
    const struct {
        // Names the step in the failure message, as all steps share one check.
        const char* what;
        NewsModelPtr item;
    } steps[] = {
        {"a new item", flash(QStringLiteral("n1"))},
        {"another", flash(QStringLiteral("n2"))},
        {"an update of a listed item", flash(QStringLiteral("h5"), 2)},
        {"a new item after the update", flash(QStringLiteral("n3"))},
        {"a delete", flash(QStringLiteral("h7"), 3)},
        {"a new item after the delete", flash(QStringLiteral("n4"))},
        {"an id that is listed already", flash(QStringLiteral("n4"))},
    };
    for (const auto& step : steps) {
        push(step.item);
        // The expected keys are read from the view's own records after each step, so the loop
        // proves that rows and records agree. The fixed lists after the loop pin down which order
        // that is.
        QStringList want;
        for (const NewsModelPtr& m : v->messages())
            want << m->id;
        EXPECT_EQ(v->rowKeys(), want) << step.what;
    }
    // n4 was pushed twice but must show once: a second row for it would push n1 out of the first
    // four.
    EXPECT_EQ(v->rowKeys().mid(0, 4), (QStringList{"n4", "n3", "n2", "n1"}));
    EXPECT_FALSE(v->rowKeys().contains(QStringLiteral("h7")));
}

TEST_F(NewsViewTest, LiveItemsListExactlyTheRecordsTheVisibilityRuleShowsAsTheEditionChanges)
{
    // The edition choice sits in a singleton, so it is cleared before the test and again at its
    // end.
    PlusEditionMag::instance().resetForTests();
    // A record meant only for the plus edition. Whether it gets a row depends on the membership
    // and on the view chosen at the time.
    auto exclusive = [](const QString& id) {
        NewsModelPtr m = flash(id);
        m->exclusiveEditions = {QStringLiteral("plus")};
        return m;
    };
    fill(6);
    main->addNews(exclusive(QStringLiteral("p0")));
    auto v = makeView();
    v->_reloadData(QStringLiteral("test"));
    // Each change of the edition, told to the view or not, is followed by live items: the
    // rows must be the records the rule shows, those made before the change included.
    const struct {
        const char* what;
        // Runs before the item is pushed. Some of these change the session without any
        // notification to the view, so the push is the view's first chance to notice.
        std::function<void()> change;
        NewsModelPtr item;
    } steps[] = {
        {"a plain reader, an item", [] {}, flash(QStringLiteral("n1"))},
        {"the same, an exclusive item", [] {}, exclusive(QStringLiteral("p1"))},
        {"the normal view chosen by a plain reader", [] { PlusEditionMag::instance().setUiShowEnhancedEdition(false); },
         flash(QStringLiteral("n2"))},
        {"the reader becomes a member, the view not told", [this] { session.setMembershipCode(4); },
         flash(QStringLiteral("n3"))},
        {"an exclusive item while they are hidden", [] {}, exclusive(QStringLiteral("p2"))},
        {"the enhanced view chosen", [] { PlusEditionMag::instance().setUiShowEnhancedEdition(true); },
         exclusive(QStringLiteral("p3"))},
        {"the membership ends, the view not told", [this] { session.setMembershipCode(0); },
         flash(QStringLiteral("n4"))},
    };
    for (const auto& step : steps) {
        step.change();
        push(step.item);
        // messages() may hold records that have no row, so the expected keys pass through the
        // visibility rule. The rule is asked after the change, which means older records are
        // judged by the new edition as well.
        QStringList want;
        for (const NewsModelPtr& m : v->messages())
            if (FlashVisibilityPolicy::shouldRenderInMainList(*m))
                want << m->id;
        EXPECT_EQ(v->rowKeys(), want) << step.what;
    }
    // A row that has slid in syncs the same records again, with nothing to add: the rows are
    // still those the rule shows, the edition having changed meanwhile, the view not told.
    for (int code : {4, 0}) {
        // A plain record, with id s4 and then s0. It has to get a row under either membership,
        // because its widget is needed to follow the slide.
        const NewsModelPtr item = flash(QStringLiteral("s%1").arg(code));
        push(item);
        auto* row = qobject_cast<NewsItem*>(v->list()->rowWidget(item->id));
        ASSERT_NE(row, nullptr) << "membership " << code;
        // Changed after the row went in and before its slide ends, so the sync at the end of the
        // slide is what has to bring the rows up to date.
        session.setMembershipCode(code);
        // Waits for the slide to start before waiting for its end. Without this, the next wait
        // could pass at once on a row that has not begun to move.
        QTRY_VERIFY(row->isSliding());
        QTRY_VERIFY_WITH_TIMEOUT(!row->isSliding(), 3000);
        QStringList want;
        for (const NewsModelPtr& m : v->messages())
            if (FlashVisibilityPolicy::shouldRenderInMainList(*m))
                want << m->id;
        EXPECT_EQ(v->rowKeys(), want) << "membership " << code;
    }
    PlusEditionMag::instance().resetForTests();
}

TEST_F(NewsViewTest, SignedOutReadersGetTheLoginTipAndShortListsTheManualFooter)
{
    int loginShown = 0;
    // The handler holds a reference to a local counter, so it must be cleared before the test
    // returns.
    LoginPageRequest::setHandler([&](QWidget*) { ++loginShown; });
    fill(30);
    auto v = makeView();
    v->_reloadData(QStringLiteral("test"));
    v->list()->verticalScrollBar()->setValue(v->list()->verticalScrollBar()->maximum());
    // For a signed-out reader a request for more shows the login tip and starts no loading.
    v->_loadMoreMessages();
    EXPECT_FALSE(v->isLoadingMore());
    ASSERT_TRUE(v->loginTip()->isVisible());
    // A small move of 50 pixels keeps the tip; moving halfway up the list takes it away.
    v->list()->verticalScrollBar()->setValue(v->list()->verticalScrollBar()->value() - 50);
    EXPECT_TRUE(v->loginTip()->isVisible());
    v->list()->verticalScrollBar()->setValue(v->list()->verticalScrollBar()->maximum() / 2);
    EXPECT_FALSE(v->loginTip()->isVisible());
    // Brings the tip back so that login() can be tried on a visible one. Login must call the
    // handler once and hide the tip.
    v->_loadMoreMessages();
    v->loginTip()->login();
    EXPECT_EQ(loginShown, 1);
    EXPECT_FALSE(v->loginTip()->isVisible());
    LoginPageRequest::setHandler({});

    // Short list: the manual footer, with the filter hint only under 5 items with a filter.
    fill(3);
    v->_reloadData(QStringLiteral("short"));
    QTRY_VERIFY(!v->autoLoadMore());
    EXPECT_EQ(v->footerText(), QStringLiteral("点击加载更多"));
    // Turns the filter on first and then marks every record to match it. All three still show, so
    // the hint comes from a short list with a filter set and not from rows having been dropped.
    NewsFilterFacade::toggleHot(QStringLiteral("火"));
    for (auto& m : main->newsList)
        m->hot = QStringLiteral("火");
    v->_reloadData(QStringLiteral("hot"));
    EXPECT_EQ(v->footerText(), QStringLiteral("点击加载更多\n您对快讯做了筛选，可能导致消息内容变少!"));
    NewsFilterFacade::resetAll();
}

TEST_F(NewsViewTest, SettingChangesReloadFromLoadedItemsAndTheBookmarkCheckIsCapped)
{
    fill(150);
    sim::SimServer bookmarks;
    ASSERT_TRUE(bookmarks.start());
    bookmarks.bookmarks().addToken(QStringLiteral("tok-123456"), QStringLiteral("u1"));
    // The address and the token must be in place before the view loads, because the load is what
    // triggers the bookmark check. The same token is registered with the simulated server above.
    corekit::LocalStorageUtil::setData(ServiceConfig::settingsKey(ServiceHost::Bookmark), bookmarks.httpBase().toStdString());
    session.setToken(QStringLiteral("tok-123456"));
    auto v = makeView();
    v->_reloadData(QStringLiteral("test"));
    QTRY_VERIFY_WITH_TIMEOUT(!bookmarks.routes().callsOf(sim::BookmarkService::servedRoutes()).isEmpty(), 5000);
    // Takes the first request the server saw and reads the keys asked about from its JSON body.
    const ordered_json keys = bookmarks.routes().callsOf(sim::BookmarkService::servedRoutes()).first().json()["items"];
    ASSERT_TRUE(keys.is_array());
    // 150 records are loaded, but one check asks about 100 at most.
    EXPECT_EQ(keys.size(), 100u);
    EXPECT_EQ(keys.front(), "flash:h150"); // newest first
    // Points the service away from the simulated server again, so the reload below sends it no
    // further requests.
    corekit::LocalStorageUtil::setData(ServiceConfig::settingsKey(ServiceHost::Bookmark), "http://127.0.0.1:9");

    // Empties the pending log text, so that the line looked for below can only come from the
    // reload that the setting change causes.
    corekit::LogUtils::flush();
    corekit::LocalStorageUtil::setData(QStringLiteral("strFontSize"), 18.0);
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strChangeNewsSetting, {});
    // The log line proves the path taken: a reload for a settings change that kept all 150 records
    // after filtering.
    EXPECT_TRUE(corekit::LogUtils::pendingText().contains(QStringLiteral("筛选后=150 设置刷新")));
    EXPECT_EQ(v->messages().size(), 150);
}

TEST_F(NewsViewTest, SnapshotsOfEveryKindOfRowAndTheLoginTip)
{
    main->clearNews();
    QList<NewsModelPtr> rows;
    // Collects the records k1 to k10 in reading order; they go into the category further down,
    // last one first, the same way round as in fill.
    auto add = [&](NewsModelPtr m) { rows << m; };
    add(flash(QStringLiteral("k1")));
    auto important = flash(QStringLiteral("k2"));
    important->important = 1;
    important->hot = QStringLiteral("沸");
    add(important);
    auto remarks = flash(QStringLiteral("k3"));
    RemarkModel link, note, pics;
    link.eQuviozhuType = QuvioZhuType::eLinkType;
    link.strTitle = QStringLiteral("相关链接");
    link.strLink = QStringLiteral("https://www.example.com/l");
    note.eQuviozhuType = QuvioZhuType::eContentType;
    note.strTitle = QStringLiteral("注释");
    note.strContent = QStringLiteral("该数据为季调后数据。");
    // Opened beforehand so that the note's text appears in the picture.
    note.expanded = true;
    pics.eQuviozhuType = QuvioZhuType::eflashPis;
    pics.pics = {QStringLiteral("http://127.0.0.1:9/files/p1.png"), QStringLiteral("http://127.0.0.1:9/files/p2.png")};
    remarks->remarkList = QList<RemarkModel>{link, note, pics};
    remarks->hot = QStringLiteral("热");
    add(remarks);
    auto calendar = flash(QStringLiteral("k4"), 1, NewsType::eDataContenType);
    calendar->content = QStringLiteral("美国11月非农就业人口变动(万)");
    CalendarDateModel cal;
    cal.iStarNum = 4;
    cal.iPubState = CalendarPublicState::Public;
    cal.fActual = 22.7;
    cal.strConsensus = QStringLiteral("20.0");
    cal.strPrevious = QStringLiteral("3.6");
    cal.iAffect = 0;
    cal.strPer = QStringLiteral("3.6");
    cal.strExpected = QStringLiteral("20.0");
    cal.strPub = QStringLiteral("22.7");
    calendar->calendarMol = cal;
    add(calendar);
    auto article = flash(QStringLiteral("k5"), 1, NewsType::eArticlType);
    article->tag = QStringLiteral("深度");
    article->articl = QStringLiteral("黄金价格在年末走高，多家机构上调明年预期。");
    add(article);
    auto group = flash(QStringLiteral("k6"), 1, NewsType::eGroupArticlType);
    group->groupArticl = QStringLiteral("专题：年终盘点");
    group->articl = QStringLiteral("回顾一年来的市场大事。");
    add(group);
    auto vip = flash(QStringLiteral("k7"), 1, NewsType::eVpiLock);
    vip->vipTitle = QStringLiteral("VIP 独家解读");
    add(vip);
    auto plus = flash(QStringLiteral("k8"));
    plus->exclusiveEditions = {QStringLiteral("plus")};
    plus->vipTitle = QStringLiteral("PLUS 专享快讯");
    add(plus);
    auto picture = flash(QStringLiteral("k9"), 1, NewsType::eImageAndContenType);
    picture->picUrl = QStringLiteral("http://127.0.0.1:9/files/p3.png");
    add(picture);
    auto longText = flash(QStringLiteral("k10"));
    // Six characters repeated 100 times give 600, enough to show how a row copes with long text.
    longText->content = QStringLiteral("长文本快讯。").repeated(100);
    add(longText);
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        main->addNews(*it);

    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        // A new view for each skin, made after the skin is set. It is tall so that many kinds of
        // row fall into one picture.
        auto v = makeView(1000, 1900);
        v->setAutoFillBackground(true);
        QPalette p = v->palette();
        p.setColor(QPalette::Window, SkinMgr::palette().background);
        v->setPalette(p);
        v->_reloadData(QStringLiteral("snapshot"));
        QTest::qWait(50);
        // All ten records must get a row, k8 included: an item exclusive to the plus edition still
        // has one for a reader without membership.
        EXPECT_EQ(v->rowKeys().size(), rows.size());
        v->_loadMoreMessages(); // signed out: the login tip
        ASSERT_TRUE(v->loginTip()->isVisible());
        EXPECT_FALSE(testkit::saveSnapshot(v.get(), skin ? QStringLiteral("newsview_rows_dark")
                                                        : QStringLiteral("newsview_rows_light")).isEmpty());
    }
    // The narrow calendar layout of a floating row.
    NewsItem::Options o;
    o.itemType = NewsItemType::eFloatNews;
    o.width = 420;
    // A row built directly, without a list or a view, so its width comes from the options alone.
    NewsItem narrow(calendar, o);
    narrow.setAutoFillBackground(true);
    QPalette np = narrow.palette();
    np.setColor(QPalette::Window, SkinMgr::palette().background);
    narrow.setPalette(np);
    EXPECT_TRUE(narrow.findChild<NewsCalendarWidget*>()->isNarrow());
    // The loop above ends with skin 1 set, which makes this the dark picture.
    EXPECT_FALSE(testkit::saveSnapshot(&narrow, QStringLiteral("newsview_calendar_narrow_dark")).isEmpty());
    // The market detail's side column takes the narrow layout as well.
    o.itemType = NewsItemType::eMarketNews;
    o.width = 414;
    NewsItem market(calendar, o);
    EXPECT_TRUE(market.findChild<NewsCalendarWidget*>()->isNarrow());
    SkinMgr::setSkinIndex(0);
}

TEST_F(NewsViewTest, TheMiniLayoutMovesTheEditionSwitchAndTheSlidesToASecondRowUnderTheBar)
{
    // Switches the window mode the way the application announces it. The flag is set before the
    // notification, so a listener that reads WindowUtil sees the new mode. Events are then
    // processed so that posted layout work is done before the checks.
    auto setMini = [](bool mini) {
        WindowUtil::instance().setMiniWindows(mini);
        corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strChangeWindows, mini);
        QCoreApplication::processEvents();
    };
    sim::SimServer server;
    ASSERT_TRUE(server.start());
    server.flashFeed().files.insert(QStringLiteral("json/index/slide_204.json"), sim::FlashFeed::showcaseSlides());
    corekit::LocalStorageUtil::setData(ServiceConfig::settingsKey(ServiceHost::Files),
                                        (server.httpBase() + QStringLiteral("/files")).toStdString());
    // Drops slides that an earlier test may have loaded, so the request below has to fetch them
    // from this server.
    NewsTopSlideMag::instance().resetForTests();
    PlusEditionMag::instance().resetForTests();
    QObject ctx;
    NewsTopSlideMag::instance().requestTopSlides(&ctx, [](const QList<NewsTopSlideModel>&) {});
    // The slides must be in before the view is made, because the strip's slide count is checked
    // without waiting.
    QTRY_VERIFY(NewsTopSlideMag::instance().isLoaded());
    fill(6);
    auto v = makeView(1000, 560);
    v->_reloadData(QStringLiteral("test"));
    EXPECT_TRUE(v->miniRow()->isHidden());
    EXPECT_EQ(v->miniEditionSegment(), nullptr);
    EXPECT_NE(v->topBar()->editionSegment(), nullptr);

    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        // The dark pictures show a member's enhanced edition.
        session.setMembershipCode(skin ? 4 : 0);
        // Each skin ends in the mini layout, so the second skin's first pass also covers the way
        // back from mini to wide.
        for (bool mini : {false, true}) {
            setMini(mini);
            v->resize(mini ? 420 : 1000, 560);
            QTest::qWait(30);
            // The switch and the slides exist in one place at a time: the top bar has them in the
            // wide layout and the mini row in the other, and the unused pointer is null.
            EXPECT_EQ(v->topBar()->editionSegment() != nullptr, !mini);
            EXPECT_EQ(v->topBar()->slideList() != nullptr, !mini);
            EXPECT_EQ(v->miniRow()->isVisible(), mini);
            if (mini) {
                ASSERT_NE(v->miniEditionSegment(), nullptr);
                ASSERT_NE(v->miniSlideList(), nullptr);
                // Skin 1 runs with membership code 4 and skin 0 with code 0, so the skin index
                // also tells which edition to expect.
                EXPECT_EQ(NewsEditionSegment::_isEnhanced(), skin == 1);
                EXPECT_EQ(v->miniSlideList()->slides().size(), 11);
                EXPECT_EQ(v->miniSlideList()->height(), NewsTopSlideList::kMiniHeight);
                EXPECT_NE(v->miniSlideList()->gridMenu(), nullptr);
                // Straight under the bar, the switch first, 10 apart, the strip taking the rest.
                EXPECT_EQ(v->miniRow()->y(), v->topBar()->geometry().bottom() + 1);
                const QRect e = v->miniEditionSegment()->geometry(), sl = v->miniSlideList()->geometry();
                // QRect::right() is the last pixel inside. If the switch ends at pixel 99 and the
                // strip starts at 110, the gap is 110 - 99 - 1 = 10.
                EXPECT_EQ(sl.left() - e.right() - 1, 10);
                // Leaves at most 8 pixels free on the right: in a row 420 wide the strip must
                // reach pixel 411.
                EXPECT_GE(sl.right(), v->miniRow()->width() - 8 - 1);
            } else {
                EXPECT_EQ(v->miniEditionSegment(), nullptr);
                EXPECT_EQ(v->miniSlideList(), nullptr);
            }
            v->setAutoFillBackground(true);
            QPalette p = v->palette();
            p.setColor(QPalette::Window, SkinMgr::palette().background);
            v->setPalette(p);
            EXPECT_FALSE(testkit::saveSnapshot(v.get(), QStringLiteral("newsview_page_%1_%2")
                                                            .arg(mini ? "mini" : "wide", skin ? "dark" : "light"))
                             .isEmpty());
        }
    }
    setMini(false);
    EXPECT_TRUE(v->miniRow()->isHidden());
    SkinMgr::setSkinIndex(0);
    session.setMembershipCode(0);
    NewsTopSlideMag::instance().resetForTests();
}

TEST_F(NewsViewTest, ACalendarRowTakesTheMiniWindowsFormAfterTheSwitchAndTheWideFormBack)
{
    fill(6);
    auto calendar = flash(QStringLiteral("cal"), 1, NewsType::eDataContenType);
    calendar->content = QStringLiteral("美国11月CPI年率");
    CalendarDateModel cal;
    cal.iStarNum = 3;
    cal.iPubState = CalendarPublicState::Public;
    cal.strPer = QStringLiteral("3.2%");
    cal.strExpected = QStringLiteral("3.1%");
    cal.strPub = QStringLiteral("3.3%");
    calendar->calendarMol = cal;
    main->addNews(calendar);
    auto v = makeView(1000, 700);
    v->_reloadData(QStringLiteral("test"));
    auto row = [&] { return qobject_cast<NewsItem*>(v->list()->rowWidget(QStringLiteral("cal"))); };
    // Reports the form of the calendar row in three ways: narrow, wide, or nothing while there is
    // no widget. Nothing equals neither form, so a polling check keeps waiting instead of passing
    // or reading a null pointer.
    auto narrow = [&] {
        NewsItem* r = row();
        auto* c = r ? r->findChild<NewsCalendarWidget*>() : nullptr;
        return c ? std::optional<bool>(c->isNarrow()) : std::nullopt;
    };
    ASSERT_EQ(narrow(), std::optional<bool>(false));
    // The window may change size before the switch is announced (a window resized at once)
    // or after it (one whose new size the window system reports later).
    struct Step {
        bool mini;
        bool resizeFirst;
    };
    // Both directions, each with both orders of resize and announcement. The view starts wide and
    // every step begins in the opposite mode, so each one is a real change of form.
    for (const Step s : {Step{true, true}, Step{false, true}, Step{true, false}, Step{false, false}}) {
        SCOPED_TRACE(testing::Message() << "mini " << s.mini << ", resized first " << s.resizeFirst);
        WindowUtil::instance().setMiniWindows(s.mini);
        const int width = s.mini ? 440 : 1000;
        if (s.resizeFirst)
            v->resize(width, 700);
        corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strChangeWindows, s.mini);
        if (!s.resizeFirst)
            v->resize(width, 700);
        QTRY_COMPARE(narrow(), std::optional<bool>(s.mini));
        // The list gives the row the height its new form takes.
        QTRY_COMPARE(v->list()->rowRect(QStringLiteral("cal")).height(), row()->rowHeight());
        // The new form must also fit across the list, or its right side would be cut off.
        EXPECT_LE(row()->findChild<NewsCalendarWidget*>()->sizeHint().width(), v->list()->viewport()->width());
    }
    // Only the flag needs putting back, as the last step already left the view wide.
    WindowUtil::instance().setMiniWindows(false);
}

TEST_F(NewsViewTest, PageButtonsAndKeysPageByAViewportAndBackToTopGoesHome)
{
    fill(60);
    auto v = makeView(720, 600);
    v->_reloadData(QStringLiteral("test"));
    QScrollBar* bar = v->list()->verticalScrollBar();
    // One step of paging is the visible height of the list, so all the targets below are counted
    // from it.
    const int page = v->list()->viewport()->height();
    // At the top the buttons are hidden.
    EXPECT_FALSE(v->pageUpButton()->isVisible());
    EXPECT_FALSE(v->backToTopButton()->isVisible());

    bar->setValue(1000);
    ASSERT_TRUE(v->isAwayFromTop());
    for (QWidget* b : {static_cast<QWidget*>(v->pageUpButton()), static_cast<QWidget*>(v->pageDownButton()),
                       static_cast<QWidget*>(v->backToTopButton())})
        EXPECT_TRUE(b->isVisible());
    // Up over down in the bottom right, back to top above them.
    EXPECT_LT(v->pageUpButton()->y(), v->pageDownButton()->y());
    // QRect::bottom() is the last pixel inside, hence the + 1. In this view of height 600 the
    // button ends at 540.
    EXPECT_EQ(v->backToTopButton()->geometry().bottom() + 1, v->height() - 60);
    EXPECT_LE(v->backToTopButton()->geometry().bottom(), v->pageUpButton()->y());
    EXPECT_GT(v->pageDownButton()->x(), v->width() / 2);

    v->pageDownButton()->click();
    QTRY_COMPARE(bar->value(), 1000 + page);
    v->pageUpButton()->click();
    QTRY_COMPARE(bar->value(), 1000);

    // Keys: Page Down / Arrow Down and Page Up / Arrow Up, from the list; other keys pass on.
    struct KeyCase {
        Qt::Key key;
        int to;
    };
    // Each case starts where the one before ended: 1000, one page down, two pages down, back to
    // one page, back to 1000. Changing the order changes the targets.
    for (const KeyCase& c : {KeyCase{Qt::Key_PageDown, 1000 + page}, KeyCase{Qt::Key_Down, 1000 + 2 * page},
                             KeyCase{Qt::Key_Up, 1000 + page}, KeyCase{Qt::Key_PageUp, 1000}}) {
        QTest::keyClick(v->list(), c.key);
        QTRY_COMPARE(bar->value(), c.to);
    }
    QTest::keyClick(v->list(), Qt::Key_A);
    // Gives a scroll that the key might have started time to show. Checked at once, the value
    // would be 1000 in either case.
    PASS_TIMERS_OF(350);
    EXPECT_EQ(bar->value(), 1000);

    // Not below 0, not past the end.
    bar->setValue(100);
    // A full page up from 100 would end below 0, so the move has to stop at the top. The second
    // half does the same 10 pixels from the end.
    v->_scrollUp();
    QTRY_COMPARE(bar->value(), 0);
    bar->setValue(bar->maximum() - 10);
    v->_scrollDown();
    QTRY_COMPARE(bar->value(), bar->maximum());

    // Back to top takes 500 ms.
    const int top = bar->maximum();
    bool between = false; // a step on the way: the way up is not one jump
    // Records whether the bar passes through any value strictly between the ends. The lambda holds
    // references to locals declared after the view, so it is disconnected before they go out of
    // scope.
    const auto watch = QObject::connect(bar, &QScrollBar::valueChanged, [&](int value) { between |= value > 0 && value < top; });
    v->backToTopButton()->click();
    QTRY_COMPARE(bar->value(), 0);
    QObject::disconnect(watch);
    EXPECT_TRUE(between);
    EXPECT_FALSE(v->backToTopButton()->isVisible());
}

TEST_F(NewsViewTest, TheTokenExpiredStripShowsUntilTheReaderAsksToLogInAgain)
{
    int loginShown = 0;
    LoginPageRequest::setHandler([&](QWidget*) { ++loginShown; });
    fill(5);
    auto v = makeView();
    EXPECT_EQ(v->tokenBanner()->height(), 0);
    EXPECT_FALSE(v->tokenBanner()->isVisible());
    // The list's top in the view's coordinates without the strip, so that the shift by the strip's
    // height can be measured.
    const int listTop = v->list()->mapTo(v.get(), QPoint(0, 0)).y();

    TokenStateProvider::instance().setTokenExpired(true);
    QTest::qWait(20);
    ASSERT_TRUE(v->tokenBanner()->isVisible());
    EXPECT_EQ(v->tokenBanner()->height(), 36);
    auto* text = v->tokenBanner()->findChild<QLabel*>(QStringLiteral("tokenExpiredText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("登录已过期，请重新登录"));
    QTRY_COMPARE(v->list()->mapTo(v.get(), QPoint(0, 0)).y(), listTop + 36);
    EXPECT_FALSE(testkit::saveSnapshot(v.get(), QStringLiteral("newsview_token_expired")).isEmpty());

    auto* btn = v->tokenBanner()->findChild<QPushButton*>(QStringLiteral("reloginButton"));
    ASSERT_NE(btn, nullptr);
    EXPECT_EQ(btn->text(), QStringLiteral("重新登录"));
    // The handler only counts and signs nobody in. The expired flag and the strip must therefore
    // go as soon as login is asked for, not when it succeeds.
    btn->click();
    EXPECT_EQ(loginShown, 1);
    EXPECT_FALSE(TokenStateProvider::instance().isTokenExpired());
    EXPECT_FALSE(v->tokenBanner()->isVisible());
    LoginPageRequest::setHandler({});
}

TEST_F(NewsViewTest, TheVoiceMarkFollowsTheItemBeingReadAndItsPlayingState)
{
    fill(5);
    auto v = makeView();
    v->_reloadData(QStringLiteral("test"));
    // Finds the time widget of a row afresh at each call, or null when the row has no widget,
    // since a notification may cause rows to be built again.
    auto timeOf = [&](const QString& key) {
        auto* row = v->list()->rowWidget(key);
        return row ? row->findChild<NewsTimeWidget*>() : nullptr;
    };
    ASSERT_NE(timeOf(QStringLiteral("h2")), nullptr);
    EXPECT_EQ(timeOf(QStringLiteral("h2"))->voiceButton(), nullptr);

    // The notification carries no data, so the id has to be set first; the view learns from
    // VoiceMag which item is being read.
    VoiceMag::instance().strCurPlayVoiceId = QStringLiteral("h2");
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strVoicePlay, {});
    ASSERT_NE(timeOf(QStringLiteral("h2")), nullptr);
    // This pointer is kept through the resume and the two clicks below, so those must change the
    // property on this button and not replace it.
    auto* voice = qobject_cast<QPushButton*>(timeOf(QStringLiteral("h2"))->voiceButton());
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(timeOf(QStringLiteral("h3"))->voiceButton(), nullptr);
    // The control follows the playing state both ways.
    VoiceMag::instance().resumeCurrentPlayback();
    EXPECT_TRUE(voice->property("playing").toBool());
    voice->click();
    EXPECT_FALSE(VoiceMag::instance().isPlayingShown());
    EXPECT_FALSE(voice->property("playing").toBool());
    voice->click();
    EXPECT_TRUE(VoiceMag::instance().isPlayingShown());

    // The mark moves to the next item and leaves the first.
    VoiceMag::instance().strCurPlayVoiceId = QStringLiteral("h3");
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strVoicePlay, {});
    EXPECT_EQ(timeOf(QStringLiteral("h2"))->voiceButton(), nullptr);
    EXPECT_NE(timeOf(QStringLiteral("h3"))->voiceButton(), nullptr);
    VoiceMag::instance().pausePlayback();
    // An empty id means that no item is being read, and the notification then takes the mark off
    // the last row. It also leaves the singleton clear for later tests.
    VoiceMag::instance().strCurPlayVoiceId.clear();
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strVoicePlay, {});
    EXPECT_EQ(timeOf(QStringLiteral("h3"))->voiceButton(), nullptr);
}

TEST_F(NewsViewTest, TheTextShadowSwitchReachesFloatingTitlesAndTextOnly)
{
    auto m = flash(QStringLiteral("s1"));
    auto shadowOf = [](QWidget* w) { return qobject_cast<QGraphicsDropShadowEffect*>(w->graphicsEffect()); };
    NewsItem::Options floating;
    floating.itemType = NewsItemType::eFloatNews;
    NewsItem::Options normal;
    // Two rows on the same record that differ only in their options. Both exist before the switch
    // is turned on, so the shadow must reach rows already built.
    NewsItem f(m, floating), n(m, normal);
    auto* title = f.findChild<NewsTitleWidget*>()->label();
    auto* text = f.findChild<NewsContentTextWidget*>()->textLabel();
    EXPECT_EQ(shadowOf(title), nullptr);
    SubWindowAppearance::instance().setFontShadow(true);
    for (QWidget* w : {static_cast<QWidget*>(title), static_cast<QWidget*>(text)}) {
        ASSERT_NE(shadowOf(w), nullptr);
        EXPECT_EQ(shadowOf(w)->offset(), QPointF(0, 1));
        EXPECT_EQ(shadowOf(w)->blurRadius(), 1);
        // An opacity of 0.1 is 25.5 on the scale of 255, rounded up to 26.
        EXPECT_EQ(shadowOf(w)->color(), QColor(0, 0, 0, 26)); // light skin: black at 0.1
    }
    EXPECT_EQ(shadowOf(n.findChild<NewsTitleWidget*>()->label()), nullptr);
    EXPECT_EQ(shadowOf(n.findChild<NewsContentTextWidget*>()->textLabel()), nullptr);
    SubWindowAppearance::instance().setFontShadow(false);
    EXPECT_EQ(shadowOf(title), nullptr);
    EXPECT_EQ(shadowOf(text), nullptr);
}

namespace {
// An item `minutesAgo` minutes before a fixed morning.
NewsModelPtr timedFlash(const QString& id, int minutesAgo)
{
    NewsModelPtr m = flash(id);
    // For minutesAgo = 3 the source time is 02:27 UTC and the text below becomes 10:27:00, eight
    // hours ahead, as in flash.
    m->sourceTime = QDateTime(QDate(2026, 12, 15), QTime(2, 30), QTimeZone::utc()).addSecs(-60 * minutesAgo);
    m->time = m->sourceTime.addSecs(8 * 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return m;
}
} // namespace

TEST_F(NewsViewTest, APageThatArrivesKeepsTheReadersPlaceAndTheListInTimeOrder)
{
    main->clearNews();
    for (int i = 0; i < 30; ++i)
        main->addNews(timedFlash(QStringLiteral("h%1").arg(i), 2 * i));
    auto v = makeView();
    v->_reloadData(QStringLiteral("test"));
    QScrollBar* bar = v->list()->verticalScrollBar();
    bar->setValue(1500);
    // A reference to the list's live rows. The key being read is copied on the next line, so it
    // still names the same row after the page arrives.
    const ListRows& rows = v->list()->rows();
    const QString reading = rows.keyAt(rows.indexAt(1500));
    const int readingTop = v->list()->rowRect(reading).top();

    // An older page, one of whose rows lies between two rows already shown.
    for (int i = 30; i < 40; ++i)
        main->addNews(timedFlash(QStringLiteral("h%1").arg(i), 2 * i));
    // The h records are two minutes apart, with h1 at 2 minutes and h2 at 4, so 3 falls between
    // them. This row goes in above the one being read.
    main->addNews(timedFlash(QStringLiteral("between"), 3));
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strHistoryNewsKey, QVariant::fromValue(main));

    EXPECT_EQ(v->list()->rowRect(reading).top(), readingTop) << "the row read stays where it was";
    // The content above the reader grew by one row. The bar has to move by the same amount to keep
    // that row in place, and must not fall back to the top.
    EXPECT_GT(bar->value(), 0);
    QStringList keys = v->rowKeys();
    // 30 records at first, 10 older ones and the one in between.
    ASSERT_EQ(keys.size(), 41);
    EXPECT_EQ(keys.mid(0, 4), (QStringList{"h0", "h1", "between", "h2"}));
    EXPECT_EQ(keys.last(), QStringLiteral("h39"));
}

TEST_F(NewsViewTest, ALiveItemShowsWhenTheListIsAFewPixelsFromTheTop)
{
    fill(40);
    auto v = makeView();
    v->_reloadData(QStringLiteral("test"));
    QScrollBar* bar = v->list()->verticalScrollBar();
    // Five pixels down still counts as being at the top, so the item must not be held back as it
    // is for a reader further down.
    bar->setValue(5);
    ASSERT_FALSE(v->isAwayFromTop());
    push(flash(QStringLiteral("n1")));
    ASSERT_EQ(v->rowKeys().first(), QStringLiteral("n1"));
    // The list also goes to 0, so the new row shows in full and not with its first pixels cut off.
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(v->list()->rowRect(QStringLiteral("n1")).top(), 0);
}

TEST_F(NewsViewTest, TheLoginTipGoesWhenTheReaderSignsInAnyWay)
{
    LoginPageRequest::setHandler([](QWidget*) {});
    fill(30);
    auto v = makeView();
    v->_reloadData(QStringLiteral("test"));
    v->list()->verticalScrollBar()->setValue(v->list()->verticalScrollBar()->maximum());
    v->_loadMoreMessages();
    ASSERT_TRUE(v->loginTip()->isVisible());
    // Signed in from elsewhere (the avatar's card), not through the tip's own button.
    session.setToken(QStringLiteral("tk1"));
    // The test never touches the tip itself, so the view has to react to the session change, which
    // may take a turn of the event loop.
    QTRY_VERIFY(!v->loginTip()->isVisible());
    // Filtering afterwards does not bring it back.
    NewsFilterFacade::setImportantOnly(false);
    // The token is still set at this point, so the reload runs for a signed-in reader and has no
    // reason to ask for login.
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strChangeNewsSetting);
    EXPECT_FALSE(v->loginTip()->isVisible());
    LoginPageRequest::setHandler({});
}

// Uses no fixture: the tip and the toast are placed on a bare host widget in a wide, a narrow and
// a very large window.
TEST(LoginTipOverlayTest, TheSignOutToastLeavesTheTipsTextAndButtonReadable)
{
    for (const QSize window : {QSize(1000, 700), QSize(414, 800), QSize(1920, 1040)}) {
        SCOPED_TRACE(window.width());
        QWidget host;
        host.resize(window);
        app::LoginTipOverlay tip({}, &host);
        // Placed by hand along the bottom edge at full width, as there is no view here to do it.
        tip.setGeometry(0, host.height() - tip.height(), host.width(), tip.height());
        host.show();
        QTRY_VERIFY(tip.isVisible());
        // Applies the layout now, so that the text and the button have their final places before
        // they are measured.
        tip.layout()->activate();
        app::Toast toast(&host, QStringLiteral("已退出登录！"), {});
        toast.relayout();
        for (const char* name : {"loginTipText", "loginButton"}) {
            auto* w = tip.findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_TRUE(w) << name;
            // The text and the button may be nested inside the tip, so their rectangles are mapped
            // to the host before being compared with the toast's box.
            const QRect inHost(w->mapTo(&host, QPoint(0, 0)), w->size());
            EXPECT_FALSE(toast.boxRect().intersects(inHost)) << name;
        }
    }
}
