/*
 * Paints a pane with no value axis: a header band on top and, under it, a band with one dot or
 * bomb marker per visible bar. onComputeData caches the ratio, amount and colour of the front
 * transaction; the header, its icon and the gauge use these until a bar is selected, and then read
 * that bar's own bombs and transactions. Both drawing passes test specialChartLocked: the static
 * pass then puts up the lock overlay and the dynamic pass draws nothing. The yellow and red bombs
 * and the lock picture are widgets requested from topHolder by key, while the rest is painted
 * directly.
 */
#include "candlegraph/renderer/secondary/bombchartrenderer.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/core/klineglobal.h"
#include "candlegraph/holder/resourceholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/holder/topholder.h"
#include "candlegraph/renderer/chartframe.h"
#include "candlegraph/util/periodutil.h"
#include "candlegraph/util/viewutil.h"
#include "candlegraph/widget/bombanimations.h"
#include "corekit/timezonedata.h"

#include <QDateTime>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace candlegraph {
namespace {

// State colours for the amount text: red from a ratio of 1.0, yellow from 0.8, grey below. Red
// also marks the amount of a selected bar that has bombs.
const QColor kRed = QColor::fromRgba(0xFFFD5938u);
const QColor kYellow = QColor::fromRgba(0xFFF4AD0Cu);
const QColor kGrey = QColor::fromRgba(0xFF808080u);
// lockKey puts this in front and drawLockBody cuts it off again by its length, so both have to use
// the same constant.
constexpr QLatin1String kLockKeyPrefix("ic_kline_bomb_lock_");

} // namespace

QString SecondaryBombChartRenderer::formatAmount(double x)
{
    // The test is strict: exactly 1e8 still prints as "10000.00万美元", while 2.5e8 prints as
    // "2.50亿美元". Negative amounts take the second form whatever their size.
    if (x > 1e8)
        return QString::number(x / 1e8, 'f', 2) + QStringLiteral("亿美元");
    return QString::number(x / 1e4, 'f', 2) + QStringLiteral("万美元");
}

double SecondaryBombChartRenderer::sumBombsAmount(const BombList& list)
{
    // An empty list gives 0. Entries are dereferenced untested, here and in the two sums below, so
    // the lists must hold no null pointers.
    double s = 0;
    for (const auto& b : list)
        s += double(b->amount);
    return s;
}

double SecondaryBombChartRenderer::sumBombsLongTur(const BombList& list)
{
    double s = 0;
    for (const auto& b : list)
        s += double(b->mulOrderTur);
    return s;
}

double SecondaryBombChartRenderer::sumBombsShortTur(const BombList& list)
{
    double s = 0;
    for (const auto& b : list)
        s += double(b->shortOrderTur);
    return s;
}

std::optional<int> SecondaryBombChartRenderer::longPercent(double l, double s)
{
    // 0/0 has no share: nothing is drawn rather than a NaN bar.
    if (!(l + s > 0))
        return std::nullopt;
    // With 2 long and 1 short the share is 66.67, rounded to 67. Callers get the short side as 100
    // minus this, so the two labels add up to 100.
    return int(std::round(l / (l + s) * 100));
}

void SecondaryBombChartRenderer::onInit(QSizeF parent, QSizeF pane)
{
    BaseSecondaryChartRenderer::onInit(parent, pane);
    // The base reserved a settings strip above the body. This pane lays out its own bands, so the
    // body starts just under the top line, and globalTop has to be derived again from the new
    // value.
    bodyTop = 0.3;
    globalTop = paneTop + bodyTop;
    // The header band takes the 16 units above this value, from 4 to 20, and the marker band
    // begins here.
    markerBandTop = 20;
}

