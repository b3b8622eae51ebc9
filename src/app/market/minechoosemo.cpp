/*
 * Turns quotes into the texts and colour of one list row. updateFromQuote formats a quote through
 * the static text functions, compares the results with what the row holds and emits changed() once
 * if anything differs. The sign of the change, not of the percent, decides the plus of both texts
 * and the colour.
 */
#include "app/market/minechoosemo.h"

#include "app/market/marketcolorutil.h"
#include "app/market/marketdatamo.h"
#include "uikit/skinmgr.h"

#include <cmath>

namespace app {
namespace {

// NaN is neither: it takes no sign and the fall colour.
bool rises(double change) { return change >= 0; }

// A negative zero prints as "-0.00"; after a "+" it must not.
double unsignedZero(double v) { return v == 0 ? 0.0 : v; }

} // namespace

MineChooseMo::MineChooseMo(Fields f, QObject* parent)
    : QObject(parent), m_f(std::move(f))
{
}

QColor MineChooseMo::riseFallColor() const
{
    // No quote yet: the row takes the skin's surface colour, neither rise nor fall.
    if (!m_rises)
        return SkinMgr::onSurfaceHigh();
    const MarketColorUtil& colors = MarketColorUtil::marketColorUtil();
    return *m_rises ? colors.getRiseColor() : colors.getFallColor();
}

QString MineChooseMo::_displayCode() const { return MarketCategoryMo::displayCodeOf(m_f.dn, m_f.code); }

QString MineChooseMo::priceTextOf(double price, int decimals)
{
    return QString::number(price, 'f', std::max(0, decimals));
}

QString MineChooseMo::changeTextOf(double change, int decimals)
{
    if (rises(change))
        return QLatin1Char('+') + QString::number(unsignedZero(change), 'f', std::max(0, decimals));
    return QString::number(change, 'f', std::max(0, decimals));
}

QString MineChooseMo::percentTextOf(double change, double percent)
{
    // A falling quote brings its own minus in the number: change -1.5 with percent -2 gives "
    // -2.00%", while 1.5 with 2 gives " +2.00%".
    const QString number = QString::number(rises(change) ? unsignedZero(percent) : percent, 'f', 2);
    return (rises(change) ? QStringLiteral(" +") : QStringLiteral(" ")) + number + QLatin1Char('%');
}

void MineChooseMo::updateFromQuote(const QuoteMo& quote)
{
    QString price = priceTextOf(quote.price, m_f.d);
    QString change = changeTextOf(quote.change, m_f.d);
    QString percent = percentTextOf(quote.change, quote.changePercent);
    const bool up = rises(quote.change);

    bool dirty = false;
    auto take = [&dirty](QString& field, QString& value) {
        if (field != value) {
            field = std::move(value);
            dirty = true;
        }
    };
    take(m_priceText, price);
    take(m_riseNumberText, change);
    take(m_risePercentText, percent);
    // An empty m_rises equals neither true nor false, so the first quote sets it and marks the row
    // dirty.
    if (m_rises != up) {
        m_rises = up;
        dirty = true;
    }
    if (dirty)
        emit changed();
}

} // namespace app
