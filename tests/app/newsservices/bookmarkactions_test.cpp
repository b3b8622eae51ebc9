/*
 * Drives the bookmark actions behind one button against a simulated bookmark service, from the tap
 * to the toast, the cache and the request on the wire. A test gets an action object from
 * actions(), calls it, waits for the busy callback to fall back to false and then compares cache,
 * toasts and recorded calls. Panels and dialogs open under the fixture's host widget, so they are
 * found by searching its children. Replies arrive through the event loop, which is why checks that
 * depend on one come after a wait.
 */
#include "waituntil.h"
#include "bookmarkfixture.h"

#include "app/account/loginpagerequest.h"
#include "app/core/collectdatamag.h"
#include "app/newsservices/bookmarkactions.h"
#include "app/newsservices/bookmarkfolderedit.h"
#include "app/newsservices/bookmarkfolderpicker.h"
#include "app/newsservices/bookmarkfolders.h"
#include "app/newsservices/bookmarkpanels.h"
#include "app/newsservices/bookmarkwidgets.h"
#include "qtrywait.h"
#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include "uikit/widgets/dialogs.h"
#include "uikit/widgets/popuppanel.h"
#include "uikit/widgets/sidepanels.h"

using namespace app;
using bookmarktest::BookmarkSimTest;

namespace {

// The busy flag is written by the callback that actions() hands over, which is how waitIdle()
// learns that a request has ended.
class BookmarkActionsTest : public BookmarkSimTest {
protected:
    void SetUp() override
    {
        BookmarkSimTest::SetUp();
        // The host owns the button as its Qt parent, so TearDown does not delete it. A test that
        // deletes the button itself also takes it out of the host's children.
        button = new QWidget(&host);
        button->resize(40, 20);
        button->show();
    }
    void TearDown() override
    {
        // The handler is static and outlives the test, and the one set below captures a local
        // counter by reference. Clearing it keeps a later test from calling into a dead stack
        // frame.
        LoginPageRequest::setHandler({});
        BookmarkSimTest::TearDown();
    }
    // The tests call one method on the returned temporary, which dies at the end of that
    // statement. The reply must therefore reach the cache, the toast and the busy callback without
    // the action object.
    BookmarkActions actions(const QString& id = QStringLiteral("501"), const QString& page = QStringLiteral("快讯页"))
    {
        return BookmarkActions(button, id, QStringLiteral("flash"), page, [this](bool b) { busy = b; });
    }
    // Returns at once if busy is already false, so it only waits for an action that raises the
    // flag before returning.
    void waitIdle() { EXPECT_TRUE(QTest::qWaitFor([&] { return !busy; }, 5000)); }
    [[nodiscard]] int usageEvents() const
    {
        // The queue belongs to a singleton and may already hold events, so tests compare with a
        // count taken before the action.
        return int(CollectDataMag::instance().queue().size());
    }
    [[nodiscard]] ordered_json lastBody(const QString& path)
    {
        // A path that was never called gives null, which fails a body comparison cleanly instead
        // of reading the last element of an empty list.
        const QList<sim::HttpCall>& calls = sim.routes().calls(path);
        return calls.isEmpty() ? ordered_json(nullptr) : calls.last().json();
    }
    QWidget* button = nullptr;
    bool busy = false;
};

} // namespace

TEST_F(BookmarkActionsTest, SignedOutATapAsksForTheLoginAndSendsNothing)
{
    session.setToken({});
    int logins = 0;
    LoginPageRequest::setHandler([&](QWidget*) { ++logins; });
    const int events = usageEvents();
    actions().handleToggleTap(false);
    EXPECT_EQ(logins, 1);
    // Gives a request that was started by mistake 50 ms to reach the simulator before the call
    // list is checked.
    QTest::qWait(50);
    EXPECT_TRUE(sim.routes().callsOf(sim::BookmarkService::servedRoutes()).isEmpty());
    EXPECT_EQ(usageEvents(), events) << "no usage event";
}