// Replaces the base frame and draws the top rule alone, without the vertical line at the price
// axis.
void SecondaryBombChartRenderer::onDrawBasic(QPainter& p, QSizeF pane)
{
    canvasTranslate(p, 0, styleHolder.lineSizeHalf, [&] {
        p.save();
        p.setPen(styleHolder.linePaint().pen());
        p.drawLine(QPointF(0, 0), QPointF(pane.width(), 0));
        p.restore();
    });
}

void SecondaryBombChartRenderer::onComputeData(QSizeF pane)
{
    BaseSecondaryChartRenderer::onComputeData(pane);
    const DataHolder& h = dataHolder;
    // Reset before the test, so that a zero threshold or a missing transaction leaves ratio 0 and
    // grey rather than the values of the previous pass.
    latestRatio = 0;
    latestAmount = 0;
    if (h.currentThreshold != 0 && !h.transactions.empty() && h.transactions.front()) {
        // The casts keep the quotient fractional: a volume of 900 against a threshold of 1000
        // gives 0.9, which is yellow.
        latestRatio = double(h.transactions.front()->volume) / double(h.currentThreshold);
        latestAmount = double(h.transactions.front()->amount);
    }
    latestColor = latestRatio >= 1.0 ? kRed : latestRatio >= 0.8 ? kYellow : kGrey;
}

const BombList& SecondaryBombChartRenderer::transactionsOf(const CandleMo& bar) const
{
    // The static empty list outlives the call, so a bar with no entry can also be answered by
    // reference. Otherwise the reference points into transactionsByBar and is good only as long as
    // that entry stays.
    static const BombList none;
    const auto it = dataHolder.transactionsByBar.find(bar.time);
    return it == dataHolder.transactionsByBar.end() ? none : it->second;
}

CandlePtr SecondaryBombChartRenderer::selectedCandle() const
{
    const DataHolder& h = dataHolder;
    // A remembered longPressCandle is not enough: a press or hover must be under way and the
    // period must support bombs. A null result makes the header fall back to the latest
    // transaction.
    if ((h.isLongPressIng() || h.isHoverIng()) && h.longPressCandle && h.bombPeriodSeconds != 0)
        return h.longPressCandle;
    return nullptr;
}

SecondaryBombChartRenderer::Marker SecondaryBombChartRenderer::marker(const CandlePtr& selected) const
{
    // Same limits as latestColor in onComputeData, so icon and amount change state together; a
    // change to one needs the other.
    if (!selected)
        return latestRatio >= 1.0 ? Marker::red : latestRatio >= 0.8 ? Marker::yellow : Marker::grey;
    if (!selected->bombs.empty())
        return Marker::red;
    // Reached only for a bar without bombs. One transaction near its threshold is enough for
    // yellow.
    for (const auto& t : transactionsOf(*selected)) {
        // The threshold depends on the hour, so it is worked out per transaction from the server
        // clock at its time, not once for the bar.
        const int hour = corekit::TimeZoneData::serverClockAt(t->time).time().hour();
        if (classifyBomb(t->volume, dataHolder.computeTargetThreshold(hour)) == BombState::near)
            return Marker::yellow;
    }
    return Marker::grey;
}

QString SecondaryBombChartRenderer::lockKey(double width) const
{
    // A width of 375.4 in dark mode gives "375-true", and with autoChartHeight and three secondary
    // indicators "375-true-3". A change in any of these parts yields a new overlay key.
    QString t = QString::number(qint64(std::llround(width))) + QLatin1Char('-')
              + (KLineGlobal::isDarkMode() ? QStringLiteral("true") : QStringLiteral("false"));
    if (styleHolder.autoChartHeight)
        t += QLatin1Char('-') + QString::number(dataHolder.secondaryIndicators->size());
    return kLockKeyPrefix + t;
}

