#include "app/market/onklinelpsimplecallback.h"

#include "app/market/period.h"


namespace app {

OnKLineLpSimpleCallback::OnKLineLpSimpleCallback(QString fullCode, AliveCallback isAlive,
                                                 LargePeriodCallback onLargePeriod, int period, QObject* parent)
    : OnKLineSimpleCallback(
          std::move(fullCode), std::move(isAlive), [](const QString&, int, const KLineMo&) { return true; },
          [](const QString&, int, qint64, const QList<KLineMo>&) { return true; },
          [](const QString&, int, qint64, const QList<KLineMo>&) { return true; }, period, {}, parent),
      m_onLargePeriod(std::move(onLargePeriod))
{
    m_retryEnabled = false;
}

void OnKLineLpSimpleCallback::insertCandles(const KLineMo& bar)
{
    OnKLineSimpleCallback::insertCandles(bar);
    deliver(fullCode(), timeType());
}

bool OnKLineLpSimpleCallback::isSameSegment(int period, qint64 a, qint64 b) const
{
    bool same = false;
    // Only these periods read the local clock: the others leave it unread.
    if (period == 2 || period == 3 || period == 5) {
        const klinesegment::LocalClock ta = localClockOf(a), tb = localClockOf(b);
        // The local date must match too: bars a week apart are different bars.
        const bool sameDay = ta.day == tb.day;
        switch (period) {
        case 2: same = sameDay && ta.hour == tb.hour && ta.minute / 5 == tb.minute / 5; break;
        case 3: same = sameDay && ta.hour == tb.hour && (ta.minute < 30) == (tb.minute < 30); break;
        default: same = sameDay; break;
        }
    }
    return same || OnKLineSimpleCallback::isSameSegment(period, a, b);
}

QList<KLineMo> OnKLineLpSimpleCallback::largePeriodBars() const
{
    const int large = Period::toLargePeriod(period());
    if (large == period())
        return {};
    return groupSegments(m_held, large);
}

void OnKLineLpSimpleCallback::deliver(const QString& fullCode, int timeType)
{
    if (m_onLargePeriod)
        m_onLargePeriod(fullCode, timeType, 0, largePeriodBars());
}

} // namespace app
