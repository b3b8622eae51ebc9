/*
 * Exercises the quote lists, grid cards and category page by feeding them made-up rows, quotes,
 * trend series and scroll offsets, then checking counters, registered codes, painted text and
 * pixels. Rows are shared objects, so a test can publish to a hub and read the result from the row
 * it built. Timing checks run on fake timers where the delay itself matters, and pump or wait on
 * the real event loop elsewhere. Colour scheme, skin and window mode are process-wide, so tests
 * that change them set them back at the end.
 */
#include "quotesfixture.h"
#include "snapshotcheck.h"

#include "app/core/windowutil.h"
#include "app/market/marketcolorutil.h"
#include "app/market/quotesubscriptionmanager.h"
#include "app/market/trendmanager.h"
#include "app/quotes/quotationcontent.h"
#include "app/quotes/quotesevents.h"
#include "app/quotes/stockslists.h"
#include "corekit/eventbus.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/skinmgr.h"

#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

using namespace app;
using namespace quotestest;

namespace {

// Codes are the prefix plus the index, so rowsOf(3) gives S0.EX, S1.EX and S2.EX; the tests rely
// on this to name a row by its position. A second prefix yields a list of equal length with no
// code in common.
std::shared_ptr<const MineChooseList> rowsOf(int n, const QString& prefix = QStringLiteral("S"))
{
    MineChooseList rows;
    for (int i = 0; i < n; ++i)
        rows << makeRow({QStringLiteral("名称%1").arg(i), QStringLiteral("%1%2").arg(prefix).arg(i),
                         QStringLiteral("%1%2.EX").arg(prefix).arg(i), {}, 2});
    // Only the list is const. Its entries are references to rows that quotes still update, and
    // copying the list with *rowsOf(n) copies those references, not the rows.
    return std::make_shared<const MineChooseList>(rows);
}

QuoteMo quote(const QString& full, double price, double change)
{
    QuoteMo q;
    q.fullCode = full;
    q.price = price;
    q.change = change;
    // The percentage is taken against the price before the change: price 10 with change 1 gives 1
    // / 9 * 100, about 11.11. Price and change must differ, or the divisor is zero.
    q.changePercent = change / (price - change) * 100;
    return q;
}

// Supplies the hub, subscription manager and timers that a list under test works with. Each test
// gets a new set, so counts and pending timers do not carry over.
struct ListsTest : ::testing::Test {
    // The options hold pointers into the fixture, so a list built from them must be destroyed
    // before it. The tests keep their lists as locals of the test body, which ends first.
    StocksItemList::Options options()
    {
        StocksItemList::Options o;
        o.deps.hub = &hub;
        o.deps.subscriptions = &subs;
        o.deps.schedule = timers.schedule();
        return o;
    }
    QuoteHub hub{0};
    QuoteSubscriptionManager subs{[this](const QStringList& c) { sent << c; }};
    QList<QStringList> sent;
    FakeTimers timers;
};

// Keeps each text a paint writes, with the box it takes.
class PaintedTexts : public QPaintDevice {
public:
    explicit PaintedTexts(QSize size) : m_size(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    [[nodiscard]] const std::vector<std::pair<QString, QRectF>>& texts() const { return m_engine.texts; }

protected:
    // QPainter asks these when it lays out text. The DPI comes from a 1x1 image, so point-sized
    // fonts resolve as they would on an ordinary QImage, while width and height come from the
    // requested size.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        // Qt expects this ratio as a fixed-point integer, so a ratio of 1 is reported as the scale
        // factor itself.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        case PdmDpiX:
        case PdmPhysicalDpiX: return m_probe.logicalDpiX();
        case PdmDpiY:
        case PdmPhysicalDpiY: return m_probe.logicalDpiY();
        default: return QPaintDevice::metric(m);
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        // Claiming all features makes QPainter hand its drawing to this engine as it is, rather
        // than emulate parts of it through other calls.
        Engine() : QPaintEngine(AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        // Both overloads need a body, because the base class versions forward to each other.
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            const QFontMetricsF fm(item.font());
            // The point passed in lies on the baseline, so the top of the box is one ascent above
            // it. The width is the font's advance, not the inked extent.
            const QRectF box(at.x(), at.y() - fm.ascent(), fm.horizontalAdvance(item.text()), fm.height());
            // Positions arrive in the painter's logical coordinates. Mapping through the combined
            // transform puts the box in device pixels, where it can be compared with cells even if
            // the painter was translated.
            texts.emplace_back(item.text(), painter()->combinedTransform().mapRect(box));
        }
        Type type() const override { return User; }
        std::vector<std::pair<QString, QRectF>> texts;
    };
    // Mutable because paintEngine() is const yet must return a non-const engine, which records
    // texts as it paints.
    mutable Engine m_engine;
    QSize m_size;
    QImage m_probe{1, 1, QImage::Format_ARGB32_Premultiplied};
};

} // namespace

