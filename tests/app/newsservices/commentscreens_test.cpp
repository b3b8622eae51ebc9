/*
 * Drives the comment rows, the panel and its editor as real widgets against the simulator. The
 * time tests pin the clock and the time zone, and the row tests build a row from a hand-made
 * record and look up its parts by object name. The panel tests open the panel on a host window
 * that is also the root for toasts and overlays, wait for loading and slide to end, call the
 * panel's handlers and compare list, toasts and recorded calls. The last test grabs pictures in
 * both skins.
 */
#include "waituntil.h"
#include "commentfixture.h"

#include "app/account/loginpagerequest.h"
#include "app/newsservices/newscommentitem.h"
#include "app/newsservices/newscommentlistmag.h"
#include "app/newsservices/newscommentpanel.h"
#include "corekit/clock.h"
#include "snapshotcheck.h"
#include "uikit/controls/emojipicker.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/myglobal.h"
#include "uikit/skinmgr.h"
#include "uikit/toast.h"
#include "uikit/widgets/dialogs.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/popuppanel.h"
#include "uikit/widgets/sidepanels.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimeZone>

using namespace app;
using commenttest::CommentSimTest;

namespace {

// The skin index is global, so it is put back by a destructor: that also runs when a failed ASSERT
// leaves the test early.
struct CommentScopedSkin {
    explicit CommentScopedSkin(int index) { SkinMgr::setSkinIndex(index); }
    ~CommentScopedSkin() { SkinMgr::setSkinIndex(0); }
};

// The clock at 2024-05-01 20:00:00 in Shanghai.
class CommentTimeTest : public ::testing::Test {
protected:
    void SetUp() override { corekit::Clock::setFixed(now()); }
    // Without this the pinned time would last into the tests that follow.
    void TearDown() override { corekit::Clock::setSource({}); }
    // Local time, so it depends on the zone member below. That member is built with the fixture,
    // before SetUp() calls this.
    static QDateTime now() { return QDateTime(QDate(2024, 5, 1), QTime(20, 0, 0), Qt::LocalTime); }
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
};

// The age is taken from the machine's clock, two minutes back, not from the pinned one. Without a
// uid the comment belongs to nobody, so a test that needs an owner has to pass one.
NewsCommentModel rowComment(const QString& id, const QString& uid = {})
{
    NewsCommentModel c;
    c.id = id;
    c.uid = uid;
    c.nick = QStringLiteral("财经观察");
    c.text = QStringLiteral("评论内容");
    c.createdAt = QString::number(QDateTime::currentSecsSinceEpoch() - 120);
    c.ipLocation = NewsCommentIpLocationModel{QStringLiteral("广东"), std::nullopt};
    return c;
}

// One entry for each match at any depth, so the size of the result is the number of such widgets.
QStringList namesOf(const QWidget* w, const char* name)
{
    QStringList out;
    for (QWidget* c : w->findChildren<QWidget*>(QString::fromLatin1(name)))
        out << c->objectName();
    return out;
}

class CommentScreensTest : public CommentSimTest {
protected:
    void SetUp() override
    {
        // The base comes first, as it starts the simulator; TearDown() runs the other way round
        // and calls the base last.
        CommentSimTest::SetUp();
        corekit::CollectStorageUtil::init(m_dirs.supportDir());
        qputenv("QUVIO_LOG_URL", "http://127.0.0.1:9");
        // Counts login requests instead of opening a page. The handler holds this fixture, so
        // TearDown() has to clear it before the fixture goes.
        LoginPageRequest::setHandler([this](QWidget*) { ++logins; });
        host.resize(1280, 800);
        host.show();
        // Toasts and overlays are placed on this window. It is a member, so the pointer is reset
        // in TearDown() before the window is destroyed.
        MyGlobal::setRootWindow(&host);
    }
    void TearDown() override
    {
        MyGlobal::removeAllToasts();
        // Overlays left open are deleted while the session and the simulator are still there,
        // before the base resets both the comment service and the account.
        for (OverlayEntry* e : host.findChildren<OverlayEntry*>())
            delete e;
        MyGlobal::setRootWindow(nullptr);
        LoginPageRequest::setHandler({});
        corekit::CollectStorageUtil::init(m_dirs.supportDir() + QStringLiteral("/gone"));
        qunsetenv("QUVIO_LOG_URL");
        CommentSimTest::TearDown();
    }
    NewsCommentPanelBody* openPanel(const QString& id, const QString& title = QStringLiteral("快讯标题"))
    {
        NewsModel item;
        item.id = id;
        item.title = title;
        NewsCommentPanel::open(&host, item);
        // Takes the first body found under the host, so a test that opens several panels has to
        // delete the earlier one first. value(0) gives null when there is none, where an index
        // would be out of range.
        auto* body = host.findChildren<NewsCommentPanelBody*>().value(0);
        EXPECT_NE(body, nullptr);
        return body;
    }
    // Two waits in this order: the first page has to be in, then the slide has to stand still.
    // Positions, visibility and pixels read earlier would be those of a panel in motion.
    void settle(NewsCommentPanelBody* body)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !body->listMag()->isLoading(); }, 5000));
        QTRY_VERIFY(testkit::animationsSettled(&host)); // the slide
    }
    // Null when no editor is open; the tests use that as the sign that a tap was turned down.
    [[nodiscard]] NewsCommentPopup* editor() const { return host.findChildren<NewsCommentPopup*>().value(0); }
    [[nodiscard]] QStringList toasts() const
    {
        QStringList out;
        for (Toast* t : Toast::toastsIn(&host))
            out << t->text();
        return out;
    }
    [[nodiscard]] qsizetype posts() { return sim::CommentService::callsTo(sim.routes(), QString()).size(); }

    QWidget host;
    int logins = 0;
};

} // namespace