// Returns at least two colours, which drawHeaderProgress needs because it divides by the count
// minus one. Below 0.8 the same blue comes twice, giving a flat fill.
std::vector<QColor> SecondaryBombChartRenderer::gaugeColors() const
{
    const bool dark = KLineGlobal::isDarkMode();
    const QColor blue = QColor::fromRgba(0xFFA3D7FCu);
    const QColor amber = QColor::fromRgba(dark ? 0xFFE19809u : 0xFFFFBD3Au);
    const QColor red = QColor::fromRgba(dark ? 0xFFE8622Du : 0xFFFD5938u);
    if (latestRatio < 0.8)
        return {blue, blue};
    if (latestRatio < 1.0)
        return {blue, amber};
    return {blue, amber, red};
}

TextStyle SecondaryBombChartRenderer::amountStyle(const QColor& color, bool bold) const
{
    TextStyle ts{color, styleHolder.textSizeIndicator, 1.2, styleHolder.numberFontFamily};
    ts.bold = bold;
    return ts;
}

// Does not call the base version, since the header has its own band here. The lock test comes
// first so that neither header nor hint is drawn beneath the overlay.
void SecondaryBombChartRenderer::onDrawStaticEnd(QPainter& p, QSizeF pane)
{
    if (dataHolder.specialChartLocked) {
        drawLockBody(p, pane);
        return;
    }
    canvasTranslate(p, 0, markerBandTop - 16, [&] { drawHeader(p, QSizeF(pane.width(), 16)); });
    if (dataHolder.bombPeriodSeconds == 0)
        canvasTranslate(p, 0, markerBandTop, [&] { drawBombNotOpen(p, QSizeF(pane.width(), 16)); });
}

// Fills the band from the right: icon, amount, then the title if it fits, and last the gauge or
// the long/short bar in whatever gap is left.
void SecondaryBombChartRenderer::drawHeader(QPainter& p, QSizeF band)
{
    const double w = band.width();
    const CandlePtr selected = selectedCandle();
    const double left = styleHolder.headerLeftPadding;
    const QString titleText = QStringLiteral("资金炸弹");
    const TextStyle titleStyle = amountStyle(styleHolder.headerTextColor, false);
    const QImage& grey = resourceHolder.bombImage;
    // The grey image also supplies the icon width used to place the amount, so without it the
    // title is all that is drawn.
    if (grey.isNull()) {
        CanvasExtension::drawTextExt(p, Anchor::centerLeft, left, 8, titleText, titleStyle);
        return;
    }
    // The bar's time is part of the overlay key, so moving the crosshair to another bar asks for a
    // different widget.
    const QString suffix = QString::number(qint64(std::llround(w))) + QLatin1Char('-')
                         + (selected ? QString::number(selected->time) : QString());
    switch (marker(selected)) {
    case Marker::grey: drawGrayBombGif(p, w); break;
    case Marker::yellow: drawYellowBombGif(w, suffix); break;
    case Marker::red: drawRedBombGif(w, suffix); break;
    }
    // Right edge of the amount: the icon counts as a third of its pixel width. A band of 400 with
    // a 54 pixel image gives 400 - 4 - 18 - 8 = 370.
    const double R = w - 4 - grey.width() / 3.0 - 8;
    QString text;
    TextStyle style;
    if (!selected) {
        text = formatAmount(dataHolder.transactions.empty() ? 0 : latestAmount);
        style = amountStyle(latestColor, latestRatio >= 0.8);
    } else {
        const double sum = sumBombsAmount(transactionsOf(*selected));
        text = formatAmount(sum);
        // The sum covers the bar's whole transaction list, but red and bold depend on its bombs
        // alone.
        style = selected->bombs.empty() ? amountStyle(styleHolder.textColor, false) : amountStyle(kRed, true);
    }
    // Drawn before the title because its measured width decides whether the title fits and where
    // the gauge ends.
    const QSizeF drawn = CanvasExtension::drawTextExt(p, Anchor::centerRight, R, 8, text, style);
    // A narrow cell has no room for both: the amount is what the pane is read for, so the
    // title stands aside rather than be written over.
    double L = left;
    const double titleWidth = ViewUtil::measureTextWidth(titleText, titleStyle);
    if (left + titleWidth + 4 <= R - drawn.width()) {
        CanvasExtension::drawTextExt(p, Anchor::centerLeft, left, 8, titleText, titleStyle);
        L = left + titleWidth + 8;
    }
    const double E = R - drawn.width() - 8;
    // No gap is left between title and amount, so there is nothing to draw a gauge or bar in.
    if (E <= L)
        return;
    canvasTranslate(p, L, 0, [&] {
        if (!selected) {
            drawHeaderProgress(p, QSizeF(E - L, 16));
            return;
        }
        const BombList& list = transactionsOf(*selected);
        if (const auto pct = longPercent(sumBombsLongTur(list), sumBombsShortTur(list)))
            drawHeaderBar(p, QSizeF(E - L, 16), *pct, styleHolder.riseColor, styleHolder.fallColor);
    });
}

