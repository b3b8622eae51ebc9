/*
 * Turns one symbol's price series into a small filled line and decides when that picture has to be
 * drawn again. Series arrive through a trend listener and the rise flag through a quote callback;
 * both are filtered by symbol, stored and passed to rebuild, which signals only when a fresh
 * painter differs from the last announced one. The widget answers with update and takes a new
 * painter in paintEvent, so the colours are those of the moment of painting. The outside sources
 * hold callbacks into the state, so dispose must unregister them before it goes away.
 */
#include "app/quotes/trendchart.h"

#include "app/market/marketcolorutil.h"
#include "app/market/socketfactory.h"
#include "app/market/trendmanager.h"
#include "corekit/clock.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace app {

// ---- painter ----

TrendChartPainter::Range TrendChartPainter::range(const QList<double>& prices, double r)
{
    if (prices.isEmpty())
        return {};
    const auto [mnIt, mxIt] = std::minmax_element(prices.cbegin(), prices.cend());
    const double mn = *mnIt, mx = *mxIt;
    // The reference sits in the middle: prices 98 to 101 around 100 give a half of 2 and the range
    // 98 to 102. Flat prices at 100 get a substitute span of 1, hence 99.5 to 100.5, so the range
    // never collapses.
    if (r > 0) {
        double span = std::abs(mx - mn);
        if (span < 0.0001)
            span = r * 0.01;
        double half = std::max(std::abs(mx - r), std::abs(mn - r));
        if (half < span / 2)
            half = span / 2;
        return {r - half, r + half};
    }
    if (mx - mn >= 0.0001) {
        const double pad = (mx - mn) * 0.1;
        return {mn - pad, mx + pad};
    }
    // Flat prices without a reference get one percent either way, 50 becoming 49.5 to 50.5. A flat
    // zero still yields an empty range, which yOf handles.
    return {mn * 0.99, mx * 1.01};
}

QColor TrendChartPainter::color() const
{
    // The latest quote's direction wins over the series; the last price is compared with the
    // reference only until a quote has arrived.
    if (isRise)
        return *isRise ? riseColor : fallColor;
    if (!data || data->values.isEmpty())
        return riseColor;
    const double r = data->referencePrice;
    if (r <= 0)
        return riseColor;
    const double last = data->values.last();
    if (last < r)
        return fallColor;
    if (last > r)
        return riseColor;
    return isRedRise ? riseColor : fallColor;
}

double TrendChartPainter::yOf(double price, const Range& r, double h)
{
    // An empty range would divide by zero, so the price goes to mid-height. Otherwise y grows
    // downwards: 101 in 98 to 102 on a height of 40 lands at 10.
    if (r.high == r.low)
        return h / 2;
    return h - (price - r.low) / (r.high - r.low) * h;
}

void TrendChartPainter::paint(QPainter& p, const QSizeF& size) const
{
    // Two prices are also what keeps the n - 1 divisor below from being zero.
    if (!paints())
        return;
    const QList<double>& v = data->values;
    const double W = size.width(), H = size.height();
    const Range rg = range(v, data->referencePrice);
    const qsizetype n = v.size();
    QPainterPath line;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF pt(double(i) / double(n - 1) * W, yOf(v[i], rg, H));
        if (i == 0)
            line.moveTo(pt);
        else
            line.lineTo(pt);
    }
    // The area is a copy, so its closing edges along the bottom and sides are filled but never
    // stroked.
    QPainterPath fill = line;
    fill.lineTo(W, H);
    fill.lineTo(0, H);
    fill.closeSubpath();
    const QColor c = color();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, H);
    QColor top = c;
    top.setAlphaF(0.15);
    QColor bottom = c;
    bottom.setAlphaF(0);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillPath(fill, g);
    QPen pen(c, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.strokePath(line, pen);
    // Dashes are 8 long with gaps of 4, the last one cut at the right edge: a width of 30 gives
    // 0-8, 12-20 and 24-30. The symmetric range puts this line at half height.
    if (data->referencePrice > 0) {
        const double y = yOf(data->referencePrice, rg, H);
        QColor grey(Qt::gray);
        grey.setAlphaF(0.5);
        p.setPen(QPen(grey, 1));
        for (double x = 0; x < W; x += 12)
            p.drawLine(QPointF(x, y), QPointF(std::min(x + 8, W), y));
    }
    p.restore();
}

// Compares the count, reference, last price and rise flag instead of every value, so the cost does
// not grow with the series. The colours take no part.
bool TrendChartPainter::shouldRepaint(const TrendChartPainter& old) const
{
    if (!old.data && !data)
        return false;
    if (!old.data || !data)
        return true;
    if (old.data->values.size() != data->values.size() || old.data->referencePrice != data->referencePrice)
        return true;
    if (!old.data->values.isEmpty() && !data->values.isEmpty() && old.data->values.last() != data->values.last())
        return true;
    return old.isRise != isRise;
}

// ---- state ----