TEST_F(CommentTimeTest, AgesReadEveryFormOfTheClock)
{
    // 20:00 less 13 hours is 07:00 on the same day, the absolute time expected in two rows below.
    const qint64 secs13h = now().addSecs(-13 * 3600).toSecsSinceEpoch();
    struct Row {
        const char* name;
        std::optional<QString> at;
        QString text;
    };
    // Below a minute, or ahead of the clock, reads as 刚刚. Minutes and hours are cut, not rounded:
    // 18:03:09 is nearly two hours before 20:00 and still gives 1小时前. Twelve hours is the last
    // relative age; at 13 the full date appears. A zone in the text counts: 11:30Z is 19:30 in
    // Shanghai, 30 minutes ago. A text that is no time is shown trimmed.
    const Row rows[] = {
        {"none", std::nullopt, QString()},
        {"blank", QStringLiteral("  "), QString()},
        {"seconds", QString::number(now().addSecs(-3 * 3600).toSecsSinceEpoch()), QStringLiteral("3小时前")},
        {"the same in milliseconds", QString::number(now().addSecs(-3 * 3600).toMSecsSinceEpoch()), QStringLiteral("3小时前")},
        {"exactly 12 hours", QString::number(now().addSecs(-12 * 3600).toSecsSinceEpoch()), QStringLiteral("12小时前")},
        {"59 seconds", QString::number(now().addSecs(-59).toSecsSinceEpoch()), QStringLiteral("刚刚")},
        {"5 minutes ahead", QString::number(now().addSecs(300).toSecsSinceEpoch()), QStringLiteral("刚刚")},
        {"30 minutes", QString::number(now().addSecs(-1800).toSecsSinceEpoch()), QStringLiteral("30分钟前")},
        {"13 hours as digits", QString::number(secs13h), QStringLiteral("2024-05-01 07:00:00")},
        {"13 hours as a date-time text", QStringLiteral(" 2024-05-01 07:00:00 "), QStringLiteral("2024-05-01 07:00:00")},
        {"a recent date-time text", QStringLiteral("2024-05-01T18:30:00"), QStringLiteral("1小时前")},
        {"the loose rule", QStringLiteral("2024-05-01   18:03:09"), QStringLiteral("1小时前")},
        {"a date alone", QStringLiteral("2024-04-01"), QStringLiteral("2024-04-01")},
        {"a zone given", QStringLiteral("2024-05-01T11:30:00Z"), QStringLiteral("30分钟前")},
        {"not a time", QStringLiteral(" 昨天 "), QStringLiteral("昨天")},
    };
    for (const Row& r : rows)
        EXPECT_EQ(NewsCommentItem::_formatRelativeTime(r.at), r.text) << r.name;
    EXPECT_EQ(NewsCommentItem::_formatAbsoluteTime(QDateTime(QDate(24, 5, 1), QTime(8, 3, 9), Qt::OffsetFromUTC, 8 * 3600)),
              QStringLiteral("24-05-01 08:03:09")) << "the year is not padded";
}

