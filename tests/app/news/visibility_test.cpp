/*
 * Decides which news items the main list draws and which ones also chime or speak, depending on
 * stored filters, membership and the chosen edition. The tests write settings to local storage or
 * set the fake session, then ask FlashVisibilityPolicy, the filter facades or the hub itself for
 * the outcome. They also count the notifications that a change of filter or edition sends out. Two
 * tables cover neighbouring rules: the impact label of calendar data and the matching of the plus
 * filter. Most of the objects asked are shared by the whole process, so what a test changes there
 * has to be put back.
 */
#include "support/fakesession.h"
#include "app/calendar/calendarfiltermanager.h"
#include "app/calendar/calendarmoreless.h"
#include "app/news/flashvisibility.h"
#include "app/news/newrechandle.h"
#include "app/news/newscaches.h"
#include "app/news/plusedition.h"
#include "app/news/plusfilter.h"
#include "corekit/notifycenter.h"
#include "newsfixture.h"

using namespace app;

namespace {
// The defaults make an unlabelled, unimportant, ordinary item, so a case names just what it
// changes.
NewsModel model(const char* hot = "", qint64 important = 0, NewsType type = NewsType::eNomalContenType)
{
    NewsModel m;
    m.id = QStringLiteral("m1");
    m.hot = QString::fromUtf8(hot);
    m.important = important;
    m.newsType = type;
    return m;
}
// Counts the posts of one notification for as long as it lives. The observer holds this object's
// address, so the counter must stay where it was created.
struct PostCounter {
    explicit PostCounter(corekit::NotifyKey k)
        : id(corekit::NotifyCenter::instance().addObserver(k, [this](const QVariant&) { ++count; }))
    {
    }
    ~PostCounter() { corekit::NotifyCenter::instance().removeCallback(id); }
    int count = 0;
    int id;
};
} // namespace

class Visibility : public NewsHubFixture {
protected:
    // The base fixture is set up first and torn down last, with the edition and plus filter
    // singletons reset in between on both sides.
    void SetUp() override
    {
        NewsHubFixture::SetUp();
        PlusEditionMag::instance().resetForTests();
        PlusFilterBridge::resetForTests();
    }
    void TearDown() override
    {
        PlusEditionMag::instance().resetForTests();
        PlusFilterBridge::resetForTests();
        NewsHubFixture::TearDown();
    }
    static void set(const char* key, ordered_json v) { corekit::LocalStorageUtil::setData(QString::fromLatin1(key), std::move(v)); }
    // Built anew for each test, so a membership code set in one does not reach the next.
    testsupport::FakeSession session;
};

TEST_F(Visibility, ListFiltersFollowTheStoredSettingsAtEachCall)
{
    struct Case {
        bool major, article;
        QStringList hot;
        NewsModel item;
        bool passes;
    };
    // The filters add up: with both switches on, an item needs importance 1 and the article type.
    // Importance is compared for equality with 1, so 2 fails just like 0.
    const Case cases[] = {
        {false, false, {}, model(), true},                                  // no hot level: unlabelled passes
        {false, false, {"热"}, model(), false},                             // any level: unlabelled fails
        {false, false, {"热"}, model("热"), true},
        {false, false, {"热"}, model("爆"), false},
        {true, false, {}, model("", 0), false},                             // important only needs 1
        {true, false, {}, model("", 2), false},
        {true, false, {}, model("", 1), true},
        {true, true, {}, model("", 1), false},                              // both: important and an article
        {true, true, {}, model("", 1, NewsType::eArticlType), true},
        {false, true, {}, model("", 0, NewsType::eArticlType), true},
    };
    for (const Case& c : cases) {
        set("bNewsMajor", c.major);
        set("bNewsArticle", c.article);
        // Written straight into the live selection, past toggleHot(), so no voice switching takes
        // part in this test.
        NewsFilterFacade::hotSelected() = c.hot;
        // Nothing is reloaded between the cases; a policy that kept an earlier setting would fail
        // as soon as the switches change.
        EXPECT_EQ(FlashVisibilityPolicy::passesNormalListFilters(c.item), c.passes)
            << c.major << c.article << c.hot.join(',').toStdString() << c.item.hot.toStdString() << c.item.important;
    }
}

