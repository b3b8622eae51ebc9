/*
 * Checks that widgets take the colours of a new skin when the skin changes while they exist, and
 * that the filter panel's long/short section works. One fixture prepares news data and settings,
 * the other builds a filter panel over a temporary store; both start and finish in skin 0, because
 * the skin is state shared by the whole process. Tests change skin through one helper that also
 * drains the event queue, then look their widgets up again and read either rendered pixels or
 * palette colours. Rendered text goes through a shared check of ground and contrast.
 */
#include "waituntil.h"
#include "support/fakesession.h"
#include "support/skincontrast.h"
#include "app/core/collectdatamag.h"
#include "app/core/net/serviceconfig.h"
#include "app/core/stateproviders.h"
#include "app/calendar/calendarmoreless.h"
#include "app/news/flashvisibility.h"
#include "app/calendar/calendarfiltermanager.h"
#include "app/news/newsfixture.h"
#include "app/calendar/calendarabview.h"
#include "app/newsview/newsfilterpanel.h"
#include "app/newsview/newsnavbar.h"
#include "app/newsview/newsview.h"
#include "app/newsview/newtopwidget.h"
#include "corekit/localstorageutil.h"
#include "corekit/notifycenter.h"
#include "qtrywait.h"
#include "uikit/controls/customslider.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/networkbanner.h"
#include "uikit/widgets/selection.h"

#include <QLabel>
#include <QTest>
#include <QTimeZone>
#include <functional>

namespace {

using app::SkinMgr;
using testsupport::AreaReading;

// Body text on its ground, as a reader needs it.
constexpr double kReadable = 4.5;

app::NewsModelPtr skinSwitchFlash(const QString& id)
{
    // A full record, so that a row can be built from it without a fetch. Both times are the same
    // moment: 02:30 UTC is 10:30 at UTC+8, the form held in the text field.
    auto m = std::make_shared<app::NewsModel>();
    m->id = id;
    m->action = 1;
    m->newsType = app::NewsType::eNomalContenType;
    m->title = QStringLiteral("快讯 ") + id;
    m->content = QStringLiteral("美联储官员表示，通胀回落仍需时间。");
    m->sourceTime = QDateTime(QDate(2026, 12, 15), QTime(2, 30), QTimeZone::utc());
    m->time = QStringLiteral("2026-12-15 10:30:00");
    return m;
}

void switchSkin(int index)
{
    // The order matters: the index changes first, then queued repaints and rebuilds run.
    // processEvents leaves deleteLater requests in the queue here, as no event loop is running
    // around the test body, so they are sent separately. Without that step findChild could still
    // return a widget of the old skin.
    SkinMgr::setSkinIndex(index);
    QCoreApplication::processEvents();
    // Widgets a rebuild let go are gone before anything is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The text is readable on its ground and the ground is the skin's: dark in the dark skin.
void expectReadsInSkin(const AreaReading& r, const char* what)
{
    // The ground is checked apart from the contrast because a widget that missed the switch can
    // still be readable: dark text on a light ground passes the contrast limit in the dark skin
    // but fails here. Both checks are EXPECTs, so one call can report both failures.
    EXPECT_EQ(r.darkGround(), SkinMgr::isDark()) << what << ": ground " << r.ground.name().toStdString() << " in skin "
                                                 << SkinMgr::skinIndex();
    EXPECT_GE(r.contrast, kReadable) << what << ": " << r.ink.name().toStdString() << " on "
                                     << r.ground.name().toStdString() << " in skin " << SkinMgr::skinIndex();
}

// Fixture for the tests that build their own views. It leaves the filters reset and the skin
// light, so each test decides when the first real switch takes place.
class SkinSwitchNewsTest : public NewsHubFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first and, in TearDown, last, so the resets and the skin change
        // run while its set-up is in force.
        NewsHubFixture::SetUp();
        app::NewsFilterFacade::resetAll();
        corekit::LocalStorageUtil::setData(QStringLiteral("bNewsMajor"), false);
        corekit::LocalStorageUtil::setData(QStringLiteral("bNewsArticle"), false);
        // Loopback addresses keep requests to these four hosts on the machine, so rows come from
        // the records the test adds.
        for (app::ServiceHost h : {app::ServiceHost::FlashData, app::ServiceHost::FlashExtras, app::ServiceHost::Files,
                                   app::ServiceHost::Reference})
            corekit::LocalStorageUtil::setData(app::ServiceConfig::settingsKey(h), "http://127.0.0.1:9");
        switchSkin(0);
    }
    void TearDown() override
    {
        switchSkin(0);
        NewsHubFixture::TearDown();
    }
    testsupport::FakeSession session;
};

