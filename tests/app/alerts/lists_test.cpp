// The alert lists: the price tab and the indicator tab over the app's managers, and the row
// texts and grouping they share.
#include "app/alerts/assetheaderwidget.h"
#include "app/alerts/indicatoralertpanels.h"
#include "app/alerts/indicatoralertview.h"
#include "app/alerts/pricewarnpanel.h"
#include "app/alerts/warnlistkit.h"
#include "app/alerts/warnlistwidget.h"
#include "app/alerts/warntabs.h"
#include "screensfixture.h"
#include "uikit/controls/customdropdownselect.h"
#include "uikit/controls/customtabbarwidget.h"
#include "uikit/controls/numberstepper.h"
#include "uikit/widgets/hoverwidgets.h"

#include "qtrywait.h"
#include "uikit/widgets/dialogs.h"

#include <QAbstractButton>
#include <QTest>

using namespace app;
using namespace alertstest;

namespace {

// Bounds travel as integers in millionths, so a price times this is its stored form.
constexpr qint64 kMillion = 1000000;

struct RowTextCase {
    const char* name;
    qint64 more;
    qint64 less;
    int decimals;
    const char* text;
};
// Failure messages then show the case's name instead of the bytes of the struct.
void PrintTo(const RowTextCase& c, std::ostream* os) { *os << c.name; }

class PriceRowText : public ::testing::TestWithParam<RowTextCase> {};

TEST_P(PriceRowText, ReadsTheBoundsWithTheSymbolsDecimals)
{
    const RowTextCase& c = GetParam();
    EXPECT_EQ(warnlist::priceRowText(priceWarn(1, 0, c.more, c.less), c.decimals), QString::fromUtf8(c.text));
}

// The decimals only shape the text: 1990250000 reads 1990.250 with three and 7000000 reads 7 with
// none. A bound of ten billion either way is dropped from the row, leaving the other one to be
// shown.
INSTANTIATE_TEST_SUITE_P(
    Bounds, PriceRowText,
    ::testing::Values(RowTextCase{"upper", 2350500000, kWarnNoLowerBound, 2, "价格大于 2350.50"},
                      RowTextCase{"lower", kWarnNoUpperBound, 1990250000, 3, "价格小于 1990.250"},
                      RowTextCase{"both", 2400 * kMillion, 2300 * kMillion, 1, "价格上限达到 2400.0，或下限达到 2300.0"},
                      // Far bounds count as open, as the service sometimes writes them.
                      RowTextCase{"far upper", qint64(1e10) * kMillion, 5 * kMillion, 2, "价格小于 5.00"},
                      RowTextCase{"far lower", 7 * kMillion, -qint64(1e10) * kMillion, 0, "价格大于 7"}),
    [](const auto& info) {
        std::string n = info.param.name;
        // GoogleTest allows only letters, digits and underscores in test names, so "far upper"
        // becomes far_upper.
        std::replace(n.begin(), n.end(), ' ', '_');
        return n;
    });

TEST(WarnListKit, IndicatorNamesAndSymbolsMadeFromCodes)
{
    STIndexWarn kdj = indexWarn(1);
    EXPECT_EQ(warnlist::indicatorName(kdj), QStringLiteral("KDJ指标(9,3,3)"));
    // Without settings the brackets go as well, instead of being left empty.
    kdj.vtSetting.clear();
    EXPECT_EQ(warnlist::indicatorName(kdj), QStringLiteral("KDJ指标"));
    // A type with no name is shown with its number, so the row can still be told apart.
    EXPECT_EQ(warnlist::indicatorName(indexWarn(2, 0, 7)), QStringLiteral("未知指标(7)"));

    // A symbol made from a bare code uses the code as its name and gets two decimals.
    const MarketCategoryMo xy = warnlist::symbolFromCode(QStringLiteral("XY.Z"));
    EXPECT_EQ(xy.cn, QStringLiteral("XY"));
    EXPECT_EQ(xy.code, QStringLiteral("XY"));
    EXPECT_EQ(xy.exchange, QStringLiteral("Z"));
    EXPECT_EQ(xy.decimal, 2);
    // The code is what stands before the first dot and the exchange what follows the last, so the
    // middle part is lost.
    const MarketCategoryMo dotted = warnlist::symbolFromCode(QStringLiteral("A.B.C"));
    EXPECT_EQ(dotted.code, QStringLiteral("A"));
    EXPECT_EQ(dotted.exchange, QStringLiteral("C"));
    EXPECT_TRUE(warnlist::symbolFromCode(QStringLiteral("PLAIN")).exchange.isEmpty());
}

// Both codes are known to the fixture's symbols, with names of their own. Prices print with two
// decimals for the first and three for the second, which the row texts below depend on.
const QString kA = QStringLiteral("AAA.LST");
const QString kB = QStringLiteral("BBB.LST");

// Two empty classes give two suites over one fixture, which lets both lists have a test of the
// same name.
class PriceList : public ScreensTest {};
class IndicatorList : public ScreensTest {};

} // namespace

