/*
 * Exercises the card for sharing a news item: its height, the picture taken of it, its codes and
 * links, the buttons of its bar, and its behaviour as an overlay in a window. The fixture sends
 * comment requests to a simulated server, collects toasts and launched links in lists, and counts
 * the usage events queued since the test began. Most tests make a card from sharedItem() or open
 * one over a window, act on it, and wait for its answers. The server must run before its address
 * is set, and the comment singleton is reset after that.
 */
#include "support/fakesession.h"
#include "app/core/collectdatamag.h"
#include "app/core/windowplacement.h"
#include "app/newsservices/newscommentmag.h"
#include "app/newsview/newsshareview.h"
#include "corekit/localstorageutil.h"
#include "corekit/toastsink.h"
#include "qtrywait.h"
#include "sim/simserver.h"
#include "testenv.h"
#include "uikit/controls/mybadgenumview.h"
#include "uikit/imagecacheutil.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <QUrlQuery>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace app;
using corekit::LocalStorageUtil;

namespace {

// The time is fixed so that snapshots do not change from run to run. The news type stays as
// NewsModel sets it, and tests that need another change it on the returned record.
NewsModelPtr sharedItem(const QString& id, const QString& title, const QString& content)
{
    auto m = std::make_shared<NewsModel>();
    m->id = id;
    m->title = title;
    m->content = content;
    m->sourceTime = QDateTime(QDate(2024, 1, 1), QTime(16, 30, 5), Qt::UTC);
    return m;
}

// The overlay dialog a card was opened in.
OverlayDialog* shareDialogOf(QWidget* w)
{
    // Starts with w itself and goes upwards, so the nearest dialog is returned; a null w or one
    // outside any dialog gives null.
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* d = qobject_cast<OverlayDialog*>(p))
            return d;
    return nullptr;
}

// A click at a point of w as the user makes it: through its window, reaching whatever is on
// top there.
void shareClickAt(QWidget* w, QPoint at)
{
    // Clicking the window handle leaves it to Qt to find the widget under the point, so a cover on
    // top takes the click. The point may lie outside w: x = -20 is a place to the left of it. The
    // window must have been shown, or it has no handle.
    QWidget* top = w->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, at));
    // Lets the click's results run, deferred deletions included, before the caller looks.
    QTest::qWait(20);
}

// A top-level window at the main window's default size, active, as the app's is.
class ShareHostWindow : public QWidget {
public:
    // The window has to be active because Qt reports no focus widget otherwise, and the Escape
    // tests send their key to that widget.
    ShareHostWindow()
    {
        resize(MainWindowPositionGuard::kDefaultFrameSize.toSize());
        show();
        activateWindow();
        (void)QTest::qWaitForWindowActive(this);
    }
};

class ShareViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both stores are opened on this test's own folder before the first setting is written.
        LocalStorageUtil::init(m_dirs.supportDir());
        corekit::CollectStorageUtil::init(m_dirs.supportDir());
        LocalStorageUtil::setData(QStringLiteral("strOppKey"), true);
        qputenv("QUVIO_LOG_URL", "http://127.0.0.1:1");
        // Fixed addresses, so the tests can compare whole links character for character.
        qputenv("ORVANTA_FLASH_SITE_URL", "https://flash.test");
        qputenv("ORVANTA_APP_DOWNLOAD_URL", "https://get.test/app");
        qputenv("ORVANTA_WEIBO_SHARE_HOST", "weibo.test");
        // Comes before the comment address, which is built from the server's own base.
        ASSERT_TRUE(sim.start());
        qputenv("QUVIO_COMMENT_URL", (sim.httpBase() + sim::CommentService::kBase).toUtf8());
        NewsCommentMag::instance().resetForTests();
        // These handlers hold the fixture's this pointer. TearDown() therefore replaces them with
        // empty ones before the fixture and its lists are gone.
        corekit::ToastSink::install([this](corekit::ToastKind, const QString& t) { toasts << t; });
        UrlLauncher::install([this](const QString& url) {
            launched << url;
            // Reports the link as opened, so the caller goes on as after a success while no
            // browser starts.
            return true;
        });
        // The queue belongs to a singleton and may hold events from earlier tests; counting starts
        // from here.
        m_before = CollectDataMag::instance().queue().size();
    }
    // Takes back what outlives the fixture: handlers, the comment singleton's state, the skin and
    // the environment variables, any of which could change the result of a later test.
    void TearDown() override
    {
        UrlLauncher::install({});
        corekit::ToastSink::install({});
        ImageSaveUtil::setPathChooser({});
        NewsCommentMag::instance().resetForTests();
        SkinMgr::setSkinIndex(0);
        corekit::CollectStorageUtil::init(m_dirs.supportDir() + QStringLiteral("/gone"));
        for (const char* v : {"QUVIO_LOG_URL", "ORVANTA_FLASH_SITE_URL", "ORVANTA_APP_DOWNLOAD_URL", "ORVANTA_WEIBO_SHARE_HOST",
                              "QUVIO_COMMENT_URL"})
            qunsetenv(v);
    }
    // Counts the events queued since SetUp() whose opo field equals the argument. An entry without
    // that field reads as an empty string and is not counted.
    size_t events(const char* opo) const
    {
        size_t n = 0;
        const ordered_json q = CollectDataMag::instance().queue();
        for (size_t i = m_before; i < q.size(); ++i)
            n += q[i].value("opo", std::string()) == opo;
        return n;
    }

    testkit::ScopedTestDirs m_dirs;
    testsupport::FakeSession session;
    sim::SimServer sim;
    QStringList toasts, launched;
    size_t m_before = 0;
};

} // namespace

