/*
 * Exercises the quote row of a chart cell on three levels: the controller that follows one or two
 * codes, the arithmetic that decides which parts fold away, and the header widget itself. Quotes
 * go in through deliverQuote as socket pushes and come out as controller values or as label texts
 * and colours. The controller tests use a subscription manager of their own and record what it
 * sends; the widget tests share the global one. Caches, subscriptions and the skin outlive a
 * single test, so the fixtures reset them, and a header needs a cell with a session scope above it
 * to know its symbol.
 */
#include "../market/marketfixture.h"
#include "charttestsupport.h"

#include "app/chart/cell/chartpanelheader.h"
#include "app/chart/focusquotecontroller.h"
#include "app/chartdata/chartsession.h"
#include "app/market/quotecachemanager.h"
#include "app/market/socketfactory.h"
#include "app/market/tradestatuscache.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/onelinetext.h"
#include "snapshotcheck.h"
#include "testenv.h"

#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <utility>

using namespace app;
using namespace app::chart;
using charttest::deliverQuote;
using charttest::deliverTradeState;

namespace {

// Quotes and trade states as the market socket delivers them.
class FocusQuote : public ::testing::Test {
protected:
    // Each entry of sent is the whole set of codes wanted at that moment, not a difference, so
    // dropping the last holder appears as an empty list. The callback writes to sent, which is
    // declared before subs and therefore outlives it.
    FocusQuote() : subs([this](const QStringList& codes) { sent << codes; })
    {
        subs.setQuotationTabActive(true);
    }
    // Only good for showing that nothing was sent. A timer can fire late, so a send that is
    // expected is polled for with qWaitFor instead.
    void flush() { QTest::qWait(QuoteSubscriptionManager::kFlushDelayMs + 30); }

    markettest::ScopedMarketState market; // first made, last gone
    testkit::ScopedTestDirs dirs;
    QList<QStringList> sent;
    QuoteSubscriptionManager subs;
    // Only its address is used, to tell the manager who holds the subscription.
    int owner = 0;
};

} // namespace

TEST_F(FocusQuote, SyncSubscribesFollowsCodesAndSkipsTheSame)
{
    FocusQuoteController c(&owner, QStringLiteral("chart"), QStringLiteral("CHART_HEAD_QUOTE"), true, subs);
    c.attach();
    // The blanks around the primary code are deliberate: the list sent below has it trimmed.
    c.sync(QStringLiteral(" XAUUSD.GOODS "), QStringLiteral("USDCNH.FX"));
    EXPECT_EQ(c.lastSyncAction(), "sync_resubscribe");
    // The send waits for the flush timer, which a loaded machine fires late.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sent.isEmpty(); }));
    // Both codes go out in a single send, because the manager gathers changes until its timer
    // fires.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.last(), (QStringList{"XAUUSD.GOODS", "USDCNH.FX"}));

    deliverQuote(QStringLiteral("XAUUSD.GOODS"), 2001, 2000);
    deliverQuote(QStringLiteral("USDCNH.FX"), 7.2, 7.1);
    // Neither of the two followed codes, so the controller's quotes stay as they are. The push is
    // still remembered as the last known quote of that code, and the switch to XAGUSD further down
    // shows its price of 30.
    deliverQuote(QStringLiteral("XAGUSD.GOODS"), 30, 29);
    ASSERT_TRUE(c.primaryQuote() && c.secondaryQuote());
    EXPECT_DOUBLE_EQ(c.primaryQuote()->price, 2001);
    EXPECT_DOUBLE_EQ(c.secondaryQuote()->price, 7.2);

    // The same codes: nothing is sent, but an unknown trade state is looked up in the cache.
    EXPECT_EQ(c.tradeState(), -1);
    // Placed in the cache without a push, so the controller can learn of it only by looking it up
    // during the next sync.
    TradeStatusCache::instance().put(QStringLiteral("XAUUSD.GOODS"), 2);
    c.sync(QStringLiteral("XAUUSD.GOODS"), QStringLiteral("USDCNH.FX"));
    EXPECT_EQ(c.lastSyncAction(), "sync_skip_same");
    EXPECT_EQ(c.tradeState(), 2);
    // Waits past the flush delay to show that the repeated sync caused no second send.
    flush();
    EXPECT_EQ(sent.size(), 1);
    deliverTradeState(QStringLiteral("XAUUSD.GOODS"), 3);
    // The trade state belongs to the primary code; the 0 of the secondary must not replace the 3.
    deliverTradeState(QStringLiteral("USDCNH.FX"), 0);
    EXPECT_EQ(c.tradeState(), 3);

    // A new primary drops the old quote at once and shows its own last known quote in the
    // same change; the secondary it keeps.
    int primaryChanges = 0;
    QObject::connect(&c, &FocusQuoteController::primaryQuoteChanged, [&] { ++primaryChanges; });
    TradeStatusCache::instance().put(QStringLiteral("XAGUSD.GOODS"), 1);
    c.sync(QStringLiteral("XAGUSD.GOODS"), QStringLiteral("USDCNH.FX"));
    ASSERT_TRUE(c.primaryQuote());
    EXPECT_DOUBLE_EQ(c.primaryQuote()->price, 30);
    EXPECT_TRUE(c.secondaryQuote());
    // One signal for the whole switch. Dropping the old quote and showing the remembered one as
    // two changes would make the display flash empty in between.
    EXPECT_EQ(primaryChanges, 1);
    EXPECT_EQ(c.tradeState(), 1);
    // A code never quoted yet has nothing to show until its first push.
    c.sync(QStringLiteral("NEVERQUOTED.TEST"), QStringLiteral("USDCNH.FX"));
    EXPECT_FALSE(c.primaryQuote());
    // Going from a quote to none is a change as well, so the count rises although there is nothing
    // to show.
    EXPECT_EQ(primaryChanges, 2);

    // An empty primary removes the holder.
    c.sync(QStringLiteral("  "));
    EXPECT_EQ(c.lastSyncAction(), "sync_clear");
    EXPECT_FALSE(c.hasSubscription());
    EXPECT_EQ(subs.holderCount(), 0);
    EXPECT_EQ(c.tradeState(), -1);
    // The earlier code changes may have been sent in entries of their own, depending on when the
    // timer fired. The test therefore looks at the last entry and not at an exact count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent.size() > 1 && sent.last().isEmpty(); }));
}