// The content text of the row of `id`, as the view shows it now.
QWidget* rowText(app::NewsView& v, const QString& id)
{
    // Looked up on each call, since a switch or a reload may replace the row. Null means that the
    // list has no widget for the id or that the row has no content text; callers must check before
    // reading pixels.
    auto* row = v.list()->rowWidget(id);
    if (!row)
        return nullptr;
    auto* text = row->findChild<app::NewsContentTextWidget*>();
    return text ? text->textLabel() : nullptr;
}

// Fixture for the filter panel tests. The panel is created after the stores and the skin are ready
// and deleted before they are changed back.
class SkinSwitchPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stores are pointed at the temporary directory before anything reads from them. The
        // filter manager is a singleton that outlives a test, so it has to reload after this or it
        // would keep the choice of an earlier one.
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        corekit::CollectStorageUtil::init(m_dirs.supportDir());
        corekit::LocalStorageUtil::setData(QStringLiteral("strOppKey"), true);
        app::CalendarFilterManager::instance().reload(); // the new, empty store
        qputenv("QUVIO_LOG_URL", "http://127.0.0.1:1");
        switchSkin(0);
        // Taken before the panel exists, so later growth of the queue covers whatever the panel
        // records.
        m_before = app::CollectDataMag::instance().queue().size();
        panel = new app::NewsFilterPanel;
        panel->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // Deleted by hand because the panel has no parent; it goes before the skin change so that
        // it does not react to it.
        delete panel;
        switchSkin(0);
        corekit::CollectStorageUtil::init(m_dirs.supportDir() + QStringLiteral("/gone"));
        qunsetenv("QUVIO_LOG_URL");
        // The stored choice is removed before the reload; in the other order the manager would
        // read the last tapped variety again and carry it into the next test.
        corekit::LocalStorageUtil::remove(QStringLiteral("calenderTypeABList"));
        app::CalendarFilterManager::instance().reload();
    }
    QLabel* heading(const QString& text) const
    {
        // isHidden looks at the label's own state and not at its parents', so a label inside a
        // hidden section still matches. Text that occurs twice gives the first label not hidden
        // itself.
        for (QLabel* l : panel->findChildren<QLabel*>())
            if (l->text() == text && !l->isHidden())
                return l;
        return nullptr;
    }
    // Declared first and so destroyed last: the directories outlast the session object below.
    testkit::ScopedTestDirs m_dirs;
    testsupport::FakeSession session;
    app::NewsFilterPanel* panel = nullptr;
    size_t m_before = 0;
};

} // namespace

TEST_F(SkinSwitchNewsTest, BuiltRowsTheListGroundAndTheFooterFollowEverySwitch)
{
    auto main = mag().categoryList().first();
    main->clearNews();
    // Added from s3 down to s1. The check reads s1 and s3, the last and the first added, so both
    // ends of the list are covered.
    for (int i = 3; i > 0; --i)
        main->addNews(skinSwitchFlash(QStringLiteral("s%1").arg(i)));
    app::NewsView v;
    v.resize(720, 700);
    v.show();
    QTest::qWait(30);
    v._reloadData(QStringLiteral("light"));
    QTRY_VERIFY(!v.autoLoadMore()); // three rows: the manual footer shows
    int shot = 0;
    // Called four times, giving snapshots 1_light, 2_dark, 3_dark and 4_light. The ASSERT inside
    // leaves only this lambda, so after a missing row the test goes on to its next stage.
    auto check = [&](const char* when) {
        testkit::saveSnapshot(&v, QStringLiteral("newsview_skinswitch_%1_%2").arg(++shot).arg(SkinMgr::isDark() ? "dark" : "light"));
        for (const QString& id : {QStringLiteral("s1"), QStringLiteral("s3")}) {
            QWidget* text = rowText(v, id);
            ASSERT_NE(text, nullptr) << when << " " << id.toStdString();
            expectReadsInSkin(testsupport::readWidget(&v, text), when);
        }
        expectReadsInSkin(testsupport::readWidget(&v, v.footer()), when);
    };
    check("built in light");
    // Rows built in light must recolour here. The reload that follows makes rows in dark, and the
    // last switch tests those in the other direction, so both ways are tried on existing rows.
    switchSkin(1);
    check("light rows after the switch to dark");
    v._reloadData(QStringLiteral("dark")); // rows made in the dark skin
    QCoreApplication::processEvents();
    check("built in dark");
    switchSkin(0);
    check("dark rows after the switch back to light");
}

