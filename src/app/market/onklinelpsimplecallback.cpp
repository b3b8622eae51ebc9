#include "app/market/onklinelpsimplecallback.h"

#include "app/market/period.h"
#include "candlegraph/util/timemath.h"


namespace app {
namespace {

template <qint64 Length>
bool sameLocalBucket(qint64 a, qint64 b)
{
    return a - candlegraph::floorMod(a, Length) == b - candlegraph::floorMod(b, Length);
}

} // namespace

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
    // Same local date, hour and five minutes (or half hour, or only the date) is one bucket of
    // the local wall clock. The local date must match too: bars a week apart are different bars.
    bool same = false;
    switch (period) {
    case 2: same = sameLocalBucket<300>(localSecondsOf(a), localSecondsOf(b)); break;
    case 3: same = sameLocalBucket<1800>(localSecondsOf(a), localSecondsOf(b)); break;
    case 5: same = sameLocalBucket<86400>(localSecondsOf(a), localSecondsOf(b)); break;
    default: break; // the other periods leave the clock unread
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