TEST_F(PriceList, NothingPendingShowsTheEmptyText)
{
    {
        PriceWarnListWidget list(&window);
        EXPECT_TRUE(showsEmpty(&list));
    }
    STWarn fired = priceWarnOn(kA, 1, 5 * kMillion, kWarnNoLowerBound);
    // The time alone hides this alert, as its state is left at the default. An alert with state 1
    // and no time stays listed with the reminded mark, as the grouping test shows.
    fired.warnTime = 1700000000;
    priceList({fired});
    PriceWarnListWidget list(&window);
    EXPECT_TRUE(list.shown().isEmpty());
    EXPECT_TRUE(showsEmpty(&list)) << "an alert fired by time is not listed";
}

TEST_F(PriceList, GroupsBySymbolInFirstSeenOrderWithTheirRows)
{
    // The first symbol comes back after the second. Its later alert joins the group already made,
    // so the groups follow the first appearance and the rows keep the list's order.
    priceList({priceWarnOn(kA, 1, 2350500000, kWarnNoLowerBound), priceWarnOn(kB, 2, kWarnNoUpperBound, 12 * kMillion),
               priceWarnOn(kA, 3, 2400 * kMillion, 2300 * kMillion, 1), priceWarnOn(QStringLiteral("XY.Z"), 4, 3 * kMillion, kWarnNoLowerBound)});
    PriceWarnListWidget list(&window);
    // The mark after the plus sign belongs to the alert with state 1. The last symbol is unknown,
    // so its name comes from its code and its price uses two decimals.
    EXPECT_EQ(groupsOf(&list),
              (QList<GroupView>{{kA, QStringLiteral("品种甲"), {QStringLiteral("价格大于 2350.50"), QStringLiteral("价格上限达到 2400.00，或下限达到 2300.00+已提醒")}},
                                {kB, QStringLiteral("品种乙"), {QStringLiteral("价格小于 12.000")}},
                                {QStringLiteral("XY.Z"), QStringLiteral("XY"), {QStringLiteral("价格大于 3.00")}}}));
    EXPECT_EQ(editIconOf(&list, 0, 0)->options().message, QStringLiteral("修改"));
}

TEST_F(PriceList, TheEditIconOpensTheEditPanelOnlyForAKnownSymbol)
{
    priceList({priceWarnOn(kA, 1, 2350500000, kWarnNoLowerBound), priceWarnOn(QStringLiteral("XY.Z"), 4, 3 * kMillion, kWarnNoLowerBound)});
    window.show();
    PriceWarnListWidget list(&window);
    list.resize(414, 400);
    // A child created after its parent was shown stays hidden until it is shown itself, and the
    // taps need a visible list.
    list.show();
    tap(editIconOf(&list, 1, 0));
    EXPECT_TRUE(popups().isEmpty()) << "a code the store does not know has nothing to edit";
    tap(editIconOf(&list, 0, 0));
    // Fatal, because the next line takes the first popup without a check.
    ASSERT_EQ(popups().size(), 1);
    CommonPopupPanel* popup = popups()[0];
    EXPECT_EQ(popup->options().title, QStringLiteral("价格预警"));
    EXPECT_EQ(popup->options().fWidth, 414);
    auto* panel = popup->findChild<PriceWarnPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->form().riseOn);
    // The stored 2350500000 divided by a million, so the panel starts from the alert's own bound.
    EXPECT_DOUBLE_EQ(panel->form().risePrice, 2350.5);
}

