/*
 * Draws the row of text legends for the chart's selected main indicators and AI drawings. onInit
 * throws away the old legends and makes one child per active item, each holding a function that
 * builds its text from the config and the candle being shown. At draw time drawBody places the
 * children side by side or stacked, depending on a flag in the data holder, and each child paints
 * its text and an optional settings icon. Tap regions are registered while painting, so they match
 * what was last drawn. onInit has to run before a draw, because it sets both the children and the
 * size they are given.
 */
#include "candlegraph/renderer/main/indicatorheaderrenderer.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/core/klineglobal.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/resourceholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/renderer/numbertext.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace candlegraph {
namespace {

// Any value other than 1 or 2, including 0 and negatives, falls through to the last label.
QString structureOption(qint64 o)
{
    return o == 1 ? QStringLiteral("BOS") : o == 2 ? QStringLiteral("CH") : QStringLiteral("全部");
}

// Matches by address, so an indicator counts as selected only when the list holds the very object
// passed in, not an equal copy.
bool selected(const DataHolder& h, const AbsMainIndicatorEnum* e)
{
    return std::find(h.mainIndicators->begin(), h.mainIndicators->end(), e) != h.mainIndicators->end();
}

// One drawing of the kind is enough; several still give a single legend, since the caller adds one
// per kind.
bool hasAi(const DataHolder& h, AiDrawEnum kind)
{
    return std::any_of(h.aiDraws->begin(), h.aiDraws->end(), [&](const AiDrawMo& a) { return a.type == kind; });
}

// A legend whose text a function builds from the chart's records.
class FnHeader final : public BaseHeaderRenderer {
public:
    using Build = std::function<TextSpans(const FnHeader&)>;
    FnHeader(KLineChartController* c, DataHolder& h, QString name, Build build)
        : BaseHeaderRenderer(c, h, std::move(name)), m_build(std::move(build))
    {
    }
    // The text is rebuilt on each call, so it follows the current candle. Passing the header
    // itself lets the builder call price, shownCandle and span, which the using lines below
    // expose.
    TextSpans spans() const override { return m_build(*this); }
    using BaseHeaderRenderer::price;
    using BaseHeaderRenderer::shownCandle;
    using BaseHeaderRenderer::span;

private:
    // Outlives onInit, so builders capture the config pointers by value and never the locals of
    // onInit by reference.
    Build m_build;
};

} // namespace

// ---- one legend

TextSpan BaseHeaderRenderer::span(const QString& text, std::optional<quint32> color) const
{
    // The colour override below changes only this local style, so other spans keep the default.
    // The override's alpha byte is kept too.
    TextStyle ts = styleHolder.textIndicatorStyle();
    if (color)
        ts.color = QColor::fromRgba(*color);
    return {text, ts};
}

// The pressed candle counts only while a long press or hover is active; otherwise a leftover one
// is ignored and the candle at klineStartIndex is used. Returns null when that index is outside
// the list, as with no candles, so callers must check. The candle stays owned by the data holder.
const CandleMo* BaseHeaderRenderer::shownCandle() const
{
    if (dataHolder.longPressCandle && (dataHolder.isLongPressIng() || dataHolder.isHoverIng()))
        return dataHolder.longPressCandle.get();
    const CandleList& list = dataHolder.candles;
    const int i = dataHolder.klineStartIndex;
    return i >= 0 && size_t(i) < list.size() ? list[size_t(i)].get() : nullptr;
}

QString BaseHeaderRenderer::price(double v) const
{
    // A negative precision is treated as 0 decimals; with precision 2, 12.3 becomes "12.30".
    return QString::number(v, 'f', std::max(0, dataHolder.precision));
}