TEST(QuoteListRange, FromTheScrollOffset)
{
    struct Case { int count; std::optional<qint64> offset; int viewport; VisibleRange want; };
    // The expected ranges fit 76 px rows with two extra rows on each side, both ends inclusive.
    // Offset 760 is row 10 and 760 + 380 is row 15, giving 8 to 17. At 7600 the start is 100 - 2 =
    // 98 and the end is cut to the last index, 99. With no offset yet, the first 15 rows are
    // taken, or fewer if the list is shorter. An empty list gives an end of -1, so end - start + 1
    // is still 0.
    const QList<Case> cases{
        {100, 760, 380, {8, 17}},
        {40, std::nullopt, 0, {0, 14}},
        {5, std::nullopt, 0, {0, 4}},
        {0, 0, 380, {0, -1}},
        {10, 0, 380, {0, 7}},
        {100, 7600, 380, {98, 99}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StocksItemList::visibleRange(c.count, c.offset, c.viewport), c.want) << c.count << " " << c.offset.value_or(-1);
}

// A row's numbers are written whole inside their cells at the widths the lists take in
// narrow and wide windows; only the name gives way.
TEST(QuoteRowPaint, NumbersStayWholeInTheirCells)
{
    struct Case { const char* name; double price; double change; double percent; const char* shown; };
    const Case cases[] = {
        {"two_digit_rise", 11.63, 1.107, 10.52, "+10.52%"},
        {"full_fall", 0.01, -12.5, -99.92, "-99.92%"},
        {"three_digit_rise", 25.37, 13.9, 121.18, "+121.18%"},
        {"flat", 1.5, 0, 0, "+0.00%"},
    };
    for (const int width : {260, 330, 414}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
            // The overlong name competes for the row's width, so a layout that let it push the
            // numbers aside would fail here.
            MineChooseRef row = makeRow({QStringLiteral("一个很长很长的品种名称用来挤占空间"), QStringLiteral("AB"),
                                         QStringLiteral("AB.EX"), {}, 2});
            QuoteMo q;
            q.fullCode = QStringLiteral("AB.EX");
            q.price = c.price;
            q.change = c.change;
            q.changePercent = c.percent;
            row->updateFromQuote(q);
            // The row's own text may carry a leading space before the sign, hence the trim here
            // and in the lookup below.
            ASSERT_EQ(row->risePercentText().trimmed(), QString::fromUtf8(c.shown));
            PaintedTexts device(QSize(width, 76));
            QPainter p(&device);
            StocksItemList::paintRow(p, QRect(0, 0, width, 76), *row, false, false, nullptr);
            p.end();
            // The change block's 70 px from the 12 px pad (its box 2 px in on each side); the
            // price's 80 px before it, never reaching into the block.
            const QRect block(width - 12 - 70, 0, 70, 76);
            const QRectF changeCell(block);
            const QRectF percentBox(block.adjusted(2, 0, -2, 0));
            const QRectF priceCell(block.left() - 8 - 80, 0, 80 + 8, 76);
            // Keyed by the exact string, so an elided or split number is simply not found. If a
            // text is painted twice, the later box replaces the earlier one.
            QMap<QString, QRectF> at;
            for (const auto& [text, box] : device.texts())
                at.insert(text, box);
            for (const auto& [text, cell] : {std::pair{row->risePercentText().trimmed(), percentBox},
                                             std::pair{row->priceText(), priceCell}, std::pair{row->riseNumberText(), changeCell}}) {
                ASSERT_TRUE(at.contains(text)) << "written whole: " << text.toStdString() << " among "
                                               << QStringList(at.keys()).join(QLatin1Char('|')).toStdString();
                // Half a pixel of slack on either side absorbs fractional font advances.
                EXPECT_GE(at[text].left(), cell.left() - 0.5) << text.toStdString();
                EXPECT_LE(at[text].right(), cell.right() + 0.5) << text.toStdString();
            }
        }
    }
}

