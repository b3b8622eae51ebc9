// The chart head: the stored unit map, the unit prompt and its run-wide memory, the rate
// subscription of spot gold and silver, the alert, name and search popups, the alert
// clean-up by tab, the usage events, and pictures of the head.
#include "../market/marketfixture.h"
#include "charttestsupport.h"

#include "app/account/loginpagerequest.h"
#include "app/chart/centerdialog.h"
#include "app/chart/chartboard.h"
#include "app/chart/chartcontrolkit.h"
#include "app/chart/focusquotecontroller.h"
#include "app/chart/head/chartheadquote.h"
#include "app/chart/head/chartheadwidget.h"
#include "app/chart/head/chartswitch.h"
#include "app/core/windowutil.h"
#include "app/market/socketfactory.h"
#include "candlegraph/core/klineglobal.h"
#include "corekit/sputil.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/popuppanel.h"
#include "support/memorychartboard.h"
#include "snapshotcheck.h"

#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QVBoxLayout>

using namespace app;
using namespace app::chart;
using corekit::SpUtil;

namespace {

// Taken from the widget, so the tests read and write the very entry that the head uses.
const QString kKey = QString::fromLatin1(ChartHeadWidget::kQuoteUnitKey);

// The DN has exactly two parts, code and exchange, so the displayed code is the code itself.
MarketCategoryMo headSymbolOf(const QString& cn, const QString& code, const QString& exchange, int decimal = 2)
{
    MarketCategoryMo m;
    m.cn = cn;
    m.code = code;
    m.exchange = exchange;
    m.decimal = decimal;
    m.DN = code + QLatin1Char('.') + exchange;
    return m;
}

// Symbols of the tests' own listed for the unit switch, so the run-wide unit memory and the
// quote caches hold nothing of the real ones.
const charttest::ListedForRmb kHeadSymbolsListed({QStringLiteral("XAUUSD.HEADA"), QStringLiteral("XAUUSD.HEADB"),
                                                  QStringLiteral("XAUUSD.HEADC"), QStringLiteral("XAGUSD.HEADC"),
                                                  QStringLiteral("XAUUSD.HEADSNAP0"), QStringLiteral("XAUUSD.HEADSNAP1")});

// A board whose alert list answers a chosen tab and that records the clean-ups.
class RecordingBoard : public testsupport::MemoryChartBoard {
public:
    // Read when the clean-up asks for it, so a test may change it while the panels are open.
    int tab = 0;
    QList<int> deleted;
    int warnListTabIndex(const QWidget*) const override { return tab; }
    // Records instead of deleting: an empty list after a prompt means that nothing was confirmed.
    void deleteInvalidWarns(int tabIndex) override { deleted << tabIndex; }
};

// Gives the head a shown window, a recording board and dependencies answered from the fixture's
// members. The head is built from make(), and its stored unit is there only after settle(); a
// prompt is found with dialogPage() and ended with answer().
class HeadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(1000, 720);
        new QVBoxLayout(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Installed before any head exists, since the head's popups take their contents and
        // answers from the board.
        ChartBoard::install(board);
    }
    void TearDown() override
    {
        // The head goes first, while the board, the handlers and the subscription manager it
        // points to are still there. Deleting null is harmless, so a test may delete it itself if
        // it then resets the pointer.
        delete head;
        ChartBoard::install(nullptr);
        LoginPageRequest::setHandler({});
        SkinMgr::setSkinIndex(0);
        // enableRmbPriceBySymbol() returns the map itself by reference, so the assignment puts the
        // whole run's memory back.
        ChartHeadWidget::enableRmbPriceBySymbol() = m_unitMemory;
    }
    // Neither stores nor owns the new head: the caller puts it in head for TearDown or deletes it.
    ChartHeadWidget* make(const MarketCategoryMo& symbol)
    {
        ChartHeadWidget::Args a;
        a.symbol = symbol;
        ChartHeadWidget::Deps d;
        d.usage = [this](const QString& opn, const QString& pn, const UsageEventArgs& e) {
            // The event's optional extra is unpacked into plain text, with an empty string when
            // there is none, so the tests can compare it directly.
            events << charttest::UsageEvent{opn, pn, e.mn, e.opo,
                                            QString::fromStdString(e.opp ? e.opp->get<std::string>() : std::string())};
        };
        // These read the members at the time of the call, so flipping signedIn or mini changes the
        // answer for a head already on screen.
        d.isSignedIn = [this] { return signedIn; };
        d.isMiniWindow = [this] { return mini; };
        d.subscriptions = &subs;
        auto* h = new ChartHeadWidget(std::move(a), &window, std::move(d));
        window.layout()->addWidget(h);
        return h;
    }
    // The unit read from the stored map comes one turn of the event loop after set-up.
    static void settle() { QTest::qWait(20); }
    // The default tells a missing key from a stored empty text.
    static QString stored() { return SpUtil::init().get<QString>(kKey, QStringLiteral("<none>")); }
    CenterDialogPage* dialogPage() const
    {
        // Null when no prompt is up, which is how the tests show that none was opened. A layer
        // that still fades out is found as well.
        auto* route = window.findChild<CenterModalPopupRoute*>();
        return route ? route->page() : nullptr;
    }
    // The name must be that of a label on the page; the result of the search is used unchecked.
    static QString textOf(CenterDialogPage* page, const char* name) { return page->findChild<QLabel*>(QLatin1String(name))->text(); }
    void answer(bool confirm)
    {
        CenterDialogPage* page = dialogPage();
        ASSERT_NE(page, nullptr);
        // Taps the button directly, then waits until the layer has left the window. Without that
        // wait the next dialogPage() could find the old, fading prompt in place of a new one.
        page->findChild<ChartTextButton*>(confirm ? QStringLiteral("centerTipsPositive") : QStringLiteral("centerTipsNegative"))->tap();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.findChild<CenterModalPopupRoute*>() == nullptr; }, 2000));
    }

    markettest::ScopedMarketState market; // first made, last gone
    // The run's unit memory, put back at the end: each test starts from what it found.
    const QHash<QString, bool> m_unitMemory = ChartHeadWidget::enableRmbPriceBySymbol();
    testkit::ScopedTestDirs dirs;
    // Swallows the subscription requests; quotes reach the head by hand through the socket
    // factory.
    QuoteSubscriptionManager subs{[](const QStringList&) {}};
    std::shared_ptr<RecordingBoard> board = std::make_shared<RecordingBoard>();
    QWidget window;
    ChartHeadWidget* head = nullptr;
    QList<charttest::UsageEvent> events;
    bool signedIn = true;
    bool mini = false;
};

} // namespace

