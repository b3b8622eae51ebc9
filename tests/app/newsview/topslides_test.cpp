/*
 * Checks the strip of coloured slides: its colours, the addresses it opens, the events it records,
 * its scrolling and its mini form. The slides travel the real path, from a JSON file on a local
 * simulated server through NewsTopSlideMag to NewsTopSlideList. Clicks come out at two places, the
 * opener's list of addresses and the queue of CollectDataMag, and the tests compare both. These
 * managers are singletons, so the fixture resets the slides around each test and counts only the
 * events queued since SetUp. The mini mode must be set before a strip is made.
 */
#include "waituntil.h"
#include "app/account/openwebviewmag.h"
#include "app/core/collectdatamag.h"
#include "app/core/net/serviceconfig.h"
#include "app/core/windowutil.h"
#include "app/news/modelutiles.h"
#include "app/newsview/newstopslidelist.h"
#include "corekit/localstorageutil.h"
#include "qtrywait.h"
#include "sim/simserver.h"
#include "testenv.h"
#include "uikit/controls/expandablemenu.h"
#include "uikit/skinmgr.h"

#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace app;

namespace {

// Gives each test its own storage directory and server. The environment variables point the app at
// loopback or made-up hosts, and TearDown removes them again.
class TopSlidesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        corekit::CollectStorageUtil::init(m_dirs.supportDir());
        // The first record of a fresh install carries the system information instead.
        corekit::LocalStorageUtil::setData(QStringLiteral("strOppKey"), true);
        qputenv("QUVIO_LOG_URL", "http://127.0.0.1:1");
        qputenv("ORVANTA_WEB_BASE_URL", "https://web.test");
        qputenv("ORVANTA_MINIPRO_LINK_PREFIX", "https://mp.test/link");
        // Must follow the variables above, since it takes up the web base they set. TearDown calls
        // it once more after unsetting them.
        NewsUrls::reloadWebBase();
        // The server has to run before httpBase() is used below. If this fails, the test body is
        // skipped but TearDown still runs.
        ASSERT_TRUE(server.start());
        qputenv("QUVIO_FILES_URL", (server.httpBase() + QStringLiteral("/files")).toUtf8());
        NewsTopSlideMag::instance().resetForTests();
        // The lambda points at the fixture and is kept by a singleton, so TearDown swaps it for an
        // empty one.
        OpenWebViewMag::instance().setMiniWindowOpener([this](const QString&, const QString& url) { opened << url; });
        // Taken last, so that whatever is already in the queue stays out of the counts in
        // slideEvents().
        m_eventsBefore = CollectDataMag::instance().queue().size();
    }
    void TearDown() override
    {
        OpenWebViewMag::instance().setMiniWindowOpener({});
        NewsTopSlideMag::instance().resetForTests();
        WindowUtil::instance().setMiniWindows(false);
        corekit::CollectStorageUtil::init(m_dirs.supportDir() + QStringLiteral("/gone"));
        for (const char* v : {"QUVIO_LOG_URL", "QUVIO_FILES_URL", "ORVANTA_WEB_BASE_URL", "ORVANTA_MINIPRO_LINK_PREFIX"})
            qunsetenv(v);
        NewsUrls::reloadWebBase();
    }
    // The slide file of n slides ("热点1".."热点n"); slide 3 has a badge, slide 4 a blank one.
    void addSlides(int n)
    {
        ordered_json list = ordered_json::array();
        for (int i = 1; i <= n; ++i) {
            ordered_json s;
            s["id"] = i;
            s["title"] = QStringLiteral("热点%1").arg(i).toStdString();
            // Odd slides get a full web address and even ones a mini-program path without a
            // scheme, so a list of two or more covers both forms.
            s["web_redirect_url"] = i % 2 ? "https://web.test/p" : "pages/a?x=1";
            s["ndata"] = {{"badge", i == 3 ? std::string("新") : std::string(i == 4 ? "  " : "")}};
            list.push_back(s);
        }
        // The file must be in place before the request goes out, or the server would have nothing
        // to answer with.
        server.flashFeed().files.insert(QStringLiteral("json/index/slide_204.json"), QByteArray::fromStdString(list.dump()));
        NewsTopSlideMag::instance().requestTopSlides(&ctx, [](const QList<NewsTopSlideModel>&) {});
        // The answer comes back through the event loop. Once this holds, a strip made afterwards
        // has its slides and height from the start.
        QTRY_VERIFY(NewsTopSlideMag::instance().isLoaded());
    }
    size_t slideEvents()
    {
        size_t n = 0;
        const ordered_json q = CollectDataMag::instance().queue();
        // Starts behind the events that were there before the test. The default of an empty string
        // lets records without this key pass as no match.
        for (size_t i = m_eventsBefore; i < q.size(); ++i)
            n += q[i].value("opo", std::string()) == "小彩块";
        return n;
    }
    // Members are destroyed in reverse order, so the directories outlive the server and the rest.
    testkit::ScopedTestDirs m_dirs;
    sim::SimServer server;
    QObject ctx;
    QStringList opened;
    size_t m_eventsBefore = 0;
};

} // namespace