// Filters and voice broadcast exclude each other in one direction: going from no filter to some
// filter turns voice off, while changing or removing filters leaves the switch as it is.
TEST_F(Visibility, HotFiltersSwitchVoiceOffOnlyWhenAFilterComesOn)
{
    PostCounter voicePosts(corekit::NotifyKey::strVoiceBroadcastChanged);
    set("voiceBroadcast", true);
    NewsFilterFacade::toggleHot(QStringLiteral("热"));
    // The fallback is the opposite of the expected value, here and below, so a missing setting
    // fails the check instead of passing it.
    EXPECT_FALSE(corekit::LocalStorageUtil::getBool(QStringLiteral("voiceBroadcast")).value_or(true));
    EXPECT_EQ(voicePosts.count, 1);

    set("voiceBroadcast", true);
    NewsFilterFacade::toggleHot(QStringLiteral("爆")); // another level while one is on
    EXPECT_TRUE(corekit::LocalStorageUtil::getBool(QStringLiteral("voiceBroadcast")).value_or(false));
    NewsFilterFacade::toggleHot(QStringLiteral("爆"));
    NewsFilterFacade::toggleHot(QStringLiteral("热")); // the last level: the set is empty, voice stays
    EXPECT_TRUE(NewsFilterFacade::hotSelected().isEmpty());
    EXPECT_TRUE(corekit::LocalStorageUtil::getBool(QStringLiteral("voiceBroadcast")).value_or(false));
    EXPECT_TRUE(FlashVisibilityPolicy::passesNormalListFilters(model()));
    // An emptied selection is stored as an empty array; a removed key would read as null here and
    // fail.
    EXPECT_EQ(corekit::LocalStorageUtil::getList(QStringLiteral("strHotKey")).value_or(ordered_json()), ordered_json::array());

    // Starts from an empty selection, so this counts as a filter coming on and voice goes off. The
    // stored order is the facade's own list of levels.
    NewsFilterFacade::selectAllHot();
    EXPECT_FALSE(corekit::LocalStorageUtil::getBool(QStringLiteral("voiceBroadcast")).value_or(true));
    EXPECT_EQ(corekit::LocalStorageUtil::getList(QStringLiteral("strHotKey")).value_or(ordered_json()),
              ordered_json::parse(R"(["火","热","沸","爆"])"));
    EXPECT_FALSE(NewsFilterFacade::canEnableVoice());

    set("voiceBroadcast", true);
    // Removing the last filters does not touch the voice switch; it stays on as set just above.
    NewsFilterFacade::clearHot();
    NewsFilterFacade::setImportantOnly(false);
    NewsFilterFacade::setArticleOnly(false);
    EXPECT_TRUE(corekit::LocalStorageUtil::getBool(QStringLiteral("voiceBroadcast")).value_or(false));
    EXPECT_TRUE(NewsFilterFacade::canEnableVoice());
    // The article switch is a filter as well and silences voice just as a hot level does.
    NewsFilterFacade::setArticleOnly(true);
    EXPECT_FALSE(corekit::LocalStorageUtil::getBool(QStringLiteral("voiceBroadcast")).value_or(true));
    NewsFilterFacade::resetAll();
    EXPECT_FALSE(NewsFilterFacade::hasAnyFilter());
}