TEST(CommentTimes, ServiceTextsAndAgesReadTheBeijingClockInEveryZone)
{
    // Built with a fixed offset, so it stays the same instant whichever zone the loop sets.
    const QDateTime now(QDate(2024, 5, 1), QTime(20, 0), Qt::OffsetFromUTC, 8 * 3600);
    struct Row {
        const char* name;
        QString at;
        QString text;
    };
    // A text without a zone is Beijing time wherever the machine stands. Take "2024-05-01
    // 19:50:00" with the machine in Berlin, where the pinned instant is 14:00: read as local time
    // it would lie almost six hours ahead and show 刚刚, but read as Beijing time it is ten minutes
    // old.
    const Row rows[] = {
        {"13 hours as digits", QString::number(now.addSecs(-13 * 3600).toSecsSinceEpoch()), QStringLiteral("2024-05-01 07:00:00")},
        {"a date-time text without a zone", QStringLiteral("2024-05-01T18:30:00"), QStringLiteral("1小时前")},
        {"the loose rule", QStringLiteral("2024-05-01   18:03:09"), QStringLiteral("1小时前")},
        {"a text in the future by the machine's clock elsewhere", QStringLiteral("2024-05-01 19:50:00"), QStringLiteral("10分钟前")},
        {"a zone given", QStringLiteral("2024-05-01T11:30:00Z"), QStringLiteral("30分钟前")},
    };
    // The zone object lives for one round and is replaced in the next, so every row is read in
    // each of the five zones.
    for (const char* zone : {"Asia/Shanghai", "UTC", "Europe/Berlin", "America/New_York", "Australia/Sydney"}) {
        testkit::ScopedTimeZone tz{zone};
        corekit::Clock::setFixed(now);
        for (const Row& r : rows)
            EXPECT_EQ(NewsCommentItem::_formatRelativeTime(r.at), r.text) << zone << ": " << r.name;
    }
    corekit::Clock::setSource({});
}

