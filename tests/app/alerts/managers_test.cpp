// Both alert managers driven by reply bytes, with a recording sender and a root window.
#include "../market/marketfixture.h"
#include "alertsfixture.h"
#include "app/market/symbolutil.h"
#include "uikit/fonttable.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QScrollArea>
#include <QScrollBar>

using namespace app;
using namespace alertstest;

namespace {

// Feeds hand-built reply bytes to the price alert manager and checks the lists held, the packets
// sent, the toasts and the dialogs. Replies for both kinds of alert enter through that one
// manager: sub-operations 1 to 5 concern price alerts, and 11 to 15 reach the indicator manager it
// was built with. Packets go to a recorder rather than a server, so a test that expects a
// refreshed list must feed that list itself. Several tests clear the recorder or start a ListPosts
// counter after their setup, so that the counts cover just the step under test.
class Managers : public AlertsTest {
protected:
    void handle(const QByteArray& bytes)
    {
        corekit::ByteBuffer r(bytes);
        price.handleWarnOperationMessage(r);
    }
    void priceList(const QList<STWarn>& warns)
    {
        handle(reply(1, [&](corekit::ByteBuffer& w) {
            w.writeInt16(warns.size());
            for (const STWarn& x : warns)
                x.write(w);
        }));
    }
    void indexList(const QList<STIndexWarn>& warns)
    {
        handle(reply(11, [&](corekit::ByteBuffer& w) {
            w.writeInt16(warns.size());
            for (const STIndexWarn& x : warns)
                x.write(w);
        }));
    }

    // Declared ahead of both managers because members are built in declaration order and each
    // manager takes a sender from this one.
    SentPackets sent;
    IndexWarnMag index{sent.sender()};
    PriceWarnMag price{index, sent.sender()};
};

} // namespace

TEST_F(Managers, AListOfNoneEmptiesAndPostsOnce)
{
    priceList({priceWarn(1), priceWarn(2)});
    ASSERT_EQ(price.getAllWarns().size(), 2);
    // Starts counting after the first list has come in, so the one post expected below belongs to
    // the empty list.
    ListPosts posts;
    priceList({});
    EXPECT_TRUE(price.getAllWarns().isEmpty());
    EXPECT_EQ(posts.count, 1);
}

struct SetReplyCase {
    const char* name;
    int result;
    const char* toast;
};
void PrintTo(const SetReplyCase& c, std::ostream* os) { *os << c.name; }

class PriceSetReply : public Managers, public ::testing::WithParamInterface<SetReplyCase> {};

TEST_P(PriceSetReply, ShowsItsToastAndAsksForTheListOnce)
{
    ASSERT_TRUE(price.setPriceWarn(QStringLiteral("AB.CD"), true, 105, false, 0));
    sent.packets.clear();
    handle(reply(2, [](corekit::ByteBuffer& w) { w.writeInt16(GetParam().result); }));
    EXPECT_EQ(toasts(), QStringList{QString::fromUtf8(GetParam().toast)});
    ASSERT_EQ(sent.packets.size(), 1);
    // A refusal asks for the list too, which is how the record appended ahead of the answer gets
    // replaced by the server's view.
    EXPECT_EQ(sent.packets[0], warncommand::listRequest(1, 42));
}

