/*
 * Checks how a chart grid of up to six cells is stored as JSON, restored on start, lowered to one
 * cell for users without VIP access, and filled with symbols when it grows. The in-memory storage
 * runs its text through ChartMultiLayoutStore's own encode and decode, so controller tests start
 * from JSON and read the same JSON back to see what was written. The user and symbol fakes are
 * driven by hand: a user record can arrive late, and symbol loads can be held and finished in a
 * chosen order. Results of a symbol load may come through the Qt event loop, so those tests wait
 * for them with a timeout.
 */
#include "app/chart/layoutmodel/chartlayoutcontroller.h"
#include "app/chart/layoutmodel/chartlayoutseeder.h"
#include "app/chart/layoutmodel/chartlayoutstore.h"
#include "corekit/sputil.h"
#include "testenv.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace app::chart;

namespace {

using T = ChartGridLayoutType;

// Keeps the layout as encoded text instead of objects, so whatever a controller saves has to
// survive the JSON round trip before a test or a later load sees it. Tests may set the text
// directly; only save() raises the counter, which therefore counts the controller's own writes.
class MemoryStorage : public ChartLayoutStorage {
public:
    void save(const ChartColumnPool& pool, int focus, ChartGridLayoutType type) override
    {
        text = ChartMultiLayoutStore::encode(pool, focus, type);
        ++saves;
    }
    std::optional<ChartMultiLayoutSnapshot> load() override { return ChartMultiLayoutStore::decode(text); }
    bool hasSavedLayout() const override { return !text.trimmed().isEmpty(); }
    QString text;
    int saves = 0;
};

// The three flags are independent so a test can build the state "token present, record not here
// yet", in which VIP access is still undecided.
class FakeUser : public ChartLayoutUser {
public:
    FakeUser(bool token, bool record, bool vip) : token(token), record(record), vip(vip) {}
    bool hasToken() const override { return token; }
    bool hasUserRecord() const override { return record; }
    bool hasLayoutVipAccess() const override { return vip; }
    void arrive(bool isVip)
    {
        // Both flags are set before the signal goes out, because a directly connected slot reads
        // them while emit is still running.
        record = true;
        vip = isVip;
        emit userRecordArrived();
    }
    bool token, record, vip;
};

// Finishes a load in one of two ways: on the next turn of the event loop, or, with hold set, only
// when the test calls release(). The hold path lets a test finish overlapping loads out of order.
class FakeSymbols : public ChartLayoutSymbolSource {
public:
    void ensureLoaded(QObject* context, Loaded done) override
    {
        ++loads;
        if (hold) {
            pending << std::move(done);
            return;
        }
        // The zero timer keeps the callback from running inside ensureLoaded, and tying it to
        // context drops it if that object dies first. The error is copied now, so a test must set
        // it before the call; a held load reads it at release instead.
        QTimer::singleShot(0, context, [done = std::move(done), e = error] { done(e); });
    }
    QList<ChartLayoutSeedRow> userFavorites() const override { return favorites; }
    QList<ChartLayoutSeedRow> hotStocks() const override { return hot; }
    bool isExcludedCnyAStock(const QString& code) const override { return cny.contains(code); }
    // takeAt removes the entry, so later entries move down by one. Releasing 1 and then 0 works
    // for two held loads, while releasing 0 first would leave the second one at index 0.
    void release(int i) { pending.takeAt(i)(error); }

    QList<ChartLayoutSeedRow> favorites, hot;
    QSet<QString> cny;
    QString error;
    bool hold = false;
    QList<Loaded> pending;
    int loads = 0;
};

// The session id carries the slot number the cell was made for. When a cell moves, its id moves
// along, so cell(3, ...) found in slot 0 proves a swap of whole cells and not just of symbols.
ChartColumnConfig cell(int slot, const char* symbol)
{
    return {QStringLiteral("layout_col_%1").arg(slot), QString::fromLatin1(symbol)};
}

QStringList symbolsOf(const QList<ChartColumnConfig>& cols)
{
    QStringList out;
    for (const auto& c : cols)
        out << c.symbol;
    return out;
}

QStringList idsOf(const QList<ChartColumnConfig>& cols)
{
    QStringList out;
    for (const auto& c : cols)
        out << c.sessionId;
    return out;
}

} // namespace