// Returns the same size whether it paints or only measures, so layout can rely on either pass.
// Text 60 wide with a 48 px wide icon gives 60 + 2 + 16 + 2 = 80; without the icon it is 62.
QSizeF BaseHeaderRenderer::onComputeAndDraw(QPainter& p, QSizeF size, bool isDraw)
{
    const double h = kHeight;
    const TextSpans text = spans();
    const double w = CanvasExtension::measureSpans(text).width() + 2;
    if (isDraw)
        CanvasExtension::drawTextExtByTextSpan(p, Anchor::centerLeft, 0, h / 2, text);
    const QImage& icon = resourceHolder.indicatorSettingImage;
    if (!styleHolder.showIndicatorSetting || icon.isNull())
        return {w, h};
    // Image pixels are shown at a third of their size, so 48 px take 16 units.
    const double iw = icon.width() / 3.0;
    const double ih = icon.height() / 3.0;
    if (isDraw) {
        // Painting on this copy leaves the shared resource image untouched, so a change of dark
        // mode can tint it afresh.
        QImage tinted = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            // The inner scope ends this painter before the tinted image is drawn with p.
            QPainter tint(&tinted);
            // SourceIn keeps the icon's alpha and replaces its colour, so the fill shows only
            // where the icon has pixels.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(tinted.rect(), KLineGlobal::isDarkMode() ? Qt::white : Qt::black);
        }
        const QRectF at(w, h / 2 - ih / 2, iw, ih);
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(at, tinted);
        p.restore();
        DataHolder* holder = &dataHolder;
        const QString name = callbackName;
        // Registered only when painting, so a measuring pass adds no tap region. The name is
        // copied because onInit may have destroyed this legend by the time the handler runs.
        addOnClickCallbackFromLTWH(
            [holder, name](const PathRectMo&, const TapEvent&) {
                // Looked up at tap time, so a handler set after the draw is still called and an
                // unset one is skipped.
                if (holder->onIndicatorSetting)
                    holder->onIndicatorSetting(name);
            },
            at.left(), at.top(), at.width(), at.height());
    }
    Q_UNUSED(size);
    return {w + iw + 2, h};
}

// ---- the row

QString IndicatorHeaderRenderer::formatThreshold(double x)
{
    // Rounds to one decimal first and then drops a zero fraction: 2.04 becomes 2.0 and prints "2",
    // while 1.26 prints "1.3".
    const double a = QString::number(x, 'f', 1).toDouble();
    if (a == std::floor(a))
        return QString::number(qint64(a));
    return QString::number(a, 'g', 15);
}

IndicatorHeaderRenderer::IndicatorHeaderRenderer(KLineChartController* c, DataHolder& h) : BaseMainChartRenderer(c, h)
{
}

IndicatorHeaderRenderer::~IndicatorHeaderRenderer() = default;

