// The alert panel with its two tabs, the indicator tab, the five indicator editors and the
// openers of the editors.
#include "app/alerts/indicatoralertpanels.h"
#include "app/alerts/indicatoralertview.h"
#include "app/alerts/pricealertview.h"
#include "app/alerts/pricewarnpanel.h"
#include "app/alerts/warnalertpanel.h"
#include "app/alerts/warnindicatoralertopener.h"
#include "app/alerts/warntabs.h"
#include "screensfixture.h"
#include "uikit/controls/customdropdownselect.h"
#include "uikit/controls/customtabbarwidget.h"
#include "uikit/controls/numberstepper.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

using namespace app;
using namespace alertstest;

namespace {

// Works the alert panel and the indicator editors as a user does, with clicks, picks and typed
// text, and checks what comes out: packets, toasts, usage records, popups and web pages. The tests
// share one symbol, gold with the code XAUUSD on GOODS, which turns up again in the usage records.
// An indicator editor is opened by name through its opener, found inside the popup by its base
// class and filled through its own selects and fields. After a save or a deletion the tests call
// settle() before they count popups.
MarketCategoryMo panelGold()
{
    MarketCategoryMo s({QStringLiteral("现货黄金"), QStringLiteral("XAUUSD"), QStringLiteral("GOODS")});
    s.DN = QStringLiteral("XAUUSD.GOODS");
    return s;
}

class AlertPanels : public ScreensTest {
protected:
    // The usage records of the alert page: their object and parameters.
    [[nodiscard]] QStringList tabEvents() const
    {
        QStringList out;
        // Records of other pages are skipped. The fields that are the same for both tabs are
        // checked right here, so callers compare just the tab names.
        for (const ordered_json& e : events())
            if (e.value("pn", std::string()) == "预警页") {
                EXPECT_EQ(e.value("opn", std::string()), "1");
                EXPECT_EQ(e.value("opp", std::string()), R"({"code":"XAUUSD","exchange":"GOODS"})");
                out << QString::fromStdString(e.value("opo", std::string()));
            }
        return out;
    }
    // An unknown name gives null. The edit flag and the id are independent: an edit without an id
    // can be opened, and the delete test relies on that.
    CommonPopupPanel* open(const QString& name, bool edit = false, std::optional<qint64> id = std::nullopt)
    {
        window.show();
        return openIndicatorAlertPanel(&window, name, panelGold(), edit, id);
    }
};

} // namespace

TEST_F(AlertPanels, RecordsTheTabOnOpeningAndOnEachNewTab)
{
    window.show();
    // On the stack and also a child of window, so it has to be destroyed first: a parent deletes
    // the children it still has.
    WarnAlertPanel panel(panelGold(), false, &window);
    panel.resize(414, 500);
    panel.show();
    EXPECT_EQ(tabEvents(), QStringList{QStringLiteral("价格预警")});
    panel.tabs()->setCurrentIndex(1);
    // Picks the tab that is already current and must add nothing, since a record stands for a
    // change of tab.
    panel.tabs()->setCurrentIndex(1);
    EXPECT_EQ(tabEvents(), (QStringList{QStringLiteral("价格预警"), QStringLiteral("指标预警")}));
    panel.tabs()->setCurrentIndex(0);
    EXPECT_EQ(tabEvents(), (QStringList{QStringLiteral("价格预警"), QStringLiteral("指标预警"), QStringLiteral("价格预警")}));
}