TEST_F(Visibility, APlusExclusiveItemForANonMemberIsDrawnButGetsNoSideEffect)
{
    ordered_json plus = item("p1", 1);
    plus["data"]["exclusive_to"] = ordered_json::array({"PLUS"});
    const NewsModel m = NewsModel::fromJson(plus);
    ASSERT_TRUE(m.isPlusExclusive());
    EXPECT_TRUE(FlashVisibilityPolicy::shouldRenderInMainList(m));
    EXPECT_FALSE(FlashVisibilityPolicy::shouldRunUserSideEffects(m));
    EXPECT_FALSE(FlashVisibilityPolicy::shouldEnqueueVoice(&m));
    // Without an item there is nothing to hold against the voice, so null lets it through.
    EXPECT_TRUE(FlashVisibilityPolicy::shouldEnqueueVoice(nullptr));
    // The same rule seen through the hub: the item arrives in the main list, but the chime counter
    // stays at 0.
    mag().receiveMsg(plus, mag().mainId(), true);
    EXPECT_TRUE(ids(main()).contains(QStringLiteral("p1")));
    EXPECT_EQ(chimes, 0);

    // A plus member: drawn and effects; after choosing the normal edition, neither.
    session.setMembershipCode(4);
    EXPECT_TRUE(FlashVisibilityPolicy::shouldRunUserSideEffects(m));
    // Choosing the normal edition overrides the membership: the item the member could see a moment
    // ago is no longer drawn.
    PlusEditionMag::instance().setUiShowEnhancedEdition(false);
    EXPECT_FALSE(FlashVisibilityPolicy::shouldRenderInMainList(m));
    EXPECT_FALSE(FlashVisibilityPolicy::shouldRunUserSideEffects(m));
}

TEST_F(Visibility, EditionChoiceLogsAndPostsOncePerChange)
{
    PostCounter posts(corekit::NotifyKey::strNewsEditionChanged);
    PlusEditionMag& e = PlusEditionMag::instance();
    e.setUiShowEnhancedEdition(true);
    // The same choice again is no change, so the count stays at 1.
    e.setUiShowEnhancedEdition(true);
    EXPECT_EQ(posts.count, 1);
    e.resetOnLogout();
    EXPECT_EQ(posts.count, 2);
    // Logging out leaves no choice at all, which is not the same as having chosen the normal
    // edition.
    EXPECT_FALSE(e.choice().has_value());
    e.resetOnLogout(); // posted even when nothing changed
    EXPECT_EQ(posts.count, 3);

    // The text is trimmed, so one made of blanks counts as none.
    PlusTopFlashMag::instance().update(QStringLiteral("   "));
    EXPECT_EQ(PlusTopFlashMag::instance().text(), QString());
    PlusTopFlashMag::instance().update(QStringLiteral(" 精选 "));
    EXPECT_EQ(PlusTopFlashMag::instance().text(), QStringLiteral("精选"));
}

// ---- impact label

TEST_F(Visibility, ImpactLabelTable)
{
    struct Case {
        // Null removes the key before the case runs, which is different from storing an empty
        // list.
        const char* stored; // "calenderTypeABList", null = absent
        double actual;
        // The actual value is compared with the consensus, or with the previous value when there
        // is no consensus; with neither, the label is "影响较小".
        std::optional<QString> consensus, previous;
        qint64 affect;
        const char* label;
    };
    const std::optional<QString> none;
    // "利多" is bullish, "利空" bearish. With code 1 and affect 0 a rise is bullish: 2 against 1 gives
    // "利多 金银". An affect other than 0 turns that round, and so do the codes 101 and 102: 0 against
    // 1 is a fall and gives "利多 加元". An actual value of -10000 gives "未公布" although a consensus is
    // there.
    const Case cases[] = {
        {nullptr, -10000, QStringLiteral("1"), none, 0, "未公布"},
        {"[1]", 2, QStringLiteral("abc"), none, 0, "利多 金银"},     // "abc" reads 0: up
        {"[1]", -1, QStringLiteral("abc"), none, 0, "利空 金银"},
        {"[101]", 2, QStringLiteral("1"), none, 0, "利空 美元"},
        {"[1]", 2, QStringLiteral("1"), none, 0, "利多 金银"},
        {"[1]", 2, QStringLiteral("1"), none, -1, "利空 金银"},      // absent affect acts like any other code
        {"[1]", 2, QStringLiteral("1"), none, 7, "利空 金银"},
        {"[1]", 2, none, QStringLiteral("3"), 0, "利空 金银"},       // the previous value when no consensus
        {"[1]", 2, none, none, 0, "影响较小"},
        {"[102]", 0, QStringLiteral("1"), none, 0, "利多 加元"},     // down, affect 0, B list: bullish
        {nullptr, 2, QStringLiteral("1"), none, 0, "利多 金银"},     // absent: [1]
        {"[]", 2, QStringLiteral("1"), none, 0, "利多 金银"},        // empty list: gold and silver
        {"[7]", 2, QStringLiteral("1"), none, 0, "利多 金银"},       // an unknown code: gold and silver
    };
    for (const Case& c : cases) {
        if (c.stored)
            set("calenderTypeABList", c.stored);
        else
            corekit::LocalStorageUtil::remove(QStringLiteral("calenderTypeABList"));
        // The manager is told to read the setting again after each change, before the label is
        // asked for.
        CalendarFilterManager::instance().reload();
        CalendarDateModel v;
        v.fActual = c.actual;
        v.strConsensus = c.consensus;
        v.strPrevious = c.previous;
        v.iAffect = c.affect;
        EXPECT_EQ(CalendarMoreLess::getDisplayText(&v), QString::fromUtf8(c.label))
            << (c.stored ? c.stored : "absent") << " " << c.actual << " " << c.affect;
    }
    EXPECT_EQ(CalendarMoreLess::getDisplayText(nullptr), QString());
    // The calendar manager is shared, so the key is removed and read again to bring back the
    // default for later tests.
    corekit::LocalStorageUtil::remove(QStringLiteral("calenderTypeABList"));
    CalendarFilterManager::instance().reload();
}