TEST_F(PriceList, FollowsTheManagerByNotificationAndByTheCountBeforeAPaint)
{
    window.show();
    PriceWarnListWidget list(&window);
    list.resize(414, 400);
    list.show();
    EXPECT_TRUE(showsEmpty(&list));
    // The list already exists at this point, so it can learn of the new alert only from the
    // manager.
    priceList({priceWarnOn(kA, 1, 5 * kMillion, kWarnNoLowerBound)});
    EXPECT_EQ(groupsOf(&list).size(), 1) << "the list reply's notification reloads";

    // Appended before the service answers: no notification, the next paint sees the count.
    PriceWarnMag::instance().requestAddWarn(priceWarnOn(kB, 0, kWarnNoUpperBound, 2 * kMillion));
    EXPECT_EQ(groupsOf(&list).size(), 1);
    // Paints at once. The paint only notices that the manager's count differs from what is shown
    // and leaves the rebuild to the event loop, since replacing rows while they are being painted
    // would pull widgets out from under the paint.
    list.repaint();
    EXPECT_EQ(groupsOf(&list).size(), 1) << "never rebuilt inside the paint";
    // Runs the rebuild that the paint put off.
    settle();
    const QList<GroupView> groups = groupsOf(&list);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[1].rows, QStringList{QStringLiteral("价格小于 2.000")});
}

TEST_F(IndicatorList, GroupsNamesAndTheEmptyText)
{
    {
        IndicatorWarnListWidget list(&window);
        EXPECT_TRUE(showsEmpty(&list));
    }
    // Checks a known type with its settings missing, next to the type 7 that has no name at all.
    STIndexWarn bare = indexWarnOn(kB, 2);
    bare.vtSetting.clear();
    indexList({indexWarnOn(kA, 1), bare, indexWarnOn(kA, 3, 7, 1), indexWarnOn(QString(), 4),
               indexWarnOn(QStringLiteral("XY.Z"), 5, 2)});
    IndicatorWarnListWidget list(&window);
    EXPECT_EQ(groupsOf(&list),
              (QList<GroupView>{{kA, QStringLiteral("品种甲"), {QStringLiteral("KDJ指标(9,3,3)"), QStringLiteral("未知指标(7)+已提醒")}},
                                {kB, QStringLiteral("品种乙"), {QStringLiteral("KDJ指标")}},
                                {QStringLiteral("XY.Z"), QStringLiteral("XY"), {QStringLiteral("MACD指标(9,3,3)")}}}))
        << "the alert without a code is left out";
    // The copy keeps all five alerts, including the one without a code, so its size must not be
    // taken for the number of rows, which is four.
    EXPECT_EQ(list.shownCopy().size(), 5);
    // An unknown code still gets a group on screen but no entry among the symbols.
    EXPECT_FALSE(list.symbols().contains(QStringLiteral("XY.Z")));
}

