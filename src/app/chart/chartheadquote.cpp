/*
 * Turns the latest quotes into display strings and colours and paints them as one scrollable row:
 * price, arrow, percent, change and six fields in three columns. Any quote or unit signal leads to
 * onQuoteChanged(), which reads both quotes again, has compute() build a whole new view, then
 * sizes and repaints the row. The row keeps no data of its own and reads the owner's view, so the
 * view must be replaced before the row is measured. The measuring and painting code repeat the
 * same spacings and must change together.
 */
#include "app/chart/chartheadquote.h"

#include "app/chart/chartcontrolkit.h"
#include "app/chart/chartswitch.h"
#include "app/chart/focusquotecontroller.h"
#include "app/core/windowutil.h"
#include "candlegraph/core/klineglobal.h"
#include "uikit/skinmgr.h"

#include <QPainter>
#include <QScrollBar>

namespace app::chart {

const QStringList& ChartHeadQuoteView::fieldNames()
{
    static const QStringList n{QStringLiteral("最高"), QStringLiteral("最低"), QStringLiteral("昨收"),
                               QStringLiteral("今开"), QStringLiteral("买入"), QStringLiteral("卖出")};
    return n;
}

// All three conditions are needed: the RMB unit is chosen, a rate quote has arrived and the symbol
// is listed for conversion. compute() reads the rate quote without a further check once this
// returns true.
bool ChartHeadQuoteView::canConvertToRmb(const MarketCategoryMo& symbol, bool unitIsRmb, const std::optional<QuoteMo>& rate)
{
    return unitIsRmb && rate.has_value() && candlegraph::KLineGlobal::symbolToRmbConfigs().contains(symbol.fullCode());
}

// Goes from a price per ounce to one per gram, then applies the rate. A price of 100 times
// kGramsPerOunce at a rate of 7 gives 700. When not convertible the price passes through and the
// rate is ignored.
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

// Depends only on its arguments and the current skin, so each call gives a complete view with
// nothing carried over from the previous one. The secondary quote serves solely as the conversion
// rate.
ChartHeadQuoteView ChartHeadQuoteView::compute(const MarketCategoryMo& symbol, const std::optional<QuoteMo>& primary,
                                               const std::optional<QuoteMo>& secondary, bool unitIsRmb, int colorType)
{
    ChartHeadQuoteView v;
    for (const QString& n : fieldNames())
        v.items << ChartHeadMarketItem{n};
    const QColor low = SkinMgr::onSurfaceLow();
    // Without a primary quote the field names stay and everything takes the low-emphasis colour.
    // hasQuote is not set, which keeps the arrow out of the row.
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
    // A negative decimal count is clamped to 0 before it reaches QString::number.
    auto fixed = [](double x, int decimals) { return QString::number(x, 'f', std::max(0, decimals)); };

    v.price = fixed(conv(q.price), d);
    double change = q.change;
    double percent = q.changePercent;
    // The quote's own change is in the original unit, so it is worked out again from converted
    // prices, and the percent with it. Converted prices of 110 now and 100 at the previous close
    // give a change of 10 and 10 percent; a previous close of 0 gives 0 percent instead of a
    // division by zero.
    if (v.converting) {
        change = conv(q.price) - conv(q.histClose);
        const double c = conv(q.histClose);
        percent = c == 0 ? 0 : change * 100 / std::abs(c);
    }
    v.displayRiseFall = change;
    // Only the plus is added by hand, as a negative number brings its own minus: 1.5 with two
    // decimals becomes " +1.50". Zero counts as a rise, here and for the colour and arrow.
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
    // Pairs by position: the array above must keep the order and length of fieldNames(), or values
    // land under the wrong names.
    for (int i = 0; i < v.items.size(); ++i)
        v.items[i].value = fixed(conv(fields[i]), d);
    const QColor red = QColor::fromRgba(kRed), green = QColor::fromRgba(kGreen), main = SkinMgr::onSurfaceHigh();
    for (int i = 0; i < v.items.size(); ++i) {
        const QString& n = v.items[i].name;
        if (n == QStringLiteral("最高") || n == QStringLiteral("最低") || n == QStringLiteral("今开"))
            v.itemColors << (fields[i] >= q.price ? red : green);
        else
            v.itemColors << main;
    }
    return v;
}

// ---- widget ----

class ChartHeadQuoteDisplay::Row : public QWidget {
public:
    explicit Row(ChartHeadQuoteDisplay* owner) : QWidget(owner), m_owner(owner) { setFixedHeight(kHeight); }