TEST_F(ListsTest, RegistersVisibleRowsOnceAfterScrollingStops)
{
    StocksItemList list(rowsOf(100), options());
    list.resize(400, 380);
    list.show();
    WAIT_UNTIL(list.registrations() == 1);
    const int viewport = list.listView()->viewport()->height();
    // The range starts at 0 here, so end + 1 is the number of codes.
    EXPECT_EQ(list.lastRegistered().size(), StocksItemList::visibleRange(100, 0, viewport).end + 1);

    // Three seconds of scrolling, a step every 100 ms.
    for (int i = 0; i < 30; ++i) {
        // The offset alternates between 800 and 700 so that each step really moves the list and
        // restarts the one-second wait. With steps 100 ms apart the wait cannot run out, although
        // three seconds pass.
        list.scrollToOffset(i % 2 ? 700 : 800);
        timers.advance(100);
    }
    list.scrollToOffset(760);
    EXPECT_EQ(list.registrations(), 1);
    // Checking at 999 ms and again 1 ms later pins the delay to 1000 ms after the last scroll, not
    // after the first.
    timers.advance(999);
    EXPECT_EQ(list.registrations(), 1);
    timers.advance(1);
    EXPECT_EQ(list.registrations(), 2);
    const VisibleRange r = StocksItemList::visibleRange(100, 760, viewport);
    EXPECT_EQ(list.lastRegistered().first(), QStringLiteral("S%1.EX").arg(r.start));
    // The literal codes hold only for a viewport of exactly 380 px; a style that takes some height
    // for a frame would change the end of the range.
    if (viewport == 380) {
        EXPECT_EQ(list.lastRegistered(), (QStringList{"S8.EX", "S9.EX", "S10.EX", "S11.EX", "S12.EX", "S13.EX", "S14.EX", "S15.EX",
                                                      "S16.EX", "S17.EX"}));
    }

    // Back and forth to the same rows sends nothing.
    list.scrollToOffset(0);
    // The offset is back at 760 before the wait ends, so the range found then equals the one
    // already registered.
    list.scrollToOffset(760);
    timers.advance(1000);
    EXPECT_EQ(list.registrations(), 2);

    // A new list object registers its own codes at the same indices.
    list.setItems(rowsOf(100, QStringLiteral("N")));
    // No time passes: advancing by 0 runs only what is already due. A new list therefore does not
    // wait out the scroll delay, and an unchanged range does not suppress its registration.
    timers.advance(0);
    EXPECT_EQ(list.registrations(), 3);
    EXPECT_TRUE(list.lastRegistered().first().startsWith(QLatin1Char('N')));
}

TEST_F(ListsTest, AQuoteRepaintsOnlyTheFirstRowOfItsCode)
{
    MineChooseList rows = *rowsOf(3);
    // A second row with the code of row 0. The quote must reach row 0 alone, which is why row 3
    // still shows the "--" placeholder.
    rows << makeRow({QStringLiteral("again"), QStringLiteral("S0"), QStringLiteral("S0.EX"), {}, 2});
    auto items = std::make_shared<const MineChooseList>(rows);
    StocksItemList list(items, options());
    list.resize(400, 380);
    list.show();
    pump();
    // Taken after the first layout, so the final check shows that quotes repaint a row without
    // rebuilding the list.
    const int rebuilds = list.rebuildCount();
    hub.publish(quote(QStringLiteral("S0.EX"), 10, 1));
    WAIT_UNTIL(rows[0]->priceText() == QStringLiteral("10.00"));
    EXPECT_EQ(rows[3]->priceText(), QStringLiteral("--"));
    EXPECT_EQ(list.rowRepaintCount(), 1);
    hub.publish(quote(QStringLiteral("S0.EX"), 10, 1)); // nothing changed: no repaint
    // Absence of a repaint cannot be waited for, so the loop runs for a short while to let a wrong
    // one show up.
    QTest::qWait(20);
    EXPECT_EQ(list.rowRepaintCount(), 1);
    EXPECT_EQ(list.rebuildCount(), rebuilds);
}

