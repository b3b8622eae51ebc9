/*
 * Turns the latest quotes into the texts and colours of the head's price row, finds rectangles for
 * them in the width at hand, and paints them in a scroll area. A signal from the controller, the
 * unit flag or the skin takes one path: the view is computed from the quotes, the layout from the
 * view and the viewport width, then the row is resized and repainted. The row widget reads its
 * owner's view and layout while painting, so both must be current before it is updated.
 */
#include "app/chart/head/chartheadquote.h"

#include "app/chart/chartcontrolkit.h"
#include "app/chart/focusquotecontroller.h"
#include "app/chart/head/chartswitch.h"
#include "app/core/windowutil.h"
#include "candlegraph/core/klineglobal.h"
#include "uikit/skinmgr.h"

#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace app::chart {

// The order matters: compute() fills the values by index from an array in this same order, and the
// layout puts each pair of neighbours in one column.
const QStringList& ChartHeadQuoteView::fieldNames()
{
    static const QStringList n{QStringLiteral("最高"), QStringLiteral("最低"), QStringLiteral("昨收"),
                               QStringLiteral("今开"), QStringLiteral("买入"), QStringLiteral("卖出")};
    return n;
}

// With the flag set but no rate quote yet, prices stay unconverted until the rate arrives and its
// signal recomputes the view.
bool ChartHeadQuoteView::canConvertToRmb(const MarketCategoryMo& symbol, bool unitIsRmb, const std::optional<QuoteMo>& rate)
{
    return unitIsRmb && rate.has_value() && candlegraph::KLineGlobal::symbolToRmbConfigs().contains(symbol.fullCode());
}

// From a price per ounce to one per gram, then times the rate: 3110.35 at a rate of 7 gives 100,
// then 700. The rate is ignored when not convertible.
double ChartHeadQuoteView::maybeConvertPrice(double price, bool convertible, double rate)
{
    return convertible ? price / kGramsPerOunce * rate : price;
}

const ChartHeadMarketItem* ChartHeadQuoteView::item(const QString& name) const
{
    for (const auto& it : items)
        if (it.name == name)
            return &it;
    return nullptr;
}

ChartHeadQuoteView ChartHeadQuoteView::compute(const MarketCategoryMo& symbol, const std::optional<QuoteMo>& primary,
                                               const std::optional<QuoteMo>& secondary, bool unitIsRmb, int colorType)
{
    ChartHeadQuoteView v;
    for (const QString& n : fieldNames())
        v.items << ChartHeadMarketItem{n};
    const QColor low = SkinMgr::onSurfaceLow();
    if (!primary) {
        v.fg = low;
        for (int i = 0; i < v.items.size(); ++i)
            v.itemColors << low;
        return v;
    }
    v.hasQuote = true;
    const QuoteMo& q = *primary;
    const int d = symbol.decimal;
    v.converting = canConvertToRmb(symbol, unitIsRmb, secondary);
    const double rate = v.converting ? secondary->price : 0;
    auto conv = [&](double p) { return maybeConvertPrice(p, v.converting, rate); };
    auto fixed = [](double x, int decimals) { return QString::number(x, 'f', std::max(0, decimals)); };

    v.price = fixed(conv(q.price), d);
    double change = q.change;
    double percent = q.changePercent;
    // The quote's own change is unconverted, so it is worked out again. A price of 3110.35, a
    // close of 3079.2465 and a rate of 7 become 700 and 693: change 7, percent 700 / 693 = 1.01. A
    // close of 0 gives 0 percent instead of a division by zero.
    if (v.converting) {
        change = conv(q.price) - conv(q.histClose);
        const double c = conv(q.histClose);
        percent = c == 0 ? 0 : change * 100 / std::abs(c);
    }
    v.displayRiseFall = change;
    // Only the plus is added, as the number's own text brings the minus. Zero counts as a rise,
    // with a plus, the red colour and the rising arrow.
    v.riseFall = QStringLiteral(" ") + (change >= 0 ? QStringLiteral("+") : QString()) + fixed(change, d);
    v.percent = QStringLiteral(" ") + (percent >= 0 ? QStringLiteral("+") : QString()) + fixed(percent, 2) + QStringLiteral("%");
    const bool up = change >= 0;
    v.fg = QColor::fromRgba(up ? kRed : kGreen);
    if (colorType == 1)
        v.arrowImage = up ? QStringLiteral("assets/image/ic_arrow_rise01.png") : QStringLiteral("assets/image/ic_arrow_fall01.png");
    else
        v.arrowImage = up ? QStringLiteral("assets/image/ic_arrow_rise.png") : QStringLiteral("assets/image/ic_arrow_fall.png");

    // While converting every field takes the price's rate, so one row never mixes units.
    const double fields[] = {q.high, q.low, q.histClose, q.open, q.buy, q.sell};
    for (int i = 0; i < v.items.size(); ++i)
        v.items[i].value = fixed(conv(fields[i]), d);
    const QColor red = QColor::fromRgba(kRed), green = QColor::fromRgba(kGreen), main = SkinMgr::onSurfaceHigh();
    for (int i = 0; i < v.items.size(); ++i) {
        const QString& n = v.items[i].name;
        // Compares unconverted numbers on both sides, which gives the same answer as converted
        // ones at a positive rate. With a last price of 100, a high of 105 is red, a low of 98
        // green and an equal value red.
        if (n == QStringLiteral("最高") || n == QStringLiteral("最低") || n == QStringLiteral("今开"))
            v.itemColors << (fields[i] >= q.price ? red : green);
        else
            v.itemColors << main;
    }
    return v;
}