void SecondaryBombChartRenderer::drawGrayBombGif(QPainter& p, double w)
{
    CanvasExtension::drawImageExt(p, Anchor::center, w - 13, 8, resourceHolder.bombImage);
}

void SecondaryBombChartRenderer::drawYellowBombGif(double w, const QString& suffix)
{
    // The builder copies the suffix and this pointer, so it uses nothing from this stack frame.
    // The style holder must outlive whatever keeps the builder.
    const StyleHolder* style = &styleHolder;
    topHolder.draw(Qt::AlignCenter, w - 13, 8, 20, QStringLiteral("bombYellow_") + suffix,
                   [suffix, style](QWidget* parent) -> QWidget* {
                       return bombanimations::buildYellowBomb(suffix, style, parent);
                   },
                   20);
}

void SecondaryBombChartRenderer::drawRedBombGif(double w, const QString& suffix)
{
    const StyleHolder* style = &styleHolder;
    topHolder.draw(Qt::AlignCenter, w - 13, 8, 20, QStringLiteral("bombRed_") + suffix,
                   [suffix, style](QWidget* parent) -> QWidget* {
                       return bombanimations::buildRedBomb(suffix, style, parent);
                   },
                   20);
}

void SecondaryBombChartRenderer::drawHeaderProgress(QPainter& p, QSizeF s)
{
    const double a = s.width();
    const std::vector<QColor> colors = gaugeColors();
    // The gradient spans the full width, not the filled part, so a colour stays at its place on
    // the gauge and the fill uncovers it as the ratio grows.
    QLinearGradient g(QPointF(0, 0), QPointF(a, 0));
    for (size_t i = 0; i < colors.size(); ++i)
        g.setColorAt(double(i) / double(colors.size() - 1), colors[i]);
    p.save();
    // The clamp stops the fill at the right end once the threshold is passed. At a width of 200 a
    // ratio of 0.85 fills 170.
    p.fillRect(QRectF(0, 7, a * std::clamp(latestRatio, 0.0, 1.0), 2), QBrush(g));
    p.setPen(PaintStyle::stroke(styleHolder.lineColor, 0.3).pen());
    int ticks = 0;
    // Short ticks every 10 units above and below the track. The cap of 180 ends them at 1800
    // however wide the gap is.
    for (double x = 10; x < a && ticks < 180; x += 10, ++ticks) {
        p.drawLine(QPointF(x, 6), QPointF(x, 4));
        p.drawLine(QPointF(x, 10), QPointF(x, 12));
    }
    // Long ticks at 30, 90, 150 and so on, drawn over the short ones; 30 of them reach 1770.
    for (int k = 0; k < 30 && 30 + 60 * k <= a; ++k) {
        const double x = 30 + 60 * k;
        p.drawLine(QPointF(x, 6), QPointF(x, 1));
        p.drawLine(QPointF(x, 10), QPointF(x, 15));
    }
    p.restore();
}