// 16:30:05 UTC on Monday 1 January 2024 is 00:30:05 on Tuesday the 2nd at UTC+8. In New York the
// same moment is still Monday morning, so text taken from the local time would get both the day
// and the hour wrong.
TEST(ShareCardTime, ShowsBeijingTimeWhateverTheLocalZone)
{
    const QDateTime t(QDate(2024, 1, 1), QTime(16, 30, 5), Qt::UTC);
    for (const char* tz : {"UTC", "America/New_York"}) {
        // The zone is changed before toLocalTime() runs, so the conversion uses it, and it lasts
        // for this round.
        testkit::ScopedTimeZone zone(tz);
        EXPECT_EQ(ShareTopWidget::timeText(t.toLocalTime()), QStringLiteral("01-02 00:30:05")) << tz;
        EXPECT_EQ(ShareTopWidget::weekdayText(t.toLocalTime()), QStringLiteral("星期二")) << tz;
    }
}

TEST_F(ShareViewTest, CardHeightsFollowTheFormulaWithinItsBounds)
{
    auto empty = sharedItem(QStringLiteral("1"), {}, {});
    // With no title, text or picture the formula still gives 394, the card's lowest height.
    EXPECT_DOUBLE_EQ(NewsShareView::contentHeight(*empty, 15), 394.0);
    NewsShareView card(empty, 600);
    EXPECT_EQ(card.height(), 394);
    // The captured region is 73 less than the card; the rest of the card is not part of the
    // picture.
    EXPECT_EQ(card.captureRegion()->height(), 321);

    auto pic = sharedItem(QStringLiteral("2"), {}, {});
    pic->picUrl = QStringLiteral("http://127.0.0.1:9/p.png");
    // The space for a picture grows with the type size: (18 - 2) x 6 + 12 = 108 here, and 13 x 6 +
    // 12 = 90 at size 15.
    EXPECT_DOUBLE_EQ(NewsShareView::contentHeight(*pic, 18), 394.0 + 108);
    EXPECT_DOUBLE_EQ(NewsShareView::contentHeight(*pic, 15), 394.0 + 90) << "(F - 2) x 6 + 12";

    auto cal = sharedItem(QStringLiteral("3"), QStringLiteral("标题"), QStringLiteral("美国CPI"));
    cal->newsType = NewsType::eDataContenType;
    auto plain = sharedItem(QStringLiteral("3"), QStringLiteral("标题"), QStringLiteral("美国CPI"));
    // The type alone adds the 60: neither record has calendar figures, and they are alike
    // otherwise.
    EXPECT_DOUBLE_EQ(NewsShareView::contentHeight(*cal, 15), NewsShareView::contentHeight(*plain, 15) + 60);

    auto longItem = sharedItem(QStringLiteral("4"), QStringLiteral("长文"), QString(QStringLiteral("很长的快讯内容。")).repeated(200));
    // The content height has no upper bound. The limit comes in with cardHeight(), which cuts
    // these 1600 characters to the 576 it is given.
    EXPECT_GT(NewsShareView::contentHeight(*longItem, 15), 2000);
    EXPECT_DOUBLE_EQ(NewsShareView::cardHeight(*longItem, 15, 576), 576.0);
}