TEST_F(AlertPanels, HeightLimitAndTheBadgeThatTakesNoPresses)
{
    window.resize(414, 900);
    window.show();
    WarnAlertPanel popup(panelGold(), false, &window);
    popup.resize(414, 900);
    popup.show();
    QTest::qWait(1);
    EXPECT_LE(popup.height(), WarnAlertPanel::kMaxHeight);
    EXPECT_NE(popup.priceView()->findChild<QScrollArea*>(), nullptr) << "its pages scroll inside";
    {
        QWidget sideHost;
        // The second argument makes it a side panel, to which the popup's height limit does not
        // apply.
        WarnAlertPanel side(panelGold(), true, &sideHost);
        side.resize(414, 900);
        EXPECT_EQ(side.height(), 900) << "the side panel fills its height";
    }

    QWidget* badge = popup.tabs()->badge();
    auto* bar = popup.tabs()->tabBar();
    EXPECT_EQ(badge->parentWidget(), bar);
    EXPECT_EQ(badge->x(), WarnTabs::kBadgeLeft);
    // In tab bar coordinates, because the bar is the badge's parent. The same point therefore
    // serves for the click and for tabAt, and needs mapping just for the window's childAt.
    const QPoint onBadge = badge->geometry().center();
    // A press on the badge reaches the tab under it.
    QWidget* hit = window.childAt(bar->mapTo(&window, onBadge));
    ASSERT_EQ(hit, bar) << "the badge is not hit";
    // mouseClick delivers straight to the widget it is given, so the hit test above is what proves
    // that the badge lets presses through.
    QTest::mouseClick(hit, Qt::LeftButton, {}, onBadge);
    EXPECT_EQ(popup.tabs()->currentIndex(), bar->tabAt(onBadge));
    EXPECT_EQ(popup.tabs()->currentIndex(), 1);
}

TEST_F(AlertPanels, TheIndicatorTabOpensTheEditorForAVipAndThePaymentPageOtherwise)
{
    window.show();
    IndicatorAlertView view(panelGold(), &window);
    signInAsVip(false);
    // Calls the handler directly, as the view has not been shown yet. Without VIP the payment page
    // opens and no editor does.
    view.tapIndicator(QStringLiteral("MACD"));
    EXPECT_TRUE(popups().isEmpty());
    ASSERT_EQ(webPages.size(), 1);
    EXPECT_TRUE(webPages[0].endsWith(QStringLiteral("/vip_payment/index.html#/pc?p=desktop"))) << webPages[0].toStdString();

    signInAsVip(true);
    view.resize(414, 400);
    view.show();
    QWidget* row = view.findChild<QWidget*>(QStringLiteral("indicatorRow_MACD"));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    ASSERT_EQ(popups().size(), 1);
    EXPECT_EQ(popups()[0]->options().title, QStringLiteral("编辑 MACD 警报"));
    EXPECT_NE(popups()[0]->findChild<IndicatorMacdAlertPanel*>(), nullptr);
    EXPECT_EQ(webPages.size(), 1);
}

struct OpenerCase {
    const char* name;
    const char* panelClass; // none: nothing opens
};
void PrintTo(const OpenerCase& c, std::ostream* os) { *os << c.name; }

class Openers : public AlertPanels, public ::testing::WithParamInterface<OpenerCase> {};

TEST_P(Openers, TheNameChoosesTheEditorWhateverItsCase)
{
    const OpenerCase& c = GetParam();
    CommonPopupPanel* popup = open(QString::fromLatin1(c.name));
    if (!c.panelClass) {
        EXPECT_EQ(popup, nullptr);
        EXPECT_TRUE(popups().isEmpty());
        return;
    }
    ASSERT_NE(popup, nullptr);
    // The title repeats the name as it was passed, so macd stays in lower case although the editor
    // is chosen regardless of case.
    EXPECT_EQ(popup->options().title, QStringLiteral("编辑 ") + QString::fromLatin1(c.name) + QStringLiteral(" 警报"));
    EXPECT_EQ(popup->options().fWidth, 414);
    // Found through the common base class, which lets one test cover the five editors; className()
    // below then tells which one was opened.
    auto* panel = popup->findChild<IndicatorAlertPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_STREQ(panel->metaObject()->className(), c.panelClass);
    EXPECT_EQ(panel->deleteButton(), nullptr) << "a new alert has nothing to delete";
}

