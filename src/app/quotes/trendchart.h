#pragma once

#include "app/market/marketrecords.h"

#include <QColor>
#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace app {

class TrendManager;

// What a sparkline paints: the series, the scheme's colours and the rise flag of the latest
// quote (none before one arrives).
struct TrendChartPainter {
    std::optional<TrendDataMo> data;
    QColor riseColor;
    QColor fallColor;
    bool isRedRise = true;
    std::optional<bool> isRise;

    struct Range {
        double low = 0;
        double high = 0;
    };
    // The value range of the prices around the reference price (symmetric when it is > 0).
    [[nodiscard]] static Range range(const QList<double>& prices, double reference);
    [[nodiscard]] QColor color() const;
    // Whether anything is drawn: at least two prices.
    [[nodiscard]] bool paints() const { return data && data->values.size() >= 2; }
    [[nodiscard]] static double yOf(double price, const Range& r, double height);
    void paint(QPainter& p, const QSizeF& size) const;
    [[nodiscard]] bool shouldRepaint(const TrendChartPainter& old) const;
};

// Where a sparkline's requests, series, quotes and refresh timer come from; the market
// socket and Qt timers unless a test gives its own.
struct TrendChartDeps {
    std::function<void(const QString& code)> requestTrend;
    TrendManager* trends = nullptr;
    // Quote callbacks by owner; fn gets the code and whether its change is >= 0.
    std::function<void(const void* owner, std::function<void(const QString& code, bool rises)> fn)> addQuoteCallback;
    std::function<void(const void* owner)> removeQuoteCallback;
    // Starts a periodic timer; the returned handle stops it when released.
    std::function<std::shared_ptr<void>(int ms, QObject* context, std::function<void()> tick)> startTimer;
    std::function<qint64()> nowMs;
    // The scheme's colours at build time.
    std::function<TrendChartPainter()> colours;
};

// The sparkline's live part, without a view: it asks for its symbol's series at once and
// every 600 s, keeps the latest series and the latest quote's direction, and says when the
// picture changes. The quotes board keeps one per visible row; TrendChartWidget wraps one.
class TrendChartWidgetState : public QObject {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 600 * 1000;

    TrendChartWidgetState(QString fullCode, int decimal, TrendChartDeps deps = {}, QObject* parent = nullptr);
    ~TrendChartWidgetState() override;

    // Cancels the timer and drops the listener and the quote callback; a second call does nothing.
    void dispose();
    [[nodiscard]] bool mounted() const { return !m_disposed; }

    [[nodiscard]] const QString& fullCode() const { return m_fullCode; }
    [[nodiscard]] int decimal() const { return m_decimal; }
    [[nodiscard]] const QString& listenerKey() const { return m_key; }
    [[nodiscard]] const std::optional<TrendDataMo>& data() const { return m_data; }
    [[nodiscard]] std::optional<bool> isRise() const { return m_isRise; }
    [[nodiscard]] bool hasTimer() const { return bool(m_timer); }
    // The painter of the current values and the scheme's colours now.
    [[nodiscard]] TrendChartPainter painter() const;
    [[nodiscard]] int repaintCount() const { return m_repaints; }

signals:
    // The picture differs from the last one asked for.
    void repaintNeeded();

private:
    void requestTrend();
    void rebuild();

    QString m_fullCode;
    int m_decimal;
    TrendChartDeps m_deps;
    QString m_key;
    std::optional<TrendDataMo> m_data;
    std::optional<bool> m_isRise;
    std::shared_ptr<void> m_timer;
    std::optional<TrendChartPainter> m_lastPainted;
    bool m_disposed = false;
    int m_repaints = 0;
};

// The small intraday price line of one symbol, in a box of the given size.
class TrendChartWidget : public QWidget {
    Q_OBJECT
public:
    TrendChartWidget(QString fullCode, int decimal, int height, int width, TrendChartDeps deps = {}, QWidget* parent = nullptr);
    ~TrendChartWidget() override;

    [[nodiscard]] TrendChartWidgetState* state() const { return m_state.get(); }
    [[nodiscard]] QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize m_size;
    std::unique_ptr<TrendChartWidgetState> m_state;
};

} // namespace app