TEST(TopSlideColor, TheTableRepeatsEveryTenAndHasADarkColumn)
{
    // The index wraps round: 10 falls on row 0 and 12 on row 2. The flag picks the dark column.
    EXPECT_EQ(NewsTopSlideColor::at(10).lightBackground, NewsTopSlideColor::at(0).lightBackground);
    EXPECT_EQ(NewsTopSlideColor::at(10).background(false), QColor(0xFD, 0xF5, 0xDD));
    EXPECT_EQ(NewsTopSlideColor::at(0).text(false), QColor(0xE5, 0x99, 0x00));
    EXPECT_EQ(NewsTopSlideColor::at(0).background(true), QColor(0x40, 0x3F, 0x38));
    EXPECT_EQ(NewsTopSlideColor::at(12).text(true), QColor(0xF1, 0x19, 0x3A));
    EXPECT_EQ(NewsTopSlideColor::at(9).background(false).alpha(), 255);
}

TEST_F(TopSlidesTest, RedirectAddresses)
{
    // A blank address yields no value at all, which callers can tell from an address. A path
    // without a scheme is put behind the mini-program page. A link under the configured prefix
    // gives up its path parameter and keeps the rest as the query, so path=pages/b&y=2 becomes
    // pages/b?y=2. Other addresses are only trimmed.
    struct Case {
        const char* raw;
        std::optional<QString> expected;
    } cases[] = {
        {"   ", std::nullopt},
        {"pages/a?x=1", QStringLiteral("https://web.test/minipro/index.html#pages/a?x=1")},
        {"https://mp.test/link?path=pages/b&y=2", QStringLiteral("https://web.test/minipro/index.html#pages/b?y=2")},
        {"  https://news.test/a?b=1&c=2  ", QStringLiteral("https://news.test/a?b=1&c=2")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewsTopSlideList::redirectAddress(QString::fromUtf8(c.raw)), c.expected) << c.raw;
}

TEST_F(TopSlidesTest, ABlankRedirectOpensAndRecordsNothing)
{
    NewsTopSlideList strip;
    NewsTopSlideModel blank;
    blank.id = 9;
    blank.title = QStringLiteral("空");
    // Two spaces rather than an empty string, so the test also covers the trimming.
    blank.webRedirectUrl = QStringLiteral("  ");
    strip._onTapItem(blank);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(slideEvents(), 0u);

    NewsTopSlideModel mini = blank;
    mini.webRedirectUrl = QStringLiteral("pages/a?x=1");
    strip._onTapItem(mini);
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://web.test/minipro/index.html#pages/a?x=1")});
    EXPECT_EQ(slideEvents(), 1u);
    const ordered_json q = CollectDataMag::instance().queue();
    std::string opp;
    for (size_t i = m_eventsBefore; i < q.size(); ++i)
        if (q[i].value("opo", std::string()) == "小彩块")
            opp = q[i].value("opp", std::string());
    // Parsing an empty string would throw, so the test stops here with the whole queue as its
    // message.
    ASSERT_FALSE(opp.empty()) << q.dump();
    // The record carries the resolved address, not the raw one from the slide. Both sides are
    // parsed so that spacing in the text plays no part.
    EXPECT_EQ(ordered_json::parse(opp), ordered_json::parse(R"({"id":9,"url":"https://web.test/minipro/index.html#pages/a?x=1"})"));
}

TEST_F(TopSlidesTest, EmptyTakesNoSpaceAndHotEventsMoveOrReplaceSlides)
{
    server.flashFeed().files.insert(QStringLiteral("json/index/slide_204.json"), R"({"data":[]})");
    {
        NewsTopSlideList strip;
        strip.resize(600, 48);
        PASS_TIMERS_OF(200);
        EXPECT_EQ(strip.height(), 0) << "no list: no space";
        EXPECT_EQ(strip.gridMenu(), nullptr);
    }

    addSlides(3);
    NewsTopSlideList strip;
    EXPECT_EQ(strip.height(), NewsTopSlideList::kWideHeight);
    ASSERT_EQ(strip.slides().size(), 3);
    EXPECT_EQ(strip.slides().first().id, 1);
    // A known id is replaced in place; a new one goes to the front.
    NewsTopSlideMag::instance().handleHotEvent(QStringLiteral(R"({"data":{"id":2,"title":"改名"}})"));
    NewsTopSlideMag::instance().handleHotEvent(QStringLiteral(R"({"id":7,"title":"新来"})"));
    QList<qint64> ids;
    for (const auto& s : strip.slides())
        ids << s.id;
    EXPECT_EQ(ids, (QList<qint64>{7, 1, 2, 3}));
    EXPECT_EQ(strip.slides().at(2).title, QStringLiteral("改名"));
    EXPECT_EQ(strip.chips().size(), 4);
    QStringList names;
    // The accessible name is the title, followed by a bar and the badge if there is one, so the
    // badge can be tested without looking at pixels.
    for (QWidget* c : strip.chips())
        names << c->accessibleName();
    EXPECT_TRUE(names.contains(QStringLiteral("热点3|新"))) << "the badge shows";
    EXPECT_TRUE(names.contains(QStringLiteral("热点1"))) << "no badge, no pill";
}

TEST_F(TopSlidesTest, AWheelTurnMovesTheStripSidewaysByTwiceItsDeltaOnWhenTurnedDownAndStopsAtTheEnds)
{
    addSlides(12);
    NewsTopSlideList strip;
    strip.resize(300, 48);
    strip.show();
    // The scroll range is known only after the layout has run.
    QApplication::processEvents();
    QScrollBar* bar = strip.list()->horizontalScrollBar();
    // The first real step goes to 6. With a shorter range it would be cut off and the factor of
    // two could not be seen.
    ASSERT_GT(bar->maximum(), 6);
    auto wheel = [&](int dy) {
        // The event carries a pixel delta of dy and an angle delta of eight times that. The
        // expected moves are twice the pixel delta.
        QWheelEvent e(QPointF(10, 10), strip.list()->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(0, dy), QPoint(0, dy * 8),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip.list()->viewport(), &e);
    };
    // Qt's deltas are negative for a turn towards the user: that brings the later slides in,
    // as it moves a page down; at the start a turn away moves nothing.
    wheel(3);
    EXPECT_EQ(bar->value(), 0);
    wheel(-3);
    EXPECT_EQ(bar->value(), 6);
    // Turning back by 2 takes off 4, from 6 to 2. The next turn would take off 200 and stops at 0.
    wheel(2);
    EXPECT_EQ(bar->value(), 2);
    wheel(100);
    EXPECT_EQ(bar->value(), 0);
    wheel(-100000);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(TopSlidesTest, TheSimulatorsOwnSlideFileCarriesEveryRedirectForm)
{
    // The running simulator's file links the mini-program under the app's default prefix.
    qunsetenv("ORVANTA_MINIPRO_LINK_PREFIX");
    server.flashFeed().files.insert(QStringLiteral("json/index/slide_204.json"), sim::FlashFeed::showcaseSlides());
    NewsTopSlideList strip;
    strip.resize(3000, 48);
    strip.show();
    // addSlides() is not used here: the strip fetches the file by itself, so the test waits for
    // the slides to arrive.
    QTRY_COMPARE(strip.slides().size(), 11);
    QApplication::processEvents();
    const QList<QWidget*> chips = strip.chips();
    ASSERT_EQ(chips.size(), 11);
    QStringList names;
    for (QWidget* c : chips) {
        names << c->accessibleName();
        QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
    }
    EXPECT_EQ(names.mid(0, 5), (QStringList{QStringLiteral("美联储议息|热"), QStringLiteral("非农前瞻"),
                                            QStringLiteral("黄金专题|新"), QStringLiteral("央行动态"),
                                            QStringLiteral("原油库存周报")}))
        << "a blank badge shows no pill";
    ASSERT_GE(opened.size(), 4);
    // Five names but four addresses: the fourth slide has a blank redirect, so the fourth address
    // already belongs to the fifth slide.
    EXPECT_EQ(opened.mid(0, 4), (QStringList{QStringLiteral("https://example.org/fomc"),
                                             QStringLiteral("https://web.test/minipro/index.html#pages/a?x=1"),
                                             QStringLiteral("https://web.test/minipro/index.html#pages/b?y=2"),
                                             QStringLiteral("https://example.org/oil")}))
        << "trimmed, scheme-less, mini-program link; the blank one opens nothing";
    // Eleven clicks, one of them on the blank redirect, leave ten pages and ten records.
    EXPECT_EQ(opened.size(), 10);
    EXPECT_EQ(slideEvents(), 10u);
}

TEST_F(TopSlidesTest, TheMiniArrowTurnsHalfWayRoundOver200ms)
{
    addSlides(4);
    // The mini form with its grid menu is chosen when the strip is made, so the mode comes first.
    WindowUtil::instance().setMiniWindows(true);
    QWidget window;
    window.resize(420, 420);
    auto* strip = new NewsTopSlideList(&window);
    strip->setGeometry(0, 0, 420, 38);
    window.show();
    QApplication::processEvents();
    ASSERT_NE(strip->gridMenu(), nullptr);
    EXPECT_EQ(strip->arrowAngle(), 0.0);
    strip->gridMenu()->tapTitle();
    ASSERT_TRUE(strip->isOpen());
    ASSERT_EQ(strip->arrowTurn()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(strip->arrowTurn()->duration(), 200);
    // The animation is moved by hand instead of waiting, which keeps the test free of real time.
    // Half of 200 ms should be near 90 degrees, and the margin of 20 leaves room for a curve that
    // is not linear.
    strip->arrowTurn()->setCurrentTime(100);
    EXPECT_NEAR(strip->arrowAngle(), 90.0, 20.0);
    strip->arrowTurn()->setCurrentTime(200);
    EXPECT_EQ(strip->arrowAngle(), 180.0);
}

TEST_F(TopSlidesTest, Snapshots)
{
    addSlides(11);
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        for (bool mini : {false, true}) {
            WindowUtil::instance().setMiniWindows(mini);
            QWidget window;
            // The window is much taller than the strip, so that the opened grid has room below it.
            window.resize(mini ? 420 : 1000, 420);
            window.setAutoFillBackground(true);
            QPalette pal = window.palette();
            pal.setColor(QPalette::Window, SkinMgr::surface());
            window.setPalette(pal);
            auto* strip = new NewsTopSlideList(&window);
            strip->setGeometry(0, 0, window.width(), 48);
            window.show();
            QApplication::processEvents();
            if (mini) {
                ASSERT_NE(strip->gridMenu(), nullptr);
                // The strip was given a height of 48 and takes its own in the mini form.
                EXPECT_EQ(strip->height(), NewsTopSlideList::kMiniHeight);
                strip->gridMenu()->tapTitle();
                QTRY_VERIFY(strip->isOpen());
                EXPECT_TRUE(strip->isOpen());
                EXPECT_NE(window.findChild<_HotSlideGridPanel*>(), nullptr);
            }
            // Only checks that a picture was saved; the pixels themselves are not compared.
            EXPECT_FALSE(testkit::saveSnapshot(&window, QStringLiteral("topslides_%1_%2")
                                                            .arg(mini ? "mini" : "wide", skin ? "dark" : "light"))
                             .isEmpty());
        }
    }
    SkinMgr::setSkinIndex(0);
}