TEST_F(SkinSwitchPanelTest, HeadingsReadOnTheirGroundInEverySkinAfterSwitching)
{
    int shot = 0;
    // The second 0 is the point of the round trip: it shows that headings which turned dark come
    // back to light.
    for (int skin : {0, 1, 0}) {
        switchSkin(skin);
        testkit::saveSnapshot(panel, QStringLiteral("filterpanel_skinswitch_%1_%2").arg(++shot).arg(skin ? "dark" : "light"));
        for (const QString& t : {QStringLiteral("筛选"), QStringLiteral("外观"), QStringLiteral("字体大小"),
                                 QStringLiteral("多空"), QStringLiteral("A类")}) {
            QLabel* h = heading(t);
            ASSERT_NE(h, nullptr) << t.toStdString();
            // The temporary UTF-8 bytes live until the call returns, which is enough because the
            // text is only streamed into the messages.
            expectReadsInSkin(testsupport::readWidget(panel, h), t.toUtf8().constData());
        }
    }
}

TEST_F(SkinSwitchPanelTest, TheFontSliderKeepsItsHeightAndShowsItsHandleInBothSkins)
{
    app::CustomSlider2* slider = panel->fontSlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->height(), 70);
    for (int skin : {0, 1}) {
        switchSkin(skin);
        // Fetched again after the switch, so the pointer is not one from before a rebuild.
        slider = panel->fontSlider();
        // The handle's centre runs from 16 at value 13 to width - 16 at value 43, in 30 equal
        // steps. With a width of 332 and value 16, a step is 10 pixels and the centre is 46; the
        // rectangle below then starts at 34 and spans 24, two pixels beyond the knob on each side.
        const double cx = 16 + (slider->width() - 32) / 30.0 * (slider->value() - 13);
        // The knob (20 x 20, top at 24) with its shadow, against the slider's ground.
        const QRect knob(slider->mapTo(panel, QPoint(int(std::round(cx - 10)) - 2, 22)), QSize(24, 24));
        const AreaReading r = testsupport::readArea(panel->grab().toImage(), knob);
        // The light skin's knob is white on white: its shadow is what shows it.
        EXPECT_GE(r.contrast, skin ? 3.0 : 1.4) << "skin " << skin << ": " << r.ink.name().toStdString() << " on "
                                                << r.ground.name().toStdString();
    }
}