TEST_F(CommentSimTest, RowsShowBadgesActionsAndPlainText)
{
    signIn();
    struct Row {
        const char* name;
        int vip;
        QStringList tags;
        bool pending;
        QString badge;
    };
    // The super badge wins although "vip" stands first in the list, so the order of the tags does
    // not decide. A tag shows nothing unless the VIP flag is set, and a pending comment has no
    // badge even with both.
    const Row rows[] = {
        {"super over vip", 1, {QStringLiteral("vip"), QStringLiteral("super")}, false, QStringLiteral("assets/image/super_vip_icon.png")},
        {"plus", 1, {QStringLiteral("plus")}, false, QStringLiteral("assets/svg/plus_vip.svg")},
        {"not VIP", 0, {QStringLiteral("super")}, false, QString()},
        {"no known tag", 1, {QStringLiteral("gold")}, false, QString()},
        {"pending", 1, {QStringLiteral("super")}, true, QString()},
    };
    for (const Row& r : rows) {
        NewsCommentModel c = rowComment(QStringLiteral("1"));
        c.isVip = r.vip;
        c.vipTypes = r.tags;
        c.isPending = r.pending;
        EXPECT_EQ(NewsCommentItem::_vipBadgeAsset(c), r.badge) << r.name;
        NewsCommentItem item(c, {}, {}, {});
        auto* badge = item.findChild<QWidget*>(QStringLiteral("commentVipBadge"));
        // Checks the built row as well as the choice of asset. A missing badge widget counts as an
        // empty name, which matches the rows that expect none.
        EXPECT_EQ(badge ? badge->accessibleName() : QString(), r.badge) << r.name;
    }

    // A pending comment: 刚刚, the region, 审核中 and no actions.
    NewsCommentModel pending = rowComment(QStringLiteral("pending_1"), QStringLiteral("u1"));
    pending.isPending = true;
    // One second after the start of 1970. Read as a time this would show an old date, so the 刚刚
    // below proves that the pending state overrides it.
    pending.createdAt = QStringLiteral("1");
    NewsCommentItem p(pending, {}, {}, {});
    EXPECT_EQ(p.findChild<QLabel*>(QStringLiteral("commentTime"))->text(), QStringLiteral("刚刚 广东"));
    EXPECT_NE(p.findChild<QWidget*>(QStringLiteral("commentUnderReview")), nullptr);
    EXPECT_TRUE(namesOf(&p, "commentLike").isEmpty());
    EXPECT_TRUE(namesOf(&p, "commentDelete").isEmpty());

    // Delete on own comments only, replies included; a reply shows no reply count.
    NewsCommentModel top = rowComment(QStringLiteral("10"), QStringLiteral("u2"));
    // The blanks around the uid must not hide that the reply is the user's own.
    NewsCommentModel mine = rowComment(QStringLiteral("11"), QStringLiteral(" u1 "));
    // A count on a reply, which the row has to leave out; on the top comment the count of 2 does
    // show.
    mine.subCount = 4;
    top.subItems = {mine, rowComment(QStringLiteral("12"), QStringLiteral("u3"))};
    top.subCount = 2;
    top.text = QStringLiteral("<b>x</b><img src=\"file:///etc/passwd\">");
    top.nick = QStringLiteral("<i>nick</i>");
    NewsCommentItem item(top, {}, {}, {});
    // The search goes through the replies too. One match in the whole item and one within the
    // replies together mean that the top comment, by another user, has no delete control.
    EXPECT_EQ(namesOf(&item, "commentDelete").size(), 1);
    auto* replies = item.findChild<QWidget*>(QStringLiteral("commentReplies"));
    ASSERT_NE(replies, nullptr);
    EXPECT_EQ(replies->findChildren<QWidget*>(QStringLiteral("commentDelete")).size(), 1) << "the own reply";
    QStringList counts;
    // The width stands in for the number: a control wider than 20 pixels has a count beside its
    // icon. The first match is the top comment, the other two are its replies.
    for (QWidget* w : item.findChildren<QWidget*>(QStringLiteral("commentReply")))
        counts << (w->width() > 20 ? QStringLiteral("count") : QStringLiteral("none"));
    EXPECT_EQ(counts, (QStringList{QStringLiteral("count"), QStringLiteral("none"), QStringLiteral("none")}));
    // Markup is shown as its characters.
    auto* text = item.findChild<NewsCommentTextBlock*>(QStringLiteral("commentText"));
    // The block still holds the text exactly as it came, tags included.
    EXPECT_EQ(text->text(), top.text);
    auto* nick = item.findChild<QLabel*>(QStringLiteral("commentNick"));
    EXPECT_EQ(nick->textFormat(), Qt::PlainText);
    EXPECT_EQ(nick->text(), QStringLiteral("<i>nick</i>"));

    // Avatars: a web address is fetched, anything else is the person icon.
    struct Avatar {
        const char* name;
        std::optional<QString> url;
        const char* shown;
    };
    const Avatar avatars[] = {
        {"none", std::nullopt, "commentAvatarIcon"},
        {"blank", QStringLiteral("  "), "commentAvatarIcon"},
        {"a local file", QStringLiteral("file:///etc/passwd"), "commentAvatarIcon"},
        {"a resource", QStringLiteral("qrc:/assets/image/vip_icon.png"), "commentAvatarIcon"},
        {"a web address", QStringLiteral("http://127.0.0.1:9/a.png"), "commentAvatar"},
    };
    // Looks for the kind of widget, not for a loaded picture, so the web address does not have to
    // answer.
    for (const Avatar& a : avatars) {
        NewsCommentModel c = rowComment(QStringLiteral("20"));
        c.avatar = a.url;
        NewsCommentItem row(c, {}, {}, {});
        EXPECT_NE(row.findChild<QWidget*>(QString::fromLatin1(a.shown)), nullptr) << a.name;
    }

    signOut();
    // The same record as before; with the session gone the uid of its second row no longer matches
    // anyone.
    NewsCommentItem guest(top, {}, {}, {});
    EXPECT_TRUE(namesOf(&guest, "commentDelete").isEmpty()) << "signed out nothing is one's own";
}

// The headline shows an item's text as its row does: a picture item's content is only markup.
TEST(CommentHeadlineText, ShowsTheTextNeverTheTags)
{
    struct Case {
        const char* name;
        QString title, content, shown;
    };
    // The title is used when it has text, otherwise the content, and 快讯 when neither leaves a
    // word, as with a lone picture. Removing a tag adds no blank: "<b>黄</b>金 涨" becomes "黄金 涨". A
    // "<" that opens no tag stays.
    const Case cases[] = {
        {"a picture item", {}, QStringLiteral("<a href=\"https://x.test/p\"><img src=\"https://x.test/p.png\"></a>"), QStringLiteral("快讯")},
        {"marked words", {}, QStringLiteral("<b>黄</b>金 涨"), QStringLiteral("黄金 涨")},
        {"a plain text with a sign", {}, QStringLiteral("  A < B  "), QStringLiteral("A < B")},
        {"a title in markup", QStringLiteral("<font color=\"#f00\">美联储</font>"), QStringLiteral("正文"), QStringLiteral("美联储")},
    };
    for (const Case& c : cases) {
        NewsModel m;
        m.title = c.title;
        m.content = c.content;
        EXPECT_EQ(NewsCommentPanelBody::_newsTitle(m), c.shown) << c.name;
    }
}

