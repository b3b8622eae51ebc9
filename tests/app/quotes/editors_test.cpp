/*
 * Tests the two order editors of the quotes page: the tab editor, which also holds the refresh
 * frequency choices, and the favourites editor. Both are driven by mouse events sent to their grid
 * or list, and the outcome is read back from the manager behind them and from local storage. The
 * tab editor keeps a new order to itself until it closes, while the favourites editor passes
 * moves, pins and deletions to its manager at once. The fixtures build storage, manager and data
 * anew for each test; account, skin and handlers are process-wide and are put back by hand.
 */
#include "quotesfixture.h"
#include "snapshotcheck.h"

#include "app/account/loginpagerequest.h"
#include "app/account/openwebviewmag.h"
#include "app/account/userinfomag.h"
#include "app/quotes/favoritemag.h"
#include "app/quotes/favoriteorderwidget.h"
#include "app/quotes/quotationtabmag.h"
#include "app/quotes/taborderwidget.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/popuppanel.h"

#include <QMainWindow>
#include <QVariantAnimation>

using namespace app;
using namespace quotestest;

namespace {

MarketTypeMo marketType(const QString& name)
{
    MarketTypeMo t;
    t.name = name;
    return t;
}

// The names in the order the manager holds them; a tab without a name appears as an empty string,
// so it still takes up a place in the comparison.
QStringList tabNames(const QuotationTabMag& mag)
{
    QStringList out;
    for (const auto& t : mag.tabModelList())
        out << t->name.value_or(QString());
    return out;
}

// Gives a test four market tabs, A to D, behind the favourites tab. Members go in reverse order of
// declaration, so mag is destroyed before the store it points to, and the folders last.
struct TabEditorTest : ::testing::Test {
    void SetUp() override
    {
        // Storage is pointed at this test's own folders before anything is saved or loaded, so no
        // order or frequency of another test is read.
        corekit::LocalStorageUtil::init(dirs.supportDir());
        MarketDataMo d;
        d.allStock = QList<MarketCategoryMo>{};
        d.allType = QList<MarketTypeMo>{marketType("A"), marketType("B"), marketType("C"), marketType("D")};
        store.saveMarketData(d);
        mag = std::make_unique<QuotationTabMag>(&store);
        mag->setShowA([] { return std::nullopt; });
        mag->loadTabModelListData();
        // The favourites tab is put in front by the manager and is not in the saved data, so A has
        // index 1 and D index 4. A failure here skips the test body.
        ASSERT_EQ(tabNames(*mag), (QStringList{"自选", "A", "B", "C", "D"}));
    }
    // The handlers are dropped first, since those of the frequency test capture variables of a
    // test body that has ended by now.
    void TearDown() override
    {
        LoginPageRequest::setHandler({});
        OpenWebViewMag::instance().setMiniWindowOpener({});
        // Signed out on the guest tier again, while this test's store still takes the write.
        UserInfoMag::instance().clearnUserInfo();
    }
    testkit::ScopedTestDirs dirs;
    SymbolUtil store;
    std::unique_ptr<QuotationTabMag> mag;
};

// A drag on the grid from the middle of one tile to the middle of another.
void dragTile(TabOrderGrid* grid, int from, int to)
{
    const QPoint a = grid->tileRect(from).center();
    const QPoint b = grid->tileRect(to).center();
    QTest::mousePress(grid, Qt::LeftButton, {}, a);
    // Built by hand with the left button among the held buttons, which marks the move as part of a
    // drag; its own button is NoButton because a move is not caused by one. sendEvent() delivers
    // it before the release below.
    QMouseEvent move(QEvent::MouseMove, QPointF(b), grid->mapToGlobal(QPointF(b)), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(grid, &move);
    QTest::mouseRelease(grid, Qt::LeftButton, {}, b);
}

} // namespace

TEST(TabOrderDrop, AcceptsOnlyOtherRealTabs)
{
    struct Case { std::optional<int> dragged; int tile; bool want; };
    // nullopt means that nothing is being dragged, and 0 is the favourites tile, which neither
    // moves nor takes a drop. Different tiles from 1 up pass in either direction, as 1 on 3 and 4
    // on 1 show.
    const QList<Case> cases{
        {std::nullopt, 2, false}, {2, 2, false}, {0, 2, false}, {2, 0, false}, {1, 3, true}, {4, 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TabOrderWidget::acceptsDrop(c.dragged, c.tile), c.want) << c.dragged.value_or(-1) << " on " << c.tile;
}

TEST_F(TabEditorTest, DraggedTabLandsBeforeTheTargetAndSavesOnClose)
{
    struct Case { int from, to; QStringList want; };
    // from and to are tile indexes with the favourites at 0. For 1 to 3, A is taken out and put in
    // front of C, giving B, A, C, D; for 4 to 2, D goes in front of B.
    const QList<Case> cases{
        {1, 3, {"自选", "B", "A", "C", "D"}},
        {4, 2, {"自选", "A", "D", "B", "C"}},
        {2, 1, {"自选", "B", "A", "C", "D"}},
    };
    // A new editor for each case, starting from the manager's order. The editors go without
    // saving, so that order is the same for the next case.
    for (const Case& c : cases) {
        TabOrderWidget editor(mag.get());
        editor.resize(414, 600);
        editor.show();
        QTest::qWait(5);
        dragTile(editor.grid(), c.from, c.to);
        EXPECT_EQ(editor.tabNames(), c.want) << c.from << " -> " << c.to;
        EXPECT_TRUE(editor.isChanged());
        EXPECT_EQ(tabNames(*mag), (QStringList{"自选", "A", "B", "C", "D"})) << "nothing saved before the close";
    }

    // Through the popup: the order is saved from the live editor when it closes.
    QMainWindow window;
    window.resize(900, 800);
    window.show();
    // Optional, to tell a callback that has not run yet from one that reported false.
    std::optional<bool> saved;
    // A QMainWindow has no central widget until one is set, so here the window itself is passed.
    CommonPopupPanel* panel = TabOrderWidget::openPanel(window.centralWidget() ? window.centralWidget() : &window,
                                                        [&](bool s) { saved = s; }, mag.get());
    ASSERT_NE(panel, nullptr);
    auto* editor = panel->findChild<TabOrderWidget*>();
    ASSERT_NE(editor, nullptr);
    QTest::qWait(5);
    dragTile(editor->grid(), 1, 3);
    panel->hidePanel();
    WAIT_UNTIL(saved.has_value());
    EXPECT_TRUE(*saved);
    EXPECT_EQ(tabNames(*mag), (QStringList{"自选", "B", "A", "C", "D"}));
    // The stored order leaves out the favourites tab: four names, while the manager lists five.
    EXPECT_EQ(corekit::LocalStorageUtil::getData(QString::fromLatin1(QuotationTabMag::kOrderKey)),
              ordered_json::array({"B", "A", "C", "D"}));
}

TEST_F(TabEditorTest, FavouritesTileStaysAndAClosedEditorWithoutADropSavesNothing)
{
    QMainWindow window;
    window.resize(900, 800);
    window.show();
    std::optional<bool> saved;
    CommonPopupPanel* panel = TabOrderWidget::openPanel(&window, [&](bool s) { saved = s; }, mag.get());
    auto* editor = panel->findChild<TabOrderWidget*>();
    ASSERT_NE(editor, nullptr);
    QTest::qWait(5);
    dragTile(editor->grid(), 0, 2); // the favourites tile does not lift
    EXPECT_FALSE(editor->grid()->dragged().has_value());
    dragTile(editor->grid(), 2, 0); // nor takes a drop
    dragTile(editor->grid(), 3, 3); // nor does a tile on itself
    EXPECT_EQ(editor->tabNames(), (QStringList{"自选", "A", "B", "C", "D"}));
    EXPECT_FALSE(editor->isChanged());
    panel->hidePanel();
    WAIT_UNTIL(saved.has_value());
    EXPECT_FALSE(*saved);
    // Null means that the key was not written; an unchanged editor must not store even the order
    // it shows.
    EXPECT_TRUE(corekit::LocalStorageUtil::getData(QString::fromLatin1(QuotationTabMag::kOrderKey)).is_null());

    // Only the favourites tab: nothing to save even after a (refused) drag.
    QuotationTabMag lone(&store);
    MarketDataMo none;
    none.allStock = QList<MarketCategoryMo>{};
    none.allType = QList<MarketTypeMo>{};
    SymbolUtil emptyStore;
    emptyStore.saveMarketData(none);
    // Built on a store with no market types, this manager has the favourites tab alone;
    // saveTabOrder() then has nothing to write and returns false.
    QuotationTabMag onlyFav(&emptyStore);
    onlyFav.setShowA([] { return std::nullopt; });
    onlyFav.loadTabModelListData();
    TabOrderWidget single(&onlyFav);
    EXPECT_EQ(single.tabNames(), QStringList{"自选"});
    EXPECT_FALSE(single.saveTabOrder());
}

TEST_F(TabEditorTest, FrequencyTiersBehindTheLoginAndVipGates)
{
    int logins = 0;
    LoginPageRequest::setHandler([&](QWidget*) { ++logins; });
    QStringList webPages;
    OpenWebViewMag::instance().setMiniWindowOpener([&](const QString&, const QString& url) { webPages << url; });
    int reconnects = 0;
    // Bound to this test's frame: the app's account outlives it and emits again later.
    QObject counting;
    QObject::connect(&UserInfoMag::instance(), &UserInfoMag::marketSocketReconnectRequested, &counting, [&] { ++reconnects; });
    // Reads the raw value in milliseconds; null means that no choice has been stored.
    auto stored = [] { return corekit::LocalStorageUtil::getData(QStringLiteral("quoteFrequency")); };

    // A guest: "1秒" asks for the login page, "实时" for the VIP page; "3秒" stays.
    {
        TabOrderWidget editor(mag.get());
        editor.show();
        QTest::mouseClick(editor.frequencyOption(QuoteFrequencyTier::loggedIn), Qt::LeftButton);
        EXPECT_EQ(logins, 1);
        EXPECT_EQ(editor.selectedTier(), QuoteFrequencyTier::guest);
        QTest::mouseClick(editor.frequencyOption(QuoteFrequencyTier::vip), Qt::LeftButton);
        ASSERT_EQ(webPages.size(), 1);
        EXPECT_TRUE(webPages[0].endsWith(QStringLiteral("/vip_payment/index.html#/pc?p=desktop"))) << webPages[0].toStdString();
        EXPECT_EQ(editor.selectedTier(), QuoteFrequencyTier::guest);
        EXPECT_TRUE(stored().is_null());
        EXPECT_EQ(reconnects, 0);
    }

    // Signed in, no VIP: "1秒" is taken and stored, "实时" goes to the VIP page.
    ASSERT_TRUE(UserInfoMag::instance().fromJson(ordered_json::parse(R"({"id":7})"), {}, false));
    // Without this the next clicks would test the wrong gate: the account must be signed in but
    // not VIP.
    ASSERT_FALSE(UserInfoMag::instance().isVipUser());
    {
        TabOrderWidget editor(mag.get());
        editor.show();
        QTest::mouseClick(editor.frequencyOption(QuoteFrequencyTier::loggedIn), Qt::LeftButton);
        EXPECT_EQ(editor.selectedTier(), QuoteFrequencyTier::loggedIn);
        EXPECT_EQ(stored(), ordered_json(1000));
        EXPECT_EQ(reconnects, 1);
        QTest::mouseClick(editor.frequencyOption(QuoteFrequencyTier::vip), Qt::LeftButton);
        EXPECT_EQ(webPages.size(), 2);
        EXPECT_EQ(editor.selectedTier(), QuoteFrequencyTier::loggedIn);
        EXPECT_EQ(logins, 1);
    }

    // A VIP picks all three; the chosen one again stores and reconnects again.
    ASSERT_TRUE(UserInfoMag::instance().fromJson(
        ordered_json::parse(R"({"id":7,"vip_info":{"ucenter_vip":{"is_vip":1}}})"), {},
        false));
    ASSERT_TRUE(UserInfoMag::instance().isVipUser());
    {
        TabOrderWidget editor(mag.get());
        editor.show();
        EXPECT_EQ(editor.selectedTier(), QuoteFrequencyTier::loggedIn) << "the stored choice";
        struct Step { QuoteFrequencyTier tier; int ms; };
        // The tier and the interval it stores: 0 for real time, 3000 for three seconds, 1000 for
        // one. The last step repeats the one before, to show that choosing the current tier is not
        // skipped.
        const QList<Step> steps{{QuoteFrequencyTier::vip, 0}, {QuoteFrequencyTier::guest, 3000},
                                {QuoteFrequencyTier::loggedIn, 1000}, {QuoteFrequencyTier::loggedIn, 1000}};
        // Starts from the current count, so reconnects asked for earlier do not matter; each click
        // must add exactly one.
        int before = reconnects;
        for (const Step& s : steps) {
            QTest::mouseClick(editor.frequencyOption(s.tier), Qt::LeftButton);
            EXPECT_EQ(editor.selectedTier(), s.tier);
            EXPECT_EQ(stored(), ordered_json(s.ms));
            EXPECT_EQ(reconnects, ++before);
        }
        EXPECT_EQ(webPages.size(), 2);
    }

    // An interval no tier has shows "3秒".
    UserInfoMag::instance().setQuoteFrequency(500);
    // 500 matches none of 0, 1000 and 3000, so the editor falls back to the guest tier even though
    // this account is VIP.
    TabOrderWidget editor(mag.get());
    EXPECT_EQ(editor.selectedTier(), QuoteFrequencyTier::guest);
}

// ---- favourites order editor

namespace {

// Starts the manager from a fake source with four hot items, which become the favourites H0 to H3.
// The usage sink keeps the opo of each delete event, giving tests the order of removals.
struct OrderEditorTest : ::testing::Test {
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(dirs.supportDir());
        installSharedSymbols();
        dao->hotReply = ordered_json{{"data", hotItems(4)}};
        mag = std::make_unique<FavoriteMag>(dao);
        mag->setUsageSink([this](const QString&, const QString&, const UsageEventArgs& a) {
            if (a.mn == QStringLiteral("删除自选"))
                removed << a.opo;
        });
        mag->ensureLoaded();
        ASSERT_EQ(codes(mag->userFavorites()), (QStringList{"H0.HOT", "H1.HOT", "H2.HOT", "H3.HOT"}));
    }
    testkit::ScopedTestDirs dirs;
    std::shared_ptr<FakeDao> dao = std::make_shared<FakeDao>();
    std::unique_ptr<FavoriteMag> mag;
    QStringList removed;
    // The manager's list back to H0..H3.
    void resetOrder()
    {
        // Sorts the list by code and hands it back, so it undoes moves but does not bring back a
        // deleted row.
        MineChooseList s = mag->userFavorites();
        std::sort(s.begin(), s.end(), [](const auto& a, const auto& b) { return a->codeWithEx() < b->codeWithEx(); });
        ASSERT_TRUE(mag->updateFavoritesOrder(s));
    }
};

} // namespace

TEST_F(OrderEditorTest, ReorderPinAndHandleOnlyDrag)
{
    struct Case { int from, to; QStringList want; };
    // to is a gap counted before the row is taken out, so 4 means after the last row. For 0 to 3,
    // H0 goes in front of the old row 3: H1, H2, H0, H3.
    const QList<Case> cases{
        {0, 3, {"H1.HOT", "H2.HOT", "H0.HOT", "H3.HOT"}},
        {3, 0, {"H3.HOT", "H0.HOT", "H1.HOT", "H2.HOT"}},
        {1, 4, {"H0.HOT", "H2.HOT", "H3.HOT", "H1.HOT"}},
    };
    for (const Case& c : cases) {
        resetOrder();
        FavoriteOrderWidget editor(mag.get());
        editor._onReorder(c.from, c.to);
        EXPECT_EQ(codes(mag->userFavorites()), c.want) << c.from << " -> " << c.to;
        EXPECT_EQ(codes(editor.favorites()), c.want) << "reloaded from the manager";
    }

    // A real drag: the first row's handle pulled down over the third row.
    resetOrder();
    FavoriteOrderWidget editor(mag.get());
    editor.resize(414, 500);
    editor.show();
    QTest::qWait(5);
    FavoriteOrderList* list = editor.list();
    auto drag = [&](QPoint from, QPoint to) {
        QTest::mousePress(list, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), list->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(list, &move);
        QTest::mouseRelease(list, Qt::LeftButton, {}, to);
    };
    // Pressing the name starts no drag.
    const QPoint onName(list->tickRect(0).right() + 40, list->rowRect(0).center().y());
    // Press and release at one spot first, to see that nothing is lifted; then the same start with
    // a full move, which must leave the order alone.
    QTest::mousePress(list, Qt::LeftButton, {}, onName);
    EXPECT_FALSE(list->draggedRow().has_value());
    QTest::mouseRelease(list, Qt::LeftButton, {}, onName);
    drag(onName, onName + QPoint(0, 2 * FavoriteOrderWidget::kRowHeight + 20));
    EXPECT_EQ(codes(mag->userFavorites()), (QStringList{"H0.HOT", "H1.HOT", "H2.HOT", "H3.HOT"}));

    const QPoint handle = list->handleRect(0).center();
    QTest::mousePress(list, Qt::LeftButton, {}, handle);
    EXPECT_EQ(list->draggedRow(), 0) << "lifted at once";
    QTest::mouseRelease(list, Qt::LeftButton, {}, handle);
    // Two row heights less 10 px end on the third row, which matches a reorder from 0 to 3: H0
    // comes after H2.
    drag(handle, handle + QPoint(0, 2 * FavoriteOrderWidget::kRowHeight - 10));
    EXPECT_EQ(codes(mag->userFavorites()), (QStringList{"H1.HOT", "H2.HOT", "H0.HOT", "H3.HOT"}));

    // Pin: the row goes first; a first row stays.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->pinRect(3).center());
    // Row 3 held H3; it goes in front and the others keep their order among themselves.
    EXPECT_EQ(codes(mag->userFavorites()), (QStringList{"H3.HOT", "H1.HOT", "H2.HOT", "H0.HOT"}));
    editor._pinToTop(QStringLiteral("H3.HOT"));
    EXPECT_EQ(codes(editor.favorites()), (QStringList{"H3.HOT", "H1.HOT", "H2.HOT", "H0.HOT"}));
    // A pin or a drag clears the ticks.
    editor._toggleSelection(QStringLiteral("H1.HOT"));
    // Pins another row than the ticked one, so the tick on H1 is cleared by the pin as such.
    editor._pinToTop(QStringLiteral("H2.HOT"));
    EXPECT_TRUE(editor.selection().isEmpty());
}

// A row lifted by its handle rises to its elevation over 200 ms: its shadow on the row below
// starts at nothing and deepens until the end.
TEST_F(OrderEditorTest, ALiftedRowRisesOver200ms)
{
    QWidget window;
    window.resize(414, 500);
    groundInSkin(window);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, SkinMgr::popUpColor()); // the panel's ground
    window.setPalette(pal);
    auto* editor = new FavoriteOrderWidget(mag.get(), &window);
    editor->setGeometry(window.rect());
    window.show();
    QTest::qWait(5);
    FavoriteOrderList* list = editor->list();
    ASSERT_EQ(editor->bodyState(), QStringLiteral("list"));
    EXPECT_EQ(list->raiseProgress(), 0.0);

