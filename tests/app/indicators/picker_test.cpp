// The indicator picker: its lists per symbol and user, the stored choice per column, the
// membership lock, the usage events, the once-per-run tips and the introductions.
#include "app/indicators/indicatorlists.h"
#include "app/indicators/indicatorpoppanel.h"
#include "app/chartdata/chartsession.h"
#include "corekit/sputil.h"
#include "uikit/widgets/popup.h"
#include "testenv.h"

#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace app;
using namespace app::indicators;

namespace {

// The flags are positional: signed in, VIP, yearly VIP, Plus. The lock checks below depend on that
// order, so a field inserted in the struct would silently change what these constants mean.
const PickerMembership kYearVip{true, true, true, false};
const PickerMembership kVip{true, true, false, false};
const PickerMembership kPlus{true, false, false, true};
const PickerMembership kPlain{true, false, false, false};
const PickerMembership kSignedOut{};

// Keeps the order, so comparing two results checks the sequence of the entries as well as their
// presence, while flags and aliases stay out of the comparison.
QStringList namesOf(const QList<PriIndMo>& list)
{
    QStringList out;
    for (const PriIndMo& e : list)
        out << e.name;
    return out;
}

// Stands for an entry as read from storage. Only name, alias and selection are set; a lock seen
// after reopening a picker with it therefore has to come from the default list.
PriIndMo entry(const QString& name, bool selected)
{
    PriIndMo e;
    e.name = name;
    e.alias = name;
    e.isSelected = selected;
    return e;
}

} // namespace

TEST(PickerLists, EntriesPerSymbolAndUser)
{
    const QStringList allMain{"MA", "BOLL", "神奇九转", "聪明钱", "银弹", "三维背离", "筹码峰",
                              "PinBar", "孕线", "吞没", "假突破雷达", "挂单数据"};
    const QList<PriIndMo> gold = defaultMainList(QStringLiteral("XAUUSD.GOODS"), true, kYearVip);
    EXPECT_EQ(namesOf(gold), allMain);
    // Name and alias can differ: the name is the key that rows, storage and tips are looked up by
    // in these tests, while the alias here is a shorter form.
    EXPECT_EQ(gold.last().alias, QStringLiteral("挂单"));
    // The indexes follow allMain: 0 is MA, 2 is 神奇九转 and 3 is 聪明钱, so reordering the list breaks
    // these lines too.
    EXPECT_TRUE(gold[3].isVip && gold[3].isYearVip);
    EXPECT_FALSE(gold[2].showSetting); // 神奇九转: help only
    EXPECT_FALSE(gold[0].showIntroduce);
    for (const PriIndMo& e : gold)
        EXPECT_FALSE(e.isSelected);

    // Each case fixes a symbol, the VIP switch and a membership, and states the exact lists
    // expected. The symbol alone decides the secondary list, which is why that call takes no
    // membership.
    struct Case {
        const char* name;
        const char* symbol;
        bool showVip;
        PickerMembership who;
        QStringList main;      // empty: not checked
        QStringList secondary; // empty: not checked
    };
    // This is allMain without 三维背离, the main list for symbols that do not offer that indicator.
    const QStringList noDelta{"MA", "BOLL", "神奇九转", "聪明钱", "银弹", "筹码峰", "PinBar", "孕线", "吞没", "假突破雷达", "挂单数据"};
    for (const Case& c : {
             Case{"gold_spot", "XAUUSD.GOODS", true, kYearVip, allMain,
                  {"资金炸弹", "期现价差", "成交量", "MACD", "KDJ", "RSI", "ATR"}},
             Case{"gold_futures", "Gold.CBF", true, kYearVip, noDelta, {"期现价差", "成交量", "MACD", "KDJ", "RSI", "ATR"}},
             Case{"oil", "USOIL.GOODS", true, kYearVip, noDelta, {"资金炸弹", "成交量", "MACD", "KDJ", "RSI", "ATR"}},
             Case{"gold_fxcm_has_delta", "XAUUSD.FXCM", true, kYearVip, allMain, {}},
             Case{"no_vip_indicators", "XAUUSD.GOODS", false, kYearVip, {"MA", "BOLL", "神奇九转"}, {}},
             Case{"signed_out_no_radar", "XAUUSD.GOODS", true, kSignedOut,
                  {"MA", "BOLL", "神奇九转", "聪明钱", "银弹", "三维背离", "筹码峰", "PinBar", "孕线", "吞没", "挂单数据"}, {}},
             Case{"plus_member_sees_radar", "EURUSD.FXCM", true, kPlus,
                  {"MA", "BOLL", "神奇九转", "聪明钱", "银弹", "筹码峰", "PinBar", "孕线", "吞没", "假突破雷达", "挂单数据"},
                  {"成交量", "MACD", "KDJ", "RSI", "ATR"}},
         }) {
        // Names the case in a failure message, as all cases share the same two expectations.
        SCOPED_TRACE(c.name);
        if (!c.main.isEmpty()) {
            EXPECT_EQ(namesOf(defaultMainList(QString::fromUtf8(c.symbol), c.showVip, c.who)), c.main);
        }
        if (!c.secondary.isEmpty()) {
            EXPECT_EQ(namesOf(defaultSecondaryList(QString::fromUtf8(c.symbol))), c.secondary);
        }
    }
}