TEST(ChartHeadUnitMap, ReadingAndWritingEntries)
{
    struct Row {
        const char* text;
        std::optional<bool> rmb; // none: the text is ignored
    };
    const QString code = QStringLiteral("XAUUSD.GOODS");
    // Only a value that comes to 1 means yuan: the number, the text "1", or 1.7 with its fraction
    // cut off. true, 2, null and 1e300 give false, as does an object without this code. Text that
    // is no JSON object gives no answer at all, which leaves the unit as it was.
    for (const Row& r : {Row{R"({"XAUUSD.GOODS":"1"})", true}, Row{R"({"XAUUSD.GOODS":1.0})", true}, Row{R"({"XAUUSD.GOODS":1})", true},
                         Row{R"({"XAUUSD.GOODS":1.7})", true}, Row{R"({"XAUUSD.GOODS":true})", false},
                         Row{R"({"XAUUSD.GOODS":"abc"})", false}, Row{R"({"XAUUSD.GOODS":2})", false},
                         Row{R"({"XAUUSD.GOODS":0})", false}, Row{R"({"XAUUSD.GOODS":null})", false},
                         Row{R"({"XAUUSD.GOODS":1e300})", false}, Row{R"({"XAGUSD.GOODS":1})", false}, Row{"[]", std::nullopt},
                         Row{"0", std::nullopt}, Row{"", std::nullopt}, Row{"{not json", std::nullopt}})
        EXPECT_EQ(ChartHeadWidget::readStoredUnit(QString::fromUtf8(r.text), code), r.rmb) << r.text;

    // A change rewrites the whole object and keeps the other symbols' entries.
    EXPECT_EQ(ChartHeadWidget::withStoredUnit(R"({"XAGUSD.GOODS":1,"XAUUSD.GOODS":0})", code, 1),
              QStringLiteral(R"({"XAGUSD.GOODS":1,"XAUUSD.GOODS":1})"));
    // Text that holds no object cannot be kept, so writing starts a fresh one with the single
    // entry.
    EXPECT_EQ(ChartHeadWidget::withStoredUnit("[]", code, 0), QStringLiteral(R"({"XAUUSD.GOODS":0})"));
    EXPECT_EQ(ChartHeadWidget::withStoredUnit("", code, 1), QStringLiteral(R"({"XAUUSD.GOODS":1})"));
}