INSTANTIATE_TEST_SUITE_P(Results, PriceSetReply,
                         ::testing::Values(SetReplyCase{"accepted", 1, "添加预警成功"}, SetReplyCase{"refused", 0, "添加预警失败"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Managers, ARefusedSetLeavesNoRecordOnceTheListArrives)
{
    priceList({priceWarn(7)});
    ASSERT_TRUE(price.setPriceWarn(QStringLiteral("AB.CD"), false, 0, true, 90));
    EXPECT_EQ(price.getAllWarns().size(), 2) << "appended before the answer";
    handle(reply(2, [](corekit::ByteBuffer& w) { w.writeInt16(0); }));
    // The server's list replaces the held one whole, so the local record goes and number 7 alone
    // is left.
    priceList({priceWarn(7)});
    EXPECT_EQ(price.getAllWarns(), QList<STWarn>{priceWarn(7)});
}

TEST_F(Managers, BothSidesSendTwoSetsUpperFirst)
{
    ASSERT_TRUE(price.setPriceWarn(QStringLiteral("AB.CD"), true, 2.01, true, 1.5));
    const QList<QByteArray> sets = sent.withSubOp(2);
    ASSERT_EQ(sets.size(), 2);
    // Skips the two 16-bit words ahead of the record, the command and the sub-operation.
    corekit::ByteBuffer first(sets[0].mid(4));
    STWarn upper;
    upper.read(first);
    // 2.01 has no exact binary form; times a million it falls just short of 2010000 and is
    // truncated to 2009999.
    EXPECT_EQ(upper.warnMore, 2009999);
    EXPECT_EQ(upper.warnLess, kWarnNoLowerBound);
    EXPECT_EQ(price.getAllWarns().size(), 2);
}

TEST_F(Managers, NothingIsSentSignedOutOrWithNoSideOrATooLargePrice)
{
    // The user is still signed in for these two, so each is refused for its own reason: no side
    // chosen, then 1e13, which in millionths is 1e19 and exceeds the largest 64-bit integer, about
    // 9.2e18.
    EXPECT_FALSE(price.setPriceWarn(QStringLiteral("AB.CD"), false, 0, false, 0));
    EXPECT_FALSE(price.setPriceWarn(QStringLiteral("AB.CD"), true, 1e13, false, 0));
    session.setUserId(QString());
    EXPECT_FALSE(price.setPriceWarn(QStringLiteral("AB.CD"), true, 105, false, 0));
    EXPECT_TRUE(sent.packets.isEmpty());
    EXPECT_TRUE(price.getAllWarns().isEmpty());
}

TEST_F(Managers, ABatchWithOneRefusalEndsAfterItsThirdReply)
{
    // The second argument is the state, 1 for fired. Alerts 1, 3 and 4 have fired, so three
    // deletions go out and number 2 is passed over.
    priceList({priceWarn(1, 1), priceWarn(2, 0), priceWarn(3, 1), priceWarn(4, 1)});
    sent.packets.clear();
    price.deleteInvalidWarns();
    ASSERT_EQ(sent.count(3), 3);
    EXPECT_EQ(sent.withSubOp(3)[0], warncommand::deleteRequest(3, 42, 1));
    EXPECT_TRUE(price.batchInProgress());
    // An accepted and a refused deletion both count as answers, but with one of the three still
    // open the list is not asked for.
    for (const int result : {1, 0}) {
        handle(reply(3, [result](corekit::ByteBuffer& w) { w.writeInt16(result); }));
        EXPECT_EQ(sent.count(1), 0);
    }
    // The third answer closes the batch and sends the single list request for all three deletions.
    handle(reply(3, [](corekit::ByteBuffer& w) { w.writeInt16(1); }));
    EXPECT_EQ(sent.count(1), 1);
    EXPECT_FALSE(price.batchInProgress());
    // A later single deletion refreshes again.
    handle(reply(3, [](corekit::ByteBuffer& w) { w.writeInt16(1); }));
    EXPECT_EQ(sent.count(1), 2);
}

TEST_F(Managers, ABatchWithNothingFiredOrSignedOutSendsNothing)
{
    priceList({priceWarn(1, 0)});
    price.deleteInvalidWarns();
    index.deleteInvalidWarns();
    EXPECT_TRUE(toasts().contains(QStringLiteral("没有已触发的预警需要删除")));
    EXPECT_TRUE(toasts().contains(QStringLiteral("没有已触发的指标预警需要删除")));
    priceList({priceWarn(1, 1)});
    session.setUserId(QString());
    price.deleteInvalidWarns();
    EXPECT_TRUE(toasts().contains(QStringLiteral("用户未登录")));
    EXPECT_EQ(sent.count(3), 0);
}

TEST_F(Managers, ClearPushEmptiesTheHeldList)
{
    priceList({priceWarn(1)});
    indexList({indexWarn(2)});
    ListPosts posts;
    handle(reply(4, [](corekit::ByteBuffer& w) { w.writeInt16(1); }));
    handle(reply(14, [](corekit::ByteBuffer& w) { w.writeInt16(1); }));
    EXPECT_TRUE(price.getAllWarns().isEmpty());
    EXPECT_TRUE(index.indexWarnList().isEmpty());
    EXPECT_EQ(posts.count, 2);
}

TEST_F(Managers, TwoIndicatorDeletesAndOneReplyRemoveBothAndPostOnce)
{
    indexList({indexWarn(4), indexWarn(9), indexWarn(11)});
    index.requestDeleteWarnIndex(indexWarn(4));
    index.requestDeleteWarnIndex(indexWarn(9));
    EXPECT_EQ(sent.count(13), 2);
    ListPosts posts;
    // This reply carries the user and a result but no alert id, so it cannot say which deletion it
    // answers. The alerts of both pending requests, 4 and 9, are removed, and 11, which nobody
    // asked to delete, stays.
    handle(reply(13, [](corekit::ByteBuffer& w) { w.writeUint32(42).writeInt16(1); }));
    ASSERT_EQ(index.indexWarnList().size(), 1);
    EXPECT_EQ(index.indexWarnList()[0].iWarnID, 11);
    EXPECT_TRUE(index.pendingDeletions().isEmpty());
    EXPECT_EQ(posts.count, 1);
}

TEST_F(Managers, ANewIndicatorAlertGoesOutWithIdZero)
{
    indexList({indexWarn(7), indexWarn(12)});
    // Id 0 stands for a new alert and must reach the packet unchanged, not turned into a number
    // next to 7 or 12.
    STIndexWarn fresh = indexWarn(0);
    index.requestAddWarnIndex(fresh);
    index.requestSetWarnIndex(fresh);
    const QList<QByteArray> sets = sent.withSubOp(12);
    ASSERT_EQ(sets.size(), 1);
    corekit::ByteBuffer r(sets[0].mid(4));
    STIndexWarn out;
    out.read(r);
    EXPECT_EQ(out.iWarnID, 0) << "another id would change that alert";
    // Unlike a price alert, a new indicator alert is not added to the held list before the answer.
    EXPECT_EQ(index.indexWarnList().size(), 2);
}

TEST_F(Managers, IndicatorSetRepliesReplaceAppendOrRefuse)
{
    indexList({indexWarn(7)});
    STIndexWarn changed = indexWarn(7);
    changed.vtSetting = {5, 3, 3};
    sent.packets.clear();
    // The body is the result followed by the whole record. Id 7 is held, so the record replaces
    // the old one; id 30 further down is not, and is appended.
    handle(reply(12, [&](corekit::ByteBuffer& w) {
        w.writeInt16(1);
        changed.write(w);
    }));
    ASSERT_EQ(index.indexWarnList().size(), 1);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(index.indexWarnList()[0].vtSetting, (QList<qint32>{5, 3, 3}));
    EXPECT_EQ(sent.count(11), 1);
    handle(reply(12, [&](corekit::ByteBuffer& w) {
        w.writeInt16(1);
        indexWarn(30).write(w);
    }));
    EXPECT_EQ(index.indexWarnList().size(), 2);
    EXPECT_TRUE(toasts().contains(QStringLiteral("添加指标预警成功")));
    // With result 0 the record that comes along is not stored.
    handle(reply(12, [&](corekit::ByteBuffer& w) {
        w.writeInt16(0);
        indexWarn(31).write(w);
    }));
    EXPECT_EQ(index.indexWarnList().size(), 2);
    EXPECT_TRUE(toasts().contains(QStringLiteral("添加指标预警失败")));
}

TEST_F(Managers, AnUnknownSubOperationChangesNothing)
{
    indexList({indexWarn(7)});
    priceList({priceWarn(8)});
    sent.packets.clear();
    ListPosts posts;
    handle(reply(20, [](corekit::ByteBuffer& w) { w.writeInt16(1).writeInt16(1); }));
    handle(QByteArray());
    EXPECT_EQ(index.indexWarnList().size(), 1);
    EXPECT_EQ(price.getAllWarns().size(), 1);
    EXPECT_EQ(posts.count, 0);
    EXPECT_TRUE(sent.packets.isEmpty());
}

TEST_F(Managers, AShortListCountGivesNoItemsAndNoCrash)
{
    priceList({priceWarn(1)});
    // One byte stands where the count needs two. That reads as no items, so the held alert is
    // dropped just as with an empty list.
    handle(reply(1, [](corekit::ByteBuffer& w) { w.writeInt8(3); }));
    EXPECT_TRUE(price.getAllWarns().isEmpty());
    // Here the count is whole and two records are made from it. The one byte left goes to the
    // first record's state, so the user id after it has nothing to read and becomes -1.
    handle(reply(11, [](corekit::ByteBuffer& w) { w.writeInt16(2).writeInt8(0); }));
    EXPECT_EQ(index.indexWarnList().size(), 2) << "records cut short read as -1 and empty fields";
    EXPECT_EQ(index.indexWarnList()[0].iUserID, -1);
}

TEST_F(Managers, AMarketLoginAsksForBothListsOfASignedInUserOnly)
{
    price.onMarketOpened();
    index.onMarketOpened();
    EXPECT_EQ(sent.packets, (QList<QByteArray>{warncommand::listRequest(1, 42), warncommand::listRequest(11, 42)}));
    sent.packets.clear();
    // A user id of 0 does not count as signed in.
    session.setUserId(QStringLiteral("0"));
    price.onMarketOpened();
    index.onMarketOpened();
    EXPECT_TRUE(sent.packets.isEmpty());
}

TEST_F(Managers, SignOutOrAnotherUserEmptiesBothListsWithOnePostEach)
{
    price.followSession(session);
    index.followSession(session);
    priceList({priceWarn(1)});
    indexList({indexWarn(2)});
    {
        ListPosts posts;
        session.setToken(QStringLiteral("tk2")); // the same user: nothing
        EXPECT_EQ(posts.count, 0);
        session.setUserId(QString());
        EXPECT_TRUE(price.getAllWarns().isEmpty());
        EXPECT_TRUE(index.indexWarnList().isEmpty());
        EXPECT_EQ(posts.count, 2);
    }
    session.setUserId(QStringLiteral("42"));
    // Just the price list is refilled. The indicator list is still empty when the user changes,
    // yet its manager posts as well, which makes two.
    priceList({priceWarn(1)});
    ListPosts posts;
    session.setUserId(QStringLiteral("43"));
    EXPECT_TRUE(price.getAllWarns().isEmpty());
    EXPECT_EQ(posts.count, 2);
}

// ---- trigger dialogs

struct PriceTriggerCase {
    const char* name;
    qint64 price;
    // The base of the percentage, in millionths like the price. With 0 there is no base, and the
    // change is shown as 0.00%.
    qint64 previousClose;
    const char* text;
};
void PrintTo(const PriceTriggerCase& c, std::ostream* os) { *os << c.name; }

class PriceTriggerDialog : public Managers, public ::testing::WithParamInterface<PriceTriggerCase> {};

TEST_P(PriceTriggerDialog, ShowsTheQuoteAndTheBoundAndAsksForTheList)
{
    // The pushed body is the alert record and then nine 64-bit quote values, of which the price is
    // the first and the previous close the eighth.
    handle(reply(5, [](corekit::ByteBuffer& w) {
        priceWarn(7, 1, 2400000).write(w);
        for (qint64 v : {GetParam().price, qint64(0), qint64(0), qint64(5), qint64(0), qint64(0), qint64(0),
                         GetParam().previousClose, qint64(0)})
            w.writeUint64(quint64(v));
    }));
    const QList<OverlayDialog*> shown = dialogs();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(textsOf(shown[0]), (QStringList{QStringLiteral("预警已触发"), QString::fromUtf8(GetParam().text)}));
    ASSERT_TRUE(price.findWarnByID(7));
    EXPECT_EQ(price.findWarnByID(7)->state, 1) << "a trigger for an alert not held is appended";
    EXPECT_EQ(sent.withSubOp(1), QList<QByteArray>{warncommand::listRequest(1, 42)});
}

// With a previous close of 2.00, a price of 2.50 gives 0.50 / 2.00 = 25.00%, and 2.39 gives
// 19.50%.
INSTANTIATE_TEST_SUITE_P(
    Quotes, PriceTriggerDialog,
    ::testing::Values(PriceTriggerCase{"above_the_bound", 2500000, 2000000, "品种：AB.CD\n当前价格：2.50\n涨跌幅：25.00%\n预警价格：2.40"},
                      PriceTriggerCase{"no_previous_close", 2500000, 0, "品种：AB.CD\n当前价格：2.50\n涨跌幅：0.00%\n预警价格：2.40"},
                      // Pushed just under its bound: still the bound, never the open lower side.
                      PriceTriggerCase{"just_under_the_bound", 2390000, 2000000,
                                       "品种：AB.CD\n当前价格：2.39\n涨跌幅：19.50%\n预警价格：2.40"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Managers, APriceTriggerOfAHeldAlertMarksIt)
{
    priceList({priceWarn(7, 0, 2400000)});
    handle(reply(5, [](corekit::ByteBuffer& w) {
        priceWarn(7, 1, 2400000).write(w);
        for (int i = 0; i < 9; ++i)
            w.writeUint64(2500000);
    }));
    ASSERT_EQ(price.getAllWarns().size(), 1);
    EXPECT_EQ(price.getAllWarns()[0].state, 1);
}

struct IndexTriggerCase {
    const char* name;
    // Type 3 is KDJ. 7 belongs to no known indicator, so its name falls back to 未知 with the
    // number.
    int type;
    const char* title;
    const char* text;
};
void PrintTo(const IndexTriggerCase& c, std::ostream* os) { *os << c.name; }

class IndexTriggerDialog : public Managers, public ::testing::WithParamInterface<IndexTriggerCase> {};

TEST_P(IndexTriggerDialog, NamesTheIndicatorAndBothValues)
{
    ListPosts posts;
    // After the record come a 32-bit word and two 64-bit values, the alert value first and the
    // current one second; the text shows them the other way round. 81234567 means 81.234567 and
    // appears as 81.23.
    handle(reply(15, [](corekit::ByteBuffer& w) {
        indexWarn(5, 1, GetParam().type).write(w);
        w.writeInt32(1).writeUint64(80000000).writeUint64(81234567);
    }));
    const QList<OverlayDialog*> shown = dialogs();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(textsOf(shown[0]), (QStringList{QString::fromUtf8(GetParam().title), QString::fromUtf8(GetParam().text)}));
    EXPECT_EQ(posts.count, 1);
    EXPECT_EQ(index.indexWarnList().size(), 1);
    EXPECT_TRUE(sent.packets.isEmpty()) << "an indicator trigger asks for nothing";
}

INSTANTIATE_TEST_SUITE_P(Kinds, IndexTriggerDialog,
                         ::testing::Values(IndexTriggerCase{"kdj", 3, "指标KDJ已触发", "AB.CD KDJ已触发，当前值 81.23，预警值 80.00"},
                                           IndexTriggerCase{"unknown", 7, "指标未知(7)已触发",
                                                            "AB.CD 未知(7)已触发，当前值 81.23，预警值 80.00"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Managers, TriggersAtOnceShareOneDialogThatNamesTheSymbol)
{
    markettest::ScopedMarketState market; // the symbol store below is the process's own
    MarketDataMo data;
    data.allStock = QList<MarketCategoryMo>{MarketCategoryMo({QStringLiteral("测试黄金"), QStringLiteral("AB"), QStringLiteral("CD")})};
    SymbolUtil::symbolUtil().saveMarketData(data);
    // Pushes one price trigger. Its nine quote values are equal, so price and previous close agree
    // and the change is 0.00%.
    auto priceTrigger = [this](qint64 id) {
        handle(reply(5, [id](corekit::ByteBuffer& w) {
            priceWarn(id, 1, 2400000).write(w);
            for (int i = 0; i < 9; ++i)
                w.writeUint64(2500000);
        }));
    };
    window.show();
    priceTrigger(7);
    ASSERT_EQ(dialogs().size(), 1);
    QCoreApplication::sendPostedEvents(); // laid out as it is first painted
    // The card and its button stay where they opened while more triggers join.
    const QRect card = dialogs()[0]->card()->geometry();
    QAbstractButton* ok = dialogs()[0]->button(QStringLiteral("确定"));
    ASSERT_TRUE(ok);
    const QRect okAt = ok->geometry();
    EXPECT_TRUE(QRect(QPoint(), card.size()).contains(okAt)) << "确定 lies inside the card";
    auto* scroll = dialogs()[0]->card()->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll) << "the entries scroll inside the dialog";
    EXPECT_TRUE(scroll->isVisible());
    EXPECT_GE(scroll->height(), 4 * QFontMetrics(FontTable::uiFont(14)).lineSpacing()) << "the first entry shows whole";
    priceTrigger(8);
    handle(reply(15, [](corekit::ByteBuffer& w) {
        indexWarn(5, 1).write(w);
        w.writeInt32(1).writeUint64(80000000).writeUint64(81234567);
    }));
    // With 7, 8 and the indicator trigger these six make nine entries, enough to overflow the
    // scroll area.
    for (qint64 id = 10; id < 16; ++id)
        priceTrigger(id);
    const QString one = QStringLiteral("品种：测试黄金\n当前价格：2.50\n涨跌幅：0.00%\n预警价格：2.40");
    ASSERT_EQ(dialogs().size(), 1) << "one modal layer, not nine";
    // The dialog keeps the first trigger's title. Later entries bring their own title into the
    // text, set off by a blank line.
    QString joined = one + QStringLiteral("\n\n预警已触发\n") + one
                     + QStringLiteral("\n\n指标KDJ已触发\n测试黄金 KDJ已触发，当前值 81.23，预警值 80.00");
    for (int i = 0; i < 6; ++i)
        joined += QStringLiteral("\n\n预警已触发\n") + one;
    EXPECT_EQ(textsOf(dialogs()[0]), (QStringList{QStringLiteral("预警已触发"), joined}));
    // The scroll range grows only once the longer text has been laid out, so the positions are
    // read after that.
    WAIT_UNTIL(scroll->verticalScrollBar()->maximum() > 0);
    QCoreApplication::sendPostedEvents();
    {
        // The newest entry, the last five lines (its title and four short lines), shows whole.
        QScrollBar* bar = scroll->verticalScrollBar();
        const int line = scroll->widget()->fontMetrics().lineSpacing();
        const int end = scroll->widget()->height();
        const int shownFrom = bar->value(), shownTo = bar->value() + scroll->viewport()->height();
        EXPECT_LE(shownFrom, end - 5 * line) << shownFrom << " " << end;
        EXPECT_GE(shownTo, end - line / 2) << shownTo << " " << end;
    }
    EXPECT_EQ(dialogs()[0]->card()->geometry(), card) << "the card keeps its size and place";
    EXPECT_EQ(ok->geometry(), okAt) << "确定 stays under the pointer";

    // Once it is closed, the next trigger opens a dialog of its own.
    dialogs()[0]->close(DialogResult::confirm);
    // Deferred deletions normally wait for an event loop, so they are asked for by type; the
    // closed dialog must be gone before dialogs() is counted again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    priceTrigger(9);
    ASSERT_EQ(dialogs().size(), 1);
    EXPECT_EQ(textsOf(dialogs()[0]), (QStringList{QStringLiteral("预警已触发"), one}));
    SymbolUtil::symbolUtil().saveMarketData(MarketDataMo{});
}

TEST_F(Managers, WithoutAScreenATriggerShowsNothingAndAsksNothing)
{
    // With no root window there is no place for a dialog. The price trigger then skips its list
    // request too, though both alerts are still added to their lists.
    MyGlobal::setRootWindow(nullptr);
    handle(reply(5, [](corekit::ByteBuffer& w) {
        priceWarn(7, 1, 2400000).write(w);
        for (int i = 0; i < 9; ++i)
            w.writeUint64(2500000);
    }));
    handle(reply(15, [](corekit::ByteBuffer& w) {
        indexWarn(5, 1).write(w);
        w.writeInt32(1).writeUint64(1).writeUint64(2);
    }));
    EXPECT_TRUE(dialogs().isEmpty());
    EXPECT_TRUE(sent.packets.isEmpty());
    EXPECT_EQ(price.getAllWarns().size(), 1);
    EXPECT_EQ(index.indexWarnList().size(), 1);
}
