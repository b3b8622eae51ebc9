#pragma once

#include "app/market/onklinesimplecallback.h"

namespace app {

// The next larger period's bars, built from the bars the chart's own series holds, for the
// chart's large-period overlay. It subscribes nothing and lives on the events the main
// listener's subscription brings; after every history page and every new live bar it hands
// the whole merged list on.
class OnKLineLpSimpleCallback : public OnKLineSimpleCallback {
    Q_OBJECT
public:
    // The timestamp is always 0.
    using LargePeriodCallback = ListCallback;

    OnKLineLpSimpleCallback(QString fullCode, AliveCallback isAlive, LargePeriodCallback onLargePeriod, int period,
                            QObject* parent = nullptr);

    void insertCandles(const KLineMo& bar) override;
    [[nodiscard]] bool isSameSegment(int period, qint64 a, qint64 b) const override;

    // The held bars merged into the larger period, newest first; empty when there is none.
    [[nodiscard]] QList<KLineMo> largePeriodBars() const;

protected:
    // After every handled answer, newest or older, also a dropped or failed one.
    void pageHandled(const QString& fullCode, int timeType) override { deliver(fullCode, timeType); }

private:
    void deliver(const QString& fullCode, int timeType);

    LargePeriodCallback m_onLargePeriod;
};

} // namespace app