    // Adds up the same steps paintEvent() takes, so the last column is not cut off. With a percent
    // 50 wide and a change 40 wide, a mini window stacks them and adds max(50, 40) + 22 = 72; a
    // full one sets them side by side and adds 50 + 8 + 40 + 66 = 164.
    [[nodiscard]] int contentWidth() const
    {
        const auto& v = m_owner->m_view;
        const bool mini = WindowUtil::instance().isMiniWindow();
        int w = QFontMetrics(digitFont(28, 700)).horizontalAdvance(v.price) + 2;
        if (v.hasQuote)
            w += 10;
        w += 8;
        const int pw = QFontMetrics(digitFont(15, 600)).horizontalAdvance(v.percent);
        const int cw = QFontMetrics(digitFont(15, 700)).horizontalAdvance(v.riseFall);
        w += mini ? std::max(pw, cw) : pw + 8 + cw;
        w += mini ? 22 : 66;
        w += 3 * (itemWidth() + 16);
        return w;
    }
    // The widest name, gap and value together set one width for all columns, which keeps them
    // aligned. The gap is made of blanks, 3 in a mini window and 16 otherwise, and must match the
    // one painted.
    [[nodiscard]] int itemWidth() const
    {
        const bool mini = WindowUtil::instance().isMiniWindow();
        const QFontMetrics fm(digitFont(12));
        int w = 0;
        for (const auto& it : m_owner->m_view.items)
            w = std::max(w, fm.horizontalAdvance(it.name + QString(mini ? 3 : 16, QLatin1Char(' ')) + it.value));
        return w;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto& v = m_owner->m_view;
        const bool mini = WindowUtil::instance().isMiniWindow();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        int x = 0;
        p.setPen(v.fg);
        p.setFont(digitFont(28, 700));
        const int pw = QFontMetrics(p.font()).horizontalAdvance(v.price);
        p.drawText(QRect(x, 0, pw + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, v.price);
        x += pw + 2;
        if (v.hasQuote) {
            paintIcon(p, v.arrowImage, QRectF(x, (height() - 14) / 2.0, 10, 14));
            x += 10;
        }
        x += 8;
        const QFont pf = digitFont(15, 600), cf = digitFont(15, 700);
        const int pcw = QFontMetrics(pf).horizontalAdvance(v.percent), ccw = QFontMetrics(cf).horizontalAdvance(v.riseFall);
        p.setPen(v.fg);
        if (mini) {
            p.setFont(pf);
            p.drawText(QRect(x, 4, pcw + 1, 20), Qt::AlignLeft | Qt::AlignVCenter, v.percent);
            p.setFont(cf);
            p.drawText(QRect(x, 24, ccw + 1, 20), Qt::AlignLeft | Qt::AlignVCenter, v.riseFall);
            x += std::max(pcw, ccw) + 22;
        } else {
            p.setFont(pf);
            p.drawText(QRect(x, 0, pcw + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, v.percent);
            x += pcw + 8;
            p.setFont(cf);
            p.drawText(QRect(x, 0, ccw + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, v.riseFall);
            x += ccw + 66;
        }
        const int iw = itemWidth();
        const QFont f = digitFont(12);
        const QFontMetrics fm(f);
        p.setFont(f);
        const QString blanks(mini ? 3 : 16, QLatin1Char(' '));
        for (int i = 0; i < v.items.size(); ++i) {
            // Fields fill column by column, two to a column: index 3 goes to column 1, lower line,
            // so the previous close stands above the open.
            const int colIdx = i / 2, rowIdx = i % 2;
            const int ix = x + colIdx * (iw + 16);
            const QRect r(ix, rowIdx == 0 ? 6 : 26, iw, 16);
            p.setPen(SkinMgr::onSurfaceLow());
            const QString label = v.items[i].name + blanks;
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, label);
            p.setPen(v.itemColors.value(i, SkinMgr::onSurfaceLow()));
            // The value starts where the label and its blanks end, so values in one column may
            // begin at different places.
            p.drawText(r.adjusted(fm.horizontalAdvance(label), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, v.items[i].value);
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
    // The row must exist before onQuoteChanged() runs below, since that resizes it. setWidget()
    // hands its ownership to the scroll area.
    m_row = new Row(this);
    setWidget(m_row);
    m_row->setAutoFillBackground(false);
    listen();
    onQuoteChanged();
    // The view stores finished colours, so a skin change has to recompute it; a repaint alone
    // would show the old ones.
    SkinMgr::follow(this, [this] { onQuoteChanged(); });
}

ChartHeadQuoteDisplay::~ChartHeadQuoteDisplay()
{
    for (const auto& c : std::as_const(m_listening))
        disconnect(c);
}

// Drops the old connections first, so calling it again after a change of source neither doubles
// the updates nor leaves the previous source driving this widget. A null controller or unit flag
// is just not connected.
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
    // Compared before the move below, which overwrites the old symbol.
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
        m_row->update();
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
    // Without a unit flag prices stay unconverted.
    m_view = ChartHeadQuoteView::compute(m_symbol, primary, secondary, m_unit && m_unit->value(), m_colorType);
    // At least as wide as the viewport; when the content is wider the row overflows, which is what
    // makes it scrollable.
    m_row->resize(std::max(m_row->contentWidth(), viewport()->width()), kHeight);
    m_row->update();
}

} // namespace app::chart