INSTANTIATE_TEST_SUITE_P(Names, Openers,
                         ::testing::Values(OpenerCase{"macd", "app::IndicatorMacdAlertPanel"},
                                           OpenerCase{"KDJ", "app::IndicatorKdjAlertPanel"},
                                           OpenerCase{"Boll", "app::IndicatorBollAlertPanel"},
                                           OpenerCase{"ma", "app::IndicatorMaAlertPanel"},
                                           OpenerCase{"RSI", "app::IndicatorRsiAlertPanel"},
                                           OpenerCase{"CCI", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlertPanels, TheRowsOfEachFamilyInTheirOrder)
{
    CommonPopupPanel* popup = open(QStringLiteral("MACD"));
    ASSERT_NE(popup, nullptr);
    auto* panel = popup->findChild<IndicatorAlertPanel*>();
    QStringList labels;
    // The labels share one object name and are gathered in child order, which the comparison below
    // depends on.
    for (QLabel* l : panel->findChildren<QLabel*>(QStringLiteral("indicatorFieldLabel")))
        labels << l->text();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("K线周期"), QStringLiteral("信号时间段"), QStringLiteral("慢速时间段"),
                                   QStringLiteral("快速时间段"), QStringLiteral("DIFF"), QStringLiteral("DEA"), QStringLiteral("MACD")}));
    EXPECT_EQ(panel->params(), (QList<int>{12, 26, 9}));
    EXPECT_EQ(panel->paramField(0)->text(), QStringLiteral("12"));
    EXPECT_EQ(panel->paramField(2)->text(), QStringLiteral("9"));
    EXPECT_EQ(panel->valueField(0)->text(), QStringLiteral("0.01"));
    EXPECT_EQ(panel->periodSelect()->text(), QStringLiteral("1分"));
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("indicatorSymbolLine"))->text(), QStringLiteral("现货黄金 XAUUSD"));
    EXPECT_LE(panel->maximumHeight(), 600);
}

TEST_F(AlertPanels, APeriodSendsItsCode)
{
    struct Pick {
        const char* label;
        int code;
    };
    for (const Pick pick : {Pick{"1分", 1}, Pick{"日K", 5}, Pick{"季K", 8}, Pick{"年K", 9}}) {
        CommonPopupPanel* popup = open(QStringLiteral("KDJ"));
        ASSERT_NE(popup, nullptr);
        auto* panel = popup->findChild<IndicatorAlertPanel*>();
        // Looks the label up in the editor's own table, so the test does not depend on the row a
        // period stands in. A missing label would give an index one past the last row.
        const int index = int(std::find_if(IndicatorAlertPanel::periods().begin(), IndicatorAlertPanel::periods().end(),
                                           [&](const auto& p) { return p.first == QString::fromUtf8(pick.label); }) -
                              IndicatorAlertPanel::periods().begin());
        panel->periodSelect()->showMenu();
        panel->periodSelect()->pickRow(index);
        EXPECT_EQ(panel->periodSelect()->text(), QString::fromUtf8(pick.label));
        // Condition 1 gets comparison row 1, which is sent as type 1, while condition 0 is left
        // alone and goes out as type 0.
        panel->comparisonSelect(1)->showMenu();
        panel->comparisonSelect(1)->pickRow(1);
        sent.packets.clear();
        panel->_onSaveClick();
        const QList<STIndexWarn> sets = indexSets();
        ASSERT_EQ(sets.size(), 1) << pick.label;
        EXPECT_EQ(sets[0].iTimeType, pick.code) << pick.label;
        EXPECT_EQ(sets[0].vtSetting, (QList<qint32>{9, 3, 3}));
        EXPECT_EQ(sets[0].vtCmp.value(1).iCmpType, 1);
        EXPECT_EQ(sets[0].vtCmp.value(1).iValue, 10000);
        EXPECT_EQ(sets[0].vtCmp.value(0).iCmpType, 0);
        settle();
        EXPECT_TRUE(popups().isEmpty()) << "a sent alert closes its editor";
    }
}