// Two merges with opposite priorities: opening a picker follows the defaults' order and takes only
// the selection from storage, while saving follows the stored order, updates what was shown and
// appends what was new.
TEST(PickerLists, MergesKeepStoredEntriesThatAreNotShown)
{
    const QList<PriIndMo> defaults = defaultSecondaryList(QStringLiteral("Gold.CBF"));
    // One entry this symbol does not offer, one plain entry, and KDJ twice with opposite flags to
    // settle which duplicate counts.
    const QList<PriIndMo> stored{entry(QStringLiteral("资金炸弹"), true), entry(QStringLiteral("MACD"), false),
                                 entry(QStringLiteral("KDJ"), false), entry(QStringLiteral("KDJ"), true)};
    QList<PriIndMo> shown = mergeDefaultList(stored, defaults);
    EXPECT_EQ(namesOf(shown), namesOf(defaults)); // no 资金炸弹 for this symbol
    EXPECT_TRUE(shown[3].isSelected);              // the last stored KDJ wins
    shown[2].isSelected = true;                    // MACD
    // Cutting the stored list to two entries drops both KDJ records, so KDJ has to be appended
    // from the shown list. The result starts with the stored 资金炸弹 and MACD, then takes the
    // remaining five in shown order.
    const QList<PriIndMo> saved = mergeLists(stored.mid(0, 2), shown);
    EXPECT_EQ(namesOf(saved), (QStringList{"资金炸弹", "MACD", "期现价差", "成交量", "KDJ", "RSI", "ATR"}));
    // 资金炸弹 was never shown, yet it stays on: saving from one symbol must not erase a choice made
    // on another.
    EXPECT_TRUE(saved[0].isSelected);
    EXPECT_TRUE(saved[1].isSelected);
    // In this list 期现价差 at index 0 is a VIP entry and 成交量 at index 1 is the first that is not. An
    // empty list gives 0, not -1, so a caller cannot use the result as an index without checking
    // the size.
    EXPECT_EQ(findFirstNotVipIndex(defaults), 1);
    EXPECT_EQ(findFirstNotVipIndex({}), 0);
}

TEST(PickerLists, LockAndTips)
{
    // The first entry asks for a yearly membership and the second for VIP of either kind, which is
    // how the same kVip is locked out of one and admitted to the other.
    PriIndMo smc;
    smc.isVip = smc.isYearVip = true;
    PriIndMo vp;
    vp.isVip = true;
    EXPECT_TRUE(isLocked(smc, kVip));
    EXPECT_FALSE(isLocked(smc, kYearVip));
    EXPECT_FALSE(isLocked(vp, kVip));
    // The Plus flag alone does not open a VIP entry.
    EXPECT_TRUE(isLocked(vp, kPlus));
    EXPECT_TRUE(isLocked(vp, PickerMembership{false, true, true, false})); // a stale flag while signed out
    // An empty text means the period can show the indicator. Ranges belong to the indicator: 5 is
    // accepted here but gets a tip for 三维背离 below, while 14 is accepted for both. An indicator
    // without a limit, such as MA, has no tip even on period 1.
    for (int period : {3, 4, 5, 14, 16, 18, 19, 20, 21})
        EXPECT_TRUE(periodTipFor(QStringLiteral("挂单数据"), period).isEmpty()) << period;
    EXPECT_EQ(periodTipFor(QStringLiteral("挂单数据"), 1), QStringLiteral("挂单数据仅支持在15分钟图至日线图范围内查看"));
    EXPECT_EQ(periodTipFor(QStringLiteral("三维背离"), 5), QStringLiteral("三维背离仅支持在15分钟图内查看"));
    EXPECT_TRUE(periodTipFor(QStringLiteral("三维背离"), 14).isEmpty());
    EXPECT_TRUE(periodTipFor(QStringLiteral("MA"), 1).isEmpty());
}