// The order of the blocks below is the order in which legends appear. Builders read through the
// config pointers taken here, so a config object that is replaced shows up only after the next
// onInit.
void IndicatorHeaderRenderer::onInit(QSizeF parent, QSizeF s)
{
    BaseMainChartRenderer::onInit(parent, s);
    // Must be set before the first add, which passes it to each child's onInit.
    m_childSize = QSizeF(s.width(), BaseHeaderRenderer::kHeight);
    m_children.clear();
    DataHolder& h = dataHolder;
    ConfigHolder& cfg = configHolder;
    const auto add = [&](const QString& name, FnHeader::Build build) {
        m_children.push_back(std::make_unique<FnHeader>(controller, h, name, std::move(build)));
        m_children.back()->onInit(parent, m_childSize);
    };
    const auto sp = [](const QString& t) { return t + QLatin1Char(' '); };
    if (selected(h, &MainIndicatorEnum::ma)) {
        const auto ma = cfg.maConfig;
        add(QStringLiteral("MA"), [ma](const FnHeader& r) {
            TextSpans out{r.span(QStringLiteral("MA "))};
            const CandleMo* c = r.shownCandle();
            // Pairs each average's settings with the candle member that holds its value, so one
            // loop handles all four.
            const std::pair<const IndicatorConfigItemMo*, double CandleMo::*> lines[] = {
                {&ma->ma1, &CandleMo::ma1}, {&ma->ma2, &CandleMo::ma2}, {&ma->ma3, &CandleMo::ma3}, {&ma->ma4, &CandleMo::ma4}};
            // Averages that are switched off or have a period of 0 or less are left out. Period 5
            // with value 12.3 at precision 2 adds "5:12.30 ". Without a candle, the invalid marker
            // is formatted in place of the value.
            for (const auto& [item, slot] : lines)
                if (item->enable && item->value > 0)
                    out.push_back(r.span(whole(item->value) + QLatin1Char(':')
                                             + r.price(c ? (*c).*slot : CandleMo::invalid) + QLatin1Char(' '),
                                         item->lineColor));
            return out;
        });
    }
    if (selected(h, &MainIndicatorEnum::boll)) {
        const auto b = cfg.bollConfig;
        add(QStringLiteral("BOLL"), [b](const FnHeader& r) {
            const CandleMo* c = r.shownCandle();
            // Reads one band through a member pointer, with the same fallback to the invalid
            // marker when there is no candle.
            const auto v = [&](double CandleMo::*slot) { return r.price(c ? (*c).*slot : CandleMo::invalid); };
            return TextSpans{r.span(QStringLiteral("BOLL ")),
                             r.span(QStringLiteral("UP") + v(&CandleMo::bollUp) + QLatin1Char(' '), b->upper.lineColor),
                             r.span(QStringLiteral("MID") + v(&CandleMo::bollMb) + QLatin1Char(' '), b->middle.lineColor),
                             r.span(QStringLiteral("LOW") + v(&CandleMo::bollDn) + QLatin1Char(' '), b->lower.lineColor)};
        });
    }
    if (selected(h, &MainIndicatorEnum::smc)) {
        const auto s = cfg.smcConfig;
        add(QStringLiteral("聪明钱"), [s, sp](const FnHeader& r) {
            QString t = QStringLiteral("聪明钱 ");
            // Each enabled structure adds its bull option and then its bear option: options 1 and
            // 2 on one structure add "BOS CH ".
            for (const StructureConfigMo* st : {&s->internalSb, &s->swingSb})
                if (st->enable)
                    t += sp(structureOption(st->bullOption)) + sp(structureOption(st->bearOption));
            if (s->eq.enable)
                t += sp(QString::number(s->eq.len));
            if (s->fvg.enable)
                t += sp(QString::number(s->fvg.extend));
            return TextSpans{r.span(t)};
        });
    }
    if (selected(h, &MainIndicatorEnum::ast)) {
        const auto a = cfg.astConfig;
        add(QStringLiteral("银弹"), [a](const FnHeader& r) {
            return TextSpans{r.span(QStringLiteral("银弹 ") + QString::number(a->atrLen))};
        });
    }
    if (selected(h, &MainIndicatorEnum::vp)) {
        const auto v = cfg.vpConfig;
        add(QStringLiteral("筹码峰"), [v](const FnHeader& r) {
            return TextSpans{r.span(QStringLiteral("筹码峰(%1,%2,%3)").arg(v->range).arg(v->num).arg(v->worth))};
        });
    }
    if (selected(h, &MainIndicatorEnum::pinBar)) {
        const auto pb = cfg.pinBarConfig;
        add(QStringLiteral("PinBar"), [pb, sp](const FnHeader& r) {
            const auto& opts = PinBarConfigMo::options();
            // An index outside the option list gives empty text instead of reading past its end.
            const auto opt = [&](qint64 i) { return i >= 0 && size_t(i) < opts.size() ? opts[size_t(i)].name : QString(); };
            return TextSpans{r.span(QStringLiteral("PinBar ") + sp(QString::number(pb->n)) + sp(QString::number(pb->shortValue))
                                    + sp(QString::number(pb->longValue)) + sp(opt(pb->previous)) + sp(opt(pb->current)))};
        });
    }
    if (selected(h, &MainIndicatorEnum::pgl)) {
        const auto pg = cfg.pglConfig;
        add(QStringLiteral("孕线"), [pg, sp](const FnHeader& r) {
            const auto& opts = PglConfigMo::options();
            const QString loc = pg->location >= 0 && size_t(pg->location) < opts.size() ? opts[size_t(pg->location)].name : QString();
            return TextSpans{r.span(QStringLiteral("孕线 ") + sp(QString::number(pg->n)) + sp(QString::number(pg->length)) + sp(loc))};
        });
    }
    if (selected(h, &MainIndicatorEnum::epi)) {
        const auto e = cfg.epiConfig;
        add(QStringLiteral("吞没"), [e, sp](const FnHeader& r) {
            return TextSpans{r.span(QStringLiteral("吞没 ") + sp(QString::number(e->n)) + sp(QString::number(e->shadowLine)))};
        });
    }
    if (selected(h, &MainIndicatorEnum::fbr)) {
        const auto f = cfg.fbrConfig;
        add(QStringLiteral("假突破雷达"), [f, sp](const FnHeader& r) {
            return TextSpans{r.span(QStringLiteral("假突破雷达 ") + sp(formatThreshold(f->threshold)))};
        });
    }
    // From here on a legend depends on a drawing of that kind being present, not on the indicator
    // selection.
    if (hasAi(h, AiDrawEnum::vpc)) {
        const auto v = cfg.aiVpcConfig;
        add(QStringLiteral("VPC水平支撑阻力"), [v, sp](const FnHeader& r) {
            return TextSpans{r.span(QStringLiteral("VPC ") + sp(whole(v->period.value)) + sp(whole(v->count.value)))};
        });
    }
    if (hasAi(h, AiDrawEnum::trend)) {
        const auto t = cfg.aiTrendConfig;
        add(QStringLiteral("趋势线"), [t](const FnHeader& r) {
            return TextSpans{r.span(QStringLiteral("趋势线 ") + whole(t->period.value))};
        });
    }
    if (hasAi(h, AiDrawEnum::fibonacci)) {
        const auto f = cfg.aiFibonacciConfig;
        add(QStringLiteral("斐波那契回调"), [f](const FnHeader& r) {
            return TextSpans{r.span(QStringLiteral("斐波那契 ") + whole(f->depth.value))};
        });
    }
}

