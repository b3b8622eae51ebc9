#pragma once

#include "app/chart/chartparams.h"
#include "app/chart/pagestate.h"
#include "app/market/quotemo.h"
#include "candlegraph/model/candle/candlemo.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace app::chart {

// The cross-hair read-out: while a bar is read out it replaces its content (the chart tool
// bar) with one 44 px row of time, high, low, open, close, change percent and change; the
// three-column form in the narrow window.
class KlineInfoWidget : public QWidget, public BaseState, public ChartParamsMixin {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 44;
    static constexpr int kTimeSharePeriod = 22;
    static constexpr quint32 kRise = 0xFFD83A4A;
    static constexpr quint32 kFall = 0xFF2C9C60;

    explicit KlineInfoWidget(QWidget* content, QWidget* parent = nullptr);

    // The time-share period measures from the quote's previous close, every other period
    // from the bar before (the oldest bar is passed as its own previous one).
    void onLongPressUpdate(const candlegraph::CandleMo& bar, const candlegraph::CandleMo& previous, int period,
                           const QuoteMo& quote);
    void onLongPressEnd();

    [[nodiscard]] bool isReadingOut() const { return m_reading; }
    [[nodiscard]] qint64 time() const { return m_time; }
    [[nodiscard]] double change() const { return m_change; }
    [[nodiscard]] double changePercent() const { return m_changePercent; }
    [[nodiscard]] QWidget* content() const { return m_content; }
    // The row being shown, or none.
    [[nodiscard]] QWidget* readoutRow() const { return m_row; }
    [[nodiscard]] bool miniLayout() const { return m_mini; }

    // The texts and the value colour of the row.
    [[nodiscard]] static QString timeText(qint64 epochSeconds);
    [[nodiscard]] static QString percentText(double change, double percent, bool zeroReference);
    [[nodiscard]] static QString changeText(double change, int decimals);
    [[nodiscard]] static QColor valueColor(double change);

private:
    void rebuild();
    QWidget* buildRow(bool mini);

    QStackedLayout* m_stack = nullptr;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_row;
    bool m_reading = false;
    bool m_mini = false;
    bool m_zeroReference = false;
    qint64 m_time = 0;
    double m_high = 0;
    double m_low = 0;
    double m_open = 0;
    double m_close = 0;
    double m_change = 0;
    double m_changePercent = 0;
};

} // namespace app::chart