TEST_F(BookmarkActionsTest, AddThenPickAFolderFromTheToast)
{
    sim.bookmarks().store(QStringLiteral("ua")).folders = {{4, QStringLiteral("宏观")}, {7, QStringLiteral("研究")}};
    const int events = usageEvents();
    actions().handleToggleTap(false);
    // Checked before the event loop runs again: the flag has to go up inside the tap itself.
    EXPECT_TRUE(busy);
    waitIdle();
    EXPECT_EQ(usageEvents(), events + 1);
    EXPECT_TRUE(cache().isBookmarked(QStringLiteral("flash:501")));
    // A plain add goes to folder 0. The id travels as text and the folder as a number, and
    // ordered_json also compares the order of the keys.
    EXPECT_EQ(lastBody(QStringLiteral("/v1/bookmark/active")), (ordered_json{{"item_id", "501"}, {"item_type", "flash"}, {"folder_id", 0}}));
    const sim::HttpCall call = sim.routes().callsOf(sim::BookmarkService::servedRoutes()).last();
    EXPECT_EQ(call.header("x-version"), "1.0");
    EXPECT_EQ(call.header("x-token"), "tok-a");
    EXPECT_FALSE(call.header("x-app-id").isEmpty());
    Toast* t = toast(QStringLiteral("已添加到书签"));
    ASSERT_NE(t, nullptr) << toasts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(t->buttonLabels(), (QStringList{QStringLiteral("添加到文件夹"), QStringLiteral("查看所有书签")}));

    ASSERT_TRUE(t->pressButton(QStringLiteral("添加到文件夹")));
    BookmarkFolderPickerPanel* picker = nullptr;
    // The panel can exist while its folders are still loading, so both conditions must hold before
    // its rows are read.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        picker = host.findChild<BookmarkFolderPickerPanel*>();
        return picker && !picker->isLoading();
    }, 5000));
    ASSERT_EQ(picker->folders().size(), 2);
    // The icons end in 1 and 2 although the folder ids are 4 and 7.
    EXPECT_EQ(picker->rowIcon(0), QStringLiteral("assets/svg/floder_1.svg"));
    EXPECT_EQ(picker->rowIcon(1), QStringLiteral("assets/svg/floder_2.svg"));
    // The argument is a row, not an id: row 1 is the folder with id 7, which the second request
    // then carries in place of 0.
    picker->_pick(1);
    QTRY_VERIFY_WITH_TIMEOUT(toast(QStringLiteral("已添加到文件夹（研究）")) != nullptr, 5000);
    EXPECT_EQ(lastBody(QStringLiteral("/v1/bookmark/active"))["folder_id"], 7);
    EXPECT_EQ(toast(QStringLiteral("已添加到文件夹（研究）"))->buttonLabels(), QStringList{QStringLiteral("查看所有书签")});
}

TEST_F(BookmarkActionsTest, ABlankFolderNameIsLabelledByItsId)
{
    sim.bookmarks().store(QStringLiteral("ua")).folders = {{12, QString()}};
    // Both the stored name and the one passed in are blank, so only the id is left for the label,
    // and 12 becomes "文件夹 12".
    actions().activateToFolder(12, QStringLiteral("  "));
    waitIdle();
    EXPECT_NE(toast(QStringLiteral("已添加到文件夹（文件夹 12）")), nullptr) << toasts().join(QLatin1Char('|')).toStdString();
}