// ---- layout ----

namespace {

struct HeadQuoteSpacing {
    int fieldGap;  // between change and the fields
    int blanks;    // between a field's label and its value
    bool stacked;  // percent above change
    int columnGap = 16;
};

// Places the pieces from left to right, with x as the running edge, and reports the width used;
// whether that fits is for compute() to judge. The fonts measured here must be those
// Row::paintEvent() draws with, or texts and rectangles no longer match.
ChartHeadQuoteLayout placeHeadQuote(const ChartHeadQuoteView& v, const HeadQuoteSpacing& sp)
{
    ChartHeadQuoteLayout l;
    const int h = ChartHeadQuoteLayout::kHeight;
    int x = 0;
    const int pw = QFontMetrics(digitFont(28, 700)).horizontalAdvance(v.price);
    l.price = QRect(x, 0, pw + 1, h);
    x += pw + 2;
    if (v.hasQuote) {
        l.arrow = QRect(x, (h - 14) / 2, 10, 14);
        x += 10;
    }
    x += 8;
    const int pcw = QFontMetrics(digitFont(15, 600)).horizontalAdvance(v.percent);
    const int ccw = QFontMetrics(digitFont(15, 700)).horizontalAdvance(v.riseFall);
    // Stacked texts take the width of the wider one: 50 and 40 px take 50. Side by side they take
    // 50 + 8 + 40 = 98.
    if (sp.stacked) {
        l.percent = QRect(x, 4, pcw + 1, 20);
        l.change = QRect(x, 24, ccw + 1, 20);
        x += std::max(pcw, ccw);
    } else {
        l.percent = QRect(x, 0, pcw + 1, h);
        x += pcw + 8;
        l.change = QRect(x, 0, ccw + 1, h);
        x += ccw;
    }
    x += sp.fieldGap;
    // Columns of one width: the widest label and value of all six.
    const QFontMetrics fm(digitFont(12));
    const QString blanks(sp.blanks, QLatin1Char(' '));
    QList<int> labelWidths, valueWidths;
    int column = 0;
    // The blanks are measured as part of the label, so the value can start right where the label's
    // rectangle ends.
    for (const ChartHeadMarketItem& it : v.items) {
        labelWidths << fm.horizontalAdvance(it.name + blanks);
        valueWidths << fm.horizontalAdvance(it.value) + 1;
        column = std::max(column, labelWidths.back() + valueWidths.back());
    }
    for (int i = 0; i < v.items.size(); ++i) {
        // Even indexes go in the upper line, odd ones below them. With a column of 90 and a gap of
        // 16, index 3 starts at x + 106 in the lower line.
        const int left = x + (i / 2) * (column + sp.columnGap);
        const int top = i % 2 == 0 ? 6 : 26;
        l.labels << QRect(left, top, labelWidths[i], 16);
        l.values << QRect(left + labelWidths[i], top, valueWidths[i], 16);
    }
    const int columns = int((v.items.size() + 1) / 2);
    l.width = x + columns * column + std::max(0, columns - 1) * sp.columnGap;
    return l;
}

} // namespace

