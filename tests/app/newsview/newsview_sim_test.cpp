#include "waituntil.h"
#include "support/fakesession.h"
#include "app/news/flashvisibility.h"
#include "app/news/newsfixture.h"
#include "app/news/newwebsocket1.h"
#include "app/newsview/newsview.h"
#include "corekit/clock.h"
#include "corekit/notifycenter.h"
#include "qtrywait.h"
#include "sim/simserver.h"
#include "uikit/controls/imagescalingwidget.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/widgets/images.h"
#include "uikit/skinmgr.h"

#include <QLabel>
#include <QScrollBar>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <QTest>

using namespace app;

// The news list against the simulator: its history pages, its live pushes and its mix of
// every kind of item.
namespace {

class NewsViewSim : public NewsHubFixture {
protected:
    void SetUp() override
    {
        NewsHubFixture::SetUp();
        NewsFilterFacade::resetAll();
        corekit::LocalStorageUtil::setData(QStringLiteral("bNewsMajor"), false);
        corekit::LocalStorageUtil::setData(QStringLiteral("bNewsArticle"), false);
        ASSERT_TRUE(server.start());
        for (const char* v : {"QUVIO_FLASH_URL", "QUVIO_FLASH_EXTRAS_URL", "QUVIO_USER_URL", "QUVIO_REFERENCE_URL"})
            qputenv(v, server.httpBase().toUtf8());
        qputenv("QUVIO_FILES_URL", (server.httpBase() + QStringLiteral("/files")).toUtf8());
        session.setToken(QStringLiteral("tk1"));
        historyPosts = corekit::NotifyCenter::instance().addObserver(corekit::NotifyKey::strHistoryNewsKey,
                                                                     [this](const QVariant&) { ++pages; });
    }
    void TearDown() override
    {
        socket.closeSocket1();
        corekit::NotifyCenter::instance().removeCallback(historyPosts);
        for (const char* v : {"QUVIO_FLASH_URL", "QUVIO_FLASH_EXTRAS_URL", "QUVIO_USER_URL", "QUVIO_REFERENCE_URL",
                              "QUVIO_FILES_URL"})
            qunsetenv(v);
        NewsFilterFacade::resetAll();
        NewsHubFixture::TearDown();
    }
    std::unique_ptr<NewsView> makeView(int w, int h)
    {
        auto v = std::make_unique<NewsView>();
        v->resize(w, h);
        v->show();
        QTest::qWait(30);
        return v;
    }
    // Pages the shown category back from its oldest item and waits for the page.
    bool nextPage(NewsView& v, bool fresh = false)
    {
        const int before = pages;
        v._requestHistoryData(fresh);
        return QTest::qWaitFor([&] { return pages > before; }, 10000);
    }
    // The rows and the records without date headers: pages that a test reads just after
    // Beijing's midnight reach back into the day before, which then gets its header.
    static QStringList itemRows(const NewsView& v)
    {
        QSet<QString> headers;
        for (const NewsModelPtr& m : v.messages())
            if (m && m->newsType == NewsType::eVDateHeader)
                headers.insert(m->id);
        QStringList out;
        for (const QString& key : v.rowKeys())
            if (!headers.contains(key))
                out << key;
        return out;
    }
    static QList<NewsModelPtr> items(const NewsView& v)
    {
        QList<NewsModelPtr> out;
        for (const NewsModelPtr& m : v.messages())
            if (m && m->newsType != NewsType::eVDateHeader)
                out << m;
        return out;
    }
    // The flash socket signed in with the token; waits for the simulator's login.
    void connectSocket(const QString& token)
    {
        const int logins = server.flashFeed().loginCount;
        for (auto t : {FlashSocketTier::normal, FlashSocketTier::vip, FlashSocketTier::plus, FlashSocketTier::plusVip})
            socket.setEndpoint(t, server.flashWsUrl());
        socket.loginInfoProvider = [token] { return NewWebSocket1::LoginInfo{QStringLiteral("1"), token, QStringLiteral("M1"), 0}; };
        socket.connectToWebSocket1();
        ASSERT_TRUE(QTest::qWaitFor([&] { return socket.isKeyed() && server.flashFeed().loginCount > logins; }, 5000));
    }
    // A plain item of the simulator's stream with the data given.
    ordered_json streamItem(const ordered_json& data)
    {
        ordered_json item = server.flashFeed().generateItem();
        item["type"] = 0;
        item["channel"] = ordered_json::array({1});
        item["data"] = data;
        item.erase("remark");
        item.erase("hot");
        // A second or two back: a page asked for this second lists only what is older.
        const QDateTime beijing = QDateTime::currentDateTimeUtc().addSecs(8 * 3600 - 2);
        item["time"] = beijing.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        return item;
    }
    static QString idOf(const ordered_json& item) { return QString::fromStdString(item["id"].get<std::string>()); }
    static NewsModelPtr shown(const NewsView& v, const QString& id)
    {
        for (const NewsModelPtr& m : v.messages())
            if (m && m->id == id)
                return m;
        return nullptr;
    }
    static NewsItem* rowOf(const NewsView& v, const QString& id) { return qobject_cast<NewsItem*>(v.list()->rowWidget(id)); }

