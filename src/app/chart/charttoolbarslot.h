#pragma once

#include "app/chart/chartparams.h"
#include "app/chart/klineview.h"
#include "app/chart/pagestate.h"
#include "app/market/chartpreferencestore.h"
#include "app/market/period.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace app::chart {

// What a cell hands the tool bar above its chart: the VIP-indicator flag, the four choice
// callbacks, the chart view that takes the drawing and display commands, and whether the
// settings entry is shown.
struct ChartToolBarInputs {
    bool showVipIndicator = true;
    std::function<void(const TabMo& tab)> onPeriodSelected;
    std::function<void(const PriIndMo& entry)> onPrimaryIndicatorChanged;
    std::function<void(const PriIndMo& entry)> onSecondaryIndicatorChanged;
    std::function<void(const PriIndMo& entry)> onIndicatorSetting;
    QPointer<KLineViewKey> klineKey;
    bool showSettings = false;
};

// The row the chart tool bar will fill: it keeps the bar's height and inputs and answers the
// period sync the cell sends, so the cell is laid out and driven as it will be.
class ChartToolBarSlot : public QWidget, public BaseState, public ChartParamsMixin {
public:
    static constexpr int kHeight = 44;

    explicit ChartToolBarSlot(ChartToolBarInputs inputs, QWidget* parent = nullptr)
        : QWidget(parent), BaseState(this), ChartParamsMixin(this), m_inputs(std::move(inputs))
    {
        setFixedHeight(kHeight);
        initState();
    }
    ~ChartToolBarSlot() override { BaseState::dispose(); }

    // Selects the tab of the period; a removed bar does nothing.
    void syncPeriodFromConfig(int period)
    {
        if (!mounted())
            return;
        m_syncedPeriod = period;
        ++m_syncCount;
        setState();
    }

    [[nodiscard]] const ChartToolBarInputs& inputs() const { return m_inputs; }
    [[nodiscard]] int syncedPeriod() const { return m_syncedPeriod; }
    [[nodiscard]] int syncCount() const { return m_syncCount; }

private:
    ChartToolBarInputs m_inputs;
    int m_syncedPeriod = 0;
    int m_syncCount = 0;
};

// The owner's handle of its tool bar.
class ChartToolBarKey : public QObject {
public:
    explicit ChartToolBarKey(QObject* parent = nullptr) : QObject(parent) {}
    [[nodiscard]] ChartToolBarSlot* currentState() const { return m_bar.data(); }
    void setCurrentState(ChartToolBarSlot* bar) { m_bar = bar; }

private:
    QPointer<ChartToolBarSlot> m_bar;
};

} // namespace app::chart