TEST_F(ListsTest, GridShowsTwelveAndCardColours)
{
    MineChooseList rows = *rowsOf(20);
    StocksGridList grid(rows, {});
    EXPECT_EQ(grid.cardCount(), 12);

    QuoteHub local(0);
    StocksGridList::Options o;
    o.hub = &local;
    StocksGridList g2(rows, o);
    // Index 12 is the thirteenth row, just past the twelve cards. It gets no update even though
    // the grid was given all twenty rows.
    local.publish(quote(QStringLiteral("S12.EX"), 5, 0));
    QTest::qWait(20);
    EXPECT_EQ(rows[12]->priceText(), QStringLiteral("--"));

    auto flat = makeRow({"a", "A", "A.X", {}, 2});
    flat->updateFromQuote(quote(QStringLiteral("A.X"), 5, 0)); // " +0.00%"
    auto none = makeRow({"b", "B", "B.X", {}, 2});
    auto& colours = MarketColorUtil::marketColorUtil();
    colours.updateColorType(0);
    // A zero change still counts as a quote: under type 0 the flat card gets its own colour, while
    // the card that had no quote gets the outline colour. Under type 1 the flat card falls back to
    // the outline as well.
    EXPECT_EQ(StocksGridList::cardColor(*flat), QColor::fromRgba(0xFFD83A4A));
    EXPECT_EQ(StocksGridList::cardColor(*none), SkinMgr::outLine());
    colours.updateColorType(1);
    EXPECT_EQ(StocksGridList::cardColor(*flat), SkinMgr::outLine());
    colours.updateColorType(0);
}

// A new colour scheme repaints the shown rows in its colours at once, with no quote between.
TEST_F(ListsTest, ASchemeChangeRepaintsTheRowsWithoutANewQuote)
{
    auto& colours = MarketColorUtil::marketColorUtil();
    colours.updateColorType(0);
    auto items = rowsOf(2);
    StocksItemList list(items, options());
    list.resize(400, 200);
    list.show();
    hub.publish(quote(QStringLiteral("S0.EX"), 10, 1));
    WAIT_UNTIL(items->at(0)->priceText() == QStringLiteral("10.00"));
    pump();
    // How many pixels of the first row are near a colour.
    auto count = [&](QRgb target) {
        const QImage shot = list.grab().toImage();
        int n = 0;
        // Stopping at 70 lines keeps the count inside the first 76 px row, the only one with a
        // quote. A pixel counts when each channel is within 23 of the target, which takes in some
        // of the text's blended edges.
        for (int y = 0; y < std::min(shot.height(), 70); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                const QColor t = QColor::fromRgba(target);
                if (std::abs(c.red() - t.red()) < 24 && std::abs(c.green() - t.green()) < 24 && std::abs(c.blue() - t.blue()) < 24)
                    ++n;
            }
        return n;
    };
    EXPECT_GT(count(MarketColorUtil::kRed), 20);
    int repaints = 0;
    // Context object for the connection: when it is destroyed at the end of the test, the
    // notifier, which outlives the test, stops calling a lambda that refers to locals.
    QObject listening;
    QObject::connect(&MarketColorUtil::notifier(), &RiseFallColorNotifier::changed, &listening, [&] { ++repaints; });
    colours.updateColorType(1);
    colours.updateColorType(3); // the same colours: no second notice
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(items->at(0)->riseFallColor(), QColor::fromRgba(MarketColorUtil::kGreen));
    // The row's colour is new at once, but its pixels change only when the event loop delivers the
    // paint, so this polls.
    QTRY_VERIFY(count(MarketColorUtil::kGreen) > 20 && count(MarketColorUtil::kRed) < 5);
    colours.updateColorType(0);
}