TEST_F(HeadTest, TheStoredUnitFollowsTheFirstFrame)
{
    // Gold's 1 is stored as text and oil's as a number; both have to count.
    SpUtil::init().setString(kKey, QStringLiteral(R"({"XAUUSD.HEADA":"1","USOIL.HEADA":1})"));
    head = make(headSymbolOf(QStringLiteral("现货黄金"), "XAUUSD", "HEADA"));
    EXPECT_FALSE(head->unitIsRmb()) << "the first frame shows the run's memory";
    settle();
    EXPECT_TRUE(head->unitIsRmb());
    // The stored value also goes into the run's memory, so the next head for this symbol has it
    // from its first frame.
    EXPECT_TRUE(ChartHeadWidget::enableRmbPriceBySymbol().value(QStringLiteral("XAUUSD.HEADA")));
    // Gold is subscribed with the rate whatever the unit.
    EXPECT_EQ(head->quoteController()->holderKey(), QStringLiteral("chart"));
    EXPECT_EQ(head->quoteController()->primaryCode(), QStringLiteral("XAUUSD.HEADA"));
    EXPECT_EQ(head->quoteController()->secondaryCode(), std::optional<QString>(QStringLiteral("USDCNH.FXCM")));

    // A plain symbol: a stored 1 reaches its memory and flag, but there is no toggle, no
    // prompt, no unit change and no rate.
    delete head;
    head = make(headSymbolOf(QStringLiteral("美原油"), "USOIL", "HEADA", 3));
    settle();
    EXPECT_TRUE(head->unitIsRmb());
    EXPECT_FALSE(head->quoteController()->secondaryCode().has_value());
    // The state comes in as a real packet of type 714: the code, the state as one byte, then a
    // 32-bit number. The badge below proves that it arrived, so the missing toggle is down to the
    // symbol and not to a missing state.
    SocketFactory::instance().manager().receiveMsgPacket(markettest::packet(714, [](corekit::ByteBuffer& w) {
        w.writeString(QStringLiteral("USOIL.HEADA")).writeInt8(0).writeUint32(0);
    }));
    EXPECT_EQ(head->headerInfo()->badgeText(), QStringLiteral("交易中"));
    EXPECT_FALSE(head->headerInfo()->hasUnitToggle());
    head->promptToggleRmbPrice();
    EXPECT_EQ(dialogPage(), nullptr);
    // Asks for the opposite of the present unit and is refused all the same, because the symbol
    // has no toggle.
    head->setEnableRmbPrice(false);
    EXPECT_TRUE(head->unitIsRmb());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(HeadTest, ThePromptAppliesOrChangesNothing)
{
    // An entry for another symbol, there to show that cancelling leaves the text alone and that
    // applying keeps what it finds.
    SpUtil::init().setString(kKey, QStringLiteral(R"({"XAGUSD.GOODS":1})"));
    head = make(headSymbolOf(QStringLiteral("现货黄金"), "XAUUSD", "HEADB"));
    settle();
    ASSERT_FALSE(head->unitIsRmb());
    head->promptToggleRmbPrice();
    CenterDialogPage* page = dialogPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(textOf(page, "centerTipsTitle"), QStringLiteral("单位切换"));
    EXPECT_EQ(textOf(page, "centerTipsContent"), QStringLiteral("是否将单位从“美元/盎司”切换成“元/克”？"));
    answer(false);
    EXPECT_FALSE(head->unitIsRmb());
    EXPECT_EQ(stored(), QStringLiteral(R"({"XAGUSD.GOODS":1})"));
    // The default asked for is true, so false can only come from an entry in the map: gold is
    // remembered as dollars, not merely absent.
    EXPECT_FALSE(ChartHeadWidget::enableRmbPriceBySymbol().value(QStringLiteral("XAUUSD.HEADB"), true));
    EXPECT_TRUE(events.isEmpty());

    head->promptToggleRmbPrice();
    answer(true);
    // One confirmation has to reach all of these together: the flag, the label, the stored map and
    // a single usage event.
    EXPECT_TRUE(head->unitIsRmb());
    EXPECT_EQ(head->headerInfo()->unitText(), QStringLiteral("元/克"));
    EXPECT_EQ(stored(), QStringLiteral(R"({"XAGUSD.GOODS":1,"XAUUSD.HEADB":1})"));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].opn, QStringLiteral("1"));
    EXPECT_EQ(events[0].pn, QStringLiteral("行情详情页"));
    EXPECT_EQ(events[0].mn, QStringLiteral("功能块"));
    EXPECT_EQ(events[0].opo, QStringLiteral("价格换算"));
    // The event names the unit that was switched to, not the one left behind.
    EXPECT_EQ(events[0].opp, QStringLiteral(R"({"code":"XAUUSD","exchange":"HEADB","change":"元/克"})"));
    // The rate belonged to gold's subscription before the switch, and applying the unit must not
    // lose it.
    EXPECT_EQ(head->quoteController()->secondaryCode(), std::optional<QString>(QStringLiteral("USDCNH.FXCM")));
    EXPECT_TRUE(head->quoteController()->hasSubscription());

    // Back, from the other side of the prompt; applying the unit it holds does nothing.
    head->promptToggleRmbPrice();
    EXPECT_EQ(textOf(dialogPage(), "centerTipsContent"), QStringLiteral("是否将单位从“元/克”切换成“美元/盎司”？"));
    answer(true);
    EXPECT_EQ(events.last().opp, QStringLiteral(R"({"code":"XAUUSD","exchange":"HEADB","change":"美元/盎司"})"));
    EXPECT_EQ(stored(), QStringLiteral(R"({"XAGUSD.GOODS":1,"XAUUSD.HEADB":0})"));
    // The head already shows dollars, so this returns without an event and the count stays at the
    // two real switches.
    head->setEnableRmbPrice(false);
    EXPECT_EQ(events.size(), 2);
}

TEST_F(HeadTest, ASecondHeadStartsWithTheUnitAppliedBefore)
{
    const MarketCategoryMo gold = headSymbolOf(QStringLiteral("现货黄金"), "XAUUSD", "HEADC");
    head = make(gold);
    settle();
    // Applies the unit without the prompt, which is only the way there from a tap.
    head->setEnableRmbPrice(true);
    delete head;
    // Until the next head is made, TearDown would otherwise delete the old one a second time.
    head = nullptr;
    // Even without the stored map the run remembers.
    SpUtil::init().remove(kKey);
    head = make(gold);
    // Asked before the event loop turns, so the answer can only come from the run's memory. The
    // second check, after settle(), shows that a missing stored entry does not overwrite it.
    EXPECT_TRUE(head->unitIsRmb());
    settle();
    EXPECT_TRUE(head->unitIsRmb());

    // Switching the head to silver: the unit follows silver's entry, the quote row starts over.
    SpUtil::init().setString(kKey, QStringLiteral(R"({"XAGUSD.HEADC":0})"));
    // Changes a copy of the present arguments and hands it back, so everything except the symbol
    // stays as it was.
    ChartHeadWidget::Args a = head->args();
    a.symbol = headSymbolOf(QStringLiteral("现货白银"), "XAGUSD", "HEADC", 3);
    head->updateWidget(a);
    EXPECT_EQ(head->quoteDisplay()->objectName(), QStringLiteral("chartHeadQuote_XAGUSD.HEADC"));
    // The old display is gone when the call returns, not just hidden, so it cannot go on taking
    // gold's quotes.
    EXPECT_EQ(head->findChildren<ChartHeadQuoteDisplay*>().size(), 1);
    EXPECT_EQ(head->quoteDisplay()->view().price, QStringLiteral("--"));
    // Asked without settle(), so gold's yuan must not show for silver even in the first frame.
    EXPECT_FALSE(head->unitIsRmb());
    EXPECT_EQ(head->quoteController()->primaryCode(), QStringLiteral("XAGUSD.HEADC"));
    EXPECT_EQ(head->quoteController()->secondaryCode(), std::optional<QString>(QStringLiteral("USDCNH.FXCM")));
    // The side strip goes back to its first tab without calling the owner.
    const int builds = head->tabView()->buildCount();
    head->switchToFirstTab();
    EXPECT_EQ(head->tabView()->currentIndex(), 0);
    // An unchanged count means that the strip was moved back and no tab was built again.
    EXPECT_EQ(head->tabView()->buildCount(), builds);
}

