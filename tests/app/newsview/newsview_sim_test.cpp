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
    // History pages leave picture-only items out (they come live only): 11 and 23 are missing.
    ASSERT_EQ(items(*v).size(), 22) << shownIds.join(' ').toStdString();
    EXPECT_FALSE(shownIds.contains(QStringLiteral("sim11")));

    // Every kind, read from the simulator's records.
    QSet<int> types;
    bool plus = false, hot = false, remarks = false;
    for (const NewsModelPtr& m : items(*v)) {
        types.insert(int(m->newsType));
        plus |= m->isPlusExclusive();
        hot |= !m->hot.isEmpty();
        remarks |= m->remarkList && m->remarkList->size() >= 4;
    }
    for (NewsType t : {NewsType::eNomalContenType, NewsType::eImageAndContenType, NewsType::eArticlType, NewsType::eGroupArticlType, NewsType::eDataContenType, NewsType::eVpiLock})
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
    for (int y = 0; y <= bar->maximum() && !row(vipId.toLatin1().constData()); y += 200) {
        bar->setValue(y);
        QTest::qWait(20);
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
    // The next eleven of the stream (25 to 35); the picture-only 35 stays out of the main list
    // live too, so 34 ends on top.
    QString id;
    for (int i = 0; i < 11; ++i) {
        ordered_json pushed = server.flashFeed().generateItem();
        id = QString::fromStdString(pushed["id"].get<std::string>());
        server.flashFeed().pushItem(1000, pushed);
    }
    ASSERT_EQ(id, QStringLiteral("sim35"));
    QTRY_COMPARE_WITH_TIMEOUT(itemRows(*v).value(0), QStringLiteral("sim34"), 5000);
    EXPECT_EQ(itemRows(*v).mid(0, 3), (QStringList{"sim34", "sim33", "sim32"}));
    EXPECT_FALSE(itemRows(*v).contains(QStringLiteral("sim35")));
    ASSERT_NE(row("sim34"), nullptr);
    QTRY_VERIFY(row("sim34")->isSliding());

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