namespace {

// Builds a tab with three sections: one stock without a "more" link, a longer one with it, and a
// crypto section marked invisible. The grid flag also changes the tab's name, which the content
// test uses to tell a refresh from a switch to another tab.
TabLabelRef tabWith(int highlights, int sectionRows, bool grid = false)
{
    auto tab = std::make_shared<TabLabelModel>();
    tab->name = grid ? QStringLiteral("环球") : QStringLiteral("商品");
    tab->isGrid = grid;
    for (int i = 0; i < highlights; ++i)
        tab->highlightStocks << symbol(QStringLiteral("卡片%1").arg(i), QStringLiteral("H%1").arg(i), "EX", "F");
    SectionsModel one;
    one.name = QStringLiteral("单个");
    one.allStocks = {symbol("独", "ONE", "EX", "F")};
    one.shownStocks = one.allStocks;
    SectionsModel many;
    many.name = QStringLiteral("贵金属");
    for (int i = 0; i < sectionRows; ++i)
        many.allStocks << symbol(QStringLiteral("金属%1").arg(i), QStringLiteral("M%1").arg(i), "EX", "F");
    // mid() stops at the end of the list, so few rows are fine. Six rows in list form show 5, and
    // twelve in grid form show 9.
    many.shownStocks = many.allStocks.mid(0, grid ? 9 : 5);
    many.hasMore = true;
    SectionsModel crypto;
    crypto.name = QStringLiteral("加密数字货币");
    crypto.allStocks = {symbol("币", "BTC", "CRY", "ST_OTHER")};
    crypto.isCrypto = true;
    crypto.isVisible = false;
    tab->sections = {one, many, crypto};
    tab->allStocks = many.allStocks;
    return tab;
}

} // namespace

TEST(QuotationContentTest, SectionsCardsAndOpeningARow)
{
    QString moreTitle;
    int moreRows = 0;
    QuotationContent content(tabWith(2, 6), [&](const QString& t, const MineChooseList& rows) {
        moreTitle = t;
        moreRows = int(rows.size());
    });
    ASSERT_TRUE(content.highlights());
    EXPECT_EQ(content.highlights()->grid()->cardRect(1, 400).top(), 0) << "two cards share a line";
    const auto sections = content.sections();
    ASSERT_EQ(sections.size(), 2) << "the crypto section is left out";
    EXPECT_FALSE(sections[0]->hasMoreLink());
    ASSERT_TRUE(sections[1]->hasMoreLink());
    EXPECT_FALSE(content.showsEmptyText());
    sections[1]->toggle();
    EXPECT_FALSE(sections[1]->isExpanded());
    EXPECT_TRUE(sections[1]->body()->isHidden());

    // The same tab keeps its rows; another tab name starts afresh.
    const MineChooseRef kept = content._toMineChoose(symbol("金属0", "M0", "EX", "F"));
    content.setTab(tabWith(3, 6));
    EXPECT_EQ(content._toMineChoose(symbol("金属0", "M0", "EX", "F")), kept);
    EXPECT_EQ(content.highlights()->grid()->cardRect(2, 400).top(), 0) << "three cards on one line";
    content.setTab(tabWith(3, 6, true));
    EXPECT_NE(content._toMineChoose(symbol("金属0", "M0", "EX", "F")), kept);

    QuotationContent empty(std::make_shared<TabLabelModel>(), {});
    EXPECT_TRUE(empty.showsEmptyText());

    // Opening a row the store lacks: the exchange comes from its full code.
    corekit::Lifetime life;
    std::optional<MarketCategoryMo> switched;
    QStringList windowActions;
    corekit::EventBusManager::on<SwitchMarketCategoryEvent>(life, [&](const auto& e) { switched = e.marketCategoryMo; });
    corekit::EventBusManager::on<QuotationWindowEvent>(life, [&](const auto& e) { windowActions << e.action; });
    // The code is made up so that no store lookup can supply its exchange; "NOWHERE" can only come
    // from the part after the dot.
    openQuoteRow(*row(QStringLiteral("x"), QStringLiteral("ZZ9.NOWHERE")), true);
    pump();
    ASSERT_TRUE(switched);
    EXPECT_EQ(switched->exchange, QStringLiteral("NOWHERE"));
    EXPECT_EQ(SymbolUtil::symbolUtil().currentSymbol(), QStringLiteral("ZZ9.NOWHERE"));
    // Of the two openings, only this one, made with mini windows on, adds a window action. The
    // mode is switched back right after the call because WindowUtil is shared by the whole
    // process.
    WindowUtil::instance().setMiniWindows(true);
    openQuoteRow(*row(QStringLiteral("x"), QStringLiteral("ZZ8.NOWHERE")), false);
    WindowUtil::instance().setMiniWindows(false);
    pump();
    EXPECT_EQ(windowActions, QStringList{"showChartHost"});
}

