#include "support/fakesession.h"
#include "app/core/collectdatamag.h"
#include "app/newsservices/newscommentmag.h"
#include "app/newsview/newsshareview.h"
#include "corekit/localstorageutil.h"
#include "corekit/toastsink.h"
#include "qtrywait.h"
#include "sim/simserver.h"
#include "testenv.h"
#include "uikit/controls/mybadgenumview.h"
#include "uikit/imagecacheutil.h"
#include "uikit/skinmgr.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QUrlQuery>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace app;
using corekit::LocalStorageUtil;

namespace {

NewsModelPtr sharedItem(const QString& id, const QString& title, const QString& content)
{
    auto m = std::make_shared<NewsModel>();
    m->id = id;
    m->title = title;
    m->content = content;
    m->sourceTime = QDateTime(QDate(2024, 1, 1), QTime(16, 30, 5), Qt::UTC);
    return m;
}

class ShareViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LocalStorageUtil::init(m_dirs.supportDir());
        corekit::CollectStorageUtil::init(m_dirs.supportDir());
        LocalStorageUtil::setData(QStringLiteral("strOppKey"), true);
        qputenv("QUVIO_LOG_URL", "http://127.0.0.1:1");
        qputenv("ORVANTA_FLASH_SITE_URL", "https://flash.test");
        qputenv("ORVANTA_APP_DOWNLOAD_URL", "https://get.test/app");
        qputenv("ORVANTA_WEIBO_SHARE_HOST", "weibo.test");
        ASSERT_TRUE(sim.start());
        qputenv("QUVIO_COMMENT_URL", sim.httpBase().toUtf8());
        NewsCommentMag::instance().resetForTests();
        corekit::ToastSink::install([this](corekit::ToastKind, const QString& t) { toasts << t; });
        UrlLauncher::install([this](const QString& url) {
            launched << url;
            return true;
        });
        m_before = CollectDataMag::instance().queue().size();
    }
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

TEST(ShareCardTime, ShowsBeijingTimeWhateverTheLocalZone)
{
    const QDateTime t(QDate(2024, 1, 1), QTime(16, 30, 5), Qt::UTC);
    for (const char* tz : {"UTC", "America/New_York"}) {
        testkit::ScopedTimeZone zone(tz);
        EXPECT_EQ(ShareTopWidget::timeText(t.toLocalTime()), QStringLiteral("01-02 00:30:05")) << tz;
        EXPECT_EQ(ShareTopWidget::weekdayText(t.toLocalTime()), QStringLiteral("星期二")) << tz;
    }
}

TEST_F(ShareViewTest, CardHeightsFollowTheFormulaWithinItsBounds)
{
    auto empty = sharedItem(QStringLiteral("1"), {}, {});
    EXPECT_DOUBLE_EQ(NewsShareView::contentHeight(*empty, 15), 394.0);
    NewsShareView card(empty, 600);
    EXPECT_EQ(card.height(), 394);
    EXPECT_EQ(card.captureRegion()->height(), 321);

    auto pic = sharedItem(QStringLiteral("2"), {}, {});
    pic->picUrl = QStringLiteral("http://127.0.0.1:9/p.png");
    EXPECT_DOUBLE_EQ(NewsShareView::contentHeight(*pic, 18), 394.0 + 108);
    EXPECT_DOUBLE_EQ(NewsShareView::contentHeight(*pic, 15), 394.0 + 90) << "(F - 2) x 6 + 12";

    auto cal = sharedItem(QStringLiteral("3"), QStringLiteral("标题"), QStringLiteral("美国CPI"));
    cal->newsType = NewsType::eDataContenType;
    auto plain = sharedItem(QStringLiteral("3"), QStringLiteral("标题"), QStringLiteral("美国CPI"));
    EXPECT_DOUBLE_EQ(NewsShareView::contentHeight(*cal, 15), NewsShareView::contentHeight(*plain, 15) + 60);

    auto longItem = sharedItem(QStringLiteral("4"), QStringLiteral("长文"), QString(QStringLiteral("很长的快讯内容。")).repeated(200));
    EXPECT_GT(NewsShareView::contentHeight(*longItem, 15), 2000);
    EXPECT_DOUBLE_EQ(NewsShareView::cardHeight(*longItem, 15, 576), 576.0);
}