// Returns the first spacing that fits, from loose to tight. The mini window skips steps 1 and 2,
// since it starts at its own spacing.
ChartHeadQuoteLayout ChartHeadQuoteLayout::compute(const ChartHeadQuoteView& view, bool mini, int available)
{
    static constexpr HeadQuoteSpacing kMini{22, 3, true};
    static constexpr HeadQuoteSpacing kDesign{66, 16, false};
    ChartHeadQuoteLayout l = placeHeadQuote(view, mini ? kMini : kDesign);
    if (l.width <= available)
        return l;
    // First the gap before the fields gives way, down to the mini window's, then the blanks
    // between labels and values, then percent goes above change.
    const int over = l.width - available;
    HeadQuoteSpacing sp = kDesign;
    // The gap gives up just the excess when it can: 30 px over turns 66 into 36. At 50 over it
    // stops at 22, having given 44, and the other 6 px must come from the blanks.
    sp.fieldGap = std::max(kMini.fieldGap, kDesign.fieldGap - over);
    // The first pass keeps all 16 blanks and so tests the smaller gap alone. Each later pass takes
    // one blank from every label, which narrows all three columns at once.
    for (; !mini && sp.blanks >= kMini.blanks; --sp.blanks) {
        l = placeHeadQuote(view, sp);
        l.step = 1;
        if (l.width <= available)
            return l;
    }
    if (!mini) {
        l = placeHeadQuote(view, kMini);
        l.step = 2;
        if (l.width <= available)
            return l;
    }
    // Past the mini window's spacing the fields close up to one blank and half the gap
    // between columns; narrower still, the row scrolls.
    for (const HeadQuoteSpacing tight : {HeadQuoteSpacing{kMini.fieldGap, 1, true}, HeadQuoteSpacing{kMini.fieldGap, 1, true, 8}}) {
        l = placeHeadQuote(view, tight);
        l.step = 3;
        if (l.width <= available)
            return l;
    }
    // Nothing fitted, so the tightest layout goes back wider than the available width, and
    // relayout() makes a row that scrolls.
    return l;
}

// ---- widget ----

class ChartHeadQuoteDisplay::Row : public QWidget {
public:
    explicit Row(ChartHeadQuoteDisplay* owner) : QWidget(owner), m_owner(owner) { setFixedHeight(kHeight); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto& v = m_owner->m_view;
        const ChartHeadQuoteLayout& l = m_owner->m_layout;
        const auto shown = [this](const QRect& r) { return m_owner->isPieceShown(r); };
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(v.fg);
        p.setFont(digitFont(28, 700));
        if (shown(l.price))
            p.drawText(l.price, Qt::AlignLeft | Qt::AlignVCenter, v.price);
        if (v.hasQuote && shown(l.arrow)) {
            paintIcon(p, v.arrowImage, QRectF(l.arrow.x(), (height() - 14) / 2.0, 10, 14));
        }
        p.setPen(v.fg);
        p.setFont(digitFont(15, 600));
        if (shown(l.percent))
            p.drawText(l.percent, Qt::AlignLeft | Qt::AlignVCenter, v.percent);
        p.setFont(digitFont(15, 700));
        if (shown(l.change))
            p.drawText(l.change, Qt::AlignLeft | Qt::AlignVCenter, v.riseFall);
        p.setFont(digitFont(12));
        // A field goes whole or not at all: a label without its value, or half a value,
        // reads as a different number.
        for (int i = 0; i < v.items.size() && i < l.labels.size(); ++i) {
            if (!shown(l.labels[i].united(l.values[i])))
                continue;
            p.setPen(SkinMgr::onSurfaceLow());
            p.drawText(l.labels[i], Qt::AlignLeft | Qt::AlignVCenter, v.items[i].name);
            p.setPen(v.itemColors.value(i, SkinMgr::onSurfaceLow()));
            p.drawText(l.values[i], Qt::AlignLeft | Qt::AlignVCenter, v.items[i].value);
        }
    }

private:
    ChartHeadQuoteDisplay* m_owner;
};