namespace {

// A flat copy of one usage call, with the optional payload turned into text so that tests can
// compare it directly.
struct Event {
    QString opn, pn, mn, opo, opp;
};

// A picker inside a column's scope, in a shown window, with every outside call recorded.
class PickerTest : public ::testing::Test {
protected:
    // Preferences and the memory of shown tips outlive a single picker, so both are cleared before
    // each test and again after it.
    void SetUp() override
    {
        corekit::SpUtil::resetForTests();
        IndicatorPopPanel::resetTipsForTests();
    }
    void TearDown() override
    {
        // Destroys the picker before the preferences it works on are reset.
        window.reset();
        IndicatorPopPanel::resetTipsForTests();
        corekit::SpUtil::resetForTests();
    }

    // Builds a session, its scope and a picker in a new shown window. A further call destroys the
    // earlier window, so picker pointers from before it are dead. The preferences and the recorded
    // calls carry over: tests rely on the first to reopen a stored state, and clear the second
    // where they need a clean list.
    IndicatorPopPanel* make(const QString& symbol, PickerMembership who, const QString& sessionId = QStringLiteral("c1"),
                            int period = 22, bool showVip = true)
    {
        window = std::make_unique<QWidget>();
        window->resize(600, 900);
        auto* col = new QVBoxLayout(window.get());
        ChartConfigMo config;
        config.period = period;
        session = std::make_shared<ChartSession>(sessionId, symbol, config);
        // The scope exists before the picker is constructed in the same window, which ties the
        // picker's loading and saving to this session id.
        new ChartSessionScope(session, std::nullopt, std::make_shared<ChartSessionHost>(), window.get());
        IndicatorPopPanel::Deps d;
        // Reads the member at call time, so it is enough that the field is assigned below, before
        // the picker is constructed.
        d.membership = [this] { return member; };
        d.usage = [this](const QString& opn, const QString& pn, const UsageEventArgs& a) {
            // A missing payload is recorded as an empty string; one that is present is expected to
            // hold a JSON string, not an object.
            events.push_back({opn, pn, a.mn, a.opo, QString::fromStdString(a.opp ? a.opp->get<std::string>() : "")});
        };
        d.openPage = [this](const QString& path) { pages << path; };
        d.showTip = [this](QWidget*, const QString& text) { tips << text; };
        member = who;
        auto* p = new IndicatorPopPanel(
            symbol, showVip, [this](const PriIndMo& e) { primary << e; },
            [this](const PriIndMo& e) {
                // Stored before it is reported.
                storedAtCallback = ChartPreferenceStore::instance().loadSecondaryIndicators(PreferenceScope::column,
                                                                                           session->sessionId());
                secondary << e;
            },
            [this](const PriIndMo& e) { settings << e.name; }, window.get(), std::move(d));
        col->addWidget(p);
        window->show();
        // A googletest ASSERT needs a function returning void, so this one reports the failure and
        // goes on to return the picker.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return p;
    }

    testkit::ScopedTestDirs dirs;
    std::unique_ptr<QWidget> window;
    std::shared_ptr<ChartSession> session;
    PickerMembership member;
    std::vector<Event> events;
    QStringList pages, tips, settings;
    QList<PriIndMo> primary, secondary, storedAtCallback;
};

} // namespace