TEST_F(CommentScreensTest, ABlankIdShowsTheHintAndAsksNothing)
{
    NewsCommentPanelBody* body = openPanel(QStringLiteral("  "), QString());
    // Read without settle(): with a blank id there is nothing to load, so the panel is empty from
    // the start.
    EXPECT_EQ(body->listState(), QStringLiteral("empty"));
    EXPECT_EQ(NewsCommentPanelBody::_newsTitle(NewsModel{}), QStringLiteral("快讯"));
    // Signed in on purpose: otherwise the login check alone could keep the editor shut, and the
    // blank id would not be tested.
    signIn();
    body->_onInputTap();
    // Gives an editor or a request that should not come the time to show up; checking at once
    // would prove little.
    QTest::qWait(100);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_TRUE(sim.routes().callsOf(sim::CommentService::otherRoutes()).isEmpty());
    EXPECT_TRUE(sim.routes().calls(sim::CommentService::kCountRoute).isEmpty()) << "no count request either";
    auto* panel = host.findChild<RightSlidePopupPanel*>(QStringLiteral("评论"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->panelWidth(), NewsCommentPanel::kWidth);
}

TEST_F(CommentScreensTest, BackToTopShowsPastThreeHundred)
{
    // Twelve comments in a window 600 high make the list long enough to scroll past the limit.
    sim.comments().seedItem(QStringLiteral("31"), 12);
    host.resize(1280, 600);
    NewsCommentPanelBody* body = openPanel(QStringLiteral("31"));
    settle(body);
    ASSERT_EQ(body->listState(), QStringLiteral("list"));
    QScrollBar* bar = body->list()->verticalScrollBar();
    // A scroll bar cuts a value to its maximum, so with a shorter list the two positions below
    // would not be reached.
    ASSERT_GT(bar->maximum(), 301);
    bar->setValue(301);
    EXPECT_TRUE(body->showBackToTop());
    EXPECT_TRUE(body->backToTopButton()->isVisible());
    EXPECT_EQ(body->backToTopButton()->size(), QSize(30, 30));
    // The limit is strict: the button shows at 301 and is gone at 300.
    bar->setValue(300);
    EXPECT_FALSE(body->showBackToTop());
    bar->setValue(400);
    body->_scrollToTop();
    // Waited for, not read at once, so the scroll may take its time to reach the top.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 0; }, 2000));
}

TEST_F(CommentScreensTest, AReplyToAReplyJoinsItsTopLevelComment)
{
    signIn();
    sim.comments().seedItem(QStringLiteral("32"), 3);
    NewsCommentPanelBody* body = openPanel(QStringLiteral("32"));
    settle(body);
    // The middle one of three, so a reply filed under the first or the last comment would be
    // noticed.
    const NewsCommentModel top = body->listMag()->items()[1];
    ASSERT_EQ(top.subItems.size(), 2);
    const NewsCommentModel reply = top.subItems[1];
    // Replies are shown one level deep, so an answer to a reply needs the id of the comment that
    // holds it.
    EXPECT_EQ(body->_topLevelParentIdFor(reply), top.id);

    body->_onReplyPlaceholder(reply);
    NewsCommentPopup* popup = editor();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->input()->placeholderText(), QStringLiteral("回复：") + reply.nick.trimmed());
    popup->input()->setPlainText(QStringLiteral("我也这么想"));
    popup->_send();
    // Comes before the event loop has run, so the first send is still open and its state has to
    // stop this one.
    popup->_send(); // a double tap sends once
    EXPECT_EQ(popup->sendText(), QStringLiteral("发送中"));
    // Two seeded replies and the new one make three.
    ASSERT_TRUE(QTest::qWaitFor([&] { return body->listMag()->items()[1].subItems.size() == 3; }, 5000));
    EXPECT_EQ(posts(), 1);
    // The service is told the reply that was answered, while the list files the new one under the
    // top comment. The two ids differ on purpose.
    EXPECT_EQ(sim::CommentService::callsTo(sim.routes(), QString()).last().json()["reply_id"], reply.id.toStdString());
    // The new reply stands first among the replies, ahead of the seeded ones.
    const NewsCommentModel shown = body->listMag()->items()[1].subItems[0];
    EXPECT_TRUE(shown.isPending);
    EXPECT_EQ(shown.parentNick, reply.nick);
    // A deleted editor and a hidden one both count as closed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor() == nullptr || !editor()->isVisible(); }, 3000)) << "the editor closes";
}