// ---- the stored form

TEST(ChartLayoutStore, ReadRulesOfTheStoredText)
{
    // With some set to false the remaining fields are fillers and are not compared.
    struct Case {
        const char* name;
        const char* text;
        bool some;
        ChartLayoutMode mode;
        T type;
        int focus;
        QList<int> slotKeys;
    };
    // The rows separate three outcomes. A wrong JSON type for a session id, focus or mode rejects
    // the whole text; an unknown or null type falls back to double; an unusable column entry loses
    // just that cell. The position in the array is the slot number, so the last row keeps key 4
    // although four entries before it are dropped, and of eight columns only slots 0 to 5 remain.
    // Focus 2.9 is cut to 2, and -3 passes through unchanged because clamping is left to the
    // controller.
    const Case cases[] = {
        {"blanks", "   ", false, {}, {}, 0, {}},
        {"not json", "{layout", false, {}, {}, 0, {}},
        {"not an object", "[1,2]", false, {}, {}, 0, {}},
        {"unknown type in multi mode", R"({"layoutMode":"multi","layoutType":"x"})", true, ChartLayoutMode::multi, T::double_, 0, {}},
        {"no mode", R"({"layoutType":"four"})", true, ChartLayoutMode::chartPage, T::four, 0, {}},
        {"chartPage mode", R"({"layoutMode":"chartPage","layoutType":"multi"})", true, ChartLayoutMode::chartPage, T::multi, 0, {}},
        {"null type", R"({"layoutMode":"multi","layoutType":null})", true, ChartLayoutMode::multi, T::double_, 0, {}},
        {"fractional focus", R"({"layoutMode":"multi","layoutType":"multi","focusColumnIndex":2.9})", true,
         ChartLayoutMode::multi, T::multi, 2, {}},
        {"negative focus", R"({"layoutMode":"multi","layoutType":"four","focusColumnIndex":-3})", true,
         ChartLayoutMode::multi, T::four, -3, {}},
        {"numeric session id", R"({"layoutMode":"multi","columns":[{"sessionId":5,"symbol":"A"}]})", false, {}, {}, 0, {}},
        {"text focus", R"({"layoutMode":"multi","focusColumnIndex":"1"})", false, {}, {}, 0, {}},
        {"numeric mode", R"({"layoutMode":1})", false, {}, {}, 0, {}},
        {"eight columns", R"({"layoutMode":"multi","layoutType":"multi","columns":[
            {"sessionId":"a0","symbol":"S0"},{"sessionId":"a1","symbol":"S1"},{"sessionId":"a2","symbol":"S2"},
            {"sessionId":"a3","symbol":"S3"},{"sessionId":"a4","symbol":"S4"},{"sessionId":"a5","symbol":"S5"},
            {"sessionId":"a6","symbol":"S6"},{"sessionId":"a7","symbol":"S7"}]})", true, ChartLayoutMode::multi, T::multi, 0,
         {0, 1, 2, 3, 4, 5}},
        {"empty id, null, non-object, gaps", R"({"layoutMode":"multi","layoutType":"multi","columns":[
            {"sessionId":"","symbol":"S0"},null,7,{"sessionId":"a3"},{"sessionId":"a4","symbol":"S4"}]})", true,
         ChartLayoutMode::multi, T::multi, 0, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = ChartMultiLayoutStore::decode(QString::fromUtf8(c.text));
        ASSERT_EQ(s.has_value(), c.some);
        // The assertion above has already matched some, so an empty result here is an expected
        // one.
        if (!s)
            continue;
        EXPECT_EQ(s->mode, c.mode);
        EXPECT_EQ(s->layoutType, c.type);
        EXPECT_EQ(s->focusColumnIndex, c.focus);
        EXPECT_EQ(s->columnPool.keys(), c.slotKeys);
    }
}