TEST_F(ShareViewTest, TheCaptureIsAPng414WideHoldingTheWholeLongText)
{
    auto longItem = sharedItem(QStringLiteral("4"), QStringLiteral("长文"), QString(QStringLiteral("很长的快讯内容。")).repeated(200));
    NewsShareView card(longItem, 576);
    card.show();
    // Lets the layout settle, as the image height is compared with the content's height below.
    QCoreApplication::processEvents();
    const auto shot = card.shotController().makeImageUint8List();
    ASSERT_TRUE(shot.ok()) << shot.error.toStdString();
    const QImage img = QImage::fromData(shot.png, "PNG");
    EXPECT_EQ(img.width(), 414);
    // The picture is as high as the whole content and not as the part in view; the next check asks
    // for at least 1000 more than the visible region, so a screenshot of the region cannot pass.
    EXPECT_EQ(img.height(), card.captureContent()->height());
    EXPECT_GT(img.height(), card.captureRegion()->height() + 1000);

    // Save writes the file and says where; a cancelled dialog writes nothing.
    const QString path = m_dirs.root() + QStringLiteral("/card.png");
    QString proposed;
    // Takes the place of the save dialog: it notes the proposed name and answers with a path in
    // the test's folder.
    ImageSaveUtil::setPathChooser([&](const QString&, const QString& name, const QString&) {
        proposed = name;
        return path;
    });
    card.bar()->_saveImage();
    EXPECT_TRUE(QFile::exists(path));
    // The middle of the name is left open; just its start and its ending are fixed.
    EXPECT_TRUE(proposed.startsWith(QStringLiteral("news_")) && proposed.endsWith(QStringLiteral(".png")));
    EXPECT_TRUE(toasts.contains(QStringLiteral("图片已保存: ") + path));
    // Removed so that the file's absence after the cancelled save means something.
    QFile::remove(path);
    toasts.clear();
    // An empty path is how the chooser says that the user cancelled.
    ImageSaveUtil::setPathChooser([](const QString&, const QString&, const QString&) { return QString(); });
    card.bar()->_saveImage();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(toasts.isEmpty());
}