TEST_F(FocusQuote, DetachAndDisposeLeaveNothingInTheSocketFacade)
{
    const int before = SocketFactory::instance().manager().quoteCallbackCount();
    auto c = std::make_unique<FocusQuoteController>(&owner, QStringLiteral("panel_quote_a"), QStringLiteral("PANEL_QUOTE"), false, subs);
    c->attach();
    // A second attach must not register a second callback, or each quote would arrive twice and
    // one detach would leave a callback behind.
    c->attach();
    EXPECT_EQ(SocketFactory::instance().manager().quoteCallbackCount(), before + 1);
    c->sync(QStringLiteral("XAUUSD.GOODS"));
    deliverQuote(QStringLiteral("XAUUSD.GOODS"), 2001, 2000);
    c->detach();
    EXPECT_EQ(SocketFactory::instance().manager().quoteCallbackCount(), before);
    EXPECT_EQ(subs.holderCount(), 0);
    EXPECT_TRUE(c->primaryQuote()) << "the values stay after detach";
    // A detached controller can be attached again. Disposal and then destruction follow, and the
    // count must end where it began.
    c->attach();
    c->dispose();
    c.reset();
    EXPECT_EQ(SocketFactory::instance().manager().quoteCallbackCount(), before);
    // Nobody listens any more; a callback left behind would run here on a destroyed controller.
    deliverQuote(QStringLiteral("XAUUSD.GOODS"), 2002, 2000);
}