TEST(ChartLayoutStore, SavesCompactJsonInKeyOrderAndReadsItBack)
{
    testkit::ScopedTestDirs dirs;
    // Dropping the settings instance first keeps values held by an earlier test out of this one.
    corekit::SpUtil::resetForTests();
    ChartMultiLayoutStore store;
    EXPECT_FALSE(store.hasSavedLayout());
    EXPECT_FALSE(store.load());
    // Blank text has to count as nothing saved in both calls, hasSavedLayout() and load(), or a
    // caller could be told of a layout that cannot be read.
    corekit::SpUtil::init().setString(QString::fromLatin1(ChartMultiLayoutStore::kKey), QStringLiteral("   "));
    EXPECT_FALSE(store.hasSavedLayout());
    EXPECT_FALSE(store.load());

    // Slots 2, 3 and 5 are left out on purpose, and slot 4 lies outside the two cells that double
    // shows. The saved array still has six entries, with null in each gap, so position keeps
    // standing for slot number and the hidden cell at 4 is not lost.
    ChartColumnPool pool;
    pool.insert(0, cell(0, "XAUUSD.GOODS"));
    pool.insert(1, cell(1, "XAGUSD.GOODS"));
    pool.insert(4, cell(4, "USOIL.GOODS"));
    store.save(pool, 1, T::double_);
    // The comparison is on the exact text, so a change of key order or spacing fails here even if
    // the JSON would still decode to the same layout.
    EXPECT_EQ(corekit::SpUtil::getInstance()->get<QString>(QString::fromLatin1(ChartMultiLayoutStore::kKey), {}),
              QStringLiteral(R"({"layoutMode":"multi","layoutType":"double","focusColumnIndex":1,"columns":[)"
                             R"({"sessionId":"layout_col_0","symbol":"XAUUSD.GOODS"},)"
                             R"({"sessionId":"layout_col_1","symbol":"XAGUSD.GOODS"},null,null,)"
                             R"({"sessionId":"layout_col_4","symbol":"USOIL.GOODS"},null]})"));
    EXPECT_TRUE(store.hasSavedLayout());
    // A restart reads the same layout.
    corekit::SpUtil::resetForTests();
    const auto back = store.load();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->layoutType, T::double_);
    EXPECT_EQ(back->focusColumnIndex, 1);
    EXPECT_EQ(back->columnPool, pool);
    // Runs while dirs is still alive, so the settings instance is dropped before the scoped
    // directories go away.
    corekit::SpUtil::resetForTests();
}

TEST(ChartLayoutStore, CodecsAndGridShapes)
{
    // Cells equal perRow times rows in each row, for example 3 * 2 = 6 for multi.
    struct Row { T type; const char* name; const char* label; int cells, perRow, rows; };
    const Row rows[] = {{T::single, "single", "单列", 1, 1, 1},
                        {T::double_, "double", "双列", 2, 2, 1},
                        {T::four, "four", "四宫格", 4, 2, 2},
                        {T::multi, "multi", "六宫格", 6, 3, 2}};
    for (const Row& r : rows) {
        EXPECT_EQ(ChartGridLayoutTypeX::storageValue(r.type), QLatin1String(r.name));
        EXPECT_EQ(ChartGridLayoutTypeX::fromStorage(QLatin1String(r.name)), r.type);
        EXPECT_EQ(ChartGridLayoutTypeX::label(r.type), QString::fromUtf8(r.label));
        EXPECT_EQ(ChartGridLayoutTypeX::count(r.type), r.cells);
        EXPECT_EQ(ChartGridLayoutTypeX::columnsPerRow(r.type), r.perRow);
        EXPECT_EQ(ChartGridLayoutTypeX::rowCount(r.type), r.rows);
    }
    // Stored names are case-sensitive, and the two codecs fall back differently: an unmatched type
    // becomes double, an unmatched mode becomes chartPage.
    EXPECT_EQ(ChartGridLayoutTypeX::fromStorage(QStringLiteral("Four")), T::double_);
    EXPECT_EQ(ChartLayoutModeCodec::fromStorage(QStringLiteral("multi")), ChartLayoutMode::multi);
    EXPECT_EQ(ChartLayoutModeCodec::fromStorage(QStringLiteral("MULTI")), ChartLayoutMode::chartPage);
    EXPECT_EQ(ChartLayoutModeCodec::storageValue(ChartLayoutMode::multi), QStringLiteral("multi"));
}