// The card shows an item's text as its row does, never its markup.
TEST_F(ShareViewTest, TheCardShowsTheTextNeverTheTags)
{
    struct Case {
        const char* name;
        QString content;
        QString body; // empty: no body at all
    };
    // The first item holds nothing but a picture link, so no body label may be made. The last has
    // a bare < that is text and must not be swallowed as the start of a tag.
    const Case cases[] = {
        {"a picture item", QStringLiteral("<a href=\"https://x.test/p\"><img src=\"https://x.test/p.png\"></a>"), {}},
        {"marked words", QStringLiteral("<b>黄</b>金 涨"), QStringLiteral("黄金 涨")},
        {"plain text", QStringLiteral("A < B"), QStringLiteral("A < B")},
    };
    for (const Case& c : cases) {
        NewsShareView card(sharedItem(QStringLiteral("7"), QString(), c.content), 576);
        auto* body = card.findChild<QLabel*>(QStringLiteral("shareBody"));
        if (c.body.isEmpty()) {
            EXPECT_EQ(body, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(body, nullptr) << c.name;
        // What the label shows, read back from its rich text.
        const QString shown = QTextDocumentFragment::fromHtml(body->text()).toPlainText();
        EXPECT_EQ(shown.trimmed(), c.body) << c.name;
    }
}

TEST_F(ShareViewTest, BothQrCodesMatchTheEncoderModuleForModule)
{
    const QString link = NewsShareView::shareLinkFor(*sharedItem(QStringLiteral("8812"), {}, {}));
    EXPECT_EQ(link, QStringLiteral("https://flash.test/detail/8812"));
    struct Case { QString text; ShareQrImage::Level level; };
    for (const Case& c : {Case{link, ShareQrImage::Level::M}, Case{QStringLiteral("https://get.test/app"), ShareQrImage::Level::L}}) {
        // The matrix is the reference; the image is drawn from the same text and level and then
        // read back module by module.
        const auto m = ShareQrImage::matrix(c.text, c.level);
        ASSERT_FALSE(m.isEmpty());
        // A module is 4 units wide, so none falls on a fraction of a pixel. A code of 25 modules
        // gives 4 x 25 + 8 = 108 units, and at scale 4 an image of 432 pixels.
        const int margin = 4, size = 4 * m.size() + 2 * margin; // whole modules
        const QImage img = ShareQrImage::render(c.text, c.level, size, 4.0, margin);
        ASSERT_EQ(img.width(), size * 4);
        int mismatches = 0;
        for (int y = 0; y < m.size(); ++y)
            for (int x = 0; x < m.size(); ++x) {
                // Aims at the middle of a module, away from its edges. The first one spans pixels
                // 16 to 32, and (4 + 0 + 2) x 4 = 24.
                const QPoint centre((margin + x * 4 + 2) * 4, (margin + y * 4 + 2) * 4);
                // Adds one for each module whose darkness differs from the matrix. The matrix is
                // indexed by row first, so swapping x and y would show up here.
                mismatches += (qGray(img.pixel(centre)) < 128) != m[y][x];
            }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(img.pixel(1, 1), qRgb(255, 255, 255)) << "white margin";
    }
    // The two levels give different matrices for the same text.
    EXPECT_NE(ShareQrImage::matrix(link, ShareQrImage::Level::L), ShareQrImage::matrix(link, ShareQrImage::Level::M));
}

TEST_F(ShareViewTest, WeiboGetsTheTitleAndLinkButNoPictureAndNoFileIsLeft)
{
    // The folder is shared with other programs, so the lists before and after are compared instead
    // of asking for an empty one.
    const QStringList before = QDir::temp().entryList({QStringLiteral("share_temp_*")});
    NewsShareView card(sharedItem(QStringLiteral("5"), QStringLiteral("金价 & 美元"), QStringLiteral("内容")), 600);
    card.show();
    QCoreApplication::processEvents();
    card.bar()->_shareTo();
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(QLatin1Char('|')).toStdString();
    // The launch may come after _shareTo() returns. Exactly one link is asked for, and the assert
    // guards the first() that follows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return launched.size() == 1; }, 2000));
    const QUrl url(launched.first());
    EXPECT_EQ(url.scheme(), QStringLiteral("http"));
    EXPECT_EQ(url.host(), QStringLiteral("weibo.test"));
    EXPECT_EQ(url.path(), QStringLiteral("/share/share.php"));
    const QUrlQuery q(url);
    // The title holds an &, which would end the value early if it were not encoded: the result
    // would then be the part before the sign, with the link lost.
    EXPECT_EQ(q.queryItemValue(QStringLiteral("title"), QUrl::FullyDecoded),
              QStringLiteral("金价 & 美元\nhttps://flash.test/detail/5"));
    EXPECT_FALSE(q.hasQueryItem(QStringLiteral("pic")));
    EXPECT_EQ(QDir::temp().entryList({QStringLiteral("share_temp_*")}), before);
    // No title: the text starts with the line feed.
    launched.clear();
    // A new card for an item with no title; the expected text shows that the line feed stays even
    // with nothing before it.
    NewsShareView bare(sharedItem(QStringLiteral("6"), {}, QStringLiteral("x")), 600);
    bare.show();
    QCoreApplication::processEvents();
    bare.bar()->_shareTo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return launched.size() == 1; }, 2000));
    EXPECT_EQ(QUrlQuery(QUrl(launched.first())).queryItemValue(QStringLiteral("title"), QUrl::FullyDecoded),
              QStringLiteral("\nhttps://flash.test/detail/6"));
}

TEST_F(ShareViewTest, TheBarsButtonsCopyStatesAndWechatHovers)
{
    // The first number is the total, and the second decides whether comments are open. With 0 the
    // bar begins with the bookmark button instead of the comment button.
    sim.comments().counts.insert(QStringLiteral("7"), {3, 0});
    NewsShareView card(sharedItem(QStringLiteral("7"), QStringLiteral("t"), QStringLiteral("c")), 600);
    // Waits until the server has seen the count request, then a little longer for the reply to be
    // taken in, since the reply can change the buttons.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sim.routes().calls(sim::CommentService::kCountRoute).isEmpty(); }, 3000));
    QTest::qWait(100);
    ShareBottomWidget* bar = card.bar();
    EXPECT_EQ(bar->buttonLabels(), (QStringList{"加入书签", "复制文字", "保存图片", "微信", "新浪微博", "复制链接"}));
    bar->_copyText();
    EXPECT_EQ(bar->buttonLabels()[1], QStringLiteral("复制成功"));
    bar->_copyLink();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://flash.test/detail/7"));
    // The copied state belongs to one button at a time: copying the link puts the text button's
    // label back.
    EXPECT_EQ(bar->buttonLabels()[1], QStringLiteral("复制文字"));
    EXPECT_EQ(bar->buttonLabels()[5], QStringLiteral("复制成功"));
    for (int i = 0; i < 2; ++i) {
        bar->setWechatHover(true);
        // A second true in a row must not count as another hover. Two rounds therefore give two
        // events, not four.
        bar->setWechatHover(true);
        bar->setWechatHover(false);
    }
    EXPECT_EQ(events("微信"), 2u);
}