ChartHeadQuoteDisplay::ChartHeadQuoteDisplay(MarketCategoryMo symbol, FocusQuoteController* controller, BoolNotifier* unitFlag,
                                             int riseFallColorType, QWidget* parent)
    : QScrollArea(parent), m_symbol(std::move(symbol)), m_controller(controller), m_unit(unitFlag), m_colorType(riseFallColorType)
{
    setObjectName(QStringLiteral("chartHeadQuoteDisplay"));
    setFixedHeight(kHeight);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_row = new Row(this);
    setWidget(m_row);
    // Has to follow setWidget(), which switches the widget's background fill on.
    m_row->setAutoFillBackground(false);
    // Pieces come and go whole as the row scrolls.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_row, [this] { m_row->update(); });
    listen();
    onQuoteChanged();
    // The view stores its colours, so a new skin needs the view computed again, not just a
    // repaint.
    SkinMgr::follow(this, [this] { onQuoteChanged(); });
}

// Qt itself would drop these connections only in QObject's destructor, when the members their
// slots use are already gone.
ChartHeadQuoteDisplay::~ChartHeadQuoteDisplay()
{
    for (const auto& c : std::as_const(m_listening))
        disconnect(c);
}

// The old connections go first, so calling this again never makes one signal arrive twice. Null
// sources are skipped.
void ChartHeadQuoteDisplay::listen()
{
    for (const auto& c : std::as_const(m_listening))
        disconnect(c);
    m_listening.clear();
    if (m_controller) {
        m_listening << connect(m_controller, &FocusQuoteController::primaryQuoteChanged, this, [this] { onQuoteChanged(); });
        m_listening << connect(m_controller, &FocusQuoteController::secondaryQuoteChanged, this, [this] { onQuoteChanged(); });
    }
    if (m_unit)
        m_listening << connect(m_unit, &BoolNotifier::changed, this, [this] { onQuoteChanged(); });
}

void ChartHeadQuoteDisplay::updateWidget(MarketCategoryMo symbol, FocusQuoteController* controller, BoolNotifier* unitFlag,
                                         int riseFallColorType)
{
    const bool newSymbol = symbol.fullCode() != m_symbol.fullCode();
    m_symbol = std::move(symbol);
    m_colorType = riseFallColorType;
    if (controller != m_controller || unitFlag != m_unit) {
        m_controller = controller;
        m_unit = unitFlag;
        listen();
    }
    if (newSymbol) {
        m_view = ChartHeadQuoteView::compute(m_symbol, std::nullopt, std::nullopt, false, m_colorType);
        relayout();
    }
    onQuoteChanged();
}

void ChartHeadQuoteDisplay::onQuoteChanged()
{
    ++m_rebuilds;
    std::optional<QuoteMo> primary, secondary;
    if (m_controller) {
        primary = m_controller->primaryQuote();
        secondary = m_controller->secondaryQuote();
    }
    m_view = ChartHeadQuoteView::compute(m_symbol, primary, secondary, m_unit && m_unit->value(), m_colorType);
    relayout();
}

void ChartHeadQuoteDisplay::relayout()
{
    m_layout = ChartHeadQuoteLayout::compute(m_view, WindowUtil::instance().isMiniWindow(), viewport()->width());
    // The row is never narrower than the viewport. A layout of 700 in a viewport of 620 leaves 80
    // px to scroll; one of 500 leaves none.
    m_row->resize(std::max(m_layout.width, viewport()->width()), kHeight);
    m_row->update();
}

bool ChartHeadQuoteDisplay::isPieceShown(const QRect& piece) const
{
    const int left = horizontalScrollBar()->value();
    // Left plus width is the exclusive right edge. Scrolled to 40 in a viewport of 300, a piece at
    // 280 with width 60 ends at 340 and is shown; with width 61 it is not.
    return piece.left() >= left && piece.left() + piece.width() <= left + viewport()->width();
}

void ChartHeadQuoteDisplay::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    if (m_row)
        relayout();
}

void ChartHeadQuoteDisplay::wheelEvent(QWheelEvent* event)
{ wheelScrollsSideways(this, event); }

} // namespace app::chart