// ---- the controller

class LayoutController : public ::testing::Test {
protected:
    // Each call replaces the stored text and makes a new user, while storage and symbols stay the
    // same objects. After a second load, user->arrive() signals from the newest user only, and
    // controllers made earlier in the test still share the one storage. The save counter is not
    // reset here.
    std::unique_ptr<ChartLayoutController> load(const QString& stored, bool token, bool record, bool vip)
    {
        storage.text = stored;
        user = std::make_shared<FakeUser>(token, record, vip);
        return ChartLayoutController::fromPreferences({&storage, user, symbols});
    }
    // Fills slots 0 to cells - 1 with S0.GOODS, S1.GOODS and so on, so a symbol tells which slot
    // it started in. cells must not exceed 6, the length of the symbol array. The focus is encoded
    // as given, which allows out-of-range values for the clamping cases.
    static QString stored(const char* type, int focus, int cells)
    {
        ChartColumnPool pool;
        const char* symbols[] = {"S0.GOODS", "S1.GOODS", "S2.GOODS", "S3.GOODS", "S4.GOODS", "S5.GOODS"};
        for (int i = 0; i < cells; ++i)
            pool.insert(i, cell(i, symbols[i]));
        return ChartMultiLayoutStore::encode(pool, focus, ChartGridLayoutTypeX::fromStorage(QLatin1String(type)));
    }
    MemoryStorage storage;
    std::shared_ptr<FakeUser> user;
    std::shared_ptr<FakeSymbols> symbols = std::make_shared<FakeSymbols>();
};