TEST_F(ShareViewTest, TheForcedRefreshMovesTheCountEverywhere)
{
    sim.comments().counts.insert(QStringLiteral("9"), {150, 1});
    // Taken before the card exists, as a row in the list would have it, to show that the card's
    // refresh reaches holders of the shared value.
    auto* notifier = NewsCommentMag::instance().countListenable(QStringLiteral("9"));
    NewsShareView card(sharedItem(QStringLiteral("9"), QStringLiteral("t"), QStringLiteral("c")), 600);
    // The badge appears once the count has arrived, so it also marks the moment when the checks
    // below can be made.
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.bar()->badge() != nullptr; }, 3000));
    // 150 is over two digits, so the badge shows the short form while the shared value keeps the
    // real number.
    EXPECT_EQ(card.bar()->badge()->text(), QStringLiteral("99+"));
    EXPECT_EQ(card.bar()->buttonLabels().first(), QStringLiteral("评论"));
    EXPECT_EQ(notifier->value().total, 150) << "the rows' shared value follows";
    // One request in all: listening to the count must not send one of its own beside the card's.
    EXPECT_EQ(sim.routes().calls(sim::CommentService::kCountRoute).size(), 1);
    // Signed out the share bar's comment still opens the panel.
    card.bar()->_onComment();
    EXPECT_EQ(events("评论"), 1u);
}

TEST_F(ShareViewTest, ThePictureShowsASpinnerWhileItComesThenItselfOrTheErrorIcon)
{
    struct Case {
        const char* path;
        const char* end;
        // The first path is one the server has a picture for, the second one it does not. The
        // sizes tell the two results apart: the picture's 180 x 120 or the icon's 60 x 60.
        QSize size;
    } cases[] = {{"/files/flash/pic1.png", "loaded", QSize(180, 120)}, {"/files/flash/none.png", "error", QSize(60, 60)}};
    for (const Case& c : cases) {
        auto m = sharedItem(QStringLiteral("p"), QStringLiteral("有图的快讯"), QStringLiteral("图片随后。"));
        m->picUrl = sim.httpBase() + QString::fromLatin1(c.path);
        NewsShareView card(m, 700);
        card.show();
        auto* pic = card.findChild<QLabel*>(QStringLiteral("sharePicture"));
        ASSERT_NE(pic, nullptr);
        // Read before the test waits for anything, while the reply is still to come.
        EXPECT_EQ(pic->property("state").toString(), QStringLiteral("loading")) << c.path;
        auto* spinner = pic->findChild<QWidget*>(QStringLiteral("sharePictureSpinner"));
        ASSERT_NE(spinner, nullptr);
        EXPECT_TRUE(spinner->isVisible());
        if (QLatin1String(c.end) == QLatin1String("loaded"))
            testkit::saveSnapshot(&card, QStringLiteral("sharecard_picture_loading_light"));
        // Polls the label's state property, which goes from loading to loaded or error.
        QTRY_COMPARE(pic->property("state").toString(), QString::fromLatin1(c.end));
        EXPECT_EQ(pic->findChild<QWidget*>(QStringLiteral("sharePictureSpinner")), nullptr) << c.path;
        EXPECT_EQ(pic->pixmap().size(), c.size) << c.path;
    }
}

// Saves pictures of three kinds of card in both skins. The checks in it are few: a plus item has
// its own title label, and a calendar item has no ordinary one.
TEST_F(ShareViewTest, Snapshots)
{
    auto plainItem = sharedItem(QStringLiteral("11"), QStringLiteral("美联储维持利率不变"),
                          QStringLiteral("美联储宣布维持联邦基金利率目标区间不变，符合市场预期。"));
    auto plus = sharedItem(QStringLiteral("12"), QStringLiteral("独家：机构调仓路线图"), QStringLiteral("PLUS会员专享的深度解读内容。"));
    plus->exclusiveEditions = {QStringLiteral("plus")};
    plus->isVip = true;
    auto cal = sharedItem(QStringLiteral("13"), QStringLiteral("美国12月CPI"), QStringLiteral("美国12月CPI年率"));
    cal->newsType = NewsType::eDataContenType;
    CalendarDateModel rec;
    rec.iStarNum = 3;
    rec.strPer = QStringLiteral("3.1%");
    rec.strExpected = QStringLiteral("3.2%");
    cal->calendarMol = rec;
    const QList<QPair<QString, NewsModelPtr>> items{{"plain", plainItem}, {"plusvip", plus}, {"calendar", cal}};
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        for (const auto& [name, m] : items) {
            QWidget host;
            host.resize(460, 760);
            QPalette p = host.palette();
            // Black at 153 of 255, or 60 percent, so the card stands on a dark ground as it would
            // over a dimmed window.
            p.setColor(QPalette::Window, QColor(0, 0, 0, 153));
            host.setPalette(p);
            host.setAutoFillBackground(true);
            auto* card = new NewsShareView(m, 600, &host);
            card->move(23, 150);
            host.show();
            QCoreApplication::processEvents();
            // Turned on before the snapshot so that what the hover brings up is in the picture.
            card->bar()->setWechatHover(true);
            QCoreApplication::processEvents();
            if (name == QLatin1String("plusvip")) {
                EXPECT_NE(card->findChild<QLabel*>(QStringLiteral("sharePlusTitle")), nullptr);
            }
            if (name == QLatin1String("calendar")) {
                EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("shareTitle")), nullptr);
            }
            testkit::saveSnapshot(&host, QStringLiteral("sharecard_%1_%2").arg(name, skin ? "dark" : "light"));
        }
    }
}

