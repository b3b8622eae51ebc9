/*
 * Holds the arithmetic of two price alert forms, each keeping an upper and a lower price in step
 * with their percentage distance from a reference price. PriceAlertForm measures from the latest
 * quote, PriceWarnForm from the first quote it takes. Without a positive reference an edit changes
 * only the field itself. In both forms switching one side flips the other, and confirmRefusal
 * returns a message or nothing.
 */
#include "app/alerts/pricealertforms.h"

#include <QString>
#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Prices closer than this count as equal, so 10.00005 matches a stored 10.
constexpr double kSamePriceTolerance = 0.0001;

QString noSideMessage() { return QStringLiteral("请开启上涨或下跌预警"); }

} // namespace

double shownPrice(double price, int symbolDecimals)
{
    // Rounds by way of text, with the decimals held between 2 and 8: a symbol with 0 decimals
    // still turns 12.346 into 12.35.
    return QString::number(price, 'f', std::clamp(symbolDecimals, 2, 8)).toDouble();
}

// ---- PriceAlertForm

bool PriceAlertForm::takeLastHeard(double price)
{
    const bool filled = takeQuote(price);
    // Set after the call because takeQuote clears the flag itself. Prices filled here are thereby
    // replaced at the next positive quote, unless the user edits or switches something first.
    provisional = filled;
    return filled;
}

bool PriceAlertForm::takeQuote(double price)
{
    latest = price;
    if (latest <= 0)
        return false;
    // Zero marks a price as unfilled, so resetting both makes the code below fill them from the
    // new quote.
    if (provisional) {
        provisional = false;
        risePrice = 0;
        fallPrice = 0;
    }
    bool filled = false;
    // A quote of 100 gives a rise price of 100.2 at 0.2 percent and a fall price of 99.8 at -0.2
    // percent. Prices already set are kept.
    if (risePrice == 0) {
        risePrice = latest * 1.002;
        risePercent = (risePrice - latest) / latest * 100;
        filled = true;
    }
    if (fallPrice == 0) {
        fallPrice = latest * 0.998;
        fallPercent = (fallPrice - latest) / latest * 100;
        filled = true;
    }
    return filled;
}

void PriceAlertForm::setRiseOn(bool on)
{
    // Any input by the user ends the provisional state, so the next quote does not discard it.
    provisional = false;
    riseOn = on;
    fallOn = !on;
}

void PriceAlertForm::setFallOn(bool on)
{
    provisional = false;
    fallOn = on;
    riseOn = !on;
}

void PriceAlertForm::editRisePrice(double v)
{
    provisional = false;
    risePrice = v;
    if (latest > 0)
        risePercent = (v - latest) / latest * 100;
}

void PriceAlertForm::editRisePercent(double v)
{
    provisional = false;
    risePercent = v;
    if (latest > 0)
        risePrice = latest * (1 + v / 100);
}

void PriceAlertForm::editFallPrice(double v)
{
    provisional = false;
    fallPrice = v;
    if (latest > 0)
        fallPercent = (v - latest) / latest * 100;
}

// The percentage is signed in this form: -2 at a latest price of 100 gives 98.
void PriceAlertForm::editFallPercent(double v)
{
    provisional = false;
    fallPercent = v;
    if (latest > 0)
        fallPrice = latest * (1 + v / 100);
}

std::optional<QString> PriceAlertForm::confirmRefusal() const
{
    if (!riseOn && !fallOn)
        return noSideMessage();
    return std::nullopt;
}

// ---- PriceWarnForm

PriceWarnForm PriceWarnForm::fromWarn(const STWarn& warn)
{
    PriceWarnForm f;
    const bool upper = warnHasUpperBound(warn.warnMore);
    bool lower = warnHasLowerBound(warn.warnLess);
    if (upper)
        f.risePrice = warnUnscale(warn.warnMore);
    else
        f.risePercent = 0.2;
    if (lower)
        f.fallPrice = warnUnscale(warn.warnLess);
    else
        f.fallPercent = 0.2;
    // Only one side can be on, so with both bounds stored the upper one wins and the lower falls
    // back to 0.2 percent.
    if (upper && lower) {
        lower = false;
        f.fallPrice = 0;
        f.fallPercent = 0.2;
    }
    f.riseOn = upper;
    f.fallOn = lower;
    // Taken last, so it records the form as it opens, for confirmRefusal to compare with.
    f.start = {f.riseOn, f.risePrice, f.fallOn, f.fallPrice};
    return f;
}

void PriceWarnForm::takeQuote(double price)
{
    latest = price;
    // Later quotes move only latest; the percentages stay tied to the first price.
    if (firstTaken)
        return;
    firstTaken = true;
    p0 = price;
    if (p0 <= 0)
        return;
    // A side that is on keeps its price and derives the percentage; one that is off does the
    // reverse. At 50, a fall side that is off with 0.2 percent gets 49.9.
    if (riseOn && risePrice > 0)
        risePercent = (risePrice - p0) / p0 * 100;
    else if (!riseOn && risePercent > 0)
        risePrice = p0 + p0 * risePercent * 0.01;
    if (fallOn && fallPrice > 0)
        fallPercent = (p0 - fallPrice) / p0 * 100;
    else if (!fallOn && fallPercent > 0)
        fallPrice = p0 - p0 * fallPercent * 0.01;
}

void PriceWarnForm::setRiseOn(bool on)
{
    riseOn = on;
    fallOn = !on;
}

void PriceWarnForm::setFallOn(bool on)
{
    fallOn = on;
    riseOn = !on;
}

void PriceWarnForm::editRisePrice(double v)
{
    risePrice = v;
    if (p0 > 0)
        risePercent = (v - p0) / p0 * 100;
}

void PriceWarnForm::editRisePercent(double v)
{
    risePercent = v;
    if (p0 > 0)
        risePrice = p0 + p0 * v * 0.01;
}

void PriceWarnForm::editFallPrice(double v)
{
    fallPrice = v;
    if (p0 > 0)
        fallPercent = (p0 - v) / p0 * 100;
}

// The percentage counts downward here, unlike in PriceAlertForm: 2 at a first price of 100 gives
// 98.
void PriceWarnForm::editFallPercent(double v)
{
    fallPercent = v;
    if (p0 > 0)
        fallPrice = p0 - p0 * v * 0.01;
}

std::optional<QString> PriceWarnForm::confirmRefusal() const
{
    if (!riseOn && !fallOn)
        return noSideMessage();
    if ((riseOn && start.riseOn && std::abs(risePrice - start.risePrice) < kSamePriceTolerance)
        || (fallOn && start.fallOn && std::abs(fallPrice - start.fallPrice) < kSamePriceTolerance))
        return QStringLiteral("已存在此价格提醒");
    // Skipped until a positive quote is known. A price equal to the latest one is refused on
    // either side.
    if (latest > 0) {
        if (riseOn && risePrice <= latest)
            return QStringLiteral("上限价格必须大于当前价格");
        if (fallOn && fallPrice >= latest)
            return QStringLiteral("下限价格必须小于当前价格");
    }
    return std::nullopt;
}

} // namespace app