TEST_F(LayoutController, ColdStartsFromTheStoredLayout)
{
    // Nothing stored: one placeholder cell, nothing written.
    auto c = load({}, true, true, true);
    EXPECT_EQ(c->layoutType(), T::single);
    EXPECT_EQ(symbolsOf(c->columns()), QStringList{QStringLiteral("XAUUSD.GOODS")});
    EXPECT_EQ(idsOf(c->columns()), QStringList{QStringLiteral("layout_col_0")});
    EXPECT_EQ(c->focusColumnIndex(), 0);
    EXPECT_EQ(storage.saves, 0);

    struct Case {
        const char* name;
        QString text;
        bool token, record, vip;
        T type;
        int focus;
        int saves;
    };
    // A grid is lowered when the user is known to have no access: no token, or a record without
    // VIP. A token without a record is undecided and keeps the grid. Lowering writes once;
    // clamping the focus does not write, so 99 on four cells becomes 3 while the save count stays
    // 0.
    const Case cases[] = {
        {"VIP keeps the grid", stored("four", 2, 4), true, true, true, T::four, 2, 0},
        {"no token lowers to single", stored("four", 2, 4), false, false, false, T::single, 0, 1},
        {"non-VIP lowers to single", stored("multi", 0, 6), true, true, false, T::single, 0, 1},
        {"token pending keeps the grid", stored("multi", 5, 6), true, false, false, T::multi, 5, 0},
        {"chartPage mode is single", QStringLiteral(R"({"layoutMode":"chartPage","layoutType":"four"})"), true, true, true,
         T::single, 0, 0},
        {"negative focus clamps to 0", stored("four", -3, 4), true, true, true, T::four, 0, 0},
        {"huge focus clamps to the last cell", stored("four", 99, 4), true, true, true, T::four, 3, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The counter belongs to the shared storage and would otherwise carry over from the
        // previous row.
        storage.saves = 0;
        auto ctl = load(k.text, k.token, k.record, k.vip);
        EXPECT_EQ(ctl->layoutType(), k.type);
        EXPECT_EQ(ctl->focusColumnIndex(), k.focus);
        // Holds for the chartPage row too, where no columns are stored and the one cell has to be
        // filled in.
        EXPECT_EQ(int(ctl->columns().size()), ChartGridLayoutTypeX::count(k.type));
        EXPECT_EQ(storage.saves, k.saves);
    }

    // Lowered: slot 0's cell is shown, the stored type becomes single, slots 1-3 stay.
    auto lowered = load(stored("four", 2, 4), false, false, false);
    // Lowering on load does not bring the focused cell forward: the stored focus was slot 2, yet
    // S0 is shown. Choosing single through setLayoutType() does swap the focused cell in.
    EXPECT_EQ(symbolsOf(lowered->columns()), QStringList{QStringLiteral("S0.GOODS")});
    const auto back = ChartMultiLayoutStore::decode(storage.text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->layoutType, T::single);
    EXPECT_EQ(back->columnPool.keys(), (QList<int>{0, 1, 2, 3}));
}

TEST_F(LayoutController, PendingUserRecordIsCheckedWhenItArrives)
{
    auto c = load(stored("multi", 4, 6), true, false, false);
    // The spy is attached after loading, so it counts only what the arrival of the record causes.
    QSignalSpy changed(c.get(), &ChartLayoutController::changed);
    ASSERT_EQ(c->layoutType(), T::multi);
    user->arrive(false);
    EXPECT_EQ(c->layoutType(), T::single);
    EXPECT_EQ(c->focusColumnIndex(), 0);
    // Type and focus both change, from multi and 4 to single and 0, but listeners are told once.
    EXPECT_EQ(changed.count(), 1);
    const auto back = ChartMultiLayoutStore::decode(storage.text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->layoutType, T::single);
    EXPECT_EQ(back->columnPool.size(), 6) << "the pool is kept";
    // Decided once: a later login signal changes nothing.
    c->setLayoutType(T::four);
    // The user is still without VIP, so a repeated check would lower four to single again. Staying
    // at four shows that the check ran for the first arrival alone, and also that setLayoutType()
    // does not apply it.
    user->arrive(false);
    EXPECT_EQ(c->layoutType(), T::four);

    // A VIP record keeps the grid.
    auto vip = load(stored("multi", 4, 6), true, false, false);
    user->arrive(true);
    EXPECT_EQ(vip->layoutType(), T::multi);
}

TEST_F(LayoutController, SingleShowsTheFocusedCellAndGridsBringCellsBack)
{
    auto c = load(stored("four", 3, 4), true, true, true);
    c->setLayoutType(T::single);
    EXPECT_EQ(c->columns().value(0), cell(3, "S3.GOODS")) << "slot 3's cell, id and symbol, moves to slot 0";
    EXPECT_EQ(c->focusColumnIndex(), 0);
    c->setLayoutType(T::four);
    // The swap made for single is not undone: slots 0 and 3 have traded places for good, giving
    // S3, S1, S2, S0. Had slot 0 been overwritten instead of swapped, S0 would be missing here.
    EXPECT_EQ(c->columns(), (QList<ChartColumnConfig>{cell(3, "S3.GOODS"), cell(1, "S1.GOODS"), cell(2, "S2.GOODS"),
                                                      cell(0, "S0.GOODS")}));

    // Focus on slot 0: no swap.
    auto f0 = load(stored("four", 0, 4), true, true, true);
    f0->setLayoutType(T::single);
    EXPECT_EQ(f0->columns().value(0), cell(0, "S0.GOODS"));

    // Six with focus 5 to four: focus 3; slots 4 and 5 come back with six.
    auto six = load(stored("multi", 5, 6), true, true, true);
    six->setLayoutType(T::four);
    // Focus 5 is past the end of a four-cell grid and is clamped to 4 - 1 = 3.
    EXPECT_EQ(six->focusColumnIndex(), 3);
    // A smaller grid hides cells without removing them from the pool, which is what lets slots 4
    // and 5 return below.
    EXPECT_EQ(six->columnPool().size(), 6);
    six->setLayoutType(T::multi);
    EXPECT_EQ(six->columns().value(4), cell(4, "S4.GOODS"));
    EXPECT_EQ(six->columns().value(5), cell(5, "S5.GOODS"));
}

TEST_F(LayoutController, NoOpsNotifyNobodyAndWriteNothing)
{
    auto c = load(stored("double", 0, 2), true, true, true);
    QSignalSpy changed(c.get(), &ChartLayoutController::changed);
    const int saves = storage.saves;
    // Double has valid indexes 0 and 1, so 2 is the first one past the end. The other calls repeat
    // the current symbol, focus or type. None may emit or save, as either would cost listeners and
    // storage work for an unchanged layout.
    c->changeColumnSymbol(0, QStringLiteral("S0.GOODS"));
    c->changeColumnSymbol(-1, QStringLiteral("X.GOODS"));
    c->changeColumnSymbol(2, QStringLiteral("X.GOODS"));
    c->setFocusColumnIndex(-1);
    c->setFocusColumnIndex(2);
    c->setFocusColumnIndex(0);
    c->setLayoutType(T::double_);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(storage.saves, saves);

    // Effective changes notify once each and write the whole layout; the id stays.
    c->changeColumnSymbol(1, QStringLiteral("EURUSD.FXCM"));
    c->setFocusColumnIndex(1);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(storage.saves, saves + 2);
    // Changing the symbol leaves the session id alone, so the cell keeps its identity while
    // showing something else.
    EXPECT_EQ(c->columns().value(1), (ChartColumnConfig{QStringLiteral("layout_col_1"), QStringLiteral("EURUSD.FXCM")}));
    EXPECT_EQ(ChartMultiLayoutStore::decode(storage.text)->focusColumnIndex, 1);

    // A controller that does not persist never writes.
    MemoryStorage other;
    // The first argument turns persistence off. The storage is still passed in, so the zero save
    // count shows that the flag, not a lack of storage, stops the writes.
    ChartLayoutController embedded(false, {&other, user, symbols});
    embedded.setLayoutType(T::four);
    embedded.changeColumnSymbol(0, QStringLiteral("EURUSD.FXCM"));
    EXPECT_EQ(other.saves, 0);
}

TEST_F(LayoutController, DefaultCellsAndLabels)
{
    // Lower slots already show the three placeholders: slot 3 repeats gold.
    ChartColumnPool pool;
    pool.insert(0, cell(0, "XAGUSD.GOODS"));
    pool.insert(1, cell(1, "USOIL.GOODS"));
    pool.insert(2, cell(2, "XAUUSD.GOODS"));
    auto c = load(ChartMultiLayoutStore::encode(pool, 0, T::double_), true, true, true);
    c->setLayoutType(T::four);
    // Slots 0 to 2 hold all three placeholders in a different order, so no unused one is left for
    // slot 3 and a repeat is unavoidable.
    EXPECT_EQ(c->columns().value(3), cell(3, "XAUUSD.GOODS"));

    // A fresh four-cell grid from placeholders never repeats a lower slot's symbol.
    ChartLayoutController fresh(false, {&storage, user, symbols});
    // Six cells share three placeholders: slots 0 to 2 use each one once, and slots 3 to 5 repeat
    // them in the same order.
    fresh.setLayoutType(T::multi);
    EXPECT_EQ(symbolsOf(fresh.columns()),
              (QStringList{"XAUUSD.GOODS", "XAGUSD.GOODS", "USOIL.GOODS", "XAUUSD.GOODS", "XAGUSD.GOODS", "USOIL.GOODS"}));

    EXPECT_EQ(ChartLayoutController::labelForSymbol(QStringLiteral("USOIL.GOODS")), QStringLiteral("美原油"));
    EXPECT_EQ(ChartLayoutController::labelForSymbol(QStringLiteral("XAUUSD.GOODS")), QStringLiteral("黄金"));
    // A symbol without a known label is cut at its first dot, not its last, so EURUSD.FXCM.X gives
    // EURUSD. With no dot the whole symbol is the label.
    EXPECT_EQ(ChartLayoutController::labelForSymbol(QStringLiteral("EURUSD.FXCM.X")), QStringLiteral("EURUSD"));
    EXPECT_EQ(ChartLayoutController::labelForSymbol(QStringLiteral("ABC")), QStringLiteral("ABC"));
}

// ---- the seeder and the switch into a grid

TEST(LayoutSeeder, QueueOrderAndFilters)
{
    auto src = std::make_shared<FakeSymbols>();
    src->favorites = {{QStringLiteral("甲"), QStringLiteral("A")}, {QStringLiteral(" "), QStringLiteral("B")}};
    src->hot = {{QStringLiteral("乙"), QStringLiteral("B")}, {QStringLiteral(" 丙 "), QStringLiteral("C")}};
    ChartLayoutSymbolSeeder seeder(src);
    QObject ctx;
    // Turns the callback into a return value by running the event loop until the queue arrives or
    // two seconds pass. On a timeout the expectation fails and an empty list is returned.
    auto build = [&](const QSet<QString>& used, int wanted) {
        std::optional<QList<ChartLayoutSymbolSeed>> out;
        seeder.buildQueue(used, wanted, &ctx, [&](QList<ChartLayoutSymbolSeed> q) { out = q; }, [](const QString&) {});
        EXPECT_TRUE(QTest::qWaitFor([&] { return out.has_value(); }, 2000));
        return out.value_or(QList<ChartLayoutSymbolSeed>());
    };
    // A is already in use and is skipped. B is taken from the favourites, with no label because
    // its name is blank, and the hot row for B is then a duplicate. C comes from the hot stocks
    // with its name trimmed, and the third place falls to the first placeholder.
    const auto q = build({QStringLiteral("A")}, 3);
    EXPECT_EQ(q, (QList<ChartLayoutSymbolSeed>{{QStringLiteral("B"), std::nullopt, QStringLiteral("favorite")},
                                                {QStringLiteral("C"), QStringLiteral("丙"), QStringLiteral("hot")},
                                                {QStringLiteral("XAUUSD.GOODS"), QStringLiteral("黄金"), QStringLiteral("fallback")}}));

    // Wanted 0: nothing is loaded.
    const int loads = src->loads;
    bool called = false;
    seeder.buildQueue({}, 0, &ctx, [&](QList<ChartLayoutSymbolSeed> l) { called = l.isEmpty(); }, [](const QString&) {});
    // Checked without running the event loop, so for zero wanted symbols the callback has to fire
    // before buildQueue returns.
    EXPECT_TRUE(called);
    EXPECT_EQ(src->loads, loads);

    // Trimmed codes, a second "A" skipped, a CNY A-share never offered, enough favourites
    // leave out hot stocks and placeholders.
    src->favorites = {{QStringLiteral("a"), QStringLiteral(" A ")}, {QStringLiteral("a2"), QStringLiteral("A")},
                      {QStringLiteral("茅台"), QStringLiteral("600519.SH")}, {QStringLiteral("d"), QStringLiteral("D")}};
    src->cny = {QStringLiteral("600519.SH")};
    // " A " trims to A and is taken, the second A is a duplicate, 600519.SH is excluded, and D
    // completes the two wanted. The hot list still holds B and C from above, so D in second place
    // shows that favourites are used up first.
    const auto q2 = build({}, 2);
    ASSERT_EQ(q2.size(), 2);
    EXPECT_EQ(q2[0].symbol, QStringLiteral("A"));
    EXPECT_EQ(q2[1].symbol, QStringLiteral("D"));
    EXPECT_EQ(q2[1].source, QStringLiteral("favorite"));

    // A loading error ends the call with it.
    src->error = QStringLiteral("offline");
    QString error;
    seeder.buildQueue({}, 2, &ctx, [](QList<ChartLayoutSymbolSeed>) {}, [&](const QString& e) { error = e; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !error.isEmpty(); }, 2000));
    EXPECT_EQ(error, QStringLiteral("offline"));
}