TEST_F(IndicatorList, TheEditIconOpensTheEditorOnTheStoredAlert)
{
    // A KDJ alert with K above 80 on day bars, and an RSI alert on the hour, which the period
    // list does not offer.
    STIndexWarn kdj = indexWarnOn(kA, 77);
    kdj.vtSetting = {14, 3, 5};
    // Comparison 1 is greater, 3 is less and 0 means not compared. The values are in millionths,
    // so -2500000 is -2.5.
    kdj.vtCmp = {{1, 80000000}, {0, 0}, {3, -2500000}};
    STIndexWarn rsi = indexWarnOn(kB, 80, 5);
    rsi.iTimeType = 4;
    rsi.vtSetting = {6, 12, 24};
    rsi.vtCmp = {{1, 70000000}, {0, 0}, {0, 0}};
    // First-seen order makes the groups kA, then XY.Z, then kB. That is why the RSI case below
    // uses group 2, though its alert is the fourth in the list.
    indexList({kdj, indexWarnOn(kA, 78, 7), indexWarnOn(QStringLiteral("XY.Z"), 79), rsi});
    signInAsVip(true);
    window.show();
    IndicatorWarnListWidget list(&window);
    list.resize(414, 400);
    list.show();
    // Row 1 of the first group is the type 7 alert, whose symbol is known; the next tap has a
    // known type but an unknown symbol. Either one is enough to keep the editor shut.
    tap(editIconOf(&list, 0, 1));
    tap(editIconOf(&list, 1, 0));
    EXPECT_TRUE(popups().isEmpty()) << "an unknown type or symbol opens nothing";

    struct Case {
        int group;
        const char* title;
        // A reference to one of the alerts above, which live until the end of the test.
        const STIndexWarn& stored;
        const char* period;
        QStringList cmps;
        QList<double> values;
    };
    for (const Case& c : {Case{0, "编辑 KDJ 警报", kdj, "日K", {"大于", "不比较", "小于"}, {80, 0.01, -2.5}},
                          Case{2, "编辑 RSI 警报", rsi, "1小时", {"大于", "不比较", "不比较"}, {70, 0.01, 0.01}}}) {
        SCOPED_TRACE(c.title);
        // Drops the request saved by the previous pass, so that a single one is expected each
        // time.
        sent.packets.clear();
        tap(editIconOf(&list, c.group, 0));
        ASSERT_EQ(popups().size(), 1);
        EXPECT_EQ(popups()[0]->options().title, QString::fromUtf8(c.title));
        auto* panel = popups()[0]->findChild<IndicatorAlertPanel*>();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isEdit());
        EXPECT_EQ(panel->existingWarnID(), std::optional<qint64>(c.stored.iWarnID));
        EXPECT_NE(panel->deleteButton(), nullptr);
        // Time type 5 reads as day bars and 4 as one hour. The hour has to show although the
        // choices do not include it, or saving could change the alert's period.
        EXPECT_EQ(panel->periodSelect()->text(), QString::fromUtf8(c.period));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(panel->paramField(i)->text(), QString::number(c.stored.vtSetting[i]));
            EXPECT_EQ(panel->comparisonSelect(i)->text(), c.cmps[i]);
            // A line that is not compared shows 0.01 even though its stored value is 0.
            EXPECT_DOUBLE_EQ(panel->lines().value(i).value, c.values[i]);
        }
        // Saved unchanged, the service gets the alert back as it holds it.
        panel->_onSaveClick();
        ASSERT_EQ(indexSets().size(), 1);
        const STIndexWarn out = indexSets()[0];
        EXPECT_EQ(out.iWarnID, c.stored.iWarnID);
        EXPECT_EQ(out.iTimeType, c.stored.iTimeType);
        EXPECT_EQ(out.vtSetting, c.stored.vtSetting);
        ASSERT_EQ(out.vtCmp.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(out.vtCmp[i].iCmpType, c.stored.vtCmp[i].iCmpType);
            // The 0.01 shown for an unused line must not leak into the request: the stored 0 is
            // expected back.
            EXPECT_EQ(out.vtCmp[i].iValue, c.stored.vtCmp[i].iValue);
        }
        // The popup closes through the event loop. If it were still there, the next pass would
        // find two.
        settle();
        EXPECT_TRUE(popups().isEmpty());
    }
}

TEST_F(IndicatorList, FollowsTheManagerByNotificationAndByTheCountBeforeAPaint)
{
    window.show();
    IndicatorWarnListWidget list(&window);
    list.resize(414, 400);
    list.show();
    indexList({indexWarnOn(kA, 1)});
    EXPECT_EQ(groupsOf(&list).size(), 1);
    // A trigger marks the row through the manager's notification.
    handle(reply(15, [](corekit::ByteBuffer& w) {
        // The same id as the alert already held, now with state 1, so the existing row is marked
        // and no second row appears.
        indexWarnOn(kA, 1, 3, 1).write(w);
        w.writeInt32(0).writeUint64(0).writeUint64(0);
    }));
    settle();
    // Reading with value() gives an empty group if there is none, so the check fails instead of
    // running past the end.
    EXPECT_EQ(groupsOf(&list).value(0).rows, QStringList{QStringLiteral("KDJ指标(9,3,3)+已提醒")});
}