TEST_F(CommentScreensTest, ANewCommentShowsOnTopAtOnceAndTheBadgeFollows)
{
    signIn();
    sim.comments().seedItem(QStringLiteral("33"), 2);
    NewsCommentPanelBody* body = openPanel(QStringLiteral("33"));
    settle(body);
    // Two seeded comments with one reply each on average add up to 4. Waiting for it also makes
    // sure the panel's own count request has been answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return body->countText() == QStringLiteral("4"); }, 5000)) << body->countText().toStdString();
    // Taken after the badge has its first value, so the requests made on opening do not count
    // below.
    const qsizetype countsBefore = sim.routes().calls(sim::CommentService::kCountRoute).size();

    body->_onInputTap();
    NewsCommentPopup* popup = editor();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->input()->placeholderText(), QStringLiteral("参与讨论，说说你的看法"));
    popup->input()->setPlainText(QStringLiteral("   \n "));
    // Blanks and a line break are no text: the editor answers with a toast, sends nothing and can
    // be used again, as the second attempt shows.
    popup->_send();
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("请输入评论内容")});
    EXPECT_EQ(posts(), 0);

    popup->input()->setPlainText(QStringLiteral("新消息"));
    popup->_send();
    ASSERT_TRUE(QTest::qWaitFor([&] { return body->listMag()->items().size() == 3; }, 5000));
    // The entry is still marked as pending, so it was put in from the sent record and not by
    // reloading the list.
    EXPECT_TRUE(body->listMag()->items()[0].isPending);
    EXPECT_EQ(body->listMag()->items()[0].text, QStringLiteral("新消息"));
    // The badge takes its number from the service, 4 and the new comment, which needs a count past
    // the cache.
    ASSERT_TRUE(QTest::qWaitFor([&] { return body->countText() == QStringLiteral("5"); }, 5000));
    EXPECT_EQ(sim.routes().calls(sim::CommentService::kCountRoute).size(), countsBefore + 1) << "one forced count";
}

TEST_F(CommentScreensTest, ARefusedPostToastsAndKeepsTheText)
{
    signIn();
    sim.comments().seedItem(QStringLiteral("34"), 1);
    NewsCommentPanelBody* body = openPanel(QStringLiteral("34"));
    settle(body);
    body->_onInputTap();
    NewsCommentPopup* popup = editor();
    ASSERT_NE(popup, nullptr);
    sim.comments().refuseNextPost = QStringLiteral("内容违规");
    popup->input()->setPlainText(QStringLiteral("坏话"));
    popup->_send();
    // The sending state has to end on a refusal as well, or the button would stay at 发送中 and the
    // user could not try again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popup->isSending(); }, 5000));
    EXPECT_TRUE(toasts().contains(QStringLiteral("Exception: 内容违规"))) << toasts().join(',').toStdString();
    EXPECT_EQ(popup->input()->toPlainText(), QStringLiteral("坏话"));
    // The same editor is still open, with its text, so nothing has to be typed twice.
    EXPECT_EQ(editor(), popup);
    EXPECT_EQ(popup->sendText(), QStringLiteral("发送"));
}

TEST_F(CommentScreensTest, SignedOutTheEditorLikesAndDeletesOpenTheLoginPage)
{
    sim.comments().seedItem(QStringLiteral("35"), 2);
    NewsCommentPanelBody* body = openPanel(QStringLiteral("35"));
    settle(body);
    // Held as a copy, so the taps below do not depend on the list keeping this entry.
    const NewsCommentModel c = body->listMag()->items()[0];
    body->_onInputTap();
    body->_onLikeTap(c);
    body->_onDeleteTap(c);
    // One login for each of the three taps; none of them goes on to the editor or to the service.
    EXPECT_EQ(logins, 3);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_TRUE(sim::CommentService::callsTo(sim.routes(), QStringLiteral("/up")).isEmpty());
    EXPECT_TRUE(sim::CommentService::callsTo(sim.routes(), QStringLiteral("/delete")).isEmpty());
}