TEST_F(ShareViewTest, TheCaptureIsAPng414WideHoldingTheWholeLongText)
{
    auto longItem = sharedItem(QStringLiteral("4"), QStringLiteral("长文"), QString(QStringLiteral("很长的快讯内容。")).repeated(200));
    NewsShareView card(longItem, 576);
    card.show();
    QCoreApplication::processEvents();
    const auto shot = card.shotController().makeImageUint8List();
    ASSERT_TRUE(shot.ok()) << shot.error.toStdString();
    const QImage img = QImage::fromData(shot.png, "PNG");
    EXPECT_EQ(img.width(), 414);
    EXPECT_EQ(img.height(), card.captureContent()->height());
    EXPECT_GT(img.height(), card.captureRegion()->height() + 1000);

    // Save writes the file and says where; a cancelled dialog writes nothing.
    const QString path = m_dirs.root() + QStringLiteral("/card.png");
    QString proposed;
    ImageSaveUtil::setPathChooser([&](const QString&, const QString& name, const QString&) {
        proposed = name;
        return path;
    });
    card.bar()->_saveImage();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(proposed.startsWith(QStringLiteral("news_")) && proposed.endsWith(QStringLiteral(".png")));
    EXPECT_TRUE(toasts.contains(QStringLiteral("图片已保存: ") + path));
    QFile::remove(path);
    toasts.clear();
    ImageSaveUtil::setPathChooser([](const QString&, const QString&, const QString&) { return QString(); });
    card.bar()->_saveImage();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(ShareViewTest, BothQrCodesMatchTheEncoderModuleForModule)
{
    const QString link = NewsShareView::shareLinkFor(*sharedItem(QStringLiteral("8812"), {}, {}));
    EXPECT_EQ(link, QStringLiteral("https://flash.test/detail/8812"));
    struct Case { QString text; ShareQrImage::Level level; };
    for (const Case& c : {Case{link, ShareQrImage::Level::M}, Case{QStringLiteral("https://get.test/app"), ShareQrImage::Level::L}}) {
        const auto m = ShareQrImage::matrix(c.text, c.level);
        ASSERT_FALSE(m.isEmpty());
        const int margin = 4, size = 4 * m.size() + 2 * margin; // whole modules
        const QImage img = ShareQrImage::render(c.text, c.level, size, 4.0, margin);
        ASSERT_EQ(img.width(), size * 4);
        int mismatches = 0;
        for (int y = 0; y < m.size(); ++y)
            for (int x = 0; x < m.size(); ++x) {
                const QPoint centre((margin + x * 4 + 2) * 4, (margin + y * 4 + 2) * 4);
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
    const QStringList before = QDir::temp().entryList({QStringLiteral("share_temp_*")});
    NewsShareView card(sharedItem(QStringLiteral("5"), QStringLiteral("金价 & 美元"), QStringLiteral("内容")), 600);
    card.show();
    QCoreApplication::processEvents();
    card.bar()->_shareTo();
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return launched.size() == 1; }, 2000));
    const QUrl url(launched.first());
    EXPECT_EQ(url.scheme(), QStringLiteral("http"));
    EXPECT_EQ(url.host(), QStringLiteral("weibo.test"));
    EXPECT_EQ(url.path(), QStringLiteral("/share/share.php"));
    const QUrlQuery q(url);
    EXPECT_EQ(q.queryItemValue(QStringLiteral("title"), QUrl::FullyDecoded),
              QStringLiteral("金价 & 美元\nhttps://flash.test/detail/5"));
    EXPECT_FALSE(q.hasQueryItem(QStringLiteral("pic")));
    EXPECT_EQ(QDir::temp().entryList({QStringLiteral("share_temp_*")}), before);
    // No title: the text starts with the line feed.
    launched.clear();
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
    sim.comments().counts.insert(QStringLiteral("7"), {3, 0});
    NewsShareView card(sharedItem(QStringLiteral("7"), QStringLiteral("t"), QStringLiteral("c")), 600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sim.comments().calls.isEmpty(); }, 3000));
    QTest::qWait(100);
    ShareBottomWidget* bar = card.bar();
    EXPECT_EQ(bar->buttonLabels(), (QStringList{"加入书签", "复制文字", "保存图片", "微信", "新浪微博", "复制链接"}));
    bar->_copyText();
    EXPECT_EQ(bar->buttonLabels()[1], QStringLiteral("复制成功"));
    bar->_copyLink();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://flash.test/detail/7"));
    EXPECT_EQ(bar->buttonLabels()[1], QStringLiteral("复制文字"));
    EXPECT_EQ(bar->buttonLabels()[5], QStringLiteral("复制成功"));
    for (int i = 0; i < 2; ++i) {
        bar->setWechatHover(true);
        bar->setWechatHover(true);
        bar->setWechatHover(false);
    }
    EXPECT_EQ(events("微信"), 2u);
}