TEST_F(SkinSwitchPanelTest, TheLongShortSectionHoldsTheVarietiesAndAppliesATapAtOnce)
{
    app::CalendarABView* ab = panel->calendarABView();
    ASSERT_NE(ab, nullptr);
    EXPECT_GT(ab->height(), 3 * app::CalendarABView::kOptionHeight);
    // Nothing stored: 金银 of class A.
    for (const QString& name : app::CalendarFilterManager::kListA + app::CalendarFilterManager::kListB) {
        app::SelectableItem* o = ab->option(name);
        ASSERT_NE(o, nullptr) << name.toStdString();
        EXPECT_TRUE(o->isVisible()) << name.toStdString();
        EXPECT_EQ(o->size(), QSize(118, 45));
        // The option's right edge, in panel coordinates, must leave the 16 pixel margin free; an
        // option that is visible but cut off would pass the check above.
        EXPECT_LE(o->mapTo(panel, QPoint(o->width(), 0)).x(), app::NewsFilterPanel::kWidth - 16) << name.toStdString();
        EXPECT_EQ(o->isSelected(), name == QStringLiteral("金银")) << name.toStdString();
    }
    // Three in a row, 12 apart.
    EXPECT_EQ(ab->option(QStringLiteral("欧元"))->x() - ab->option(QStringLiteral("金银"))->x(), 130);
    EXPECT_GT(ab->option(QStringLiteral("日元"))->y(), ab->option(QStringLiteral("金银"))->y());

    // Collects notifications in order of arrival. Comparing the whole list after a tap proves that
    // each came exactly once and that the calendar's came before the news one.
    QStringList posted;
    const int a = corekit::NotifyCenter::instance().addObserver(corekit::NotifyKey::strUpadeCalendarDate,
                                                               [&](const QVariant&) { posted << QStringLiteral("calendar"); });
    const int b = corekit::NotifyCenter::instance().addObserver(corekit::NotifyKey::strChangeNewsSetting,
                                                               [&](const QVariant&) { posted << QStringLiteral("news"); });
    struct Tap {
        const char* name;
        QString stored;
        bool isA;
        QString label;
        const char* option;
        const char* value;
    };
    // Choices replace each other: after 加元 the store holds [102], and after 欧元 it holds [2], not
    // both. The first tap moves from class A to B and the second back again. The repeated tap must
    // not clear the choice, and it still has to send both notifications.
    const QList<Tap> taps{
        {"加元", QStringLiteral("[102]"), false, QStringLiteral(" 加元"), "B类", R"(["加元"])"},
        {"欧元", QStringLiteral("[2]"), true, QStringLiteral(" 欧元"), "A类", R"(["欧元"])"},
        {"欧元", QStringLiteral("[2]"), true, QStringLiteral(" 欧元"), "A类", R"(["欧元"])"}, // stays chosen
    };
    for (const Tap& t : taps) {
        posted.clear();
        app::SelectableItem* o = ab->option(QString::fromUtf8(t.name));
        QTest::mouseClick(o, Qt::LeftButton, {}, o->rect().center());
        EXPECT_EQ(corekit::LocalStorageUtil::getString(QStringLiteral("calenderTypeABList")), t.stored) << t.name;
        EXPECT_EQ(app::CalendarFilterManager::instance().isAType, t.isA) << t.name;
        EXPECT_EQ(app::CalendarMoreLess::getLastMoreLess(), t.label) << t.name;
        EXPECT_EQ(posted, (QStringList{"calendar", "news"})) << t.name;
        // Every option is looked at, not just the tapped one, so a previous choice left selected
        // in the other class is caught.
        for (const QString& name : app::CalendarFilterManager::kListA + app::CalendarFilterManager::kListB)
            EXPECT_EQ(ab->option(name)->isSelected(), name == QString::fromUtf8(t.name)) << name.toStdString();
        // A local copy of the queue: the reference to its last entry stays valid while the fields
        // are compared.
        const ordered_json q = app::CollectDataMag::instance().queue();
        ASSERT_GT(q.size(), m_before);
        const ordered_json& e = q.back();
        EXPECT_EQ(e.value("pn", ""), "快讯/日历");
        EXPECT_EQ(e.value("mn", ""), "多空");
        EXPECT_EQ(e.value("opo", ""), t.option) << t.name;
        EXPECT_EQ(e.value("opp", ""), t.value) << t.name;
    }
    // The callbacks write to the local list through references, so they are taken out before that
    // list goes out of scope.
    corekit::NotifyCenter::instance().removeCallback(a);
    corekit::NotifyCenter::instance().removeCallback(b);
}

namespace {

QLabel* newsLabelWithText(QWidget* root, const QString& text)
{
    // Unlike the panel's heading lookup this accepts hidden labels, which suits widgets that the
    // test does not show itself.
    for (QLabel* l : root->findChildren<QLabel*>())
        if (l->text() == text)
            return l;
    return nullptr;
}

} // namespace