    QList<const sim::HttpCall*> calls(const QString& path)
    {
        QList<const sim::HttpCall*> out;
        for (const sim::HttpCall& c : server.routes().calls(path))
            out << &c;
        return out;
    }

    testsupport::FakeSession session;
    sim::SimServer server;
    NewWebSocket1 socket;
    int pages = 0;
    int historyPosts = 0;
};
} // namespace

TEST_F(NewsViewSim, ReachingEightyPercentPagesBackThroughTheHistoryRoute)
{
    auto v = makeView(720, 260);
    ASSERT_TRUE(nextPage(*v, true));
    ASSERT_EQ(itemRows(*v).size(), 3);
    QScrollBar* bar = v->list()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    ASSERT_TRUE(v->autoLoadMore());
    const int before = int(calls(QStringLiteral("/get_flash_list")).size());
    const QString oldest = items(*v).last()->time.value_or(QString());

    // Short of 80 % nothing is asked.
    bar->setValue(int(bar->maximum() * 0.5));
    PASS_TIMERS_OF(1200);
    EXPECT_EQ(calls(QStringLiteral("/get_flash_list")).size(), before);
    // At 80 % the list asks; the page comes after the 1 s wait.
    bar->setValue(int(std::ceil(bar->maximum() * 0.8)));
    EXPECT_TRUE(v->isLoadingMore());
    QTRY_VERIFY_WITH_TIMEOUT(itemRows(*v).size() >= 6, 5000);
    const auto paged = calls(QStringLiteral("/get_flash_list"));
    ASSERT_GE(paged.size(), before + 1);
    // The page starts below the oldest row shown.
    const QString maxTime = paged.at(before)->query.queryItemValue(QStringLiteral("max_time"), QUrl::FullyDecoded);
    EXPECT_LE(maxTime, oldest);
    EXPECT_EQ(itemRows(*v).mid(0, 3), (QStringList{"sim1", "sim2", "sim3"}));
}

TEST_F(NewsViewSim, FlippingImportantOnlyAsksAFreshFilteredPage)
{
    auto v = makeView(720, 600);
    ASSERT_TRUE(nextPage(*v, true));
    ASSERT_EQ(itemRows(*v).size(), 3);
    server.routes().clearCalls(sim::FlashFeed::restRoutes());

    NewsFilterFacade::setImportantOnly(true);
    QTRY_VERIFY_WITH_TIMEOUT(!calls(QStringLiteral("/flash")).isEmpty(), 5000);
    const QString params =
        calls(QStringLiteral("/flash")).last()->query.queryItemValue(QStringLiteral("params"), QUrl::FullyDecoded);
    EXPECT_TRUE(params.contains(QStringLiteral("\"important\""))) << params.toStdString();
    // A fresh first page from now: the rows are the filtered page's, every one important.
    QTRY_VERIFY_WITH_TIMEOUT(!itemRows(*v).isEmpty() && !itemRows(*v).contains(QStringLiteral("sim1")), 5000);
    for (const NewsModelPtr& m : items(*v))
        EXPECT_GT(m->important, 0) << m->id.toStdString();

    // Turning it off again asks the plain route afresh.
    server.routes().clearCalls(sim::FlashFeed::restRoutes());
    NewsFilterFacade::setImportantOnly(false);
    QTRY_VERIFY_WITH_TIMEOUT(!calls(QStringLiteral("/get_flash_list")).isEmpty(), 5000);
}