// Opens a new card for each case over one window, does one thing to it, and checks that the card
// and its dialog are either both gone or both there.
TEST_F(ShareViewTest, TheOpenedCardClosesOnEscapeAndOnATapOutsideButNotOnATapInside)
{
    ShareHostWindow window;
    struct Case {
        const char* how;
        std::function<void(NewsShareView*)> act;
        bool closes;
    };
    // The key goes to whatever has the focus and not to the card directly, so the test also shows
    // that opening the card, or tapping in it, leaves the focus where Escape works.
    auto escape = [] {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_Escape);
    };
    const Case cases[] = {
        {"tap on the text", [](NewsShareView* c) { shareClickAt(c->captureRegion(), QPoint(200, 150)); }, false},
        {"tap on the bar", [](NewsShareView* c) { shareClickAt(c->bar(), QPoint(c->bar()->width() - 2, 2)); }, false},
        {"Escape", [&](NewsShareView*) { escape(); }, true},
        {"tap inside, then Escape", [&](NewsShareView* c) {
             shareClickAt(c->captureRegion(), QPoint(200, 150));
             escape();
         }, true},
        {"tap beside the card", [&](NewsShareView* c) {
             shareClickAt(c, QPoint(-20, c->height() / 2));
         }, true},
        {"tap on the window bar's corner", [&](NewsShareView*) {
             shareClickAt(&window, QPoint(window.width() - 10, 10));
         }, true},
    };
    for (const Case& c : cases) {
        // Guarded pointers, because closing deletes the card and its dialog; they turn null then
        // and can still be asked.
        QPointer<NewsShareView> card = NewsShareView::open(&window, sharedItem(QStringLiteral("31"), QStringLiteral("标题"), QStringLiteral("正文")));
        ASSERT_TRUE(card) << c.how;
        QPointer<OverlayDialog> dialog = shareDialogOf(card);
        ASSERT_TRUE(dialog) << c.how;
        QTest::qWait(20);
        // The widget found near the top edge must be the dialog itself, which means that nothing
        // of the window is left uncovered there.
        EXPECT_EQ(window.childAt(window.width() / 2, 5), dialog.data()) << c.how << ": the barrier covers the window";
        c.act(card);
        QTest::qWait(20);
        EXPECT_EQ(card.isNull(), c.closes) << c.how;
        EXPECT_EQ(dialog.isNull(), c.closes) << c.how;
        // Clears away a dialog that was meant to stay open, so the next case starts with a bare
        // window. For a closed one the pointer is null and this does nothing.
        delete dialog.data();
    }
}