TEST_F(CommentScreensTest, AConfirmedDeleteRemovesTheOwnComment)
{
    signIn();
    // Set before the item is seeded, since the seeding uses these authors. The user has to own the
    // row, or it would have no delete control.
    sim.comments().seedAuthors = {{QStringLiteral("u1"), QStringLiteral("小明")}};
    sim.comments().seedItem(QStringLiteral("36"), 2);
    NewsCommentPanelBody* body = openPanel(QStringLiteral("36"));
    settle(body);
    ASSERT_EQ(body->listMag()->items().size(), 3);
    const QString own = body->listMag()->items()[0].id;
    QWidget* row = body->list()->rowWidget(own);
    ASSERT_NE(row, nullptr);
    // A like shows on the row once the service took it.
    const NewsCommentModel first = body->listMag()->items()[0];
    body->_onLikeTap(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return body->listMag()->items()[0].upped == 1; }, 5000));
    QTest::qWait(20);
    // Looked up again, because a changed comment may be given a new row widget and the old pointer
    // must not be used after that.
    row = body->list()->rowWidget(own);
    ASSERT_NE(row, nullptr);
    // The like control carries its number as accessible name. The copy was taken before the tap,
    // so one is added.
    EXPECT_EQ(row->findChild<QWidget*>(QStringLiteral("commentLike"))->accessibleName(), QString::number(first.up + 1));
    auto* del = row->findChild<QWidget*>(QStringLiteral("commentDelete"));
    ASSERT_NE(del, nullptr);
    QTest::mouseClick(del, Qt::LeftButton, {}, del->rect().center());
    // The click on its own deletes nothing; it opens this dialog, and closing it with confirm
    // stands for the user's yes.
    auto* dialog = host.findChild<OverlayDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->findChild<QWidget*>(), nullptr);
    dialog->close(DialogResult::confirm);
    ASSERT_TRUE(QTest::qWaitFor([&] { return body->listMag()->items().size() == 2; }, 5000));
    // The size alone would not tell which comment went, so the id is checked too.
    for (const NewsCommentModel& c : body->listMag()->items())
        EXPECT_NE(c.id, own);
}

TEST_F(CommentScreensTest, OneBackspaceRemovesAFamilyOrAFlagWhole)
{
    signIn();
    sim.comments().seedItem(QStringLiteral("37"), 1);
    NewsCommentPanelBody* body = openPanel(QStringLiteral("37"));
    settle(body);
    body->_onInputTap();
    NewsCommentPopup* popup = editor();
    ASSERT_NE(popup, nullptr);
    popup->_toggleEmojiPanel();
    EXPECT_TRUE(popup->showEmojiPanel());
    EXPECT_EQ(popup->emojiPicker()->currentTab(), EmojiPicker::kRecentsTab);
    EXPECT_EQ(popup->emojiPicker()->searchField()->placeholderText(), QStringLiteral("搜索表情"));
    // The recents may already hold entries, so the hint is checked only when there are none.
    if (popup->emojiPicker()->shownEmoji().isEmpty()) {
        EXPECT_EQ(popup->emojiPicker()->emptyText(), QStringLiteral("暂无最近使用的表情")) << "in the app's language";
    }
    struct Row {
        const char* name;
        QString text;
    };
    // One visible sign each, but several characters in the text: the family is four emoji of two
    // UTF-16 units joined by three joiners, 11 units in all, the flag is two letters of two units,
    // and the keycap a digit with two marks. Taking off a single unit or code point would leave a
    // broken rest, and taking too much would eat into "ab".
    const Row rows[] = {
        {"family", QStringLiteral("ab\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466")},
        {"flag", QStringLiteral("ab\U0001F1E8\U0001F1F3")},
        {"keycap", QStringLiteral("ab1\uFE0F\u20E3")},
    };
    for (const Row& r : rows) {
        popup->input()->setPlainText(r.text);
        // textCursor() gives a copy, so the moved cursor has to be set back; after setPlainText()
        // it would otherwise not stand at the end.
        QTextCursor cur = popup->input()->textCursor();
        cur.movePosition(QTextCursor::End);
        popup->input()->setTextCursor(cur);
        popup->emojiPicker()->backspace();
        EXPECT_EQ(popup->input()->toPlainText(), QStringLiteral("ab")) << r.name;
    }
    popup->_toggleEmojiPanel();
    // The state turns at once, while the widgets stay visible until the fade is over.
    EXPECT_FALSE(popup->showEmojiPanel());
    // Closing fades the panel out as opening fades it in; its box goes when the fade ends.
    EXPECT_TRUE(popup->emojiBox()->isVisible());
    EXPECT_NE(qobject_cast<QGraphicsOpacityEffect*>(popup->emojiPicker()->graphicsEffect()), nullptr);
    QTRY_VERIFY(!popup->emojiBox()->isVisible());
    EXPECT_FALSE(popup->emojiPicker()->isVisible());
}