namespace {

// Puts real headers into a window. The header takes no manager as an argument and uses the shared
// instance, so SetUp and TearDown have to switch that one on and off.
class PanelHeaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A header shows the last known quote of its code at once: none from other tests.
        QuoteCacheManager::instance().clear();
        QuoteSubscriptionManager::instance().setQuotationTabActive(true);
        window.resize(420, 40);
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(8, 0, 8, 0);
    }
    void TearDown() override
    {
        QuoteSubscriptionManager::instance().setQuotationTabActive(false);
        // The skin is global and the snapshot tests change it, so each test hands it back at index
        // 0.
        SkinMgr::setSkinIndex(0);
    }
    // A cell's scope with its symbol record, as the chart panel gives it.
    QWidget* cell(QWidget* parent, const QString& code, const QString& cn, const QString& exchange = QStringLiteral("GOODS"))
    {
        // The box is only a child of parent here; a caller that wants it laid out adds it to the
        // layout itself.
        auto* box = new QWidget(parent);
        MarketCategoryMo symbol;
        symbol.code = code;
        symbol.cn = cn;
        symbol.exchange = exchange;
        // Sets the digits of the shown price: 2010.5 appears as "2010.50".
        symbol.decimal = 2;
        // All cells get the same session name, even two in one window; where headers must be told
        // apart, the tests give them different holder keys. The full code joins code and exchange,
        // as in "XAUUSD.GOODS".
        auto session = std::make_shared<ChartSession>(QStringLiteral("layout_col_0"), symbol.fullCode());
        new ChartSessionScope(session, symbol, std::make_shared<ChartSessionHost>(), box);
        new QVBoxLayout(box);
        box->layout()->setContentsMargins(0, 0, 0, 0);
        return box;
    }
    static ChartPanelHeader::Options key(const QString& holderKey)
    {
        ChartPanelHeader::Options o;
        o.quoteHolderKey = holderKey;
        return o;
    }
    ChartPanelHeader* header(QWidget* box, ChartPanelHeader::Options o)
    {
        // Built without a parent and without a code. It learns its symbol once addWidget has
        // placed it under the box that carries the session scope.
        auto* h = new ChartPanelHeader(std::move(o));
        box->layout()->addWidget(h);
        return h;
    }
    // What the header shows under the name; a label standing aside shows nothing.
    static QString text(QWidget* h, const char* name)
    {
        // isVisibleTo asks whether the label would show if the header did, so texts can be read
        // from a window that was never shown. The name is a OneLineText and the price a QLabel,
        // hence the two searches.
        if (auto* l = h->findChild<QLabel*>(name); l && l->isVisibleTo(h))
            return l->text();
        if (auto* t = h->findChild<OneLineText*>(name); t && t->isVisibleTo(h))
            return t->text();
        // Stands for a part that does not exist as well as for one that is folded away.
        return QStringLiteral("<none>");
    }

    markettest::ScopedMarketState market; // first made, last gone
    testkit::ScopedTestDirs dirs;
    QWidget window;
};

} // namespace