// Each case opens an upper dialog over the card twice: once it is answered by its button, once
// dismissed by a tap outside. The card must outlive both and then close on Escape.
TEST_F(ShareViewTest, DialogsOpenedOverTheCardStandAboveItAndTakeTheirClicks)
{
    ShareHostWindow window;
    struct Case {
        const char* kind;
        // The answer comes later through a callback that writes into the argument, so the caller's
        // variable must live as long as the dialog.
        std::function<OverlayDialog*(std::optional<DialogResult>&)> open;
        QString button;
    };
    const Case cases[] = {
        {"the exit question", [&](std::optional<DialogResult>& out) {
             return DialogUtils::showConfirmDialogWithRemember(QStringLiteral("退到后台"), QStringLiteral("是否退到后台运行？"), &window,
                                                               [&out](std::optional<ConfirmDialogWithRememberResult> r) {
                                                                   // This dialog's answer also carries the remember
                                                                   // choice; just the button is kept, so both kinds can
                                                                   // be compared in the same way.
                                                                   out = r ? std::optional<DialogResult>(r->result) : std::nullopt;
                                                               });
         }, QStringLiteral("退到后台")},
        {"a confirm dialog", [&](std::optional<DialogResult>& out) {
             return DialogUtils::showConfirmDialog(QStringLiteral("确定删除？"), &window, QStringLiteral("提示"), {},
                                                   [&out](std::optional<DialogResult> r) { out = r; });
         }, QStringLiteral("确定")},
    };
    for (const Case& c : cases) {
        QPointer<NewsShareView> card = NewsShareView::open(&window, sharedItem(QStringLiteral("32"), QStringLiteral("标题"), QStringLiteral("正文")));
        ASSERT_TRUE(card) << c.kind;
        QPointer<OverlayDialog> cardDialog = shareDialogOf(card);
        QTest::qWait(20);

        // A button, then content added to the window while both are up: the later dialog stays on top.
        std::optional<DialogResult> result;
        QPointer<OverlayDialog> upper = c.open(result);
        ASSERT_TRUE(upper) << c.kind;
        // A new child normally goes on top of its siblings, so this one would cover the dialogs if
        // they did not come forward again.
        auto* later = new QWidget(&window);
        later->show();
        QTest::qWait(30);
        const QObjectList order = window.children();
        // A parent's child list runs from the bottom of the stack to the top, so the higher index
        // is the widget in front.
        EXPECT_GT(order.indexOf(upper.data()), order.indexOf(cardDialog.data())) << c.kind;
        QAbstractButton* b = upper->button(c.button);
        ASSERT_NE(b, nullptr) << c.kind;
        const QPoint centre = b->mapTo(&window, b->rect().center());
        // Asked before clicking, so that a covered button is reported as such and not just as a
        // click without effect.
        EXPECT_EQ(window.childAt(centre), b) << c.kind << ": the button is what a click there reaches";
        shareClickAt(b, b->rect().center());
        EXPECT_EQ(result, DialogResult::confirm) << c.kind;
        EXPECT_TRUE(upper.isNull()) << c.kind;
        ASSERT_TRUE(card) << c.kind << ": the card is still open under it";

        // Dismissed by a tap outside its own card, the upper dialog leaves the share card up, and
        // Escape then reaches the card.
        result.reset();
        upper = c.open(result);
        QTest::qWait(20);
        // A corner far from both cards, where the upper dialog's barrier takes the tap. It must
        // not pass through and close the share card too.
        shareClickAt(&window, QPoint(10, window.height() - 10));
        EXPECT_EQ(result, DialogResult::dismiss) << c.kind;
        ASSERT_TRUE(card) << c.kind;
        ASSERT_NE(QApplication::focusWidget(), nullptr) << c.kind;
        // The focus has to be back in the share card once the upper dialog is gone, or the key
        // would not reach it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::qWait(20);
        EXPECT_TRUE(card.isNull()) << c.kind;
        delete later;
        // Null when Escape has closed the card, so this matters when a check above has failed and
        // left it open.
        delete cardDialog.data();
    }
}