TEST_F(CommentScreensTest, SnapshotsOfThePanelAndTheEditorInBothSkins)
{
    signIn();
    sim.comments().seedAuthors = {{QStringLiteral("u1"), QStringLiteral("小明")}};
    sim.comments().seedItem(QStringLiteral("40"), 12);
    for (int skin : {0, 1}) {
        CommentScopedSkin scoped(skin);
        const QString tag = skin ? QStringLiteral("dark") : QStringLiteral("light");
        // Taken after the skin is set, so the colours compared below are those of this round.
        const SkinPalette& pal = SkinMgr::palette();
        for (int height : {800, 1080}) {
            host.resize(height == 800 ? 1280 : 1920, height);
            NewsCommentPanelBody* body = openPanel(QStringLiteral("40"), QStringLiteral("美联储宣布维持利率不变，符合市场预期"));
            settle(body);
            // A pending comment and a pending reply, as just sent.
            NewsCommentModel sent;
            sent.itemId = QStringLiteral("40");
            sent.text = QStringLiteral("刚发的评论，正在审核");
            // Without a target the record goes on top as a comment of its own. The next line is
            // run after that, so its index 3 is the third of the loaded comments, and the reply
            // goes there.
            body->_onCommentSent(sent, std::nullopt);
            body->_onCommentSent(sent, body->listMag()->items()[3]);
            QTest::qWait(100);
            auto* panel = host.findChild<RightSlidePopupPanel*>(QStringLiteral("评论"));
            const QRect area = panel->panelRect();
            QImage shot = testkit::grabSnapshot(&host, QStringLiteral("comment_panel_%1_%2").arg(height).arg(tag));
            EXPECT_EQ(area.width(), NewsCommentPanel::kWidth);
            // Leaves out 140 pixels at the top and 60 at the bottom, so the ground is measured on
            // the part between them.
            EXPECT_TRUE(testkit::hasGround(shot, pal.popUpColor, area.adjusted(0, 140, 0, -60)));
            EXPECT_TRUE(testkit::readsOn(shot, QRect(area.left(), area.top() + 50, area.width(), 60)));
            EXPECT_GE(body->list()->rowWidgetCount(), 3);
            EXPECT_GE(body->findChildren<QWidget*>(QStringLiteral("commentVipBadge")).size(), 1);
            EXPECT_GE(body->findChildren<QWidget*>(QStringLiteral("commentUnderReview")).size(), 1);

            if (height == 800) {
                // Ten of the twelve comments come with the first page. Going to the end asks for
                // the rest, and the footer says noMore once they are in.
                body->list()->verticalScrollBar()->setValue(body->list()->verticalScrollBar()->maximum());
                QTRY_COMPARE(body->list()->footerState(), QStringLiteral("noMore")); // the last page has come
                shot = testkit::grabSnapshot(&host, QStringLiteral("comment_panel_backtotop_") + tag);
                EXPECT_TRUE(body->backToTopButton()->isVisible());
                EXPECT_EQ(body->list()->footerState(), QStringLiteral("noMore"));

                body->_onInputTap();
                QTest::qWait(50);
                NewsCommentPopup* popup = editor();
                ASSERT_NE(popup, nullptr);
                auto* card = host.findChild<CommonPopupPanel*>();
                shot = testkit::grabSnapshot(&host, QStringLiteral("comment_editor_") + tag);
                EXPECT_EQ(card->panelRect().width(), NewsCommentPopup::kWidth);
                // The accent text of "发送" (the palette's accent on the box).
                EXPECT_TRUE(testkit::readsOn(shot, testkit::areaOf(&host, popup->sendButton()), 2.5));
                popup->_toggleEmojiPanel();
                // The picker fades in, so a picture taken earlier would catch it half transparent.
                QTRY_VERIFY(testkit::animationsSettled(&host));
                shot = testkit::grabSnapshot(&host, QStringLiteral("comment_editor_emoji_") + tag);
                EXPECT_LE(popup->height(), 520);
                EXPECT_TRUE(testkit::readsOn(shot, testkit::areaOf(&host, popup->emojiPicker())));
                // Deleted before the panel and the next round, because editor() returns the first
                // one it finds.
                delete card;
            }
            // Has to go before the next height opens its own panel: openPanel() and the search by
            // name both take the first match.
            delete panel;
        }
        // The empty list.
        host.resize(1280, 800);
        // Nothing was seeded for this id, so the empty state comes from an answered request,
        // unlike that of a blank id, which asks nothing.
        NewsCommentPanelBody* empty = openPanel(QStringLiteral("41"), QString());
        settle(empty);
        EXPECT_EQ(empty->listState(), QStringLiteral("empty"));
        auto* panel = host.findChild<RightSlidePopupPanel*>(QStringLiteral("评论"));
        const QImage shot = testkit::grabSnapshot(&host, QStringLiteral("comment_panel_empty_") + tag);
        EXPECT_TRUE(testkit::hasGround(shot, pal.popUpColor, panel->panelRect().adjusted(0, 140, 0, -60)));
        delete panel;
    }
}