TEST_F(BookmarkActionsTest, TheRowsRemoveUnmarksButKeepsTheLoadedLists)
{
    sim.bookmarks().seed(QStringLiteral("ua"));
    // Keys are the item type and the item id joined by a colon. The mark is set by hand so that
    // the removal has something to clear.
    cache().setBookmarkedKey(QStringLiteral("flash:90001"), true);
    lists().refresh();
    settle();
    actions(QStringLiteral("90001")).handleToggleTap(true);
    waitIdle();
    EXPECT_FALSE(cache().isBookmarked(QStringLiteral("flash:90001")));
    Toast* t = toast(QStringLiteral("已取消书签"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->buttonLabels(), QStringList{QStringLiteral("查看所有书签")});
    // Three states are compared here: the cache and the service lose the bookmark, while the list
    // loaded earlier keeps its row.
    EXPECT_EQ(lists().state().items.first().itemId, QStringLiteral("90001")) << "only the card's delete drops it from lists";
    EXPECT_FALSE(sim.bookmarks().isBookmarked(QStringLiteral("ua"), QStringLiteral("flash"), QStringLiteral("90001")));

    t->pressButton(QStringLiteral("查看所有书签"));
    QTRY_VERIFY_WITH_TIMEOUT(host.findChild<FlashBookmarkPopupPanel*>() != nullptr, 3000);
}

TEST_F(BookmarkActionsTest, FailuresAreNotSuccesses)
{
    // fail is handed to failNext, where 0 lets the request through; refuse is the text of a
    // refusal by the service. A failure must change nothing, so bookmarked is the state both
    // before and after. A null toast means that the action must not add its own failure message.
    struct Case { const char* name; int fail; const char* refuse; bool bookmarked; const char* toast; };
    const Case cases[] = {
        {"refused add", 0, "收藏已达上限", false, "收藏失败：收藏已达上限"},
        {"http error on add", 1, nullptr, false, nullptr},
        {"refused remove", 0, "稍后再试", true, "操作失败：稍后再试"},
    };
    for (const Case& c : cases) {
        // Toasts left from the previous case would be mistaken for this one's, so they go before
        // the next action starts.
        MyGlobal::removeAllToasts();
        QTest::qWait(10);
        cache().setBookmarkedKey(QStringLiteral("flash:501"), c.bookmarked);
        sim.routes().failNext(sim::BookmarkService::servedRoutes(), c.fail, sim::BookmarkService::serviceFailure());
        if (c.refuse)
            sim.bookmarks().refuseNext = QString::fromUtf8(c.refuse);
        // The starting state picks the direction: a marked item is removed, an unmarked one is
        // added.
        if (c.bookmarked)
            actions().deactivate(false, false);
        else
            actions().activateDefault();
        waitIdle();
        EXPECT_EQ(cache().isBookmarked(QStringLiteral("flash:501")), c.bookmarked) << c.name;
        EXPECT_EQ(toast(QStringLiteral("已添加到书签")), nullptr) << c.name;
        if (c.toast) {
            EXPECT_NE(toast(QString::fromUtf8(c.toast)), nullptr) << c.name << ": " << toasts().join(QLatin1Char('|')).toStdString();
        }
        // Has an effect only when no toast is expected. With an expected toast the condition is
        // false for each text, so the loop passes.
        for (const QString& text : toasts())
            EXPECT_FALSE(!c.toast && text.startsWith(QStringLiteral("收藏失败"))) << c.name << ": the client told it already";
    }
}

TEST_F(BookmarkActionsTest, BlankIdsSendNothing)
{
    actions(QStringLiteral("  ")).activateDefault();
    // No wait comes first, so the id must be rejected inside the call and not after a round trip.
    EXPECT_NE(toast(QStringLiteral("书签ID无效")), nullptr);
    MyGlobal::removeAllToasts();
    QTest::qWait(10);
    actions(QStringLiteral("  ")).deactivate(true, false);
    EXPECT_TRUE(toasts().isEmpty()) << "the card's delete shows nothing: " << toasts().join(QLatin1Char('|')).toStdString();
    QTest::qWait(50);
    EXPECT_TRUE(sim.routes().callsOf(sim::BookmarkService::servedRoutes()).isEmpty());
}

TEST_F(BookmarkActionsTest, AReplyAfterTheButtonWentChangesNothing)
{
    // The reply is held for 150 ms and the button is deleted meanwhile. The test then waits a
    // fixed 400 ms, not for the busy flag, because the widget the action belonged to is gone.
    sim.routes().setDelay(sim::BookmarkService::servedRoutes(), 150);
    actions().activateDefault();
    delete button;
    button = nullptr;
    PASS_TIMERS_OF(400);
    EXPECT_FALSE(cache().isBookmarked(QStringLiteral("flash:501")));
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join(QLatin1Char('|')).toStdString();
}

TEST_F(BookmarkActionsTest, TheDeleteQuestionAnswersTrueOnlyForDelete)
{
    struct Case { const char* name; std::function<void(OverlayDialog*)> act; bool answer; };
    const Case cases[] = {
        {"删除", [](OverlayDialog* d) { d->findChildren<QAbstractButton*>().last()->click(); }, true},
        {"取消", [](OverlayDialog* d) {
             for (auto* b : d->findChildren<QAbstractButton*>())
                 if (b->text() == QStringLiteral("取消"))
                     b->click();
         }, false},
        {"close icon", [](OverlayDialog* d) { d->findChild<QAbstractButton*>(QStringLiteral("dialogClose"))->click(); }, false},
        {"outside", [](OverlayDialog* d) { d->tapOutside(); }, false},
    };
    for (const Case& c : cases) {
        // Three of the four cases expect false, so an empty optional is needed to tell "not
        // answered yet" from "answered no".
        std::optional<bool> answer;
        BookmarkActions::showDeactivateConfirmDialog(button, [&](bool yes) { answer = yes; });
        auto* d = host.findChild<OverlayDialog*>();
        ASSERT_NE(d, nullptr) << c.name;
        c.act(d);
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 2000);
        EXPECT_EQ(*answer, c.answer) << c.name;
        // The old dialog must be gone before the next round, or findChild could return it instead
        // of the new one.
        QTRY_VERIFY_WITH_TIMEOUT(host.findChild<OverlayDialog*>() == nullptr, 2000);
    }
}