TEST(QuotesSnapshots, ListAndCategoryPageInBothSkins)
{
    MineChooseList rows = *rowsOf(6);
    // Updated directly on the rows, so prices are present before the first paint. They cover a
    // rise, a fall and no change; the other three rows stay without a quote.
    rows[0]->updateFromQuote(quote(rows[0]->codeWithEx(), 2345.6, 12.3));
    rows[1]->updateFromQuote(quote(rows[1]->codeWithEx(), 1.2345, -0.01));
    rows[2]->updateFromQuote(quote(rows[2]->codeWithEx(), 88, 0));
    const QColor rise = MarketColorUtil::marketColorUtil().getRiseColor();
    const QColor fall = MarketColorUtil::marketColorUtil().getFallColor();
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        const QString s = SkinMgr::isDark() ? QStringLiteral("dark") : QStringLiteral("light");
        SCOPED_TRACE(s.toStdString());
        // The hub and the subscription manager are declared before the host, so they outlive the
        // list, which the host owns once the layout has taken it in.
        QuoteHub hub(0);
        QuoteSubscriptionManager subs([](const QStringList&) {});
        StocksItemList::Options o;
        o.showTrend = true;
        o.showAddButton = true;
        o.deps.hub = &hub;
        o.deps.subscriptions = &subs;
        // The list lies on its host's ground, as on the favourites panel.
        QWidget host;
        groundInSkin(host);
        auto* hostColumn = new QVBoxLayout(&host);
        hostColumn->setContentsMargins(0, 0, 0, 0);
        auto* listPtr = new StocksItemList(std::make_shared<const MineChooseList>(rows), o);
        StocksItemList& list = *listPtr;
        hostColumn->addWidget(listPtr);
        host.resize(440, 600);
        host.show();
        pump();
        // Trend series for the first rows: rising, falling and flat.
        for (int i = 0; i < 3; ++i) {
            QList<double> v;
            // Row 0 climbs by 0.02 a step and row 1 falls by the same, both with a small ripple;
            // row 2 stays at 100. At step 100 the ripple is about -0.30, giving roughly 101.70 and
            // 97.70.
            for (int k = 0; k < 120; ++k)
                v << 100 + (i == 2 ? 0 : (i == 0 ? 1 : -1) * k * 0.02 + std::sin(k * 0.3) * 0.3);
            TrendManager::instance().onGetData(rows[i]->codeWithEx(), 100, v);
        }
        pump();
        QImage shot = testkit::grabSnapshot(&host, QStringLiteral("quotes_list_trend_") + s);
        EXPECT_EQ(list.listView()->itemCount(), 7) << "six rows and the add row";
        for (int i = 0; i < 3; ++i)
            EXPECT_NE(list.trendOf(rows[i]->codeWithEx()), nullptr) << i;
        EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::background()));
        // Each row's name reads; the rising row's price and sparkline are in the rising colour,
        // the falling row's in the falling one.
        auto rowArea = [&](int i) {
            // Assumes the list is not scrolled: row i starts i row heights below the list's top,
            // mapped into the host because the snapshot is of the host.
            return QRect(list.mapTo(&host, QPoint(0, i * StocksItemList::kRowHeight)), QSize(list.width(), StocksItemList::kRowHeight));
        };
        for (int i = 0; i < 6; ++i) {
            const QRect r = rowArea(i);
            // Only the left third is read, where the name stands: for a 440 px row the right edge
            // moves in by 293, leaving 147 px.
            EXPECT_TRUE(testkit::readsOn(shot, r.adjusted(0, 0, -r.width() * 2 / 3, 0), 4.5)) << i;
        }
        // The right two thirds hold the numbers and the sparkline. Leaving out the name keeps the
        // colour counts to what rises or falls.
        const QRect risingRight = rowArea(0).adjusted(rowArea(0).width() / 3, 0, 0, 0);
        const QRect fallingRight = rowArea(1).adjusted(rowArea(1).width() / 3, 0, 0, 0);
        EXPECT_GT(testkit::pixelsNear(shot, rise, 12, risingRight), 100);
        EXPECT_EQ(testkit::pixelsNear(shot, fall, 12, risingRight), 0);
        EXPECT_GT(testkit::pixelsNear(shot, fall, 12, fallingRight), 100);

        auto tab = tabWith(3, 6);
        QuotationContent content(tab, {});
        content.resize(440, 900);
        content.show();
        pump();
        shot = testkit::grabSnapshot(&content, QStringLiteral("quotes_category_page_") + s);
        ASSERT_EQ(content.sections().size(), 2);
        ASSERT_NE(content.highlights(), nullptr);
        EXPECT_EQ(content.highlights()->grid()->cardCount(), 3);
        EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::surface()));
        for (QuotationExpandableSection* section : content.sections()) {
            // The title row (its first 34 px) and the rows beneath read in this skin.
            const QRect title = QRect(section->mapTo(&content, QPoint()), QSize(section->width() / 2, 34));
            EXPECT_TRUE(testkit::readsOn(shot, title, 4.5));
            const QRect body = testkit::areaOf(&content, section->body());
            EXPECT_TRUE(testkit::readsOn(shot, body.adjusted(0, 0, -body.width() * 2 / 3, 0), 4.5));
        }
        ASSERT_NE(content.sections()[1]->moreLink(), nullptr);
        EXPECT_GT(testkit::pixelsNear(shot, SkinMgr::primary(), 24, testkit::areaOf(&content, content.sections()[1]->moreLink())), 20);

        // No highlights are given, so the page has no highlights block, and its second section
        // lays out 9 of its 12 stocks as cards.
        QuotationContent global(tabWith(0, 12, true), {});
        global.resize(440, 600);
        global.show();
        pump();
        shot = testkit::grabSnapshot(&global, QStringLiteral("quotes_category_grid_") + s);
        ASSERT_EQ(global.sections().size(), 2);
        EXPECT_EQ(global.highlights(), nullptr);
        EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::surface()));
        auto* cards = global.sections()[1]->body()->findChild<StocksGridList*>();
        ASSERT_NE(cards, nullptr);
        EXPECT_EQ(cards->cardCount(), 9);
        // Samples the first, middle and last card. Card rectangles are relative to the grid and
        // are shifted into the page's coordinates to match the snapshot.
        for (int i : {0, 4, 8})
            EXPECT_TRUE(testkit::readsOn(shot, cards->cardRect(i, cards->width()).translated(cards->mapTo(&global, QPoint())), 4.5))
                << i;
    }
    SkinMgr::setSkinIndex(0);
}