TEST_F(HeadTest, AStoredReadForTheOldSymbolDoesNotReachTheNewOne)
{
    SpUtil::init().setString(kKey, QStringLiteral(R"({"XAUUSD.HEADA":1})"));
    head = make(headSymbolOf(QStringLiteral("现货黄金"), "XAUUSD", "HEADA"));
    // Switched before the event loop turns: gold's read lands after silver is shown.
    ChartHeadWidget::Args a = head->args();
    a.symbol = headSymbolOf(QStringLiteral("现货白银"), "XAGUSD", "HEADC", 3);
    head->updateWidget(a);
    settle();
    // The late read is filed under the symbol it was made for. Gold's memory turns true, as the
    // next line shows, while the flag of the head, now silver, is left alone.
    EXPECT_FALSE(head->unitIsRmb());
    EXPECT_TRUE(ChartHeadWidget::enableRmbPriceBySymbol().value(QStringLiteral("XAUUSD.HEADA")));
}

TEST_F(HeadTest, AlertTapSignedOutOpensTheLoginPageOnly)
{
    QList<QWidget*> logins;
    // Keeps each context it is called with, so one comparison checks both the number of requests
    // and the widget passed.
    LoginPageRequest::setHandler([&](QWidget* context) { logins << context; });
    signedIn = false;
    head = make(headSymbolOf(QStringLiteral("现货黄金"), "XAUUSD", "HEADA"));
    head->onWarnTap();
    EXPECT_EQ(logins, QList<QWidget*>{head});
    // The sign-in check comes before everything else: a signed-out tap counts as no use of the
    // alert and builds no panel.
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(head->alertPopup(), nullptr);
}

TEST_F(HeadTest, AlertPanelListAndTheCleanUpByTab)
{
    head = make(headSymbolOf(QStringLiteral("现货黄金"), "XAUUSD", "HEADA"));
    head->onWarnTap();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].opo, QStringLiteral("预警"));
    EXPECT_EQ(events[0].mn, QStringLiteral("功能块"));
    EXPECT_EQ(events[0].opp, QStringLiteral(R"({"code":"XAUUSD","exchange":"HEADA"})"));
    ASSERT_NE(head->alertPopup(), nullptr);
    EXPECT_EQ(head->alertPopup()->options().title, QStringLiteral("预警"));
    EXPECT_EQ(head->alertPopup()->options().fWidth, 414);
    // The alert panel opens 100 px left of the centre and its list 100 px right of it, so the
    // second does not lie squarely on the first.
    EXPECT_EQ(head->alertPopup()->options().centerOffset, std::optional<QPointF>(QPointF(-100, 0)));
    ASSERT_NE(head->alertListEntry(), nullptr);
    // The list is reached through an entry in the alert panel, so that panel has to be open first.
    QTest::mouseClick(head->alertListEntry(), Qt::LeftButton, {}, head->alertListEntry()->rect().center());
    ASSERT_NE(head->alertListPopup(), nullptr);
    EXPECT_EQ(head->alertListPopup()->options().title, QStringLiteral("预警列表"));
    EXPECT_EQ(head->alertListPopup()->options().centerOffset, std::optional<QPointF>(QPointF(100, 0)));

    struct Row {
        int tab;
        const char* text;
        bool confirm;
    };
    // Tab 0 asks about price alerts, tab 1 about indicator alerts, and the last row declines. The
    // board gets the very tab that the question was about, or no call.
    for (const Row& r : {Row{0, "是否清除所有已触发过的价格预警？", true}, Row{1, "是否清除所有已触发过的指标预警？", true},
                         Row{1, "是否清除所有已触发过的指标预警？", false}}) {
        // Set before the click, because the wording of the prompt already depends on it.
        board->tab = r.tab;
        board->deleted.clear();
        QTest::mouseClick(head->cleanEntry(), Qt::LeftButton, {}, head->cleanEntry()->rect().center());
        CenterDialogPage* page = dialogPage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(textOf(page, "centerTipsTitle"), QStringLiteral("温馨提醒"));
        EXPECT_EQ(textOf(page, "centerTipsContent"), QString::fromUtf8(r.text));
        answer(r.confirm);
        EXPECT_EQ(board->deleted, r.confirm ? QList<int>{r.tab} : QList<int>{}) << r.tab;
    }
    // In the mini window both panels open centred.
    mini = true;
    // The head reads the flag again when it opens a panel, so the change counts without making a
    // new head.
    head->onWarnTap();
    EXPECT_EQ(head->alertPopup()->options().centerOffset, std::optional<QPointF>(QPointF(0, 0)));
    head->showWarnListDesktop();
    EXPECT_EQ(head->alertListPopup()->options().centerOffset, std::optional<QPointF>(QPointF(0, 0)));
}