TEST_F(PickerTest, StoredSelectionOpensAndTickingSavesInTheColumnScope)
{
    ChartPreferenceStore& store = ChartPreferenceStore::instance();
    // 资金炸弹 is stored as on but not offered for Gold.CBF, so the picker must leave its row out and
    // still carry it through the next save.
    store.saveSecondaryIndicators({entry(QStringLiteral("资金炸弹"), true), entry(QStringLiteral("MACD"), false)},
                                  PreferenceScope::column, QStringLiteral("c1"));
    IndicatorPopPanel* p = make(QStringLiteral("Gold.CBF"), kPlain);
    p->selectTab(true);
    EXPECT_TRUE(p->secondaryTab());
    ASSERT_TRUE(p->row(QStringLiteral("MACD")));
    EXPECT_FALSE(p->row(QStringLiteral("MACD"))->selected());
    EXPECT_FALSE(p->row(QStringLiteral("资金炸弹")));
    EXPECT_EQ(p->rows().first()->name(), QStringLiteral("期现价差"));

    // MACD is stored as off, so this call switches it on.
    p->selectIndicator(QStringLiteral("MACD"));
    ASSERT_EQ(secondary.size(), 1);
    EXPECT_TRUE(secondary[0].isSelected);
    const QList<PriIndMo> saved = store.loadSecondaryIndicators(PreferenceScope::column, QStringLiteral("c1"));
    EXPECT_EQ(namesOf(saved), (QStringList{"资金炸弹", "MACD", "期现价差", "成交量", "KDJ", "RSI", "ATR"}));
    EXPECT_TRUE(saved[0].isSelected);
    EXPECT_TRUE(saved[1].isSelected);
    // The callback took its own copy from storage; its equality with the final state shows that
    // saving comes before reporting, and a listener that reloads the preferences already sees the
    // new choice.
    EXPECT_EQ(storedAtCallback, saved);
    EXPECT_TRUE(store.loadSecondaryIndicators(PreferenceScope::global).isEmpty());

    // A main toggle of this column leaves the global key alone; "default" is the global key.
    p->selectTab(false);
    p->selectIndicator(QStringLiteral("MA"));
    // A column's key is the global key plus "_col_" and the session id, here c1.
    EXPECT_TRUE(corekit::SpUtil::init().containsKey(QStringLiteral("spPrimaryIndicatorConfigs_col_c1")));
    EXPECT_FALSE(corekit::SpUtil::init().containsKey(QStringLiteral("spPrimaryIndicatorConfigs")));
    // From here on p is dangling, because make replaced its window. The session id "default" maps
    // to the key without a suffix.
    IndicatorPopPanel* g = make(QStringLiteral("Gold.CBF"), kPlain, QStringLiteral("default"));
    g->selectIndicator(QStringLiteral("BOLL"));
    EXPECT_TRUE(corekit::SpUtil::init().containsKey(QStringLiteral("spPrimaryIndicatorConfigs")));
    // Index 1 is BOLL, since the saved list takes the default order when nothing was stored
    // before.
    EXPECT_TRUE(store.loadPrimaryIndicators(PreferenceScope::global)[1].isSelected);
}

