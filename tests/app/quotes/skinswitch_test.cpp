/*
 * Checks that widgets already on screen take the new colours when the skin changes, without being
 * rebuilt. The search panel is judged by its pixels: a picture is taken after each switch and the
 * ground and contrast of chosen areas are read from it. The board panels are judged by their
 * palettes, compared with the colours the skin manager gives at that moment. Both tests start in
 * skin 0 and also switch back to it, so a panel that follows only one direction fails.
 */
#include "quotesfixture.h"
#include "support/skincontrast.h"

#include "app/core/searchwidget.h"
#include "app/market/quotehub.h"
#include "app/market/quotesubscriptionmanager.h"
#include "app/quotes/favoritemag.h"
#include "app/quotes/favoritestockswidget.h"
#include "app/quotes/quotationcontent.h"
#include "app/quotes/quotationtabmag.h"
#include "app/quotes/taborderwidget.h"
#include "app/quotes/searchstockswidget.h"
#include "uikit/fonttable.h"

#include <QLabel>
#include <QLineEdit>

namespace {

using app::SkinMgr;

// Stores two symbols that both match "g", so that the result list has two rows to read. The
// widgets borrow these members through bare pointers and must be gone before the fixture is.
struct SearchSkinSwitchTest : ::testing::Test {
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(dirs.supportDir());
        app::MarketDataMo d;
        d.allStock = QList<app::MarketCategoryMo>{quotestest::symbol("Gold", "GC", "COMEX", "FUTURES"),
                                                  quotestest::symbol("Gas", "NG", "NYMEX", "FUTURES")};
        d.allType = QList<app::MarketTypeMo>{};
        store.saveMarketData(d);
        dao->hotReply = ordered_json{{"data", ordered_json::parse(R"([{"code":"XAUUSD","exchange":"GOODS","name":"现货黄金","d":2}])")}};
        SkinMgr::setSkinIndex(0);
    }
    // Runs even when a fatal assertion ends a test early, so the process-wide skin does not leak
    // into later tests.
    void TearDown() override { SkinMgr::setSkinIndex(0); }
    app::SearchStocksWidget::Options options()
    {
        app::SearchStocksWidget::Options o;
        o.favorites = &fav;
        o.symbols = &store;
        o.hub = &hub;
        // The search reports its use when it finishes. This sink accepts the report and drops it,
        // as these tests look only at colours.
        o.usage = [](const QString&, const QString&, const app::UsageEventArgs&) {};
        return o;
    }
    testkit::ScopedTestDirs dirs;
    testsupport::FakeSession session;
    std::shared_ptr<quotestest::FakeDao> dao = std::make_shared<quotestest::FakeDao>();
    app::FavoriteMag fav{dao};
    app::SymbolUtil store;
    app::QuoteHub hub{0};
};

// Two checks, because each misses what the other finds. A widget left wholly in the old skin still
// has good contrast but fails on its ground, while old text on a new ground passes the ground
// check and fails on contrast.
void expectReadableInSkin(const testsupport::AreaReading& r, double least, const std::string& what)
{
    EXPECT_EQ(r.darkGround(), SkinMgr::isDark()) << what << ": ground " << r.ground.name().toStdString();
    EXPECT_GE(r.contrast, least) << what << ": " << r.ink.name().toStdString() << " on " << r.ground.name().toStdString();
}

} // namespace

TEST_F(SearchSkinSwitchTest, ResultsTheCountAndTheSearchingTextFollowASwitchWhileOpen)
{
    app::SearchStocksWidget w(options());
    w.resize(514, 500);
    w.show();
    w.field()->field()->setText(QStringLiteral("g"));
    w._onSearchChanged(QStringLiteral("g"));
    WAIT_UNTIL(!w.isSearching() && !w.results().isEmpty());
    QCoreApplication::processEvents();
    // The label is recognised by its text, so this must wait until the search has ended and the
    // count is known.
    QLabel* count = nullptr;
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->text() == w.countText())
            count = l;
    ASSERT_NE(count, nullptr);
    // The first round sets the skin already in use and serves as a baseline. The next two switch
    // to dark and back with the same widget open.
    for (int skin : {0, 1, 0}) {
        SkinMgr::setSkinIndex(skin);
        QCoreApplication::processEvents();
        auto* list = w.findChild<app::SearchResultsWidget*>();
        ASSERT_NE(list, nullptr);
        // One picture serves every row of this round. It has to be taken after the events are
        // processed, so that pending repaints are in it.
        const QImage shot = w.grab().toImage();
        // Rows 0 and 1 ("Gold" and "Gas"): the name after its highlighted "G" (main text) and
        // the code before its "G" (secondary text), so the accent colour does not count.
        QFont strong = app::FontTable::uiFont(14);
        strong.setWeight(QFont::DemiBold);
        const int afterG = 16 + QFontMetrics(strong).horizontalAdvance(QStringLiteral("G")) + 1;
        // In NG.NYMEX the first highlighted letter is the second one, so the area read is only as
        // wide as the "N" before it.
        const int beforeG = QFontMetrics(app::FontTable::uiFont(12)).horizontalAdvance(QStringLiteral("N"));
        // Gold matches by its code GC and Gas by its name, as a single letter matches only at the
        // start. The loop below indexes both rows, hence the fatal check.
        ASSERT_EQ(w.results().size(), 2);
        for (int row : {0, 1}) {
            const int top = row * app::SearchResultsWidget::kRowHeight;
            const std::string what = w.results()[row]->codeWithEx().toStdString();
            expectReadableInSkin(testsupport::readArea(shot, QRect(list->mapTo(&w, QPoint(afterG, top + 12)), QSize(200, 20))), 4.5,
                                 "name of " + what);
            // GC.COMEX begins with the highlighted letter and has no plain text before it, so only
            // the NG row is read here.
            if (w.results()[row]->codeWithEx() == QStringLiteral("NG.NYMEX"))
                expectReadableInSkin(testsupport::readArea(shot, QRect(list->mapTo(&w, QPoint(16, top + 36)), QSize(beforeG, 16))),
                                     2.0, "code of " + what);
        }
        expectReadableInSkin(testsupport::readWidget(&w, count), 2.0, "count");
    }
    // A search under way shows its text in the skin of now.
    SkinMgr::setSkinIndex(1);
    // The loop ended in light, so this search begins just after a switch to dark. Its text is read
    // before the debounce has run out, while the search is still pending.
    w._onSearchChanged(QStringLiteral("gas"));
    QCoreApplication::processEvents();
    QLabel* searching = nullptr;
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->text() == QStringLiteral("搜索中...") && l->isVisible())
            searching = l;
    ASSERT_NE(searching, nullptr);
    expectReadableInSkin(testsupport::readWidget(&w, searching), 2.0, "searching");
}