TEST_F(NewsViewSim, TheSeededMixShowsEveryKindOfRowAndPushesSlideInAtTheTop)
{
    auto v = makeView(900, 1400);
    ASSERT_TRUE(nextPage(*v, true));
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(nextPage(*v));
    QStringList shownIds;
    for (const NewsModelPtr& m : items(*v))
        shownIds << m->id;
    // Every item of the eight pages is listed, the picture-only ones (11 and 23) too.
    ASSERT_EQ(items(*v).size(), 24) << shownIds.join(' ').toStdString();
    EXPECT_TRUE(shownIds.contains(QStringLiteral("sim11")));

    // Every kind, read from the simulator's records.
    QSet<int> types;
    bool plus = false, hot = false, remarks = false;
    for (const NewsModelPtr& m : items(*v)) {
        types.insert(int(m->newsType));
        plus |= m->isPlusExclusive();
        hot |= !m->hot.isEmpty();
        remarks |= m->remarkList && m->remarkList->size() >= 4;
    }
    for (NewsType t : {NewsType::eNomalContenType, NewsType::eImageType, NewsType::eImageAndContenType, NewsType::eArticlType, NewsType::eGroupArticlType, NewsType::eDataContenType, NewsType::eVpiLock})
        EXPECT_TRUE(types.contains(int(t))) << newsTypeText(t).toStdString();
    EXPECT_TRUE(plus);
    EXPECT_TRUE(hot);
    EXPECT_TRUE(remarks);

    // Each row shows its kind's view; the folding text folds.
    auto row = [&](const char* id) { return qobject_cast<NewsItem*>(v->list()->rowWidget(QString::fromLatin1(id))); };
    v->list()->verticalScrollBar()->setValue(0);
    QTest::qWait(50);
    ASSERT_NE(row("sim3"), nullptr);
    EXPECT_EQ(row("sim3")->findChild<NewsContentTextWidget*>()->mode(), NewsContentTextWidget::Mode::Folded);
    ASSERT_NE(row("sim4"), nullptr);
    EXPECT_NE(row("sim4")->findChild<ImageScalingWidget*>(), nullptr);
    ASSERT_NE(row("sim6"), nullptr);
    auto* rm = row("sim6")->findChild<NewsRemarkWidget*>();
    ASSERT_NE(rm, nullptr);
    EXPECT_EQ(rm->pictureCount(), 2);
    EXPECT_GE(rm->buttons().size(), 4);

    // The VIP lock row puts "VIP " before the item's own title, once.
    QString vipId;
    for (const NewsModelPtr& m : items(*v))
        if (m->newsType == NewsType::eVpiLock && !m->isPlusExclusive())
            vipId = m->id;
    ASSERT_FALSE(vipId.isEmpty());
    QScrollBar* bar = v->list()->verticalScrollBar();
    for (int y = 0; !row(vipId.toLatin1().constData()); y += 200) {
        bar->setValue(std::min(y, bar->maximum()));
        QTest::qWait(20);
        if (y >= bar->maximum())
            break;
    }
    ASSERT_NE(row(vipId.toLatin1().constData()), nullptr);
    auto* lockTitle = row(vipId.toLatin1().constData())->findChild<QLabel*>(QStringLiteral("lockTitle"));
    ASSERT_NE(lockTitle, nullptr);
    EXPECT_TRUE(lockTitle->text().startsWith(QStringLiteral("VIP 专享快讯"))) << lockTitle->text().toStdString();
    EXPECT_FALSE(lockTitle->text().contains(QLatin1String("VIP VIP")));
    bar->setValue(0);
    QTest::qWait(20);

    // Pictures come from the simulator's files.
    for (const NewsModelPtr& m : items(*v)) {
        if (!m->picUrl.isEmpty()) {
            EXPECT_TRUE(m->picUrl.startsWith(server.httpBase() + QStringLiteral("/files/flash/"))) << m->picUrl.toStdString();
        }
    }

    // Live pushes of the mix go in at the top.
    for (auto t : {FlashSocketTier::normal, FlashSocketTier::vip, FlashSocketTier::plus, FlashSocketTier::plusVip})
        socket.setEndpoint(t, server.flashWsUrl());
    socket.loginInfoProvider = [] { return NewWebSocket1::LoginInfo{QStringLiteral("1"), QStringLiteral("tk1"), QStringLiteral("M1"), 0}; };
    socket.connectToWebSocket1();
    QTRY_VERIFY_WITH_TIMEOUT(socket.isKeyed(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(server.flashFeed().loginCount, 1, 5000);
    // The next eleven of the stream (25 to 35); the picture-only 35 ends on top.
    QString id;
    for (int i = 0; i < 11; ++i) {
        ordered_json pushed = server.flashFeed().generateItem();
        id = QString::fromStdString(pushed["id"].get<std::string>());
        server.flashFeed().pushItem(1000, pushed);
    }
    ASSERT_EQ(id, QStringLiteral("sim35"));
    QTRY_COMPARE_WITH_TIMEOUT(itemRows(*v).value(0), QStringLiteral("sim35"), 5000);
    EXPECT_EQ(itemRows(*v).mid(0, 3), (QStringList{"sim35", "sim34", "sim33"}));
    ASSERT_NE(row("sim35"), nullptr);
    EXPECT_NE(row("sim35")->findChild<NewsImageWidget*>(), nullptr);
    QTRY_VERIFY(row("sim35")->isSliding());

    // Both skins, with the login tip of a signed-out reader.
    session.setToken({});
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        auto s = makeView(1000, 3800);
        s->setAutoFillBackground(true);
        QPalette p = s->palette();
        p.setColor(QPalette::Window, SkinMgr::palette().background);
        s->setPalette(p);
        s->_reloadData(QStringLiteral("snapshot"));
        // The pictures have come from the simulator.
        QTRY_VERIFY_WITH_TIMEOUT(std::ranges::none_of(s->findChildren<MyCachedNetworkImage*>(),
                                                     [](const MyCachedNetworkImage* i) { return i->state() == MyCachedNetworkImage::State::Loading; }),
                                 10000);
        for (const MyCachedNetworkImage* i : s->findChildren<MyCachedNetworkImage*>())
            EXPECT_EQ(i->state(), MyCachedNetworkImage::State::Loaded) << i->url().toStdString();
        s->_loadMoreMessages();
        ASSERT_TRUE(s->loginTip()->isVisible());
        EXPECT_FALSE(testkit::saveSnapshot(s.get(), skin ? QStringLiteral("newsview_sim_mix_dark")
                                                         : QStringLiteral("newsview_sim_mix_light"))
                         .isEmpty());
    }
    SkinMgr::setSkinIndex(0);
}

TEST_F(NewsViewSim, ScrollingAsksOnePageAtATimeAndNotAgainForAPageThatBroughtNothing)
{
    auto v = makeView(720, 260);
    ASSERT_TRUE(nextPage(*v, true));
    QScrollBar* bar = v->list()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    const int before = int(calls(QStringLiteral("/get_flash_list")).size());

    // Many wheel steps near the end while the page is on its way: one request.
    server.flashFeed().nextHistoryData = ordered_json::array();
    const int posted = pages;
    for (int i = 0; i < 10; ++i) {
        bar->setValue(bar->maximum() - i % 2);
        QTest::qWait(20);
    }
    QTRY_VERIFY_WITH_TIMEOUT(pages > posted, 5000);
    EXPECT_EQ(int(calls(QStringLiteral("/get_flash_list")).size()), before + 1);

    // That page was empty: there is nothing below the cursor, and scrolling does not ask again.
    for (int i = 0; i < 10; ++i) {
        bar->setValue(bar->maximum() - 1 - i % 2);
        QTest::qWait(20);
    }
    // A load would have started at once (it waits its second before asking); the footer
    // offers the manual load instead.
    EXPECT_FALSE(v->isLoadingMore());
    EXPECT_FALSE(v->autoLoadMore());
    // The barrier: a fresh page, asked for on purpose, is the next call the simulator sees.
    ASSERT_TRUE(nextPage(*v, true));
    EXPECT_EQ(int(calls(QStringLiteral("/get_flash_list")).size()), before + 2);
}

// A picture-only item, pushed and paged, is a row of its own showing its picture.
TEST_F(NewsViewSim, APictureOnlyItemIsListedLiveAndFromHistoryWithItsPicture)
{
    auto v = makeView(900, 1400);
    ASSERT_TRUE(nextPage(*v, true));
    connectSocket(QStringLiteral("tk1"));
    const QString pic = server.httpBase() + QStringLiteral("/files/flash/pic1.png");
    const ordered_json item = streamItem(
        {{"content", "<a href=\"" + pic.toStdString() + "\"><img src=\"" + pic.toStdString() + "\"></a>"}, {"title", ""}});
    const QString id = idOf(item);
    server.flashFeed().pushItem(1000, item);
    QTRY_COMPARE_WITH_TIMEOUT(itemRows(*v).value(0), id, 5000);
    ASSERT_NE(rowOf(*v, id), nullptr);
    EXPECT_NE(rowOf(*v, id)->findChild<NewsImageWidget*>(), nullptr);
    EXPECT_EQ(shown(*v, id)->newsType, NewsType::eImageType);

    // The same item read back from a fresh history page.
    auto again = makeView(900, 1400);
    ASSERT_TRUE(nextPage(*again, true));
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(*again, id) != nullptr, 5000);
    EXPECT_NE(rowOf(*again, id)->findChild<NewsImageWidget*>(), nullptr);
}