TEST_F(LayoutController, EnterMultiSeedsNewCellsAndTheLatestChoiceWins)
{
    symbols->favorites = {{QStringLiteral("金"), QStringLiteral("XAUUSD.GOODS")}, {QStringLiteral("欧美"), QStringLiteral("EURUSD.FXCM")}};
    symbols->hot = {{QStringLiteral("纳指"), QStringLiteral("NAS100.FXCM")}};
    auto c = load({}, true, true, true);
    // Makes sure there is a placeholder to remove; otherwise the empty pool expected after the
    // call would prove nothing.
    ASSERT_FALSE(c->columnPool().isEmpty());
    std::optional<ChartLayoutController::SwitchResult> result;
    // The given symbol takes slot 0 and leaves three cells to seed. The favourite XAUUSD.GOODS is
    // then already in use, so the order is EURUSD.FXCM from favourites, NAS100.FXCM from hot
    // stocks and XAGUSD.GOODS as the first unused placeholder.
    c->enterMultiLayoutAsync(T::four, QStringLiteral("XAUUSD.GOODS"), [&](const auto& r) { result = r; });
    EXPECT_TRUE(c->columnPool().isEmpty()) << "placeholder-only pool, nothing stored: emptied";
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 2000));
    EXPECT_TRUE(result->applied);
    EXPECT_EQ(c->layoutType(), T::four);
    EXPECT_EQ(symbolsOf(c->columns()), (QStringList{"XAUUSD.GOODS", "EURUSD.FXCM", "NAS100.FXCM", "XAGUSD.GOODS"}));
    EXPECT_EQ(idsOf(c->columns()), (QStringList{"layout_col_0", "layout_col_1", "layout_col_2", "layout_col_3"}));

    // Two overlapping switches whose seeding finishes in the other order: the later choice.
    auto d = load(stored("single", 0, 1), true, true, true);
    symbols->hold = true;
    std::optional<ChartLayoutController::SwitchResult> first, second;
    d->enterMultiLayoutAsync(T::multi, {}, [&](const auto& r) { first = r; });
    d->enterMultiLayoutAsync(T::double_, {}, [&](const auto& r) { second = r; });
    // Both loads must be outstanding at once: index 0 belongs to the multi switch and index 1 to
    // the double switch.
    ASSERT_EQ(symbols->pending.size(), 2);
    symbols->release(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.has_value(); }, 2000));
    EXPECT_EQ(d->layoutType(), T::double_);
    symbols->release(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.has_value(); }, 2000));
    // The overtaken switch still calls back, flagged as superseded, so its caller is not left
    // waiting for a result.
    EXPECT_TRUE(first->superseded);
    EXPECT_FALSE(first->applied);
    EXPECT_EQ(d->layoutType(), T::double_) << "the earlier seeding ends without effect";
    // The stored text is checked as well, since a late write by the earlier switch would bring
    // multi back on the next start.
    EXPECT_EQ(ChartMultiLayoutStore::decode(storage.text)->layoutType, T::double_);

    // A failed load leaves the layout as it was.
    symbols->hold = false;
    symbols->error = QStringLiteral("offline");
    std::optional<ChartLayoutController::SwitchResult> failed;
    // Multi needs cells that double did not fill, so this switch has to load symbols and runs into
    // the error.
    d->enterMultiLayoutAsync(T::multi, {}, [&](const auto& r) { failed = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.has_value(); }, 2000));
    EXPECT_EQ(failed->error, QStringLiteral("offline"));
    EXPECT_EQ(d->layoutType(), T::double_);
}