TEST_F(HeadTest, NameAndSearchPopups)
{
    head = make(headSymbolOf(QStringLiteral("现货黄金"), "XAUUSD", "HEADA"));
    head->headerInfo()->tapName();
    ASSERT_NE(head->namePopup(), nullptr);
    EXPECT_EQ(head->namePopup()->options().title, QStringLiteral("自选"));
    EXPECT_EQ(head->namePopup()->options().fWidth, 414);
    auto* list = head->namePopup()->findChild<QLabel*>(QStringLiteral("chartBoardPlaceholder"));
    // The board's list is a placeholder label here; the box around it has the fixed height of 500.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->parentWidget()->height(), 500);
    // The same head opens the search twice: 514 px wide in a normal window, then 414 in the mini
    // window.
    for (bool narrow : {false, true}) {
        mini = narrow;
        head->onSearchTap();
        ASSERT_NE(head->searchPopup(), nullptr);
        EXPECT_EQ(head->searchPopup()->options().title, QStringLiteral("搜索"));
        EXPECT_EQ(head->searchPopup()->options().fWidth, narrow ? 414 : 514);
    }
    EXPECT_TRUE(events.isEmpty());
}

namespace {

// One width to try. With mini set the head is also told that it sits in the mini window, which
// changes the buttons it has and not only its room.
struct HeadWidthCase {
    int page; // the detail page's width; the head sits 12 px inside it on each side
    bool mini;
};

// A piece of the head as a test sees it: where it stands and how much room its text would need. A
// textWidth of 0 makes the width check pass, which also suits a name that may be shortened on
// purpose.
struct NamedRect {
    QString name;
    QRect rect;       // in the head's coordinates
    int textWidth;    // what the text needs, 0 for an icon
};

// Lists what the header shows at the moment. Text rectangles are moved from the info's coordinates
// into the head's, so they can be compared with the buttons.
QList<NamedRect> headerRects(ChartHeadWidget* head)
{
    ChartHeadHeaderInfo* info = head->headerInfo();
    const QPoint at = info->mapTo(head, QPoint(0, 0));
    QList<NamedRect> out{{QStringLiteral("name"), info->nameRect().translated(at), 0},
                         {QStringLiteral("time"), info->timeRect().translated(at),
                          QFontMetrics(headTimeFont()).horizontalAdvance(info->shownQuoteTimeText())},
                         {QStringLiteral("badge"), info->badgeRect().translated(at),
                          QFontMetrics(headBadgeFont()).horizontalAdvance(info->badgeText())},
                         {QStringLiteral("unit"), info->unitRect().translated(at), 0}};
    // Pieces that gave way for lack of room have no width. They are dropped, or their empty
    // rectangles would fail the check against the edge.
    out.erase(std::remove_if(out.begin(), out.end(), [](const NamedRect& r) { return r.rect.width() <= 0; }), out.end());
    ChartHeadActions* a = head->actions();
    // The full screen button and the layout menu may be null, and isVisible() leaves out a button
    // that is there but hidden.
    for (QWidget* w : {a->alertButton(), a->searchButton(), a->favoriteButton(), a->fullscreenButton(), a->layoutMenu()})
        if (w && w->isVisible())
            out << NamedRect{w->objectName(), QRect(w->mapTo(head, QPoint(0, 0)), w->size()), 0};
    return out;
}

// The quote row's texts where they stand now, in the head's coordinates.
QList<NamedRect> quoteRects(ChartHeadWidget* head)
{
    ChartHeadQuoteDisplay* d = head->quoteDisplay();
    const ChartHeadQuoteView& v = d->view();
    const ChartHeadQuoteLayout& l = d->rowLayout();
    // Measured from the scrolled content and not from the viewport, so the rectangles move along
    // when the row is scrolled.
    const QPoint at = d->widget()->mapTo(head, QPoint(0, 0));
    // The texts are measured here in the font of each piece. These sizes have to follow the
    // display's own, or the widths compared say nothing.
    QList<NamedRect> out{{QStringLiteral("price"), l.price.translated(at), QFontMetrics(digitFont(28, 700)).horizontalAdvance(v.price)},
                         {QStringLiteral("percent"), l.percent.translated(at), QFontMetrics(digitFont(15, 600)).horizontalAdvance(v.percent)},
                         {QStringLiteral("change"), l.change.translated(at), QFontMetrics(digitFont(15, 700)).horizontalAdvance(v.riseFall)}};
    const QFontMetrics fm(digitFont(12));
    for (int i = 0; i < v.items.size(); ++i) {
        out << NamedRect{v.items[i].name, l.labels[i].translated(at), fm.horizontalAdvance(v.items[i].name)};
        // The suffix matters: the check after scrolling picks the values out by it.
        out << NamedRect{v.items[i].name + QStringLiteral(" value"), l.values[i].translated(at), fm.horizontalAdvance(v.items[i].value)};
    }
    return out;
}

// The widget's full size, not cut by its parents. The second argument must be an ancestor, as
// mapTo() requires.
QRect shownRect(QWidget* w, QWidget* in) { return {w->mapTo(in, QPoint(0, 0)), w->size()}; }

// Three rules for a set of pieces: each lies inside the shown area, each is as wide as its text,
// and no two overlap. Starting j at i + 1 takes each pair once. Neighbours may touch: 0..9 and
// 10..19 do not intersect.
void expectApartAndWhole(const QList<NamedRect>& rects, const QRect& shown)
{
    for (int i = 0; i < rects.size(); ++i) {
        const NamedRect& r = rects[i];
        EXPECT_TRUE(shown.contains(r.rect)) << r.name.toStdString() << " is cut by the edge";
        EXPECT_GE(r.rect.width(), r.textWidth) << r.name.toStdString() << " is cut";
        for (int j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(r.rect.intersects(rects[j].rect)) << r.name.toStdString() << " runs into " << rects[j].name.toStdString();
    }
}

} // namespace

// Spot gold trading, in yuan, with a quote and a layout menu: the widest header the head shows.
TEST_F(HeadTest, NothingOverlapsOrIsCutFromTheMiniWindowToAWidePage)
{
    const MarketCategoryMo gold = headSymbolOf(QStringLiteral("现货黄金"), "XAUUSD", "HEADA");
    // 12 px on either side, so the head is 24 px narrower than the page: a page of 364 px leaves
    // it 340.
    window.layout()->setContentsMargins(12, 0, 12, 0);
    // 364 and 464: the market page of a 900 and a 1000 px window (the list at its least).
    const HeadWidthCase cases[] = {{414, true}, {364, false}, {376, false}, {414, false}, {448, false}, {464, false}, {600, false}, {800, false}, {1280, false}};
    for (const HeadWidthCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.page << " px" << (c.mini ? ", mini window" : ""));
        mini = c.mini;
        // Two sources are kept in step: the dependency that the head asks, and the process-wide
        // flag for code that asks WindowUtil.
        WindowUtil::instance().setMiniWindows(c.mini);
        head = make(gold);
        // The arguments are copied, given a layout callback and passed back; the layout menu
        // depends on that callback.
        head->updateWidget([&] {
            ChartHeadWidget::Args args = head->args();
            args.onLayout = [](int) {};
            return args;
        }());
        settle();
        // Yuan is applied after settle(), when the read of the stored unit is over, and the rate
        // that follows makes the longer converted row.
        head->setEnableRmbPrice(true);
        charttest::deliverQuote(gold.fullCode(), 2345.67, 2330);
        charttest::deliverQuote(QStringLiteral("USDCNH.FXCM"), 7.2, 7.19);
        charttest::deliverTradeState(gold.fullCode(), 0);
        // Resized after the contents have arrived, so the test covers a live head that has to lay
        // itself out again.
        window.resize(c.page, 300);
        QTest::qWait(50);
        // Fatal checks that the header really is at its fullest and the head at its expected
        // width; without them the tests below could pass on an emptier head.
        ASSERT_TRUE(head->headerInfo()->hasUnitToggle());
        ASSERT_FALSE(head->headerInfo()->quoteTimeText().isEmpty());
        ASSERT_EQ(head->width(), c.page - 24);
        QWidget* header = head->headerInfo()->parentWidget();
        ASSERT_EQ(header->width(), head->width());
        expectApartAndWhole(headerRects(head), QRect(header->mapTo(head, QPoint(0, 0)), header->size()));
        // Every button at its own size, the layout menu among them.
        ASSERT_TRUE(head->actions()->layoutMenu());
        // Direct children only, as the parts inside a button have no size of their own to keep
        // here.
        for (QWidget* w : head->actions()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
            EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
        }
        // The buttons give up their texts, the badge and the time go, then the layout menu its
        // text; the name is cut short (never below two characters) before the unit toggle goes,
        // and the code stays whole.
        ChartHeadHeaderInfo* info = head->headerInfo();
        // Either the whole name or at least two of its characters with an ellipsis (0x2026), such
        // as 现货…, which is where the 3 comes from.
        const QString shownName = info->shownNameText();
        EXPECT_TRUE(info->showsCode());
        EXPECT_TRUE(shownName == gold.cn || (shownName.size() >= 3 && shownName.startsWith(gold.cn.left(2)) && shownName.endsWith(QChar(0x2026))))
            << shownName.toStdString();
        // Below 448 px a normal window may shorten the name and drop the toggle, so nothing is
        // asked there. The mini window must keep both even at 414.
        if (c.page >= 448 || c.mini) {
            EXPECT_EQ(shownName, gold.cn);
            EXPECT_FALSE(info->unitRect().isNull()) << "the unit toggle is shown";
        }
        // From 600 px on the time stands in full; narrower heads may leave out its date, which the
        // check on the ending allows.
        if (c.page >= 600) {
            EXPECT_EQ(head->headerInfo()->shownQuoteTimeText(), head->headerInfo()->quoteTimeText());
        }
        // A shortened time is the same clock reading, its date left out.
        EXPECT_TRUE(head->headerInfo()->quoteTimeText().endsWith(head->headerInfo()->shownQuoteTimeText()));
        if (c.page >= 800) {
            EXPECT_FALSE(head->actions()->isCompact()) << "room for the buttons' texts";
        }
        // The quote row: whole in its line, and what lies past the edge is scrolled to by the wheel.
        ChartHeadQuoteDisplay* d = head->quoteDisplay();
        // Checked against the whole content of the scroll area, so pieces past the visible edge
        // still count as long as the row itself does not cut them.
        expectApartAndWhole(quoteRects(head), shownRect(d->widget(), head));
        // From 448 px on every field fits without scrolling; narrower, a field at the edge is
        // left out whole rather than drawn cut.
        if (c.page >= 448) {
            EXPECT_LE(d->rowLayout().width, d->viewport()->width());
        }
        // A field, label and value together, is drawn only if it lies wholly in view. With the row
        // scrolled by 50 in a viewport of 340 px that means from x = 50 to 389; a field reaching
        // 390 must be reported as not shown.
        const auto expectDrawnWhole = [&] {
            const int offset = d->horizontalScrollBar()->value();
            const ChartHeadQuoteLayout& l = d->rowLayout();
            for (int i = 0; i < l.labels.size(); ++i) {
                const QRect field = l.labels[i].united(l.values[i]);
                if (d->isPieceShown(field)) {
                    EXPECT_GE(field.left() - offset, 0) << i;
                    EXPECT_LE(field.right() - offset, d->viewport()->width() - 1) << i;
                } else {
                    EXPECT_TRUE(field.left() < offset || field.right() - offset > d->viewport()->width() - 1) << i;
                }
            }
            // The price may be missing only after scrolling; at rest it has to be in view.
            EXPECT_TRUE(d->isPieceShown(l.price) || offset > 0);
        };
        expectDrawnWhole();
        // The scroll range is exactly the overflow: a row of 420 px in a viewport of 340 can move
        // by 80, and a row that fits by nothing.
        const int over = d->rowLayout().width - d->viewport()->width();
        EXPECT_EQ(d->horizontalScrollBar()->maximum(), std::max(0, over));
        // Up to ten notches of an ordinary vertical wheel, -120 each, have to carry the row
        // sideways to its end. When nothing overflows the loop does not run.
        for (int i = 0; i < 10 && over > 0; ++i) {
            const QPointF mid(d->viewport()->width() / 2.0, 24);
            QWheelEvent wheel(mid, d->viewport()->mapToGlobal(mid), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            // sendEvent() delivers at once, so the scroll bar has moved before the next round.
            QCoreApplication::sendEvent(d->viewport(), &wheel);
        }
        expectDrawnWhole();
        const QList<NamedRect> quote = quoteRects(head);
        // This time the viewport is the measure: once scrolled to the end, even the last value has
        // to lie left of its right edge.
        const QRect shown = shownRect(d->viewport(), head);
        for (const NamedRect& r : quote) {
            if (r.name.endsWith(QStringLiteral("value"))) {
                EXPECT_LE(r.rect.right(), shown.right()) << r.name.toStdString() << " is out of reach";
            }
        }
        // Leaves the window empty, so the next head has the layout to itself, and resets the
        // pointer for TearDown.
        delete head;
        head = nullptr;
    }
    // This flag belongs to the whole process, and TearDown does not reset it.
    WindowUtil::instance().setMiniWindows(false);
}

// Live quotes repaint the head's rows; after the first none of its widgets is made or dropped.
TEST_F(HeadTest, AQuoteBuildsNoWidgets)
{
    const MarketCategoryMo gold = headSymbolOf(QStringLiteral("现货黄金"), "XAUUSD", "HEADB");
    head = make(gold);
    settle();
    head->setEnableRmbPrice(true);
    // The first quote and state may still build something, so they come before the list of objects
    // is taken.
    charttest::deliverQuote(gold.fullCode(), 2345.67, 2330);
    charttest::deliverTradeState(gold.fullCode(), 0);
    // Carries out the deletions still pending from set-up; otherwise they would take place later
    // and look like widgets dropped by a quote.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QObject*> before = head->findChildren<QObject*>();
    // A QPointer turns null when its object is destroyed, so a drop is noticed even if a new
    // object takes the same address.
    QList<QPointer<QObject>> alive(before.begin(), before.end());
    // Above the previous close of 2330, below it and above again, so the row changes its sign,
    // colour and arrow on the way.
    for (const double p : {2350.5, 2320.0, 2340.25})
        charttest::deliverQuote(gold.fullCode(), p, 2330);
    // The first rate quote counts as well, although it turns the row from dollars to yuan.
    charttest::deliverQuote(QStringLiteral("USDCNH.FXCM"), 7.2, 7.19);
    // Lets a widget released with deleteLater() during the quotes really go, so that the pointers
    // show it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QObject>& c : alive)
        EXPECT_FALSE(c.isNull()) << "a quote dropped a widget";
    const QList<QObject*> after = head->findChildren<QObject*>();
    // Compared as sets, since the order of the children is of no concern; an object added by a
    // quote shows up as a difference.
    EXPECT_EQ(QSet<QObject*>(after.begin(), after.end()), QSet<QObject*>(before.begin(), before.end())) << "a quote made widgets";
    // The row has to be current as well as unchanged in its widgets: 2340.25 / 31.1035 * 7.2 gives
    // 541.73.
    EXPECT_EQ(head->quoteDisplay()->view().price, QString::number(2340.25 / 31.1035 * 7.2, 'f', 2));
}

// The parameter is the skin index, 0 for light and 1 for dark; the names of pictures and tests
// follow it.
class HeadSnapshot : public HeadTest, public ::testing::WithParamInterface<int> {};

TEST_P(HeadSnapshot, GoldInBothUnitsAndAPlainSymbol)
{
    // Set before the window's palette and the heads are made, as both take their colours from the
    // current skin. TearDown goes back to 0.
    SkinMgr::setSkinIndex(GetParam());
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, SkinMgr::surface());
    window.setPalette(pal);
    // An exchange per skin: the run remembers the unit the other picture applied.
    const QString exchange = QStringLiteral("HEADSNAP") + QString::number(GetParam());
    const MarketCategoryMo gold = headSymbolOf(QStringLiteral("现货黄金"), "XAUUSD", exchange);
    // Three heads live side by side here, so they are kept in this list; head stays null and
    // TearDown has none to delete.
    QList<ChartHeadWidget*> heads;
    // Gold twice, once left in dollars and once put into yuan, and oil as the symbol without a
    // toggle.
    for (const MarketCategoryMo& s : {gold, gold, headSymbolOf(QStringLiteral("美原油"), "USOIL", exchange, 3)})
        heads << make(s);
    auto deliver = [](const QString& code, double price, double histClose) {
        SocketFactory::instance().manager().receiveMsgPacket(
            markettest::packet(10005, [&](corekit::ByteBuffer& w) { markettest::writeQuote(w, code, price, histClose); }));
    };
    // The read of the stored unit must be over before a unit is applied, or it would still arrive
    // afterwards.
    settle();
    // Only the second head is switched. The first shows the same symbol and has to keep its
    // dollars, because the shared memory is taken up when a head is set up and does not push
    // itself onto others.
    heads[1]->setEnableRmbPrice(true);
    deliver(QStringLiteral("XAUUSD.") + exchange, 2345.67, 2330);
    deliver(QStringLiteral("USDCNH.FXCM"), 7.2, 7.19);
    deliver(QStringLiteral("USOIL.") + exchange, 71.234, 72.5);
    for (const auto& [code, state] : {std::pair{QStringLiteral("XAUUSD."), 0}, std::pair{QStringLiteral("USOIL."), 2}})
        SocketFactory::instance().manager().receiveMsgPacket(markettest::packet(714, [&](corekit::ByteBuffer& w) {
            // The loop gives the code up to its dot, and the exchange of this skin completes it to
            // match the heads.
            w.writeString(code + exchange).writeInt8(state).writeUint32(0);
        }));
    window.resize(960, 3 * 130);
    QTRY_VERIFY(!heads[0]->unitIsRmb() && heads[1]->unitIsRmb());
    // One gold quote serves both heads: 2345.67 / 31.1035 * 7.2 = 542.99 in the one that converts.
    EXPECT_EQ(heads[1]->quoteDisplay()->view().price, QString::number(2345.67 / 31.1035 * 7.2, 'f', 2));
    EXPECT_TRUE(heads[1]->headerInfo()->hasUnitToggle());
    EXPECT_FALSE(heads[2]->headerInfo()->hasUnitToggle());
    const QString path = testkit::saveSnapshot(&window, QStringLiteral("chart_head_widget_") + (GetParam() ? "dark" : "light"));
    EXPECT_FALSE(path.isEmpty());
    // They go while the board and the subscription manager are still in place, as TearDown does
    // not know of them.
    qDeleteAll(heads);
}