TEST_F(PickerTest, MembershipDecidesBetweenSwitchingAndTheTutorial)
{
    IndicatorPopPanel* p = make(QStringLiteral("XAUUSD.GOODS"), kPlus);
    // A Plus member gets to see the radar in the list, but selecting it opens the tutorial page.
    // Nothing is toggled, so neither the callback nor a usage event may fire.
    p->selectIndicator(QStringLiteral("假突破雷达"));
    EXPECT_EQ(pages, QStringList{"/activities/2025/indicator_intro/index.html?type=radar"});
    EXPECT_TRUE(primary.isEmpty());
    EXPECT_TRUE(events.empty());

    p = make(QStringLiteral("XAUUSD.GOODS"), kVip);
    // The recorded pages survive a new picker and have to be cleared for the exact comparison
    // below.
    pages.clear();
    p->selectIndicator(QStringLiteral("聪明钱"));
    EXPECT_EQ(pages, QStringList{"/activities/2025/indicator_intro/index.html?type=smc"});
    // The same VIP member who was sent to the tutorial for 聪明钱 may switch this one on, as it does
    // not ask for a yearly membership.
    p->selectIndicator(QStringLiteral("筹码峰"));
    ASSERT_EQ(primary.size(), 1);
    EXPECT_EQ(primary[0].name, QStringLiteral("筹码峰"));
    EXPECT_TRUE(p->row(QStringLiteral("筹码峰"))->selected());

    p = make(QStringLiteral("XAUUSD.GOODS"), kPlain);
    pages.clear();
    p->selectTab(true);
    p->selectIndicator(QStringLiteral("资金炸弹"));
    EXPECT_TRUE(p->row(QStringLiteral("资金炸弹"))->selected());
    // The settings icon obeys the same lock: a locked indicator leads to its tutorial and the
    // settings callback stays silent. The call goes by name, so it works for a main indicator
    // while the secondary tab is open.
    p->tapSetting(QStringLiteral("筹码峰"));
    EXPECT_EQ(pages, QStringList{"/activities/2025/indicator_intro/index.html?type=chip_peak"});
    EXPECT_TRUE(settings.isEmpty());
    p->tapSetting(QStringLiteral("MACD"));
    EXPECT_EQ(settings, QStringList{"MACD"});

    // A locked entry that is on can be switched off.
    ChartPreferenceStore::instance().savePrimaryIndicators({entry(QStringLiteral("聪明钱"), true)}, PreferenceScope::column,
                                                           QStringLiteral("c1"));
    p = make(QStringLiteral("XAUUSD.GOODS"), kPlain);
    ASSERT_TRUE(p->row(QStringLiteral("聪明钱"))->selected());
    // The lock applies to switching on. The first call turns the stored selection off; the second
    // would turn it on again and is refused, so the row stays off.
    p->selectIndicator(QStringLiteral("聪明钱"));
    EXPECT_FALSE(p->row(QStringLiteral("聪明钱"))->selected());
    p->selectIndicator(QStringLiteral("聪明钱"));
    EXPECT_FALSE(p->row(QStringLiteral("聪明钱"))->selected());
}

TEST_F(PickerTest, EachToggleRecordsItsUsageEvent)
{
    IndicatorPopPanel* p = make(QStringLiteral("XAUUSD.GOODS"), kYearVip);
    p->selectIndicator(QStringLiteral("BOLL"));
    p->selectIndicator(QStringLiteral("BOLL"));
    ASSERT_EQ(events.size(), 2u);
    // The symbol is split at its dot, XAUUSD.GOODS giving code XAUUSD and exchange GOODS. The
    // comparison is on text, so key order and the absence of spaces matter.
    const QString opp = QStringLiteral("{\"code\":\"XAUUSD\",\"exchange\":\"GOODS\"}");
    EXPECT_EQ(events[0].opn, "1");
    EXPECT_EQ(events[0].pn, "行情详情页");
    EXPECT_EQ(events[0].mn, "指标启用");
    EXPECT_EQ(events[0].opo, "BOLL");
    EXPECT_EQ(events[0].opp, opp);
    EXPECT_EQ(events[1].mn, "指标停用");
    // The callback fires for both directions, and the entry it receives already carries the new
    // state.
    ASSERT_EQ(primary.size(), 2);
    EXPECT_FALSE(primary[1].isSelected);
}

TEST_F(PickerTest, TipsShowOncePerRunOnPeriodsThatCannotShowTheIndicator)
{
    IndicatorPopPanel* p = make(QStringLiteral("XAUUSD.GOODS"), kYearVip, QStringLiteral("c1"), 1);
    // The tip informs but does not block: the indicator is switched on although period 1 cannot
    // show it.
    p->selectIndicator(QStringLiteral("挂单数据"));
    EXPECT_EQ(tips, QStringList{"挂单数据仅支持在15分钟图至日线图范围内查看"});
    EXPECT_TRUE(p->row(QStringLiteral("挂单数据"))->selected());
    // Off and then on again, so the second switching on is what must stay without a tip.
    p->selectIndicator(QStringLiteral("挂单数据"));
    p->selectIndicator(QStringLiteral("挂单数据"));
    EXPECT_EQ(tips.size(), 1);
    // A new picker in the same run shows it no more.
    p = make(QStringLiteral("XAUUSD.GOODS"), kYearVip, QStringLiteral("c2"), 1);
    // The new picker uses column c2 because c1 has the indicator stored as on, and selecting it
    // there would switch it off and prove nothing about tips.
    p->selectIndicator(QStringLiteral("挂单数据"));
    EXPECT_EQ(tips.size(), 1);

    // Without this reset the empty result below would only show that the tip had been used up.
    IndicatorPopPanel::resetTipsForTests();
    tips.clear();
    p = make(QStringLiteral("XAUUSD.GOODS"), kYearVip, QStringLiteral("c3"), 14);
    p->selectIndicator(QStringLiteral("挂单数据"));
    p->selectIndicator(QStringLiteral("三维背离"));
    EXPECT_TRUE(tips.isEmpty());
    p = make(QStringLiteral("XAUUSD.GOODS"), kYearVip, QStringLiteral("c4"), 5);
    // On, off and on again: two switchings on, one tip.
    p->selectIndicator(QStringLiteral("三维背离"));
    p->selectIndicator(QStringLiteral("三维背离"));
    p->selectIndicator(QStringLiteral("三维背离"));
    EXPECT_EQ(tips, QStringList{"三维背离仅支持在15分钟图内查看"});
}