void SecondaryBombChartRenderer::drawHeaderBar(QPainter& p, QSizeF s, int percent, const QColor& rise,
                                               const QColor& fall)
{
    const double a = s.width();
    const double h = s.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(rise);
    // The rise colour covers the whole bar first, and the fall part is laid over its right side.
    p.drawRoundedRect(QRectF(0, 0, a, h), 2, 2);
    // A width of 200 at 67 per cent puts the split at 134.
    const double split = a * percent / 100.0;
    QPainterPath right;
    right.addRoundedRect(QRectF(split, 0, a - split, h), 2, 2);
    QPainterPath square;
    // This strip squares the left corners of the fall part so that the two colours meet in a
    // straight edge and only the outer corners stay round. The minimum keeps it inside the bar
    // when that part is narrower than 2.
    square.addRect(QRectF(split, 0, std::min(2.0, a - split), h));
    p.setBrush(fall);
    p.drawPath(right.united(square));
    p.restore();
    const TextStyle ts{Qt::white, 10, 1.0, QString::fromLatin1(ChartFonts::kNumberFamily)};
    CanvasExtension::drawTextExt(p, Anchor::centerLeft, 4, h / 2, QString::number(percent) + QStringLiteral("%做多"), ts);
    CanvasExtension::drawTextExt(p, Anchor::centerRight, a - 4, h / 2,
                                 QString::number(100 - percent) + QStringLiteral("%做空"), ts);
}

void SecondaryBombChartRenderer::drawBombNotOpen(QPainter& p, QSizeF s)
{
    const double w = s.width();
    const TextStyle ts{styleHolder.textColor, 10, 1.0, styleHolder.fontFamily.value_or(QString())};
    const QString text = QStringLiteral("资金炸弹时间轴不支持当前周期");
    // The text goes first because its drawn size tells where the dots on either side begin.
    const QSizeF size = CanvasExtension::drawTextExt(p, Anchor::center, w / 2, 8, text, ts);
    const double l = w / 2 - size.width() / 2;
    const double r = w / 2 + size.width() / 2;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 26));
    double x = l;
    // Dots run outwards in steps of 5, at most 24 a side, which is 120 units. The edge is tested
    // before the step, so the last dot may lie just past it.
    for (int n = 0; n < 24 && x > 0; ++n) {
        x -= 5;
        p.drawEllipse(QPointF(x, 8), 1, 1);
    }
    x = r;
    for (int n = 0; n < 24 && x < w; ++n) {
        x += 5;
        p.drawEllipse(QPointF(x, 8), 1, 1);
    }
    p.restore();
}

void SecondaryBombChartRenderer::onDrawDynamic(QPainter& p, QSizeF pane)
{
    canvasTranslate(p, 0, bodyTop, [&] { drawBody(p, QSizeF(pane.width(), pane.height() - bodyTop)); });
}