TEST_F(PanelHeaderTest, ShowsTheQuoteOfItsSymbolWithFixedColours)
{
    auto* box = cell(&window, QStringLiteral("XAUUSD"), QString());
    auto* h = header(box, key(ChartPanelHeader::holderKeyFor(QStringLiteral("layout_col_0"))));
    window.layout()->addWidget(box);
    QTest::qWait(10);
    EXPECT_EQ(h->controller()->primaryCode(), "XAUUSD.GOODS");
    EXPECT_EQ(text(h, "symbolName"), "XAUUSD") << "an empty name shows the code";
    // SetUp emptied the quote cache, so no remembered price can appear before the first push.
    EXPECT_EQ(text(h, "price"), "--");

    struct Case { double price; double histClose; const char* shown; const char* percent; quint32 color; };
    // The percent is the change against the historical close: 10.5 / 2000 = 0.525 %, shown as
    // "+0.53%", and -10 / 2000 = -0.50 %. No change counts as a rise, with a plus sign and the
    // rise colour. A price of 0 means no quote, so dashes stand for the price and the percent
    // goes.
    const Case cases[] = {
        {2010.5, 2000, "2010.50", "+0.53%", 0xFFD83A4A},
        {2000, 2000, "2000.00", "+0.00%", 0xFFD83A4A},
        {1990, 2000, "1990.00", "-0.50%", 0xFF2C9C60},
        {0, 2000, "--", "<none>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        deliverQuote(QStringLiteral("XAUUSD.GOODS"), c.price, c.histClose);
        EXPECT_EQ(text(h, "price"), c.shown);
        EXPECT_EQ(text(h, "percent"), c.percent);
        // A colour of 0 marks the row without a quote, where no colour is checked.
        if (c.color) {
            EXPECT_EQ(h->quoteColor(), QColor::fromRgba(c.color));
        }
    }
}

// A narrow cell folds the code away first, then the percent; the name stays whole at every
// width a grid cell has (six cells of a 1000 px window are about 250 px wide).
TEST_F(PanelHeaderTest, ANarrowCellFoldsTheCodeThenThePercentAndKeepsTheNameWhole)
{
    struct Row { int width; bool code; bool percent; };
    // With no margins the header gets the full window width. At 300 px only the code is gone, at
    // 240 px the percent as well.
    const Row rows[] = {{520, true, true}, {300, false, true}, {240, false, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.width);
        QWidget win;
        new QVBoxLayout(&win);
        win.layout()->setContentsMargins(0, 0, 0, 0);
        auto* box = cell(&win, QStringLiteral("XAUUSD"), QStringLiteral("现货黄金"));
        ChartPanelHeader::Options o = key(ChartPanelHeader::holderKeyFor(QStringLiteral("layout_col_0")));
        o.showDetailEntry = true;
        o.onSymbolTap = [] {};
        auto* h = header(box, o);
        win.layout()->addWidget(box);
        win.resize(r.width, 40);
        win.show();
        deliverQuote(QStringLiteral("XAUUSD.GOODS"), 2345.67, 2330);
        // Folding follows the layout, which settles in the event loop, so the first checks are
        // retried until they hold.
        QTRY_COMPARE(text(h, "price"), QStringLiteral("2345.67"));
        QTRY_COMPARE(h->fold().showCode, r.code);
        EXPECT_EQ(h->fold().showPercent, r.percent);
        auto* name = h->findChild<OneLineText*>(QStringLiteral("symbolName"));
        ASSERT_NE(name, nullptr);
        // shownText is what is actually painted after any shortening, so equality means the name
        // was not cut.
        QTRY_COMPARE(name->shownText(), QStringLiteral("现货黄金"));
        // Nothing overlaps and nothing leaves the row.
        int right = -1;
        // The parts are listed from left to right, and each must begin beyond the right edge of
        // the one before. QRect::right() is the last pixel inside, so neighbours may touch but not
        // share a pixel; starting at -1 allows the first part to begin at 0.
        for (const char* part : {"symbolButton", "price", "percent", "detailButton"}) {
            auto* w = h->findChild<QWidget*>(part);
            ASSERT_NE(w, nullptr) << part;
            if (!w->isVisibleTo(h))
                continue;
            // Mapped to the header, because a part may sit inside another widget with coordinates
            // of its own.
            const QRect g(w->mapTo(h, QPoint(0, 0)), w->size());
            EXPECT_GT(g.left(), right) << part;
            EXPECT_LE(g.right(), h->width() - 1) << part;
            right = g.right();
        }
    }
}

// Narrower still, as six cells beside the quote list of a 1000 px window are: the name gives
// up its end, the focus cell its detail entry, before the price goes; only a cell too narrow
// for the cut name and the price drops the price.
TEST(PanelHeaderFold, TheNameShortensBeforeThePriceGoes)
{
    // A name button of 81 with its arrow of 16 (cut name: 53), code 40, price 65, percent 60,
    // detail 52 (arrow only: 26).
    struct Row { const char* what; int available; bool code, percent, detailText, arrow, detail, price; };
    // The sums behind the rows: everything needs 81 + 40 + 65 + 60 + 52 = 298. Without the code it
    // is 258, without the percent 198, with only the detail arrow 81 + 65 + 26 = 172. The cut name
    // brings it to 144, losing the name's arrow to 128, losing the detail entry to 102. Below that
    // the price goes, and the freed room lets both controls return: 53 + 26 = 79 fits into 101.
    const Row rows[] = {
        {"all fits", 400, true, true, true, true, true, true},
        {"the code goes first", 280, false, true, true, true, true, true},
        {"then the percent", 200, false, false, true, true, true, true},
        {"then the detail text", 175, false, false, false, true, true, true},
        {"then the name's end", 150, false, false, false, true, true, true},
        {"then the name's arrow", 130, false, false, false, false, true, true},
        {"the cut name, the price and the detail arrow just fit", 53 - 16 + 65 + 26, false, false, false, false, true, true},
        {"a pixel short: the detail entry goes, the price stays", 53 - 16 + 65 + 26 - 1, false, false, false, false, false, true},
        {"the cut name and the price alone just fit", 53 - 16 + 65, false, false, false, false, false, true},
        {"a pixel short of that: the price goes, the controls stay", 53 - 16 + 65 - 1, false, false, false, true, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Plain numbers instead of measured widgets, so the result does not depend on the fonts of
        // the machine. Both name widths include the arrow, which is why the rows subtract 16 from
        // 53.
        ChartPanelHeader::FoldWidths w;
        w.available = r.available;
        w.name = 81;
        w.nameMin = 53;
        w.arrow = 16;
        w.code = 40;
        w.price = 65;
        w.percent = 60;
        w.detail = 52;
        w.detailArrowOnly = 26;
        const ChartPanelHeader::Fold f = ChartPanelHeader::foldFor(w);
        EXPECT_EQ(f.showCode, r.code);
        EXPECT_EQ(f.showPercent, r.percent);
        EXPECT_EQ(f.showDetailText, r.detailText);
        EXPECT_EQ(f.showArrow, r.arrow);
        EXPECT_EQ(f.showDetail, r.detail);
        EXPECT_EQ(f.showPrice, r.price);
    }
}

TEST_F(PanelHeaderTest, ACellOfSixBesideTheListKeepsItsPriceAndCutsTheName)
{
    // A cell of six beside the quote list of a 1000 px window leaves its header 113 px; the
    // focus cell's detail entry does not push its price out.
    for (const auto& [width, focused] : {std::pair{113, false}, {130, false}, {113, true}, {130, true}}) {
        SCOPED_TRACE(QStringLiteral("%1 px%2").arg(width).arg(focused ? QStringLiteral(", focused") : QString()).toStdString());
        // The grid gives the cell its width, whatever its row would like.
        QWidget win;
        win.resize(400, 40);
        auto* box = cell(&win, QStringLiteral("XAUUSD"), QStringLiteral("现货黄金"));
        ChartPanelHeader::Options o = key(ChartPanelHeader::holderKeyFor(QStringLiteral("layout_col_0")));
        o.showDetailEntry = focused;
        o.onSymbolTap = [] {};
        auto* h = header(box, o);
        // Set by hand, as no layout manages the box; the header cannot widen its cell by asking
        // for more room.
        box->setGeometry(0, 0, width, 40);
        win.show();
        deliverQuote(QStringLiteral("XAUUSD.GOODS"), 2345.67, 2330);
        QTRY_COMPARE(text(h, "price"), QStringLiteral("2345.67"));
        QTRY_VERIFY(h->findChild<QWidget*>(QStringLiteral("price"))->isVisibleTo(h));
        auto* name = h->findChild<OneLineText*>(QStringLiteral("symbolName"));
        ASSERT_NE(name, nullptr);
        QTRY_VERIFY(name->shownText().endsWith(QStringLiteral("…")));
        // Together with the ellipsis this means that the name is shortened but keeps at least its
        // first character.
        EXPECT_TRUE(name->shownText().startsWith(QStringLiteral("现")));
        int right = -1;
        for (const char* part : {"symbolButton", "price", "detailButton"}) {
            auto* w = h->findChild<QWidget*>(part);
            // The detail button does not exist at all in a cell without focus, so a missing part
            // is skipped here and not treated as an error.
            if (!w || !w->isVisibleTo(h))
                continue;
            const QRect g(w->mapTo(h, QPoint(0, 0)), w->size());
            EXPECT_GT(g.left(), right) << part;
            EXPECT_LE(g.right(), h->width() - 1) << part;
            right = g.right();
        }
        const QRect price(h->findChild<QWidget*>(QStringLiteral("price"))->mapTo(h, QPoint(0, 0)),
                          h->findChild<QWidget*>(QStringLiteral("price"))->size());
        // A visible label can still be squeezed until its digits are cut off, so its width is
        // measured against the full text in its own font.
        EXPECT_GE(price.width(), QFontMetrics(h->findChild<QLabel*>(QStringLiteral("price"))->font()).horizontalAdvance(QStringLiteral("2345.67")));
    }
}

TEST_F(PanelHeaderTest, TwoHeadersOnOneCodeBothHearAndANewHolderKeyReplacesTheController)
{
    auto* a = cell(&window, QStringLiteral("XAUUSD"), QStringLiteral("现货黄金"));
    auto* b = cell(&window, QStringLiteral("XAUUSD"), QStringLiteral("现货黄金"));
    auto* ha = header(a, key(QStringLiteral("panel_quote_layout_col_0")));
    auto* hb = header(b, key(QStringLiteral("panel_quote_layout_col_1")));
    window.layout()->addWidget(a);
    window.layout()->addWidget(b);
    QTest::qWait(10);
    // Counted with both headers in place. Changing a key must keep this number, and deleting both
    // cells must lower it by two.
    const int holders = QuoteSubscriptionManager::instance().holderCount();
    deliverQuote(QStringLiteral("XAUUSD.GOODS"), 2010, 2000);
    EXPECT_EQ(text(ha, "price"), "2010.00");
    EXPECT_EQ(text(hb, "price"), "2010.00");

    // The holder key belongs to the controller, so a new key means a new controller; the old one
    // must give up its subscription.
    hb->setQuoteHolderKey(QStringLiteral("panel_quote_layout_col_5"));
    EXPECT_EQ(hb->controller()->holderKey(), "panel_quote_layout_col_5");
    EXPECT_EQ(QuoteSubscriptionManager::instance().holderCount(), holders) << "the old holder went";
    // The new controller starts from the code's last known quote, then hears the pushes.
    EXPECT_EQ(text(hb, "price"), "2010.00");
    deliverQuote(QStringLiteral("XAUUSD.GOODS"), 2011, 2000);
    EXPECT_EQ(text(hb, "price"), "2011.00");

    delete a;
    delete b;
    EXPECT_EQ(QuoteSubscriptionManager::instance().holderCount(), holders - 2);
}

TEST_F(PanelHeaderTest, DetailAndHeaderTapsBothArrive)
{
    int details = 0, headers = 0, symbols = 0;
    auto* box = cell(&window, QStringLiteral("XAUUSD"), QStringLiteral("现货黄金"));
    ChartPanelHeader::Options o = key(ChartPanelHeader::holderKeyFor(QStringLiteral("layout_col_0")));
    o.showDetailEntry = true;
    o.onDetailTap = [&] { ++details; };
    o.onSymbolTap = [&] { ++symbols; };
    o.onHeaderTap = [&] { ++headers; };
    auto* h = header(box, o);
    window.layout()->addWidget(box);
    window.show();
    // Mouse events need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* detail = h->findChild<QWidget*>("detailButton");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->size(), QSize(48, 25));
    // One click on the detail entry must raise both counters: the button reacts and the header
    // still hears the tap. The symbol button below behaves the same way, which brings the header
    // count to 2.
    QTest::mouseClick(detail, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(details, 1);
    EXPECT_EQ(headers, 1);
    QTest::mouseClick(h->findChild<QWidget*>("symbolButton"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(symbols, 1);
    EXPECT_EQ(headers, 2);
    h->setShowDetailEntry(false);
    // No event loop runs since the setter, so the button must have left the header's tree at once;
    // hiding it or only scheduling its deletion would fail here.
    EXPECT_EQ(h->findChild<QWidget*>("detailButton"), nullptr);
}

// Live quotes change the texts and colours of the header's widgets in place: after the first,
// none is made or dropped, whatever the quote (a rise, a fall, none at all).
TEST_F(PanelHeaderTest, AQuoteBuildsNoWidgets)
{
    for (const bool detail : {false, true}) {
        SCOPED_TRACE(detail ? "with the detail entry" : "plain");
        auto* box = cell(&window, QStringLiteral("XAUUSD"), QStringLiteral("现货黄金"));
        ChartPanelHeader::Options o = key(ChartPanelHeader::holderKeyFor(QStringLiteral("layout_col_0")));
        o.showDetailEntry = detail;
        o.onDetailTap = [] {};
        o.onSymbolTap = [] {};
        o.onHeaderTap = [] {};
        auto* h = header(box, o);
        window.layout()->addWidget(box);
        window.show();
        deliverQuote(QStringLiteral("XAUUSD.GOODS"), 2001, 2000);
        // Carries out deletions still pending from the build-up. Otherwise widgets already on
        // their way out would be listed and later look as if a quote had dropped them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<QObject*> before = h->findChildren<QObject*>();
        // A new widget may get the address of a deleted one, which a comparison of plain pointers
        // would miss. A QPointer turns null when its object dies.
        QList<QPointer<QObject>> alive;
        for (QObject* c : before)
            alive << c;

        // The 0 in the middle takes the percent away and the next price brings it back, the step
        // most likely to tempt code into rebuilding widgets.
        const double prices[] = {2002.5, 1990, 0, 2003, 1999.25};
        for (const double p : prices)
            deliverQuote(QStringLiteral("XAUUSD.GOODS"), p, 2000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QPointer<QObject>& c : alive)
            EXPECT_FALSE(c.isNull()) << "a quote dropped a widget";
        const QList<QObject*> after = h->findChildren<QObject*>();
        // Compared as sets, since only the members matter and not their order.
        EXPECT_EQ(QSet<QObject*>(after.begin(), after.end()), QSet<QObject*>(before.begin(), before.end())) << "a quote made widgets";
        // The last quote is what shows.
        EXPECT_EQ(text(h, "price"), "1999.25");
        // (1999.25 - 2000) / 2000 = -0.0375 %, rounded to two digits.
        EXPECT_EQ(text(h, "percent"), "-0.04%");
        EXPECT_EQ(h->findChild<QLabel*>("price")->palette().color(QPalette::WindowText), QColor::fromRgba(ChartPanelHeader::kFall));
        // The window serves both rounds, so the first header has to go before the second is built.
        delete box;
    }
}

class PanelHeaderSkins : public PanelHeaderTest, public ::testing::WithParamInterface<int> {};

TEST_P(PanelHeaderSkins, Snapshot)
{
    // Chosen before any header exists, so the widgets are built with the colours of this skin.
    SkinMgr::setSkinIndex(GetParam());
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, SkinMgr::surface());
    window.setPalette(pal);
    window.resize(420, 130);
    auto* a = cell(&window, QStringLiteral("XAUUSD"), QStringLiteral("现货黄金"));
    ChartPanelHeader::Options focused = key(QStringLiteral("panel_quote_snap_a"));
    focused.showDetailEntry = true;
    focused.onDetailTap = [] {};
    focused.onSymbolTap = [] {};
    header(a, focused);
    auto* b = cell(&window, QStringLiteral("XAGUSD"), QStringLiteral("现货白银"));
    header(b, key(QStringLiteral("panel_quote_snap_b")));
    auto* c = cell(&window, QStringLiteral("USOIL"), QStringLiteral("美原油"));
    header(c, key(QStringLiteral("panel_quote_snap_c")));
    for (auto* w : {a, b, c})
        window.layout()->addWidget(w);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    deliverQuote(QStringLiteral("XAUUSD.GOODS"), 2345.67, 2330);
    // Falls from 30.1 to 29.5. The third header gets no quote and shows its empty state in the
    // picture.
    deliverQuote(QStringLiteral("XAGUSD.GOODS"), 29.5, 30.1);
    QTest::qWait(30);
    for (auto* h : window.findChildren<ChartPanelHeader*>())
        EXPECT_EQ(h->height(), 40);
    const QImage shot = testkit::grabSnapshot(&window, QStringLiteral("panelheader_") + (GetParam() ? "dark" : "light"));
    EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::surface()));
    // The checks below use the index: the cells were created in the order gold, silver, oil, and
    // findChildren returns them in that order.
    const auto headers = window.findChildren<ChartPanelHeader*>();
    ASSERT_EQ(headers.size(), 3);
    for (ChartPanelHeader* h : headers) {
        const QRect r = testkit::areaOf(&window, h);
        // Only the left half of each row is tested for legibility, the side where the name stands.
        EXPECT_TRUE(testkit::readsOn(shot, r.adjusted(0, 0, -r.width() / 2, 0), 4.5));
    }
    // Gold rose and silver fell: their prices in the two colours.
    EXPECT_NE(headers[0]->quoteColor().rgb(), headers[1]->quoteColor().rgb());
    for (int i : {0, 1})
        EXPECT_GT(testkit::pixelsNear(shot, headers[i]->quoteColor(), 12, testkit::areaOf(&window, headers[i])), 30) << i;
}

// Parameter 0 is the light skin and 1 the dark one; the names appear in the test list in place of
// bare numbers.
INSTANTIATE_TEST_SUITE_P(Skins, PanelHeaderSkins, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "dark" : "light"; });