// A VIP item reaches each reader as the service gives it to them: live and on every page
// the VIP reads it unlocked, the plain user sees the lock.
TEST_F(NewsViewSim, AVipItemIsOpenToAVipAndLockedToAPlainUserLiveAndInHistory)
{
    server.identity().grant("vip1", QStringLiteral("2"), QStringLiteral("钻石VIP"), true);
    server.identity().grant("plain1", QStringLiteral("1"), QStringLiteral("普通用户"), false);
    const struct {
        const char* name;
        const char* token;
        bool vip;
    } cases[] = {{"top VIP", "vip1", true}, {"plain user", "plain1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.setToken(QString::fromLatin1(c.token));
        session.setVip(c.vip);
        auto v = makeView(900, 1400);
        ASSERT_TRUE(nextPage(*v, true));
        connectSocket(QString::fromLatin1(c.token));
        const ordered_json item =
            streamItem({{"content", "【独家】央行官员私下表示年内或再降息。"}, {"title", ""}, {"vip_title", "专享快讯，开通后查看"}});
        const QString id = idOf(item);
        server.flashFeed().pushItem(1000, item);
        QTRY_COMPARE_WITH_TIMEOUT(itemRows(*v).value(0), id, 5000);
        auto locked = [&](const NewsView& view) {
            const NewsModelPtr m = shown(view, id);
            return m && m->newsType == NewsType::eVpiLock;
        };
        EXPECT_EQ(locked(*v), !c.vip) << "live";
        ASSERT_NE(rowOf(*v, id), nullptr);
        EXPECT_EQ(rowOf(*v, id)->findChild<NewsVipWidget*>() != nullptr, !c.vip);

        // Signed out and in again: the first page brings the item back as the same reader.
        auto after = makeView(900, 1400);
        ASSERT_TRUE(nextPage(*after, true));
        ASSERT_TRUE(shown(*after, id));
        EXPECT_EQ(locked(*after), !c.vip) << "history";
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(*after, id) != nullptr, 5000);
        EXPECT_EQ(rowOf(*after, id)->findChild<NewsVipWidget*>() != nullptr, !c.vip);
        socket.closeSocket1();
    }
}