// The head at the mini window's width, the page of a 900 px window, a narrow page and a wide
// one: the name (cut short at 900 px) and the code read on the skin's surface.
TEST_P(HeadSnapshot, GoldFromTheMiniWindowToAWidePage)
{
    SkinMgr::setSkinIndex(GetParam());
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, SkinMgr::surface());
    window.setPalette(pal);
    window.layout()->setContentsMargins(12, 0, 12, 0);
    const MarketCategoryMo gold = headSymbolOf(QStringLiteral("现货黄金"), "XAUUSD", QStringLiteral("HEADSNAP") + QString::number(GetParam()));
    for (const HeadWidthCase& c : {HeadWidthCase{414, true}, HeadWidthCase{364, false}, HeadWidthCase{600, false}, HeadWidthCase{1280, false}}) {
        SCOPED_TRACE(testing::Message() << c.page << " px");
        mini = c.mini;
        // Both answers to the mini window question are set before the head is made, as in the test
        // of the widths.
        WindowUtil::instance().setMiniWindows(c.mini);
        head = make(gold);
        head->updateWidget([&] {
            ChartHeadWidget::Args args = head->args();
            args.onLayout = [](int) {};
            return args;
        }());
        settle();
        charttest::deliverQuote(gold.fullCode(), 2345.67, 2330);
        charttest::deliverTradeState(gold.fullCode(), 0);
        window.resize(c.page, 130);
        QTest::qWait(100);
        // The page width and the skin go into the name, so the eight pictures of the two runs do
        // not overwrite each other.
        const QImage shot = testkit::grabSnapshot(&window, QStringLiteral("chart_head_%1_%2").arg(c.page).arg(GetParam() ? "dark" : "light"));
        ASSERT_FALSE(shot.isNull());
        ChartHeadHeaderInfo* info = head->headerInfo();
        const QString shown = info->shownNameText();
        EXPECT_TRUE(info->showsCode());
        EXPECT_TRUE(shown.startsWith(gold.cn.left(2))) << shown.toStdString();
        // The picture shows the whole window, so the rectangle is moved into the window's
        // coordinates before it is looked up there.
        const QRect name = info->nameRect().translated(info->mapTo(&window, QPoint(0, 0)));
        // The ground is checked first: contrast on a wrong background would say little about the
        // skin.
        EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::surface(), name));
        // The rectangle holds the name on the left and the code on the right, so each half is read
        // by itself: with 120 px the first 60 belong to the name. The name must reach a contrast
        // of 4.5, the paler code 2.0.
        EXPECT_TRUE(testkit::readsOn(shot, name.adjusted(0, 0, -name.width() / 2, 0), 4.5)) << "the name";
        EXPECT_TRUE(testkit::readsOn(shot, name.adjusted(name.width() / 2, 0, 0, 0), 2.0)) << "the code, in the secondary colour";
        // Every button whole inside the head.
        const QRect header = testkit::areaOf(&window, info->parentWidget());
        ChartHeadActions* a = head->actions();
        for (QWidget* w : {a->alertButton(), a->searchButton(), a->favoriteButton(), a->fullscreenButton(), a->layoutMenu()}) {
            // The mini window has no full screen button or layout menu, so null is normal here.
            if (!w)
                continue;
            EXPECT_TRUE(header.contains(testkit::areaOf(&window, w))) << w->objectName().toStdString();
            // Neither squeezed nor stretched: the width is exactly the hint, or the minimum where
            // that is larger.
            EXPECT_EQ(w->width(), std::max(w->sizeHint().width(), w->minimumWidth())) << w->objectName().toStdString();
            EXPECT_GE(testkit::areaOf(&window, w).left(), name.right()) << w->objectName().toStdString();
        }
        // One head at a time, so that the next picture shows it alone.
        delete head;
        head = nullptr;
    }
    // Given back by hand, because the flag outlives the fixture.
    WindowUtil::instance().setMiniWindows(false);
}

// Runs both picture tests once per skin and names them "light" and "dark" instead of by number.
INSTANTIATE_TEST_SUITE_P(Skins, HeadSnapshot, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "dark" : "light"; });