// Hands the main pane's current high and low to the children; their own onComputeData is not
// called here.
void IndicatorHeaderRenderer::onComputeData()
{
    BaseMainChartRenderer::onComputeData();
    for (const auto& c : m_children) {
        c->highest = dataHolder.mainHighest;
        c->lowest = dataHolder.mainLowest;
    }
}

void IndicatorHeaderRenderer::onDrawStaticEnd(QPainter& p, QSizeF s)
{
    // Centres a band one legend high: a row 4 units taller than a legend shifts it down by 2.
    // Stacked legends continue downward from that first band.
    canvasTranslate(p, 0, (s.height() - BaseHeaderRenderer::kHeight) / 2, [&] { drawBody(p, m_childSize); });
}

void IndicatorHeaderRenderer::drawBody(QPainter& p, QSizeF childSize)
{
    // Cleared before the early return, so no origins from an earlier draw remain when nothing is
    // painted. After a full draw, entry i belongs to child i.
    m_origins.clear();
    const QImage& shrink = resourceHolder.headerShrinkImage;
    const QImage& expand = resourceHolder.headerExpandImage;
    // Both toggle images are required even for a single legend, which shows no toggle.
    if (shrink.isNull() || expand.isNull() || m_children.empty()
        || styleHolder.mainChartType != MainChartTypeEnum::candle)
        return;
    DataHolder& h = dataHolder;
    const double inset = styleHolder.headerLeftPadding;
    double x = inset;
    // A single legend sits in the same place in both layouts, so the toggle appears only from two
    // upward.
    if (m_children.size() >= 2) {
        const QImage& toggle = h.isIndicatorHeaderExpand ? shrink : expand;
        CanvasExtension::drawImageExt(p, Anchor::centerLeft, inset, 10, toggle, 20.0, 20.0);
        DataHolder* holder = &h;
        KLineChartController* c = controller;
        // The tap box starts at 10 minus half the image's height at a third of its size: a 60 px
        // high image gives 10 - 10 = 0, so the 20 unit box is centred on y 10.
        addOnClickCallbackFromLTWH(
            [holder, c](const PathRectMo&, const TapEvent&) {
                // The flag lives in the data holder, so it survives the recreation of the legends;
                // the rebuild then applies the new layout.
                holder->isIndicatorHeaderExpand = !holder->isIndicatorHeaderExpand;
                if (c)
                    c->rebuild();
            },
            inset, 10 - toggle.height() / 6.0, 20, 20);
        x = inset + 20 + kGap;
    }
    if (styleHolder.showCourse) {
        const QColor title = styleHolder.headerTextColor;
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setBrush(styleHolder.bgColor);
        p.setPen(QPen(title, 0.3));
        p.drawRoundedRect(QRectF(x, 2, 26, 16), 2, 2);
        p.restore();
        TextStyle ts{title, 10, 1.0, styleHolder.fontFamily.value_or(QString())};
        CanvasExtension::drawTextExt(p, Anchor::center, x + 13, 10.5, QStringLiteral("教程"), ts);
        DataHolder* holder = &h;
        // Uses the same rectangle as the painted button, so the two must be changed together.
        addOnClickCallbackFromLTWH(
            [holder](const PathRectMo&, const TapEvent&) {
                if (holder->onCourseClick)
                    holder->onCourseClick();
            },
            x, 2, 26, 16);
        x += 26 + kGap;
    }
    double y = 0;
    for (const auto& child : m_children) {
        m_origins.emplace_back(x, y);
        // Filled inside the callback below and read right after it, for both the legend rectangle
        // and the next position.
        QSizeF drawn;
        canvasTranslate(p, x, y, [&] { drawn = child->onDrawReturnSize(p, childSize); });
        addLegendRect(QRectF(QPointF(x, y), drawn));
        // Expanded legends run to the right and y stays 0; otherwise they stack and x stays fixed.
        // After a legend 80 wide and 20 high, the next starts 80 + kGap further right, or 20
        // lower.
        if (h.isIndicatorHeaderExpand)
            x += drawn.width() + kGap;
        else
            y += drawn.height();
    }
}

} // namespace candlegraph