TEST_F(PickerTest, HelpOpensTheIntroductionAtTheIcon)
{
    IndicatorPopPanel* p = make(QStringLiteral("XAUUSD.GOODS"), kPlain);
    p->selectTab(true);
    // The lookup gives the help icon's widget for an entry that has an introduction and null for
    // one without, such as MACD.
    QWidget* icon = p->getCurrentKey(QStringLiteral("成交量"));
    ASSERT_TRUE(icon);
    EXPECT_FALSE(p->getCurrentKey(QStringLiteral("MACD")));
    p->openIntroduce(QStringLiteral("成交量"));
    auto* intro = window->findChild<IntroPanelWidget*>();
    ASSERT_TRUE(intro);
    EXPECT_EQ(intro->text(), QStringLiteral("成交量是一种供需的表现，指一个时间单位内对某项交易成交的数量"));
    EXPECT_EQ(intro->width(), 234);
    // Icon and panel have different parents, so both are mapped into window coordinates before
    // they are compared.
    const QRect iconBox(icon->mapTo(window.get(), QPoint(0, 0)), icon->size());
    const QRect introBox(intro->mapTo(window.get(), QPoint(0, 0)), intro->size());
    // QRect::bottom() is the last row inside the box, so 1 reaches the row below it and 5 is the
    // gap. An icon from 100 to 115 puts the introduction at 121.
    EXPECT_EQ(introBox.top(), iconBox.bottom() + 1 + 5);
    EXPECT_TRUE(pages.isEmpty());
}

// A tab switch changes the picker's height over 200 ms, from the top: the top edge stays put,
// the bottom edge travels to the new list's height and stops there.
TEST_F(PickerTest, ATabSwitchAnimatesTheHeightFromTheTop)
{
    IndicatorPopPanel* p = make(QStringLiteral("XAUUSD.GOODS"), PickerMembership{true, true, true, true});
    // Without this alignment the layout would stretch the picker over the 900-high window, and its
    // height could not follow the list.
    window->layout()->setAlignment(p, Qt::AlignTop);
    // The new alignment takes effect on the layout's next pass (asked for here): the picker
    // at the top first.
    p->updateGeometry();
    const int top = window->layout()->contentsMargins().top();
    // Layout passes run in the event loop, so position and height are polled until they settle;
    // the starting height is taken only after that.
    QTRY_COMPARE(p->mapTo(window.get(), QPoint(0, 0)).y(), top);
    QTRY_COMPARE(p->height(), p->layout()->sizeHint().height());
    const int before = p->height();
    p->selectTab(true);
    // Read after the switch, when the layout already describes the new list. The height itself has
    // not moved yet, since no events have run in between.
    const int target = p->layout()->sizeHint().height();
    ASSERT_NE(target, before) << "the two lists differ in height";
    EXPECT_NE(p->height(), target) << "not at once";
    QTRY_COMPARE(p->height(), target);
    EXPECT_EQ(p->mapTo(window.get(), QPoint(0, 0)).y(), top);
    // The way back is checked as well, so growing and shrinking both have to keep the top edge in
    // place.
    p->selectTab(false);
    QTRY_COMPARE(p->height(), p->layout()->sizeHint().height());
    EXPECT_EQ(p->mapTo(window.get(), QPoint(0, 0)).y(), top);
}