namespace {

// Builds a tab whose section holds two stocks but shows only the first, AU. The stock left over,
// with the flag for more, gives the section its "more" link, one of the labels checked below.
app::TabLabelRef skinSwitchTab()
{
    auto tab = std::make_shared<app::TabLabelModel>();
    tab->name = QStringLiteral("商品");
    app::SectionsModel s;
    s.name = QStringLiteral("贵金属");
    s.allStocks = {quotestest::symbol("金", "AU", "EX", "F"), quotestest::symbol("银", "AG", "EX", "F")};
    s.shownStocks = s.allStocks.mid(0, 1);
    s.hasMore = true;
    tab->sections = {s};
    tab->allStocks = s.allStocks;
    return tab;
}

// Returns the first label whose text is exactly the given one, or null. Callers must check the
// result before using it.
QLabel* labelWithText(QWidget* root, const QString& text)
{
    for (QLabel* l : root->findChildren<QLabel*>())
        if (l->text() == text)
            return l;
    return nullptr;
}

} // namespace

// Built once in light; after each switch the colours they paint with are the new skin's.
TEST_F(SearchSkinSwitchTest, BoardPanelsTakeTheNewSkinsColoursOnASwitch)
{
    app::SymbolUtil onlyFavStore;
    app::MarketDataMo none;
    none.allStock = QList<app::MarketCategoryMo>{};
    none.allType = QList<app::MarketTypeMo>{};
    onlyFavStore.saveMarketData(none);
    app::QuotationTabMag tabs(&onlyFavStore);
    tabs.setShowA([] { return std::nullopt; });
    tabs.loadTabModelListData();

    app::QuotationContent content(skinSwitchTab(), [](const QString&, const app::MineChooseList&) {});
    app::TabOrderWidget editor(&tabs);
    app::QuoteSubscriptionManager subs{[](const QStringList&) {}};
    app::FavoriteStocksWidget::Options fo;
    fo.favorites = &fav;
    fo.listDeps.hub = &hub;
    fo.listDeps.subscriptions = &subs;
    app::FavoriteStocksWidget favorites(fo);
    // An index past the end yields a null pointer here, so a tab without sections fails the next
    // assertion instead of crashing. That assertion must come before the case table, which
    // searches inside the section.
    auto* section = content.sections().value(0);
    ASSERT_NE(section, nullptr);
    struct Case {
        const char* what;
        QWidget* widget;
        QPalette::ColorRole role;
        // A function and not a stored colour, so that the expected value is asked for after each
        // switch. A stored colour would stay that of the light skin.
        QColor (*expected)();
    };
    // The labels are looked up once, before any switch, and the same pointers are used in both
    // skins. A panel must therefore recolour its labels in place and not replace them.
    const QList<Case> cases{
        {"section ground", section, QPalette::Window, &SkinMgr::surface},
        {"section's more link", labelWithText(section, QString::fromUtf8(app::QuotationExpandableSection::kMoreText)),
         QPalette::WindowText, &SkinMgr::primary},
        {"tab editor's heading", labelWithText(&editor, QStringLiteral("报价频率")), QPalette::WindowText, &SkinMgr::onSurfaceHigh},
        {"favourites' column title", labelWithText(&favorites, QStringLiteral("价格")), QPalette::WindowText, &SkinMgr::onSurfaceLow},
    };
    for (int skin : {1, 0}) {
        SkinMgr::setSkinIndex(skin);
        for (const Case& c : cases) {
            ASSERT_NE(c.widget, nullptr) << c.what;
            // No events are processed between the switch and this check, so the panels have to
            // update their palettes during the switch itself.
            EXPECT_EQ(c.widget->palette().color(c.role), c.expected()) << c.what << " in skin " << skin;
        }
    }
}