// A few pixels down the list looks like its top: a new item must show there, not go in
// above the view.
TEST_F(NewsViewSim, AnItemPushedWhileTheListIsScrolledALittleShowsAtTheTop)
{
    auto v = makeView(720, 400);
    ASSERT_TRUE(nextPage(*v, true));
    ASSERT_TRUE(nextPage(*v));
    ASSERT_TRUE(nextPage(*v));
    QScrollBar* bar = v->list()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 400);
    connectSocket(QStringLiteral("tk1"));
    // Three wheel notches' worth: short of the 300 px that count as away from the top.
    bar->setValue(250);
    QTRY_VERIFY(!v->isAwayFromTop());
    PASS_TIMERS_OF(300);
    QStringList pushed;
    for (int i = 0; i < 4; ++i) {
        const ordered_json item = streamItem({{"content", "【快讯】现货黄金短线拉升，报2400.5美元/盎司。这一行写得够长，好让行高超过一百像素，"
                                                          "看清插入之后列表停在哪里，读者又能不能看到它。"},
                                              {"title", ""}});
        pushed.prepend(idOf(item));
        server.flashFeed().pushItem(1000, item);
        QTRY_COMPARE_WITH_TIMEOUT(itemRows(*v).value(0), pushed.first(), 5000);
        // The newest row is in view, at the top.
        EXPECT_EQ(bar->value(), 0) << i;
        EXPECT_FALSE(v->isAwayFromTop()) << i;
    }
    EXPECT_EQ(itemRows(*v).mid(0, 4), pushed);
}