TEST_F(ScreensTest, AnAlertFiringUnderItsOpenEditCardShowsItsDialogAboveTheCard)
{
    window.resize(1280, 720);
    window.show();
    // The alert starts with state 0 and the same id is used in the trigger and in the list after
    // it, so all three are about one alert.
    priceList({priceWarnOn(QStringLiteral("AAA.LST"), 7, 2400000000, kWarnNoLowerBound)});
    CommonPopupPanel::Options o;
    o.title = QStringLiteral("预警列表");
    o.fWidth = 414;
    auto* list = new WarnListWidget;
    CommonPopupPanel* listCard = CommonPopupPanel::push(&window, list, o);
    // The push can return null, and the rest of the test needs the card.
    ASSERT_NE(listCard, nullptr);
    settle();
    tap(editIconOf(list->priceList(), 0, 0));
    // The list's own card is the first popup, and the edit card opened from it the second.
    QTRY_COMPARE(popups().size(), 2);
    CommonPopupPanel* editCard = popups().last();
    ASSERT_NE(editCard->findChild<PriceWarnPanel*>(), nullptr);

    // The alert fires; the list the trigger asks for follows.
    handle(reply(5, [](corekit::ByteBuffer& w) {
        priceWarnOn(QStringLiteral("AAA.LST"), 7, 2400000000, kWarnNoLowerBound, 1).write(w);
        for (int i = 0; i < 9; ++i)
            w.writeUint64(2450000000);
    }));
    priceList({priceWarnOn(QStringLiteral("AAA.LST"), 7, 2400000000, kWarnNoLowerBound, 1)});
    settle();
    ASSERT_EQ(dialogs().size(), 1);
    OverlayDialog* dialog = dialogs()[0];
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(textsOf(dialog).value(0), QStringLiteral("预警已触发"));
    EXPECT_TRUE(editCard->isInserted() && editCard->isVisible()) << "the card stays open under the dialog";
    // Asks the window which widget lies at the centre of the dialog's card. Being visible is not
    // enough, since a dialog under the edit card would be visible too.
    QWidget* atCard = window.childAt(dialog->card()->mapTo(&window, dialog->card()->rect().center()));
    // The hit may be a label or button inside the card, so a descendant counts as well.
    EXPECT_TRUE(atCard == dialog->card() || dialog->card()->isAncestorOf(atCard)) << "the dialog lies on top";
    // The list behind both cards has been updated as well, without closing the card opened from
    // it.
    EXPECT_EQ(groupsOf(list->priceList()).value(0).rows, QStringList{QStringLiteral("价格大于 2400.00+已提醒")});

    // Its 确定 closes it, and the card under it takes clicks again.
    tap(dialog->button(QStringLiteral("确定")));
    // The dialog goes away through the event loop, so the checks have to wait for it.
    settle();
    EXPECT_TRUE(dialogs().isEmpty());
    auto* panel = editCard->findChild<PriceWarnPanel*>();
    // Found by its object name, so renaming the button breaks this lookup.
    QWidget* remove = panel->findChild<QWidget*>(QStringLiteral("alertSecondaryButton"));
    ASSERT_NE(remove, nullptr);
    // Anything still covering the card, even an invisible backdrop, would be returned here in
    // place of the button.
    QWidget* hit = window.childAt(remove->mapTo(&window, remove->rect().center()));
    EXPECT_TRUE(hit == remove || remove->isAncestorOf(hit)) << "nothing left lying over the card";
}

TEST_F(ScreensTest, TheListsTabsTellTheCleanUpWhichKind)
{
    window.show();
    WarnListWidget list(&window);
    list.resize(414, 600);
    list.show();
    // The height of 600 asked for above is more than the list allows, and Qt limits a resize to
    // the maximum.
    EXPECT_LE(list.maximumHeight(), 500);
    EXPECT_EQ(list.getCurrentTabIndex(), 0);
    EXPECT_TRUE(list.priceList()->isVisible());
    // A real click in the middle of the second tab, so the change goes through the tab bar's own
    // handling and not through a setter.
    QTest::mouseClick(list.tabs()->tabBar(), Qt::LeftButton, {}, list.tabs()->tabBar()->tabRect(1).center());
    EXPECT_EQ(list.getCurrentTabIndex(), 1);
    EXPECT_TRUE(list.indicatorList()->isVisible());
    EXPECT_TRUE(events().empty()) << "the list records no usage";
}