TEST_F(ShareViewTest, TheForcedRefreshMovesTheCountEverywhere)
{
    sim.comments().counts.insert(QStringLiteral("9"), {150, 1});
    auto* notifier = NewsCommentMag::instance().countListenable(QStringLiteral("9"));
    NewsShareView card(sharedItem(QStringLiteral("9"), QStringLiteral("t"), QStringLiteral("c")), 600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.bar()->badge() != nullptr; }, 3000));
    EXPECT_EQ(card.bar()->badge()->text(), QStringLiteral("99+"));
    EXPECT_EQ(card.bar()->buttonLabels().first(), QStringLiteral("评论"));
    EXPECT_EQ(notifier->value().total, 150) << "the rows' shared value follows";
    EXPECT_EQ(sim.comments().calls.size(), 1);
    // Signed out the share bar's comment still opens the panel.
    card.bar()->_onComment();
    EXPECT_EQ(events("评论"), 1u);
}

TEST_F(ShareViewTest, ThePictureShowsASpinnerWhileItComesThenItselfOrTheErrorIcon)
{
    struct Case {
        const char* path;
        const char* end;
        QSize size;
    } cases[] = {{"/files/flash/pic1.png", "loaded", QSize(180, 120)}, {"/files/flash/none.png", "error", QSize(60, 60)}};
    for (const Case& c : cases) {
        auto m = sharedItem(QStringLiteral("p"), QStringLiteral("有图的快讯"), QStringLiteral("图片随后。"));
        m->picUrl = sim.httpBase() + QString::fromLatin1(c.path);
        NewsShareView card(m, 700);
        card.show();
        auto* pic = card.findChild<QLabel*>(QStringLiteral("sharePicture"));
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(pic->property("state").toString(), QStringLiteral("loading")) << c.path;
        auto* spinner = pic->findChild<QWidget*>(QStringLiteral("sharePictureSpinner"));
        ASSERT_NE(spinner, nullptr);
        EXPECT_TRUE(spinner->isVisible());
        if (QLatin1String(c.end) == QLatin1String("loaded"))
            testkit::saveSnapshot(&card, QStringLiteral("sharecard_picture_loading_light"));
        QTRY_COMPARE(pic->property("state").toString(), QString::fromLatin1(c.end));
        EXPECT_EQ(pic->findChild<QWidget*>(QStringLiteral("sharePictureSpinner")), nullptr) << c.path;
        EXPECT_EQ(pic->pixmap().size(), c.size) << c.path;
    }
}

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
            p.setColor(QPalette::Window, QColor(0, 0, 0, 153));
            host.setPalette(p);
            host.setAutoFillBackground(true);
            auto* card = new NewsShareView(m, 600, &host);
            card->move(23, 150);
            host.show();
            QCoreApplication::processEvents();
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