// Further down the list new items wait above the reader; a notice says how many came, and a
// tap on it brings the reader to them.
TEST_F(NewsViewSim, ItemsThatComeWhileTheReaderIsFarDownAreCountedOnANoticeThatLeadsToThem)
{
    auto v = makeView(720, 400);
    ASSERT_TRUE(nextPage(*v, true));
    ASSERT_TRUE(nextPage(*v));
    ASSERT_TRUE(nextPage(*v));
    QScrollBar* bar = v->list()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 700);
    connectSocket(QStringLiteral("tk1"));
    bar->setValue(700);
    QTRY_VERIFY(v->isAwayFromTop());
    PASS_TIMERS_OF(300);
    const QStringList shownBefore = itemRows(*v);
    QStringList pushed;
    for (int i = 0; i < 2; ++i) {
        const ordered_json item = streamItem({{"content", "【快讯】美元指数短线走高。"}, {"title", ""}});
        pushed.prepend(idOf(item));
        server.flashFeed().pushItem(1000, item);
    }
    QTRY_VERIFY_WITH_TIMEOUT(v->newItemsNotice()->isVisible(), 5000);
    QTRY_COMPARE(v->newItemsNotice()->text(), QStringLiteral("↑ 2 条新快讯"));
    EXPECT_EQ(itemRows(*v), shownBefore) << "the rows under the reader stay where they are";
    EXPECT_EQ(bar->value(), 700);
    const QPoint at = v->newItemsNotice()->mapTo(v.get(), QPoint(0, 0));
    EXPECT_LT(at.y(), v->list()->mapTo(v.get(), QPoint(0, 0)).y() + 60) << "over the list's top";
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        // In the skin's own primary colour.
        QTRY_VERIFY(v->newItemsNotice()->styleSheet().contains(SkinMgr::palette().primary.name()));
        EXPECT_FALSE(testkit::saveSnapshot(v.get(), skin ? QStringLiteral("newsview_new_items_notice_dark")
                                                         : QStringLiteral("newsview_new_items_notice_light"))
                         .isEmpty());
    }
    SkinMgr::setSkinIndex(0);

    QTest::mouseClick(v->newItemsNotice(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(itemRows(*v).mid(0, 2), pushed, 5000);
    EXPECT_FALSE(v->newItemsNotice()->isVisible());
}
