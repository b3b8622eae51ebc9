// The about panel and the update dialog against quvio-sim: the version file decides the
// update button, the dialog offers the release and, where there is no installer, hands
// its address to the browser.
#include "simfixture.h"

#include "app/account/aboutpage.h"
#include "app/account/updatechecker.h"
#include "app/account/updatepage.h"
#include "app/account/userinfomag.h"
#include "corekit/appversion.h"
#include "platform/fake/fakeplatform.h"
#include "uikit/controls/shotwidget.h"
#include "uikit/widgets/dialogs.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <stdexcept>

using namespace app;

namespace {

// Drives the about page, the cache row and the update dialog as real widgets in one window, with
// the version file served by the simulator. A test sets the served fields or a cached record, acts
// on a widget and then waits, because replies arrive through the event loop. AboutSim holds the
// checker and user objects handed to the page. CacheRow and UpdateDialog replace process-wide
// hooks with recording lambdas that capture the fixture, so their TearDown has to clear those
// hooks again.
class AboutSim : public accounttest::SimWindowFixture {
protected:
    UpdateChecker checker;
    UserInfoMag users;

    // The window is the page's parent and frees it. Tests that need a new checker for each row
    // build the page themselves instead.
    AboutPage* makeAbout()
    {
        auto* page = new AboutPage(&checker, &users, &window);
        window.layout()->addWidget(page);
        return page;
    }
    // Searches by object name on every call, so null means that no such dialog is in the window at
    // that moment.
    OverlayDialog* updateDialog() const { return window.findChild<OverlayDialog*>(QStringLiteral("update_dialog")); }
};

TEST_F(AboutSim, TheVersionFileDecidesTheUpdateButton)
{
    // A null toast means that no toast may appear. getsAfterTap counts the page's own load and the
    // tap's fetch: 1 + 1 = 2.
    struct Row { const char* name; const char* fields; const char* text; bool dialog; const char* toast; int getsAfterTap; };
    // The running build is 27, so 28 opens the dialog and 27 gives the "newest" toast. The text
    // "28" is a failed read: it gives neither, and the button keeps its plain label.
    const Row rows[] = {
        {"newer build", R"({"version":28})", "发现新版本，立即更新", true, nullptr, 2},
        {"this build", R"({"version":27})", "检查更新", false, "已是最新版本", 2},
        {"version as text", R"({"version":"28"})", "检查更新", false, nullptr, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A new checker for each row, since a record cached by the row before would answer this
        // row's load without a request.
        UpdateChecker fresh;
        accounts.setVersionFields(accounttest::js(r.fields));
        // Zeroed before the page is made, so that the page's own request is the first one counted.
        accounts.versionGets = 0;
        toasts.clear();
        auto* page = new AboutPage(&fresh, &users, &window);
        window.layout()->addWidget(page);
        // A later caller joins the page's load and hears after it: the page's check has ended.
        bool joined = false;
        fresh.ensureRemoteVersionInfo(page, [&](std::optional<AppVersionModel>, const QString&) { joined = true; });
        QTRY_VERIFY_WITH_TIMEOUT(joined, 10000);
        EXPECT_EQ(accounts.versionGets, 1);
        QTRY_COMPARE(page->updateButton()->text(), QString::fromUtf8(r.text));
        page->onUpdateTap();
        QTRY_COMPARE(accounts.versionGets, r.getsAfterTap);
        // The request count can move before the page has handled the reply. This wait lets the
        // dialog or toast come up, and gives an unwanted one the time to show itself.
        QTest::qWait(50);
        EXPECT_EQ(window.findChild<OverlayDialog*>(QStringLiteral("update_dialog")) != nullptr, r.dialog);
        EXPECT_EQ(toasts, r.toast ? QStringList{QString::fromUtf8(r.toast)} : QStringList{});
        // Only the "newer build" row gets in here. Its dialog must survive a tap outside and is
        // then closed, so that the next row's search by name cannot find it.
        if (auto* d = window.findChild<OverlayDialog*>(QStringLiteral("update_dialog"))) {
            d->tapOutside();
            QTest::qWait(1);
            EXPECT_TRUE(d->isInserted()) << "a tap on the barrier does not close it";
            d->close(DialogResult::cancel);
        }
        delete page;
        QTest::qWait(1);
    }
}

// The about line gives this build's own version, the text the crash log's header gives,
// never the release a version file offers.
TEST_F(AboutSim, TheVersionLineIsTheBuildsOwnText)
{
    accounts.setVersionFields(accounttest::js(R"({"version":28,"version_ex":"2.4.0"})"));
    AboutPage* page = makeAbout();
    auto* line = page->findChild<QLabel*>(QStringLiteral("aboutVersion"));
    ASSERT_TRUE(line);
    // Waiting for the offer proves that the file was read, so a version line that took over
    // "2.4.0" would be caught by the check below.
    QTRY_COMPARE(page->updateButton()->text(), QStringLiteral("发现新版本，立即更新"));
    EXPECT_EQ(line->text(), QStringLiteral("版本号:") + corekit::appVersionText({}));
}

// The record cached at start must not answer the tap: the served file moves from 27 to 28 in
// between, and only a second request can reveal that.
TEST_F(AboutSim, ATapAsksTheServerAgainForABuildPublishedSinceStart)
{
    accounts.setVersionFields(accounttest::js(R"({"version":27})"));
    accounts.versionGets = 0;
    toasts.clear();
    auto* page = makeAbout();
    QTRY_COMPARE(accounts.versionGets, 1);
    QTRY_VERIFY(checker.cached().has_value()); // the start-up check has ended
    QTRY_COMPARE(page->updateButton()->text(), QStringLiteral("检查更新"));

    accounts.setVersionFields(accounttest::js(R"({"version":28,"title":"新版"})"));
    page->onUpdateTap();
    QTRY_VERIFY(updateDialog() != nullptr);
    EXPECT_EQ(accounts.versionGets, 2);
    EXPECT_EQ(page->updateButton()->text(), QStringLiteral("发现新版本，立即更新"));
    EXPECT_TRUE(toasts.isEmpty());
    updateDialog()->close(DialogResult::cancel);
    QTRY_VERIFY(updateDialog() == nullptr);

    // A version file that fails to read keeps the record already held.
    accounts.setVersionFields(accounttest::js(R"({"version":"29"})"));
    page->onUpdateTap();
    QTRY_COMPARE(accounts.versionGets, 3);
    // The third reply carries its version as text and is refused whole, so the 28 from the second
    // request stays, and 28 is still above build 27.
    ASSERT_TRUE(checker.cached());
    EXPECT_EQ(checker.cached()->version, 28);
    EXPECT_TRUE(checker.isUpdateAvailable());
}

// A failed fetch says nothing about which build is newest, so the tap must show neither the
// "newest" toast nor a dialog, whatever record the checker held before.
TEST_F(AboutSim, ATapWhoseFetchFailsNeverSaysTheBuildIsTheNewest)
{
    const QString route = QStringLiteral("/files/quvioclient/version_windows.txt");
    // In this order: the second row's read leaves the stored copy the third starts from.
    struct Row { const char* name; bool startFails; bool recordBefore; };
    // Row one fails at start with nothing stored, so there is no record. Row two reads 27 and
    // stores it. Row three fails at start, yet has a record because the stored 27 stands in.
    const Row rows[] = {{"no record at all", true, false},
                        {"a record read in this run", false, true},
                        {"only the copy an earlier run stored", true, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A new checker plays a new run of the app: only what lies in the settings store passes
        // from row to row.
        UpdateChecker fresh;
        accounts.setVersionFields(accounttest::js(R"({"version":27})"));
        // Faults are kept per route, so one left from the row before is dropped before this row
        // arms its own.
        server.routes().clearFaults(route);
        if (r.startFails)
            server.routes().failNext(route, 1);
        auto* page = new AboutPage(&fresh, &users, &window);
        window.layout()->addWidget(page);
        bool startHeard = false;
        fresh.refreshRemoteVersionInfo(page, [&](std::optional<AppVersionModel>, const QString&) { startHeard = true; });
        QTRY_VERIFY_WITH_TIMEOUT(startHeard, 10000);
        EXPECT_EQ(fresh.cached().has_value(), r.recordBefore);

        toasts.clear();
        // One fault is enough, because the call below shares the tap's request. A request of its
        // own would meet no fault and succeed.
        server.routes().failNext(route, 1);
        page->onUpdateTap();
        // Joins the tap's fetch and hears after the page does.
        bool tapHeard = false;
        QString tapError;
        fresh.refreshRemoteVersionInfo(page, [&](std::optional<AppVersionModel>, const QString& e) {
            tapHeard = true;
            tapError = e;
        });
        QTRY_VERIFY_WITH_TIMEOUT(tapHeard, 10000);
        EXPECT_FALSE(tapError.isEmpty()) << "a fetch that failed says so";
        EXPECT_FALSE(toasts.contains(QStringLiteral("已是最新版本"))) << toasts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(window.findChild<OverlayDialog*>(QStringLiteral("update_dialog")), nullptr);
        // The label stays plain in all three rows: there is either no record or one of version 27,
        // which is not newer than this build.
        EXPECT_EQ(page->updateButton()->text(), QStringLiteral("检查更新"));
        delete page;
        QTest::qWait(1);
    }
}

// Replaces measuring and clearing with lambdas over a counter, so the tests touch no real cache
// and can predict each size shown.
class CacheRow : public accounttest::SimWindowFixture {
protected:
    int measures = 0, clears = 0;
    // Read when the clear runs, so a test can set it after SetUp as long as it does so before the
    // tap.
    bool throwOnClear = false;
    void SetUp() override
    {
        SimWindowFixture::SetUp();
        // The size follows from the number of clears: 10.00 KB before the first, 5.00 KB after
        // one.
        ClearCacheWidget::setCacheOps({[this] { return QStringLiteral("%1.00 KB").arg(10 - 5 * clears); },
                                       [this] {
                                           // Counted before the throw, so a failed clear still
                                           // changes the next size. A row showing 5.00 KB has
                                           // therefore measured again.
                                           ++clears;
                                           if (throwOnClear)
                                               throw std::runtime_error("disk gone");
                                       }});
    }
    void TearDown() override
    {
        ClearCacheWidget::setCacheOps({});
        SimWindowFixture::TearDown();
    }
};

TEST_F(CacheRow, MeasuresClearsOnceAndMeasuresAgain)
{
    auto* row = new ClearCacheWidget(&window);
    window.layout()->addWidget(row);
    EXPECT_EQ(row->shownValue(), QStringLiteral("计算中..."));
    // The first measurement begins with the widget itself, and its result comes through the event
    // loop, so the row is still busy here.
    EXPECT_TRUE(row->busy());
    QTRY_COMPARE(row->shownValue(), QStringLiteral("10.00 KB"));
    row->tap();
    // No event runs between the two taps, so the second meets a busy row and must be dropped, not
    // queued.
    row->tap();
    EXPECT_EQ(row->shownValue(), QStringLiteral("计算中..."));
    QTRY_COMPARE(row->shownValue(), QStringLiteral("5.00 KB"));
    EXPECT_EQ(clears, 1) << "the second tap came while busy";
    EXPECT_EQ(toasts, QStringList{QStringLiteral("缓存清理完成")});
}

TEST_F(CacheRow, AClearingThatThrowsStillEndsWithASize)
{
    throwOnClear = true;
    auto* row = new ClearCacheWidget(&window);
    window.layout()->addWidget(row);
    // A tap on a busy row is ignored, so the first measurement has to end before the tap that
    // should throw.
    QTRY_VERIFY(!row->busy());
    row->tap();
    QTRY_VERIFY(!row->busy());
    EXPECT_EQ(row->shownValue(), QStringLiteral("5.00 KB"));
    EXPECT_TRUE(toasts.isEmpty()) << "nothing was cleared to report";
    row->tap();
    QTRY_VERIFY(!row->busy());
    EXPECT_EQ(clears, 2) << "the row takes taps again";
}

TEST_F(CacheRow, AFailedMeasurementShowsZero)
{
    // Set before the row is built, because the row measures as soon as it exists. A throw there
    // must end in a size, not leave the "calculating" text standing.
    ClearCacheWidget::setCacheOps({[]() -> QString { throw std::runtime_error("unreadable"); }, [] {}});
    auto* row = new ClearCacheWidget(&window);
    window.layout()->addWidget(row);
    QTRY_COMPARE(row->shownValue(), QStringLiteral("0 B"));
}

class UpdateDialog : public AboutSim {
protected:
    QStringList launched;
    void SetUp() override
    {
        AboutSim::SetUp();
        // Records the address and reports success, so no real browser opens during the tests.
        UrlLauncher::install([this](const QString& url) {
            launched << url;
            return true;
        });
    }
    void TearDown() override
    {
        UrlLauncher::install({});
        // Drops the installer override that a test may have set. Done here, it also happens after
        // a failed ASSERT.
        UpdateChecker::setInstallerSupportedForTests(std::nullopt);
        AboutSim::TearDown();
    }
    // Puts the record straight into the checker, so no fetch is needed. Returns null when no
    // dialog or no page in it came up, which callers must check first.
    UpdatePage* openWith(std::optional<AppVersionModel> record)
    {
        checker.setCachedForTests(std::move(record));
        OverlayDialog* d = UpdatePage::open(&window, &checker);
        return d ? d->findChild<UpdatePage*>() : nullptr;
    }
    // Version 28 is one above the running build. No download address is set; tests that press the
    // update button add their own.
    static AppVersionModel release(bool force = false)
    {
        AppVersionModel r;
        r.version = 28;
        r.title = QStringLiteral("1.1.0 新版本");
        r.data = QStringLiteral("1. 行情更快\n2. 日历壁纸");
        r.force = force;
        return r;
    }
};

// Forcing takes away only the "next time" button. The close icon still works, and closing that way
// must not open an address.
TEST_F(UpdateDialog, ForcedReleaseHoldsTheUpdateButtonAloneAndStillCloses)
{
    UpdatePage* page = openWith(release(true));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->size(), QSize(414, 414));
    EXPECT_TRUE(page->button(QStringLiteral("抢先体验")));
    EXPECT_FALSE(page->button(QStringLiteral("下次再说")));
    QTest::mouseClick(page->closeIcon(), Qt::LeftButton);
    QTRY_VERIFY(!window.findChild<UpdatePage*>());
    EXPECT_TRUE(launched.isEmpty());
}

TEST_F(UpdateDialog, LongNotesScrollInsideAFixedCard)
{
    AppVersionModel r = release();
    // The numbering goes on from the two lines already there, giving 2 + 30 = 32 lines, too many
    // for the 120 pixel notes area.
    for (int i = 0; i < 30; ++i)
        r.data += QStringLiteral("\n%1. 更新条目").arg(i + 3);
    UpdatePage* page = openWith(r);
    ASSERT_TRUE(page);
    // Lets pending layout events run, so that the heights and the scroll range below are settled.
    QTest::qWait(1);
    EXPECT_EQ(page->height(), 414);
    EXPECT_EQ(page->notesArea()->height(), 120);
    EXPECT_GT(page->notesArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(page->button(QStringLiteral("下次再说")));
}

// With no record the page still opens, as a card 200 high instead of 414, with a confirm button
// that just closes it.
TEST_F(UpdateDialog, WithoutARecordTheSmallCardOnlyCloses)
{
    UpdatePage* page = openWith(std::nullopt);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->size(), QSize(414, 200));
    EXPECT_FALSE(page->button(QStringLiteral("抢先体验")));
    page->button(QStringLiteral("确定"))->click();
    QTRY_VERIFY(!window.findChild<UpdatePage*>());
}

TEST_F(UpdateDialog, WithoutAnInstallerTheReleasePageOpensInTheBrowser)
{
    // Seeded so that the end of the test can show that pressing update leaves stored settings
    // alone.
    corekit::LocalStorageUtil::setData(QStringLiteral("strOppKey"), true);
    struct Row { const char* url; bool opens; };
    // Only the web address may reach the launcher. The file address and the empty one are refused,
    // though the dialog closes in each case.
    const Row rows[] = {{"/files/release/index.html", true}, {"file:///etc/passwd", false}, {"", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.url);
        launched.clear();
        AppVersionModel rec = release();
        const QString url = QString::fromLatin1(r.url);
        // The simulator's base address is known only at run time, so a leading slash marks a path
        // to be completed. The other rows go in as written.
        rec.download_url = url.startsWith(QLatin1Char('/')) ? server.httpBase() + url : url;
        UpdatePage* page = openWith(rec);
        ASSERT_TRUE(page);
        page->button(QStringLiteral("抢先体验"))->click();
        QTRY_VERIFY(!window.findChild<UpdatePage*>());
        QTest::qWait(5);
        EXPECT_EQ(launched, r.opens ? QStringList{rec.download_url} : QStringList{});
    }
    EXPECT_EQ(accounts.installerGets, 0) << "nothing is downloaded";
    EXPECT_EQ(corekit::LocalStorageUtil::getBool(QStringLiteral("strOppKey")), true) << "the keys stay";
}

TEST_F(UpdateDialog, WithAnInstallerTheFirstPressDownloadsAndTheSecondStartsTheVerifiedFile)
{
    // Process starts are recorded in this object's list instead of being run, so it has to live
    // for the whole test.
    platform::fake::FakePlatform fakes(store.dirs.root());
    UpdateChecker::setInstallerSupportedForTests(true);
    AppVersionModel rec = release();
    rec.download_url = filesUrl(QStringLiteral("/release/QuvioSetup.exe"));

    UpdatePage* page = openWith(rec);
    ASSERT_TRUE(page);
    page->button(QStringLiteral("抢先体验"))->click();
    // Checked without waiting: the toast must come from the press itself, before the download
    // ends.
    EXPECT_EQ(toasts, QStringList{QStringLiteral("开始下载，下载成功后自动安装")});
    // The start is recorded only after the download, so this wait covers the whole first round.
    QTRY_COMPARE(fakes.processes->calls.size(), 1);
    EXPECT_EQ(fakes.processes->calls[0].arguments, QStringList{QStringLiteral("-update")});
    EXPECT_EQ(accounts.installerGets, 1);
    QTRY_VERIFY(!window.findChild<UpdatePage*>());

    toasts.clear();
    page = openWith(rec);
    ASSERT_TRUE(page);
    page->button(QStringLiteral("抢先体验"))->click();
    QTRY_COMPARE(fakes.processes->calls.size(), 2);
    // The same program path, with the installer count still at 1, shows that the second press
    // reused the first file.
    EXPECT_EQ(fakes.processes->calls[1].program, fakes.processes->calls[0].program);
    EXPECT_EQ(accounts.installerGets, 1) << "no second download";
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_TRUE(launched.isEmpty());
}

} // namespace