TEST_F(AlertPanels, DeleteNeedsAValidId)
{
    // Editing without an id: the delete button is there but has nothing to act on, so the click
    // shows a toast, sends no packet and leaves the popup open.
    CommonPopupPanel* popup = open(QStringLiteral("RSI"), true);
    ASSERT_NE(popup, nullptr);
    auto* panel = popup->findChild<IndicatorAlertPanel*>();
    ASSERT_NE(panel->deleteButton(), nullptr);
    panel->_onDeleteClick();
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("预警ID无效，无法删除")});
    EXPECT_TRUE(sent.withSubOp(13).isEmpty());
    settle();
    EXPECT_EQ(popups().size(), 1);

    // Opens while the first popup is still up, to show that a deletion closes just its own editor.
    auto* withId = open(QStringLiteral("RSI"), true, 31)->findChild<IndicatorAlertPanel*>();
    withId->_onDeleteClick();
    EXPECT_EQ(sent.withSubOp(13).size(), 1);
    settle();
    EXPECT_EQ(popups().size(), 1) << "only the deleted one's editor closed";
}

TEST_F(AlertPanels, ATypedParameterCountsBeforeTheFieldIsLeft)
{
    CommonPopupPanel* popup = open(QStringLiteral("MA"));
    ASSERT_NE(popup, nullptr);
    auto* panel = popup->findChild<IndicatorAlertPanel*>();
    // Picks a comparison first, so that the refusal further down can be put down to the typed 500
    // alone.
    panel->comparisonSelect(0)->showMenu();
    panel->comparisonSelect(0)->pickRow(3);
    QLineEdit* edit = panel->paramField(0)->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("500"));
    // The field still has the focus and has not limited its text yet, so params() gives 500 as
    // typed. The save has to check the range of 3 to 360 itself.
    EXPECT_EQ(panel->params(), QList<int>{500});
    panel->_onSaveClick();
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("周期不能大于360和小于3")});
    EXPECT_TRUE(sent.withSubOp(12).isEmpty());
    EXPECT_TRUE(events().empty()) << "a refused save records nothing";
    settle();
    EXPECT_EQ(popups().size(), 1) << "and stays open";

    // Leaving the field is what limits it, here from 500 down to 360.
    edit->clearFocus();
    EXPECT_EQ(panel->paramField(0)->text(), QStringLiteral("360"));
    EXPECT_EQ(panel->params(), QList<int>{360});
}

TEST_F(AlertPanels, ASavedAlertRecordsItsUsageAndCloses)
{
    struct Case {
        bool edit;
        const char* opt;
    };
    for (const Case c : {Case{false, "设置MA指标预警"}, Case{true, "修改MA指标预警"}}) {
        const size_t before = events().size();
        // The optional is spelled out because a plain 9 and nullopt have no common type for the
        // conditional operator.
        CommonPopupPanel* popup = open(QStringLiteral("MA"), c.edit, c.edit ? std::optional<qint64>(9) : std::nullopt);
        auto* panel = popup->findChild<IndicatorAlertPanel*>();
        panel->comparisonSelect(0)->showMenu();
        panel->comparisonSelect(0)->pickRow(1);
        panel->_onSaveClick();
        const std::vector<ordered_json> all = events();
        ASSERT_EQ(all.size(), before + 1);
        const ordered_json& e = all.back();
        EXPECT_EQ(e.value("pn", std::string()), "行情指标预警页");
        EXPECT_EQ(e.value("opn", std::string()), "1");
        EXPECT_EQ(e.value("opt", std::string()), c.opt);
        EXPECT_EQ(e.value("opo", std::string()), "现货黄金");
        EXPECT_EQ(e.value("opp", std::string()), R"({"code":"XAUUSD","exchange":"GOODS"})");
        EXPECT_EQ(indexSets().last().iWarnID, c.edit ? 9 : 0) << "an edit replaces its alert";
        settle();
        EXPECT_TRUE(popups().isEmpty());
    }
}

TEST_F(AlertPanels, PriceEditPanelOpener)
{
    window.show();
    // The LL suffix makes the product 64-bit: 2350 in millionths is 2350000000, more than a 32-bit
    // int can hold.
    STWarn w = priceWarn(5, 0, 2350 * 1000000LL);
    CommonPopupPanel* popup = openPriceWarnEditPanel(&window, panelGold(), w);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->options().title, QStringLiteral("价格预警"));
    EXPECT_EQ(popup->options().fWidth, 414);
    EXPECT_NE(popup->findChild<PriceWarnPanel*>(), nullptr);
}