TEST_F(Visibility, TheNotificationOfACalendarItemCarriesItsImpactLabel)
{
    set("calenderTypeABList", "[1]");
    CalendarFilterManager::instance().reload();
    NewsModel m;
    m.newsType = NewsType::eDataContenType;
    m.content = QStringLiteral("CPI");
    CalendarDateModel v;
    v.fActual = 3;
    // 3 against 2 is a rise, and with affect 0 under code 1 that is bullish for gold and silver.
    v.strConsensus = QStringLiteral("2");
    v.iAffect = 0;
    m.calendarMol = v;
    // The label stands in brackets at the very end, after the item's own text.
    EXPECT_TRUE(NewRecHandle::notificationText(m).endsWith(QStringLiteral("(利多 金银)")));
    corekit::LocalStorageUtil::remove(QStringLiteral("calenderTypeABList"));
    CalendarFilterManager::instance().reload();
}

// ---- plus filter

TEST(PlusFilter, MatcherTable)
{
    // The blanks around the keyword are meant: matching has to trim them, or "黄金上涨" would not be
    // found.
    auto cfg = [](PlusFilterMatchMode mode) {
        PlusFlashFilterConfig c;
        c.matchMode = mode;
        c.includeKinds = {5};
        c.includeKeywords = {QStringLiteral(" 黄金 ")};
        return c;
    };
    // Both arguments are pasted into JSON text. That lets a case send kinds of a wrong type, but
    // it also means that quotes in the content must be escaped.
    auto row = [](const char* content, const char* kinds) {
        return NewsModel::fromJson(ordered_json::parse(QStringLiteral(R"({"id":"r","data":{"title":"","content":"%1"},"kinds":%2})")
                                                           .arg(QString::fromUtf8(content), QLatin1String(kinds)).toStdString()));
    };
    struct Case {
        PlusFilterMatchMode mode;
        const char* content;
        const char* kinds;
        bool passes;
    };
    // In "any" mode the kind or the keyword is enough, in "all" mode both are needed. An id sent
    // as "5" counts as 5, and kinds that are not a list count as none.
    const Case cases[] = {
        {PlusFilterMatchMode::any, "原油", R"([{"id":5}])", true},
        {PlusFilterMatchMode::any, "黄金上涨", R"([{"id":6}])", true},
        {PlusFilterMatchMode::any, "原油", R"([{"id":6}])", false},
        {PlusFilterMatchMode::any, "原油", R"([{"id":6,"cids":[5]}])", true}, // a child kind counts
        {PlusFilterMatchMode::all, "原油", R"([{"id":5}])", false},
        {PlusFilterMatchMode::all, "黄金上涨", R"([{"id":6}])", false},
        {PlusFilterMatchMode::all, "黄金上涨", R"([{"id":"5"}])", true},
        {PlusFilterMatchMode::all, "黄金上涨", R"("x")", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlusFlashFilterMatcher::passes(cfg(c.mode), row(c.content, c.kinds)), c.passes)
            << int(c.mode) << c.content << c.kinds;

    PlusFlashFilterConfig ex = cfg(PlusFilterMatchMode::any);
    ex.excludeKinds = {9};
    // Kind 5 and the keyword both match, yet the excluded kind 9 decides.
    EXPECT_FALSE(PlusFlashFilterMatcher::passes(ex, row("黄金上涨", R"([{"id":5},{"id":9}])"))) << "exclusion wins";

    // A keyword of blanks does not make a filter, so everything passes; taken literally it would
    // hide an item such as "x".
    PlusFlashFilterConfig blanks;
    blanks.includeKeywords = {QStringLiteral("  ")};
    EXPECT_FALSE(blanks.hasActiveFilter());
    EXPECT_TRUE(PlusFlashFilterMatcher::passes(blanks, row("x", "[]")));
}

// The plus filter judges the record the row is made of: its kinds stay with it after the
// item cache has let the item go, and the words are looked for in the text the row shows,
// not in the markup around it.
TEST_F(Visibility, ThePlusFilterJudgesTheRecordAsTheRowShowsIt)
{
    struct Case {
        const char* filter;
        const char* extra; // members of the item beside "channel"
        // Pasted into JSON text, hence the doubled escaping of the quotes in the last row.
        const char* content;
        bool evicted; // more items came than the item cache holds
        bool shown;
    };
    const Case cases[] = {
        {R"({"include_kinds":[5]})", R"("kinds":[{"id":2,"cids":[5]}])", "正文", true, true},
        {R"({"match_mode":"any","exclude_kinds":[9],"include_keywords":["正文"]})", R"("kinds":[{"id":9}])", "正文", true, false},
        {R"({"include_keywords":["黄金"]})", R"("kinds":[])", "<b>黄</b>金上涨", false, true},
        {R"({"include_keywords":["color"]})", R"("kinds":[])", "<font color=\\\"red\\\">原油</font>", false, false},
    };
    // The stored filter takes effect for a plus member only; the ASSERT on isFiltering() below
    // depends on this.
    session.setMembershipCode(4);
    int n = 0;
    for (const Case& c : cases) {
        // Each case has its own id (k1, k2 and so on) and its fillers add "f" and a number, so no
        // case finds an item of another.
        const QByteArray id = "k" + QByteArray::number(++n);
        set("plus_flash_filter_config_v1", ordered_json::parse(c.filter));
        PlusFilterBridge::syncWithAuth();
        ASSERT_TRUE(PlusFilterBridge::isFiltering()) << c.filter;

        const QString extra = QStringLiteral(R"("channel":[1],%1)").arg(QLatin1String(c.extra));
        mag().receiveMsg(item(id.constData(), 1, extra.toUtf8().constData(), c.content), mag().mainId(), true);
        // Fetched before the fillers arrive; holding the pointer keeps the record alive whatever
        // the caches do.
        const NewsModelPtr record = NewsModelCache::instance().lookup(QString::fromLatin1(id));
        ASSERT_TRUE(record) << c.filter;
        // The item cache lets the item go, the list keeps its record.
        for (int i = 0; c.evicted && i < 1000; ++i)
            mag().receiveMsg(item(QByteArray(id + "f" + QByteArray::number(i)).constData(), 1), mag().mainId(), true);
        // Checks the premise: the raw item must be gone in the evicted rows and present in the
        // others, otherwise the result below would prove nothing.
        ASSERT_EQ(NewsJsonCache::instance().lookup(QString::fromLatin1(id)) != nullptr, !c.evicted);
        EXPECT_EQ(FlashVisibilityPolicy::shouldRenderInMainList(*record), c.shown) << c.filter << ' ' << c.content;
    }
}

TEST(PlusFilter, StoredFormReadsBack)
{
    const PlusFlashFilterConfig c = PlusFlashFilterConfig::fromJson(ordered_json::parse(
        R"({"match_mode":"ANY","include_kinds":[0,-3,"x","7"],"exclude_kinds":"no","include_keywords":[" a"],"exclude_keywords":[]})"));
    // Modes are matched by exact case: "ANY" is not known and falls back to all, while "any"
    // further down is accepted.
    EXPECT_EQ(c.matchMode, PlusFilterMatchMode::all);
    // Zero, negative numbers and text that is not a number are dropped; the text "7" is converted.
    EXPECT_EQ(c.includeKinds, QList<qint64>{7});
    EXPECT_TRUE(c.excludeKinds.isEmpty());
    EXPECT_EQ(c.includeKeywords, QStringList{QStringLiteral(" a")});
    // Reading keeps the keyword " a" as stored, and the request form trims it to "a".
    const ordered_json out = c.toRequestData();
    EXPECT_EQ(out["include_keywords"], ordered_json::parse(R"(["a"])"));
    EXPECT_EQ(PlusFlashFilterConfig::fromJson(ordered_json{{"match_mode", "any"}}).matchMode, PlusFilterMatchMode::any);
    PlusFlashFilterConfig again = PlusFlashFilterConfig::fromJson(out);
    EXPECT_FALSE(again == c) << "trimmed keywords make another configuration";
    EXPECT_NE(qHash(again), qHash(c));
}

TEST_F(Visibility, LoggingInAsPlusWithAStoredFilterPostsOnceAndResetResendsTheLogin)
{
    set("plus_flash_filter_config_v1", ordered_json::parse(R"({"match_mode":"any","include_keywords":["黄金"]})"));
    PostCounter posts(corekit::NotifyKey::strPlusFilterChanged);
    // The stored filter is there, but without a membership it stays inactive.
    PlusFilterBridge::init();
    EXPECT_FALSE(PlusFilterBridge::isFiltering());
    session.setMembershipCode(4);
    // The login notification is what starts the sync; changing the code beforehand has not been
    // announced to the bridge.
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strLoginSucces);
    PlusFilterBridge::onMembershipChanged(); // the second sync finds nothing new
    EXPECT_EQ(posts.count, 1);
    EXPECT_TRUE(PlusFilterBridge::isFiltering());

    // This model was put into no cache, so the answer has to come from its own content.
    NewsModel m;
    m.id = QStringLiteral("uncached");
    m.content = QStringLiteral("原油");
    EXPECT_FALSE(PlusFilterBridge::shouldShowInMainList(m));
    m.content = QStringLiteral("黄金");
    EXPECT_TRUE(PlusFilterBridge::shouldShowInMainList(m));

    int logins = 0;
    // Replaces the call that would send the login again, so that the test can count it.
    PlusFilterMag::instance().resendFlashLogin = [&] { ++logins; };
    PlusFilterMag::instance().updateCounts(3, 2);
    PlusFilterMag::instance().resetDraft();
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(posts.count, 1) << "a reset resends the login instead of posting";
    // The counts set just before belong to the old filter and are cleared together with it.
    EXPECT_FALSE(PlusFilterMag::instance().shownCount().has_value());
    EXPECT_FALSE(PlusFilterBridge::isFiltering());

    session.setMembershipCode(0);
    PlusFilterBridge::onMembershipChanged();
    // A non-member can edit and save a draft, but the request still carries the data of an empty
    // filter.
    PlusFilterMag::instance().updateDraft(PlusFlashFilterConfig::fromJson(ordered_json{{"include_kinds", {1}}}));
    PlusFilterMag::instance().saveDraft();
    EXPECT_EQ(PlusFilterMag::instance().buildRequestData(), PlusFlashFilterConfig{}.toRequestData());
}