TEST_F(ShareViewTest, AtTheDefaultWindowSizeTheCardShowsNoScrollBarsAndNoCutLabel)
{
    sim.comments().counts.insert(QStringLiteral("41"), {12, 1});
    sim.comments().counts.insert(QStringLiteral("42"), {0, 0});
    sim.comments().counts.insert(QStringLiteral("43"), {0, 0});
    auto pictured = sharedItem(QStringLiteral("42"), QStringLiteral("有图的快讯"), QStringLiteral("现货黄金短线拉升。"));
    pictured->picUrl = sim.httpBase() + QStringLiteral("/files/flash/pic1.png");
    const struct {
        const char* name;
        NewsModelPtr item;
        // Seven buttons when comments are open, six when they are not. Seven is the tightest fit
        // for the bar's width.
        int buttons;
    } cases[] = {
        {"comments open", sharedItem(QStringLiteral("41"), QStringLiteral("美联储维持利率不变"), QStringLiteral("符合市场预期。")), 7},
        {"picture", pictured, 6},
        {"long text", sharedItem(QStringLiteral("43"), QStringLiteral("长文"), QString(QStringLiteral("很长的快讯内容。")).repeated(120)), 6},
    };
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        for (const auto& c : cases) {
            ShareHostWindow window;
            // Requests add up over the cases, so the number so far is noted and the test waits for
            // one more, which is this card's.
            const int calls = int(sim.routes().calls(sim::CommentService::kCountRoute).size());
            QPointer<NewsShareView> card = NewsShareView::open(&window, c.item);
            ASSERT_TRUE(card) << c.name;
            ASSERT_TRUE(QTest::qWaitFor([&] { return sim.routes().calls(sim::CommentService::kCountRoute).size() > calls; }, 3000)) << c.name;
            QTRY_COMPARE(card->bar()->buttonLabels().size(), c.buttons);
            if (!c.item->picUrl.isEmpty()) {
                auto* pic = card->findChild<QLabel*>(QStringLiteral("sharePicture"));
                // The picture has to be in place before sizes and scroll bars are looked at, as it
                // changes the height of the content.
                QTRY_COMPARE(pic->property("state").toString(), QStringLiteral("loaded"));
            }
            QTest::qWait(30);
            EXPECT_LE(card->height(), window.height() * 0.8) << c.name;
            for (QScrollBar* bar : card->findChildren<QScrollBar*>())
                EXPECT_FALSE(bar->isVisible()) << c.name << ": " << (bar->orientation() == Qt::Vertical ? "vertical" : "horizontal");
            const QRect cardRect = card->rect();
            // The bar's labels are measured in this font, so it has to stay the same as the one
            // the buttons use.
            const QFontMetrics label(FontTable::uiFont(12, 500));
            for (const QString& text : card->bar()->buttonLabels()) {
                QWidget* b = card->bar()->button(text);
                ASSERT_NE(b, nullptr) << c.name << " " << text.toStdString();
                // Moved into the card's coordinates, so that a button sticking out at any side is
                // found.
                const QRect r(b->mapTo(card, QPoint()), b->size());
                EXPECT_TRUE(cardRect.contains(r)) << c.name << " " << text.toStdString() << " at " << r.x() << "+" << r.width();
                EXPECT_LE(label.horizontalAdvance(text), b->width()) << c.name << " " << text.toStdString();
            }
            // Content taller than the region still scrolls, by the wheel.
            auto* area = card->captureRegion()->findChild<QScrollArea*>();
            ASSERT_NE(area, nullptr);
            // Short content fits and has nothing to scroll, so the wheel is tried just where the
            // content is higher than the view.
            if (card->captureContent()->height() > area->viewport()->height()) {
                const QPointF at(200, 100);
                // A delta of -120 is one notch of the wheel downwards, which must move the region
                // even though no scroll bar is shown.
                QWheelEvent wheel(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                QApplication::sendEvent(area->viewport(), &wheel);
                EXPECT_GT(area->verticalScrollBar()->value(), 0) << c.name;
            }
            // Only the card paints: the bar shows its surface behind the buttons, and beside the
            // panel, below the header picture, the card's gradient shows through.
            const QImage drawn = card->grab().toImage();
            // The image is in device pixels, so positions in the card are multiplied by this: at a
            // ratio of 2 the point (4, 300) is read at (8, 600).
            const qreal dpr = drawn.devicePixelRatio();
            QWidget* first = card->bar()->button(card->bar()->buttonLabels().first());
            // Near the button's corner, clear of its icon and text, so the colour found is the one
            // behind them.
            const QPointF inBar = QPointF(first->mapTo(card.data(), QPoint(2, 3))) * dpr;
            EXPECT_EQ(drawn.pixelColor(inBar.toPoint()), SkinMgr::surface()) << c.name;
            const int y = 300;
            const QColor top = SkinMgr::newShareColor1(), bottom = SkinMgr::newShareColor2();
            // The share of the way down, used to mix the two colours: in a card 600 high, 300
            // gives 0.5 and the colour halfway between them. The limit of 3 allows for rounding in
            // the gradient.
            const double t = double(y) / card->height();
            const QColor beside = drawn.pixelColor(QPointF(QPointF(4, y) * dpr).toPoint());
            EXPECT_NEAR(beside.red(), top.red() + (bottom.red() - top.red()) * t, 3) << c.name;
            EXPECT_NEAR(beside.green(), top.green() + (bottom.green() - top.green()) * t, 3) << c.name;
            EXPECT_NEAR(beside.blue(), top.blue() + (bottom.blue() - top.blue()) * t, 3) << c.name;
            // Spaces in the case name become underscores, giving names such as
            // sharecard_open_long_text_dark.
            testkit::saveSnapshot(&window, QStringLiteral("sharecard_open_%1_%2")
                                               .arg(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')),
                                                    skin ? QStringLiteral("dark") : QStringLiteral("light")));
        }
    }
}