void SecondaryBombChartRenderer::drawBody(QPainter& p, QSizeF body)
{
    DataHolder& h = dataHolder;
    // Nothing is drawn under the lock, nor when bombs are present but the period does not support
    // them.
    if (h.specialChartLocked || (h.bombPeriodSeconds == 0 && !h.bombs.empty()))
        return;
    canvasTranslate(p, 0, markerBandTop, [&] {
        const CandleList& list = candles();
        const int end = windowEnd();
        const double dot = styleHolder.mainChartType == MainChartTypeEnum::todayTimeLine ? 1 : 2;
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(styleHolder.bombMarkerColor);
        // Plain bars get their dots in one pass with one pen and brush; bars with bombs are left
        // to the second loop.
        for (int i = std::max(0, startIndex); i < end; ++i)
            if (list[size_t(i)]->bombs.empty())
                p.drawEllipse(QPointF(slotCenter(i), 8), dot / 2, dot / 2);
        p.restore();
        const int B = periodToSeconds(h.period);
        // The marker side follows the zoom between 4 and 12.
        const double side = 8 * std::clamp(h.scaleX, 0.5, 1.5);
        for (int i = std::max(0, startIndex); i < end; ++i) {
            const CandlePtr& bar = list[size_t(i)];
            if (bar->bombs.empty())
                continue;
            // On one-minute bars the bombs themselves decide the direction; on other periods the
            // bar's full transaction list does.
            const BombList& judged = B == 60 ? bar->bombs : transactionsOf(*bar);
            // A tie counts as rise, and so does an empty list, where both sums are 0.
            const bool rise = sumBombsLongTur(judged) >= sumBombsShortTur(judged);
            const QImage& image = rise ? resourceHolder.bombPointRiseImage : resourceHolder.bombPointFallImage;
            const double x = slotCenter(i);
            // A missing image skips the painting only; the tap area below is still registered.
            if (!image.isNull()) {
                p.save();
                p.setRenderHint(QPainter::SmoothPixmapTransform, true);
                p.drawImage(QRectF(x - side / 2, 8 - side / 2, side, side), image);
                p.restore();
            }
            QVariantMap data;
            data.insert(QStringLiteral("index"), i);
            data.insert(QStringLiteral("dx"), x + h.translateX);
            DataHolder* holder = &h;
            CandlePtr candle = bar;
            // Slot positions move with the scrolled content, so translateX is added for the
            // panel's position.
            const double dx = x + h.translateX;
            ClickOptions options;
            options.data = data;
            // The tap area is 4 by 4 around the marker's centre, whatever the zoom. The callback
            // holds its own copies of bar and position because it runs on a later tap, when the
            // loop is over.
            addOnClickCallbackFromLTRB(
                [holder, candle, dx](const PathRectMo&, const TapEvent&) {
                    holder->bombPanelCandle = candle;
                    holder->bombPanelX = dx;
                    holder->bombPanelOpen = true;
                    // Without a controller the panel fields are still set, but no update is sent.
                    if (holder->controller)
                        holder->controller->updateBombPanel();
                },
                x - 2, 6, x + 2, 10, options);
        }
    });
    Q_UNUSED(body);
}

void SecondaryBombChartRenderer::drawLockBody(QPainter& p, QSizeF pane)
{
    DataHolder& h = dataHolder;
    const QString key = lockKey(pane.width());
    const ResourceHolder& r = resourceHolder;
    // All four pictures must be there before one is used; until then the overlay is requested with
    // empty bytes.
    const bool loaded = !r.bombLockGif.day.isEmpty() && !r.bombLockGif.night.isEmpty()
                     && !r.bombLockLandscapeGif.day.isEmpty() && !r.bombLockLandscapeGif.night.isEmpty();
    const bool landscape = h.orientation == Orientation::landscape;
    const DayNightBytes& pair = landscape ? r.bombLockLandscapeGif : r.bombLockGif;
    const QByteArray bytes = loaded ? (KLineGlobal::isDarkMode() ? pair.night : pair.day) : QByteArray();
    const double width = pane.width();
    // The height follows from the width and the picture's ratio. The overlay starts at 1 and is
    // one unit shorter, so its lower edge stays at this height.
    const double height = width / (landscape ? KLineGlobal::bombLockLandscapeRatio : KLineGlobal::bombLockRatio);
    const QString tag = key.mid(kLockKeyPrefix.size());
    topHolder.draw(Qt::AlignTop | Qt::AlignLeft, 0, 1, height - 1, key,
                   [holder = &h, key, bytes, tag](QWidget* parent) -> QWidget* {
                       return BombLockOverlay::build(holder, key, bytes, tag, parent);
                   },
                   width);
    DataHolder* holder = &h;
    // While locked, the whole pane is one tap target, and a tap does nothing if no handler is set.
    addOnClickCallbackFromLTRB(
        [holder](const PathRectMo&, const TapEvent&) {
            if (holder->onBombIntroduce)
                holder->onBombIntroduce();
        },
        0, 0, pane.width(), pane.height());
}

} // namespace candlegraph