TEST_F(BookmarkActionsTest, AFolderCreatedInThePickersBarIsListedAtOnce)
{
    sim.bookmarks().store(QStringLiteral("ua")).folders = {{4, QStringLiteral("宏观")}};
    actions().showBookmarkFolderPicker();
    BookmarkFolderPickerPanel* picker = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        picker = host.findChild<BookmarkFolderPickerPanel*>();
        return picker && !picker->isLoading();
    }, 5000));
    auto* bar = host.findChild<FlashBookmarkFolderActionBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->editAction(), nullptr) << "the picker's bar only creates";
    // Searches again on each use, because the name dialog closes and reopens during the test and a
    // kept pointer would dangle.
    auto input = [&] { return host.findChild<QLineEdit*>(QStringLiteral("folderNameInput")); };

    // Blank: "创建" stays off and Enter does nothing; closing creates nothing.
    bar->_onCreateFolder();
    ASSERT_NE(input(), nullptr);
    input()->setText(QStringLiteral("   "));
    EXPECT_FALSE(host.findChild<QAbstractButton*>(QStringLiteral("confirmName"))->isEnabled());
    QTest::keyClick(input(), Qt::Key_Return);
    ASSERT_NE(input(), nullptr) << "Enter on a blank name is ignored";
    host.findChild<QAbstractButton*>(QStringLiteral("dialogClose"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(input() == nullptr, 2000);
    EXPECT_FALSE(paths().contains(QStringLiteral("/v1/bookmark-folder/create")));

    bar->_onCreateFolder();
    // The spaces around the name are trimmed before sending, and sort_order goes out as text.
    input()->setText(QStringLiteral(" 研究 "));
    QTest::keyClick(input(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(picker->folders().size() == 2, 5000);
    EXPECT_TRUE(std::any_of(picker->folders().begin(), picker->folders().end(),
                            [](const BookmarkFolderModel& f) { return f.name == QStringLiteral("研究"); }));
    EXPECT_EQ(lastBody(QStringLiteral("/v1/bookmark-folder/create")), (ordered_json{{"name", "研究"}, {"sort_order", "1"}}));

    // A refusal the HTTP client did not show is told, and the list is fetched again all the same.
    sim.bookmarks().refuseNext = QStringLiteral("文件夹已达上限");
    // Counted before the refused creation, so the check asks for exactly one more fetch however
    // many came earlier.
    const qsizetype fetches = paths().count(QStringLiteral("/v1/bookmark-folders"));
    bar->_onCreateFolder();
    input()->setText(QStringLiteral("第三个"));
    QTest::keyClick(input(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(toast(QStringLiteral("创建失败：文件夹已达上限")) != nullptr, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(paths().count(QStringLiteral("/v1/bookmark-folders")) == fetches + 1, 5000);
    EXPECT_EQ(picker->folders().size(), 2);
}

TEST_F(BookmarkActionsTest, TheEditPopupsSelectAllFollowsItsController)
{
    sim.bookmarks().store(QStringLiteral("ua")).folders = {{4, QStringLiteral("宏观")}, {5, QStringLiteral("外汇")}};
    // The bar lives on the stack but has the host as parent. It is destroyed first, at the end of
    // the test, and unlinks itself, so the host does not delete it again.
    FlashBookmarkFolderActionBar bar(true, &host);
    bar.show();
    bar._onEditFolder();
    QPushButton* all = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (all = host.findChild<QPushButton*>(QStringLiteral("selectAll"))) != nullptr; }, 5000));
    EXPECT_EQ(all->text(), QStringLiteral("全选"));
    // Clicks take effect at once, without a wait. With both folders selected the button offers the
    // reverse and deleting is enabled; after the second click nothing is selected and deleting is
    // off again.
    all->click();
    EXPECT_EQ(all->text(), QStringLiteral("取消全选"));
    auto* panel = host.findChild<FlashBookmarkFolderEditPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->deleteButton()->isEnabled());
    all->click();
    EXPECT_EQ(all->text(), QStringLiteral("全选"));
    EXPECT_FALSE(panel->deleteButton()->isEnabled());
}
