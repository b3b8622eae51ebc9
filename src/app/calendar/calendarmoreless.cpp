/*
 * Works out the bullish or bearish label of an economic figure by comparing it with a reference
 * value and combining the direction with its affect flag. getDisplayText starts from the label of
 * getMoreLess and adds the followed titles from getLastMoreLess when that label is directional.
 * The selection is read from CalendarFilterManager during the call, so a label kept by a caller
 * goes stale when the selection changes.
 */
#include "app/calendar/calendarmoreless.h"

#include "app/calendar/calendardatemodel.h"
#include "app/calendar/calendarfiltermanager.h"

namespace app {

namespace {
double decimal(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}
} // namespace

QString CalendarMoreLess::getMoreLess(double actual, const std::optional<QString>& consensus,
                                      const std::optional<QString>& previous, qint64 affect)
{
    if (actual == kUnpublished)
        return QStringLiteral("未公布");
    // Consensus comes before previous. With neither, the figure is its own reference and the next
    // test ends in 影响较小.
    const double ref = consensus ? decimal(*consensus) : previous ? decimal(*previous) : actual;
    if (!(actual > ref) && !(actual < ref))
        return QStringLiteral("影响较小");
    const bool up = actual > ref;
    // Example: actual 3.2, consensus "3.0" and affect 0 give up = true and bullish = true, so 利多;
    // with isAType off the same figure gives 利空.
    const bool aType = CalendarFilterManager::instance().isAType;
    // Bullish for the followed variety when the figure's direction and its affect agree.
    bool bullish = (up == (affect == 0));
    if (!aType)
        bullish = !bullish;
    return bullish ? QStringLiteral("利多") : QStringLiteral("利空");
}

QString CalendarMoreLess::getLastMoreLess()
{
    const CalendarFilterManager& f = CalendarFilterManager::instance();
    const bool aType = f.isAType;
    QString out;
    for (qint64 c : f.typeABList) {
        // Codes count from 1 for one list and from 101 for the other: 103 picks tBTitleList[2].
        // Codes of the list not in use are skipped.
        if (aType && c >= 1 && c <= f.tATitleList.size())
            out += QLatin1Char(' ') + f.tATitleList[int(c - 1)];
        else if (!aType && c >= 101 && c < 101 + f.tBTitleList.size())
            out += QLatin1Char(' ') + f.tBTitleList[int(c - 101)];
    }
    return out;
}

QString CalendarMoreLess::getDisplayText(const CalendarDateModel* value)
{
    if (!value)
        return {};
    const QString label = getMoreLess(value->fActual, value->strConsensus, value->strPrevious, value->iAffect);
    if (label.contains(QStringLiteral("利多")))
        return QStringLiteral("利多") + getLastMoreLess();
    if (label.contains(QStringLiteral("利空")))
        return QStringLiteral("利空") + getLastMoreLess();
    return label;
}

} // namespace app