// Panels and popups of the news page, built in light: after each switch the colours they
// paint with are the new skin's.
TEST_F(SkinSwitchNewsTest, PanelsAndPopupsOfTheNewsPageTakeTheNewSkinsColours)
{
    // Set before the view is built, so that it starts with an expired token. The provider is a
    // singleton, hence the reset at the end.
    app::TokenStateProvider::instance().setTokenExpired(true);
    app::NewsView v;
    v.resize(720, 500);
    app::AboutView about;
    app::MoreSectionView more(nullptr, {});
    app::NetworkStatusBanner offline({});
    offline.setOnline(false);
    struct Case {
        const char* what;
        std::function<QWidget*()> find; // looked up after each switch: some are made again
        QPalette::ColorRole role;
        // A function rather than a colour: it is called after the switch and gives the current
        // skin's value, where a stored colour would stay that of the skin in which the table was
        // built.
        QColor (*expected)();
    };
    // The lookups capture the widgets above by reference, so those must outlive the table. Grounds
    // are compared by the Window role and texts by WindowText. The last case has no text to search
    // for and takes the first label found in the panel.
    const QList<Case> cases{
        {"list ground", [&] { return v.list(); }, QPalette::Window, &SkinMgr::surface},
        {"login tip", [&] { return newsLabelWithText(v.loginTip(), QStringLiteral("登录后查看更多快讯")); },
         QPalette::WindowText, &SkinMgr::onSurface},
        {"token banner", [&] { return v.tokenBanner()->findChild<QLabel*>(QStringLiteral("tokenExpiredText")); },
         QPalette::WindowText, &SkinMgr::onImportantLight},
        {"network banner", [&] { return newsLabelWithText(&offline, QStringLiteral("网络断开,正在重连...")); },
         QPalette::WindowText, &SkinMgr::onImportantLight},
        {"about card", [&] { return about.findChild<QWidget*>(QStringLiteral("aboutCard")); }, QPalette::Window,
         &SkinMgr::surfaceLight},
        {"about heading", [&] { return newsLabelWithText(&about, QStringLiteral("应用信息")); }, QPalette::WindowText,
         &SkinMgr::onSurface},
        {"about label", [&] { return newsLabelWithText(&about, QStringLiteral("应用名称:")); }, QPalette::WindowText,
         &SkinMgr::onSurfaceLow},
        {"more panel heading", [&] { return more.findChild<QLabel*>(); }, QPalette::WindowText, &SkinMgr::onSurface},
    };
    // Dark comes first because SetUp left the light skin on: both rounds are then real changes.
    for (int skin : {1, 0}) {
        switchSkin(skin);
        for (const Case& c : cases) {
            QWidget* w = c.find();
            ASSERT_NE(w, nullptr) << c.what;
            EXPECT_EQ(w->palette().color(c.role), c.expected()) << c.what << " in skin " << skin;
        }
    }
    app::TokenStateProvider::instance().setTokenExpired(false);
}

// The category drop-down's options lie on its panel's colour, in the dark skin too.
TEST_F(SkinSwitchNewsTest, TheCategoryDropDownsOptionsReadOnItsPanel)
{
    QWidget host;
    host.resize(600, 600);
    host.show();
    for (int skin : {0, 1}) {
        // The skin changes before the drop-down is made, so this covers building in each skin, not
        // recolouring an open one.
        switchSkin(skin);
        auto* drop = new app::NavGroupDropDown(&host, QRect(20, 20, 60, 30), {QStringLiteral("外汇"), QStringLiteral("商品")}, 0, {});
        QTRY_VERIFY(testkit::animationsSettled(drop)); // the drop-down has opened
        QWidget* panel = drop->panel();
        // The second option (the first is the chosen one, in the accent colour): rows of 42 under a 6 margin.
        const QRect option(panel->mapTo(&host, QPoint(8, 6 + 42 + 4)), QSize(panel->width() - 16, 34));
        expectReadsInSkin(testsupport::readArea(host.grab().toImage(), option), skin ? "dark drop-down" : "light drop-down");
        // Removed before the next round, so the next grab of the host holds just the new
        // drop-down.
        delete drop;
    }
}