namespace {

TrendChartDeps withDefaults(TrendChartDeps d)
{
    if (!d.requestTrend)
        d.requestTrend = [](const QString& code) { SocketFactory::instance().requestTrend(code); };
    if (!d.trends)
        d.trends = &TrendManager::instance();
    if (!d.addQuoteCallback)
        d.addQuoteCallback = [](const void* owner, std::function<void(const QString&, bool)> fn) {
            // Only the sign of the change is passed on; an unchanged price counts as rising.
            SocketFactory::instance().addOnAdvancedQuoteCallback(
                owner, [fn = std::move(fn)](const QString& code, const QuoteMo& q) { fn(code, q.change >= 0); });
        };
    if (!d.removeQuoteCallback)
        d.removeQuoteCallback = [](const void* owner) { SocketFactory::instance().removeOnAdvancedQuoteCallback(owner); };
    if (!d.startTimer)
        d.startTimer = [](int ms, QObject* context, std::function<void()> tick) -> std::shared_ptr<void> {
            auto* t = new QTimer(context);
            t->setInterval(ms);
            QObject::connect(t, &QTimer::timeout, context, std::move(tick));
            t->start();
            // The context owns the timer and may delete it before the handle is released, hence
            // the guard. deleteLater is needed because the handle can be released from inside the
            // timer's own tick, as TrendChartWidgetState does.
            QPointer<QTimer> guard(t);
            return std::shared_ptr<void>(static_cast<void*>(t), [guard](void*) {
                if (guard) {
                    guard->stop();
                    guard->deleteLater();
                }
            });
        };
    if (!d.nowMs)
        d.nowMs = [] { return corekit::Clock::nowMs(); };
    if (!d.colours)
        d.colours = [] {
            const MarketColorUtil& u = MarketColorUtil::marketColorUtil();
            TrendChartPainter p;
            p.riseColor = u.getRiseColor();
            p.fallColor = u.getFallColor();
            p.isRedRise = u.isRedRise();
            return p;
        };
    return d;
}

} // namespace

TrendChartWidgetState::TrendChartWidgetState(QString fullCode, int decimal, TrendChartDeps deps, QObject* parent)
    : QObject(parent), m_fullCode(std::move(fullCode)), m_decimal(decimal), m_deps(withDefaults(std::move(deps)))
{
    // The time separates the keys of states created for the same symbol at different moments;
    // dispose needs the same key to unregister.
    m_key = QStringLiteral("TrendChartWidgetState_") + m_fullCode + QLatin1Char('_') + QString::number(m_deps.nowMs());
    m_deps.trends->addListener(m_key, [this](const TrendDataMo& d) {
        if (!mounted() || d.code != m_fullCode)
            return;
        m_data = d;
        rebuild();
    });
    // Asked for after the listener is in place, so even an answer delivered during the call is
    // received.
    requestTrend();
    m_deps.addQuoteCallback(this, [this](const QString& code, bool rises) {
        if (!mounted() || code != m_fullCode)
            return;
        // Repeated quotes in the same direction stop here, before a painter is built. The first
        // quote always passes, since an empty flag equals neither true nor false.
        if (m_isRise == rises)
            return;
        m_isRise = rises;
        rebuild();
    });
    m_timer = m_deps.startTimer(kRefreshMs, this, [this] {
        if (!mounted()) {
            m_timer.reset();
            return;
        }
        requestTrend();
    });
}

TrendChartWidgetState::~TrendChartWidgetState() { dispose(); }

void TrendChartWidgetState::dispose()
{
    if (m_disposed)
        return;
    // Set before the teardown, so a callback arriving during it sees mounted() as false and does
    // nothing.
    m_disposed = true;
    m_timer.reset();
    m_deps.trends->removeListener(m_key);
    m_deps.removeQuoteCallback(this);
}

void TrendChartWidgetState::requestTrend() { m_deps.requestTrend(m_fullCode); }

TrendChartPainter TrendChartWidgetState::painter() const
{
    TrendChartPainter p = m_deps.colours();
    p.data = m_data;
    p.isRise = m_isRise;
    return p;
}

void TrendChartWidgetState::rebuild()
{
    TrendChartPainter now = painter();
    if (m_lastPainted && !now.shouldRepaint(*m_lastPainted))
        return;
    if (!m_lastPainted && !now.data && !now.isRise)
        return;
    // This is the last picture announced, not the last one drawn; later changes are measured
    // against it.
    m_lastPainted = std::move(now);
    ++m_repaints;
    emit repaintNeeded();
}

// ---- widget ----

TrendChartWidget::TrendChartWidget(QString fullCode, int decimal, int height, int width, TrendChartDeps deps, QWidget* parent)
    : QWidget(parent), m_size(width, height), m_state(std::make_unique<TrendChartWidgetState>(std::move(fullCode), decimal, std::move(deps)))
{
    setFixedSize(m_size);
    // Clicks and hovering go to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_state.get(), &TrendChartWidgetState::repaintNeeded, this, [this] { update(); });
}

TrendChartWidget::~TrendChartWidget() { m_state->dispose(); }

void TrendChartWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_state->painter().paint(p, QSizeF(size()));
}

} // namespace app