    QTest::mousePress(list, Qt::LeftButton, {}, list->handleRect(1).center());
    ASSERT_EQ(list->draggedRow(), 1);
    QVariantAnimation* rise = list->raiseAnimation();
    ASSERT_EQ(rise->state(), QAbstractAnimation::Running);
    EXPECT_EQ(rise->duration(), FavoriteOrderList::kRaiseMs);
    // Just under the lifted row, on the blank top of the row below it.
    const QRect lifted = list->liftedRect();
    ASSERT_EQ(lifted, list->rowRect(1));
    // bottom() is the last pixel line inside the lifted row, so + 3 is the third one below it.
    // Mapped to the window, because the window is what gets grabbed.
    const QPoint under = list->mapTo(&window, QPoint(lifted.center().x(), lifted.bottom() + 3));
    // Grabbing renders the window as it is now, so no repaint has to be awaited; a lower lightness
    // means a deeper shadow.
    const auto shade = [&] { return window.grab().toImage().pixelColor(under).lightness(); };
    const int ground = QColor(SkinMgr::popUpColor()).lightness();

    // Moves the animation by hand to 0, 100 and then 200 ms, so the checks do not hang on how fast
    // the test runs.
    rise->setCurrentTime(0);
    EXPECT_EQ(list->raiseProgress(), 0.0);
    EXPECT_EQ(shade(), ground) << "not risen yet";
    rise->setCurrentTime(100);
    // Checked just to lie between the ends: the easing curve is left open, so no exact value is
    // asked for at half time.
    const qreal half = list->raiseProgress();
    EXPECT_GT(half, 0.0);
    EXPECT_LT(half, 1.0);
    const int halfShade = shade();
    EXPECT_LT(halfShade, ground);
    rise->setCurrentTime(200);
    EXPECT_EQ(rise->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(list->raiseProgress(), 1.0);
    EXPECT_LT(shade(), halfShade) << "deepest at the full elevation";

    QTest::mouseRelease(list, Qt::LeftButton, {}, list->handleRect(1).center());
    EXPECT_FALSE(list->draggedRow().has_value());
    EXPECT_EQ(list->raiseProgress(), 0.0);
}

TEST_F(OrderEditorTest, TicksDeleteInTickOrderWithOneReload)
{
    FavoriteOrderWidget editor(mag.get());
    editor.resize(414, 500);
    editor.show();
    QTest::qWait(5);
    EXPECT_EQ(editor.deleteText(), QStringLiteral("删除"));
    editor._deleteSelected(); // nothing ticked: nothing happens
    EXPECT_EQ(mag->userFavorites().size(), 4);

    FavoriteOrderList* list = editor.list();
    QTest::mouseClick(list, Qt::LeftButton, {}, list->tickRect(1).center());
    QTest::mouseClick(list, Qt::LeftButton, {}, list->tickRect(3).center());
    EXPECT_EQ(editor.deleteText(), QStringLiteral("删除(2)"));
    QTest::mouseClick(list, Qt::LeftButton, {}, list->tickRect(3).center());
    EXPECT_EQ(editor.deleteText(), QStringLiteral("删除(1)")) << "a second tap unticks";
    QTest::mouseClick(list, Qt::LeftButton, {}, list->tickRect(3).center());
    // Tick, untick and tick again leaves row 3 ticked once, so the button deletes H1 and H3.
    QTest::mouseClick(editor.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(codes(editor.favorites()), (QStringList{"H0.HOT", "H2.HOT"}));
    EXPECT_TRUE(editor.selection().isEmpty());
    EXPECT_EQ(editor.deleteText(), QStringLiteral("删除"));

    // Three ticks (and one removed elsewhere meanwhile) go in tick order, then one reload.
    mag->addFavorite(row(QStringLiteral("甲"), QStringLiteral("J1.EX")));
    mag->addFavorite(row(QStringLiteral("乙"), QStringLiteral("J2.EX")));
    mag->addFavorite(row(QStringLiteral("丙"), QStringLiteral("J3.EX")));
    // The favourites were added straight to the manager; the editor needs a reload before it can
    // tick them.
    editor._loadFavorites();
    editor._toggleSelection(QStringLiteral("H2.HOT"));
    editor._toggleSelection(QStringLiteral("J2.EX"));
    editor._toggleSelection(QStringLiteral("H0.HOT"));
    editor._toggleSelection(QStringLiteral("J1.EX"));
    // Removed behind the editor's back: J2 is still ticked there but no longer a favourite.
    ASSERT_TRUE(mag->removeFavorite(QStringLiteral("J2.EX")));
    // The deletions so far, J2 among them, are not part of what is compared below.
    removed.clear();
    const int reloads = editor.reloads();
    editor._deleteSelected();
    // Ticked were H2, J2, H0 and J1; J2 has gone, and the sink notes names, hence 热2, 热0 and 甲.
    // Deleting in list order would put 热0 first.
    EXPECT_EQ(removed, (QStringList{"热2", "热0", "甲"}));
    EXPECT_EQ(editor.reloads(), reloads + 1);
    EXPECT_EQ(codes(editor.favorites()), QStringList{"J3.EX"});
}

// Does without the fixture, whose SetUp requires four favourites. An empty hot list leaves nothing
// to fall back on.
TEST(OrderEditorEmpty, NoFavouritesShowTheHeaderTheTextAndNoDeleteButton)
{
    testkit::ScopedTestDirs dirs;
    corekit::LocalStorageUtil::init(dirs.supportDir());
    auto dao = std::make_shared<FakeDao>();
    dao->hotReply = ordered_json{{"data", ordered_json::array()}};
    FavoriteMag mag(dao);
    FavoriteOrderWidget editor(&mag);
    editor.resize(414, 500);
    editor.show();
    QTest::qWait(5);
    EXPECT_EQ(editor.bodyState(), QStringLiteral("empty"));
    EXPECT_FALSE(editor.deleteButton()->isVisible());
}

TEST_F(OrderEditorTest, SnapshotsInBothSkins)
{
    // Where the panel's box lies in the window's picture.
    auto boxOf = [](QWidget* window, CommonPopupPanel* panel) {
        // panelRect() is in the panel's coordinates; adding the panel's origin within the window
        // turns it into picture coordinates.
        return panel->panelRect().translated(panel->mapTo(window, QPoint()));
    };
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        const QString s = SkinMgr::isDark() ? QStringLiteral("dark") : QStringLiteral("light");
        SCOPED_TRACE(s.toStdString());
        resetOrder(); // the drag below moves a row; both skins show the same list
        QMainWindow window;
        window.resize(900, 720);
        groundInSkin(window);
        window.show();
        CommonPopupPanel::Options o;
        o.title = QStringLiteral("自选管理");
        o.fWidth = 414;
        auto* editor = new FavoriteOrderWidget(mag.get());
        CommonPopupPanel* panel = CommonPopupPanel::push(&window, editor, o);
        QTest::qWait(20);
        editor->_toggleSelection(QStringLiteral("H1.HOT"));
        QImage shot = testkit::grabSnapshot(&window, QStringLiteral("quotes_favorite_order_") + s);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(codes(editor->favorites()), (QStringList{"H0.HOT", "H1.HOT", "H2.HOT", "H3.HOT"}));
        EXPECT_EQ(editor->selection(), QStringList{"H1.HOT"});
        EXPECT_EQ(editor->deleteText(), QStringLiteral("删除(1)"));
        EXPECT_EQ(panel->panelRect().width(), 414);
        // The window's ground, the panel's box in the popup colour, and every row's name reads.
        EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::background()));
        EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::popUpColor(), boxOf(&window, panel)));
        FavoriteOrderList* list = editor->list();
        for (int i = 0; i < 4; ++i) {
            const QRect row = list->rowRect(i).translated(list->mapTo(&window, QPoint()));
            // Cuts the row down to its name: for a 400 px row 50 px go on the left and 200 on the
            // right, leaving 150, so the tick and the controls at the right end do not count.
            EXPECT_TRUE(testkit::readsOn(shot, row.adjusted(row.width() / 8, 0, -row.width() / 2, 0), 4.5)) << i;
        }
        // Lifted: the second row's handle held halfway down.
        const QPoint handle = list->handleRect(1).center();
        QTest::mousePress(list, Qt::LeftButton, {}, handle);
        const QPoint to = handle + QPoint(0, FavoriteOrderWidget::kRowHeight + 30);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), list->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(list, &move);
        // Jumps to the end of the rise, so the picture does not depend on how much of it has run.
        list->raiseAnimation()->setCurrentTime(FavoriteOrderList::kRaiseMs); // fully risen
        QTest::qWait(10);
        shot = testkit::grabSnapshot(&window, QStringLiteral("quotes_favorite_order_drag_") + s);
        EXPECT_EQ(list->draggedRow(), std::optional<int>(1));
        EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::popUpColor(), boxOf(&window, panel)));
        QTest::mouseRelease(list, Qt::LeftButton, {}, handle);

        SymbolUtil store;
        MarketDataMo d;
        d.allStock = QList<MarketCategoryMo>{};
        d.allType = QList<MarketTypeMo>{marketType(QStringLiteral("外汇")), marketType(QStringLiteral("期货")),
                                        marketType(QStringLiteral("指数")), marketType(QStringLiteral("加密货币")),
                                        marketType(QStringLiteral("其它"))};
        store.saveMarketData(d);
        QuotationTabMag tabs(&store);
        tabs.setShowA([] { return std::nullopt; });
        tabs.loadTabModelListData();
        QMainWindow window2;
        window2.resize(900, 760);
        groundInSkin(window2);
        window2.show();
        CommonPopupPanel* tabPanel = TabOrderWidget::openPanel(&window2, {}, &tabs);
        ASSERT_NE(tabPanel, nullptr);
        auto* tabEditor = tabPanel->findChild<TabOrderWidget*>();
        ASSERT_NE(tabEditor, nullptr);
        QTest::qWait(20);
        TabOrderGrid* grid = tabEditor->grid();
        QTest::mousePress(grid, Qt::LeftButton, {}, grid->tileRect(2).center());
        const QPoint over = grid->tileRect(4).center() + QPoint(30, 22);
        QMouseEvent move2(QEvent::MouseMove, QPointF(over), grid->mapToGlobal(QPointF(over)), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(grid, &move2);
        QTest::qWait(10);
        shot = testkit::grabSnapshot(&window2, QStringLiteral("quotes_tab_order_") + s);
        // Taken while the tile is still held: the order changes on the drop, not during the drag.
        EXPECT_EQ(tabEditor->tabNames(), (QStringList{"自选", "外汇", "期货", "指数", "加密货币", "其它"}));
        EXPECT_EQ(grid->dragged(), std::optional<int>(2));
        EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::background()));
        EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::popUpColor(), boxOf(&window2, tabPanel)));
        // A tile that stays put and the frequency choices read in this skin (the chosen one in
        // the primary colour on its tint, which stands out less).
        EXPECT_TRUE(testkit::readsOn(shot, grid->tileRect(1).translated(grid->mapTo(&window2, QPoint())), 4.5));
        EXPECT_EQ(tabEditor->selectedTier(), QuoteFrequencyTier::guest);
        for (auto [tier, ratio] : {std::pair{QuoteFrequencyTier::guest, 2.5}, std::pair{QuoteFrequencyTier::loggedIn, 4.5}}) {
            QWidget* option = tabEditor->frequencyOption(tier);
            ASSERT_NE(option, nullptr);
            const QRect r = testkit::areaOf(&window2, option);
            EXPECT_TRUE(testkit::readsOn(shot, r.adjusted(0, 0, -r.width() / 2, 0), ratio));
        }
        // Let go over its own tile, which counts as no drop, so the drag ends without a change.
        QTest::mouseRelease(grid, Qt::LeftButton, {}, grid->tileRect(2).center());
    }
    // The skin index is process-wide; back to light for the tests that follow.
    SkinMgr::setSkinIndex(0);
}