TEST_F(ListsTest, TrendCellsFollowTheRowsInView)
{
    // A manager of its own keeps listenerCount() to this list's sparklines. It is declared before
    // the list so that it is still there when the list goes.
    TrendManager trends;
    QStringList requests;
    StocksItemList::Options o = options();
    o.showTrend = true;
    o.trendDeps.trends = &trends;
    o.trendDeps.requestTrend = [&](const QString& c) { requests << c; };
    // The quote callbacks do nothing, so no quote can trigger a request and the request count
    // depends on the rows in view alone.
    o.trendDeps.addQuoteCallback = [](const void*, std::function<void(const QString&, bool)>) {};
    o.trendDeps.removeQuoteCallback = [](const void*) {};
    auto rows = rowsOf(40);
    StocksItemList list(rows, o);
    list.resize(440, 76 * 5);
    list.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list.trendKeys().isEmpty(); }, 2000));
    // The rows in view and the overscan, one sparkline (and one request) each.
    const VisibleRange r = list.currentRange();
    // Both ends of the range count, hence the + 1: a range of 0 to 7 means eight sparklines.
    EXPECT_EQ(list.trendKeys().size(), r.end - r.start + 1);
    EXPECT_EQ(requests.size(), list.trendKeys().size());
    EXPECT_NE(list.trendOf(QStringLiteral("S0.EX")), nullptr);
    EXPECT_EQ(trends.listenerCount(), list.trendKeys().size());

    // A series for a visible row repaints that row.
    const int before = list.trendOf(QStringLiteral("S0.EX"))->repaintCount();
    trends.onGetData(QStringLiteral("S0.EX"), 10, {9, 10, 11});
    EXPECT_EQ(list.trendOf(QStringLiteral("S0.EX"))->repaintCount(), before + 1);

    // Scrolled far down: the old rows' sparklines go with their listeners.
    list.scrollToOffset(76 * 30);
    // The set of sparklines follows the scroll only after the resubscribe delay. Row 30 is then at
    // the top, so row 31 is in view and row 0 is far outside the extra rows.
    timers.advance(StocksItemList::kResubscribeMs);
    EXPECT_EQ(list.trendOf(QStringLiteral("S0.EX")), nullptr);
    EXPECT_NE(list.trendOf(QStringLiteral("S31.EX")), nullptr);
    // Equal counts show that dropped sparklines also left the manager; a leftover listener would
    // make the first number larger.
    EXPECT_EQ(trends.listenerCount(), list.trendKeys().size());
}
