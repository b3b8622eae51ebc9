/*
 * Paints the parts of the wallpaper calendar onto a PaperCanvasData: the panel and today's card,
 * the title and motto, the logo with the brand text, and the boxes of grouped entries. The
 * background painter first needs the picture, then optionally blurs prepared from it; its frosted
 * layers are cut from one of those or computed on demand. Text is measured by TextRenderer before
 * it is placed, because right alignment and box heights depend on the measured size. Shapes
 * painted here are also noted in the canvas's record when it has one.
 */
#include "app/wallpaper/wallpaperpainters.h"

#include "app/wallpaper/columnmeasurer.h"
#include "app/wallpaper/papercanvas.h"
#include "app/wallpaper/paperblur.h"
#include "app/wallpaper/wallpapersettings.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <cmath>

namespace app {
namespace {

QPainterPath roundedPaperPath(const QRectF& r, double radius)
{
    QPainterPath p;
    p.addRoundedRect(r, radius, radius);
    return p;
}

// Does nothing unless the canvas carries a record, and never touches the painter, so painting is
// the same with or without one. The default clip is an empty rectangle, which stands for a shape
// noted without a clip.
void recordPaperShape(PaperCanvasData& canvas, const QString& kind, const QRectF& rect, double radius,
                      const QColor& colour, const QRectF& clip = {})
{
    if (canvas.record)
        canvas.record->shapes.push_back({kind, rect, radius, colour, clip});
}

QColor paperWhite(double opacity) { return paperColourAt(Qt::white, opacity); }
QColor paperBlack(double opacity) { return paperColourAt(Qt::black, opacity); }

// Holds the one pick shared by the whole process, created on first use. It is returned by
// reference so that setMottoPick can replace it in place; an empty function tests false, which
// _getMotto takes as random choice.
std::function<int(int)>& mottoPick()
{
    static std::function<int(int)> pick;
    return pick;
}

} // namespace

// ---- background ----

void WallpaperBackgroundPainter::setBackgroundImageData(const QImage& image, const QRectF& imageRect,
                                                        const QRectF& canvasRect)
{
    m_image = image;
    m_imageRect = imageRect;
    m_canvasRect = canvasRect;
    // Prepared blurs show the previous picture, so they go when it is replaced. setPreparedBlur
    // therefore has to come after this call, or its frost is lost.
    m_prepared.clear();
}

void WallpaperBackgroundPainter::setPreparedBlur(double sigma, const QRect& region, const QImage& frost)
{
    // blurredUnder cuts from the frost by pixel offset, without scaling, so the image must have
    // exactly the region's size. Anything else is dropped silently and the blur is computed when
    // it is drawn.
    if (!frost.isNull() && frost.size() == region.size())
        m_prepared.append({sigma, region, frost});
}

// Looks for a prepared blur that covers the area and copies the piece out; failing that, it
// stretches just the needed part of the picture and blurs that. The null image it may return tells
// the callers to leave the frost layer out.
QImage WallpaperBackgroundPainter::blurredUnder(const QRectF& area, double sigma) const
{
    if (!hasBackground())
        return {};
    // The stretched picture around the area, as far as the blur reads it; at the canvas's
    // edges the blur repeats the edge pixels.
    const int margin = static_cast<int>(std::ceil(3 * sigma)) + 2;
    // Grown outwards to whole pixels so that the result covers the area: edges at 10.4 and 50.2
    // become 10 and 51. Callers must draw the result at the top left of the same aligned
    // rectangle, or the frost shifts against the picture behind it.
    const QRect target = area.toAlignedRect();
    const QRect canvasPixels = m_canvasRect.toAlignedRect();
    // Only a target wholly on the canvas may use a prepared blur. The sigma is compared exactly,
    // so a blur is reused only if it was prepared with the very value the drawing method passes,
    // 18 for the panel or 10 for today's card.
    if (canvasPixels.contains(target))
        for (const PreparedBlur& b : m_prepared)
            if (b.sigma == sigma && b.region.contains(target))
                return b.frost.copy(target.translated(-b.region.topLeft()));
    // The margin gives the blur real neighbours to read: sigma 18 adds 56 pixels on each side,
    // sigma 10 adds 32. The cut to the canvas can leave nothing when the area lies far outside it.
    const QRect around = target.adjusted(-margin, -margin, margin, margin).intersected(canvasPixels);
    if (around.isEmpty())
        return {};
    // Picture pixels per canvas unit. With a picture part 3840 wide over a canvas 1920 wide this
    // is 2, so an offset of 100 on the canvas reads from 200 in the picture. hasBackground has
    // already ruled out an empty canvas, so neither divisor is zero.
    const double sx = m_imageRect.width() / m_canvasRect.width();
    const double sy = m_imageRect.height() / m_canvasRect.height();
    const QRectF source(m_imageRect.left() + (around.left() - m_canvasRect.left()) * sx,
                        m_imageRect.top() + (around.top() - m_canvasRect.top()) * sy, around.width() * sx,
                        around.height() * sy);
    QImage stretched(around.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn on it.
    stretched.fill(Qt::transparent);
    {
        // The inner block ends this painter before the image is read for blurring.
        QPainter p(&stretched);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF(0, 0), QSizeF(around.size())), m_image, source);
    }
    // The blur wants the target in the stretched image's own coordinates, hence the shift by the
    // corner of the surrounding area.
    return blurred(stretched, target.translated(-around.topLeft()), sigma);
}

void WallpaperBackgroundPainter::drawBackground(PaperCanvasData& canvas, const QRectF& panel,
                                                WallPaperSettingMag& settings) const
{
    // The settings are loaded at each call, so a changed look shows at the next drawing. For the
    // plain panel the stored value is handed on directly as the opacity of the black fill.
    const WallpaperSetModel look = settings.loadSavedSettings();
    if (WallPaperSettingMag::glassBackgroundEnabled()) {
        drawGlassBackground(canvas, panel, look);
        return;
    }
    QPainter& p = canvas.painter();
    const QColor fill = paperBlack(look.backgroundTransparency);
    p.fillPath(roundedPaperPath(panel, 6), fill);
    recordPaperShape(canvas, QStringLiteral("panel"), panel, 6, fill);
}

// Layers go from the bottom up: frost, dark veil, sheen, edge, inner shade. Their order matters
// because they are translucent and each tints what lies below it. Without a picture, or with a
// null blur, only the frost is missing.
void WallpaperBackgroundPainter::drawGlassBackground(PaperCanvasData& canvas, const QRectF& panel,
                                                     const WallpaperSetModel& look) const
{
    QPainter& p = canvas.painter();
    const QPainterPath shape = roundedPaperPath(panel, 6);
    p.save();
    // The frost is a rectangular image and would show square corners outside the rounded panel
    // without this clip.
    p.setClipPath(shape);
    if (hasBackground()) {
        const QImage frost = blurredUnder(panel, 18);
        if (!frost.isNull()) {
            p.drawImage(panel.toAlignedRect().topLeft(), frost);
            recordPaperShape(canvas, QStringLiteral("blur"), panel, 6, QColor(), panel);
        }
    }
    // A fifth of the set value: a setting of 0.5 gives a veil of 0.1 here, where the plain panel
    // would use 0.5.
    const QColor veil = paperBlack(0.2 * look.backgroundTransparency);
    p.fillPath(shape, veil);
    recordPaperShape(canvas, QStringLiteral("veil"), panel, 6, veil, panel);

    // The sheen covers the top 30 percent. On a panel 600 high it is 180 high, falling from 0.15
    // at the top to 0.06 at 90 and to nothing at 180, so it ends without a visible line.
    const QRectF sheenRect(panel.left(), panel.top(), panel.width(), 0.3 * panel.height());
    QLinearGradient sheen(sheenRect.topLeft(), sheenRect.bottomLeft());
    sheen.setColorAt(0, paperWhite(0.15));
    sheen.setColorAt(0.5, paperWhite(0.06));
    sheen.setColorAt(1, paperWhite(0));
    p.fillPath(roundedPaperPath(sheenRect, 6), sheen);
    recordPaperShape(canvas, QStringLiteral("sheen"), sheenRect, 6, paperWhite(0.15), panel);

    const QColor edge = paperWhite(0.22);
    // The pen is centred on the outline and the clip cuts off its outer half, which leaves about
    // half a unit of edge inside the panel.
    p.strokePath(shape, QPen(edge, 1));
    recordPaperShape(canvas, QStringLiteral("edge"), panel, 6, edge, panel);

    // Two units in with a radius of 4 instead of 6 keeps the inner corners concentric with the
    // panel's.
    const QRectF inner = panel.adjusted(2, 2, -2, -2);
    const QColor shade = paperBlack(0.1);
    p.fillPath(roundedPaperPath(inner, 4), shade);
    recordPaperShape(canvas, QStringLiteral("shade"), inner, 4, shade, panel);
    p.restore();
}

void WallpaperBackgroundPainter::drawTodayGlassBackground(PaperCanvasData& canvas, const QRectF& card,
                                                          const QRectF& panel) const
{
    // The card is cut to the panel, and the rounded corners and gradients then follow the cut
    // shape. If nothing is left, nothing is drawn, not even the ring; the negated comparisons also
    // return early on a NaN edge.
    const QRectF r = card.intersected(panel);
    if (!(r.left() < r.right()) || !(r.top() < r.bottom()))
        return;
    QPainter& p = canvas.painter();
    const QPainterPath shape = roundedPaperPath(r, 6);
    p.save();
    p.setClipPath(shape);
    if (hasBackground()) {
        const QImage frost = blurredUnder(r, 10);
        if (!frost.isNull()) {
            p.drawImage(r.toAlignedRect().topLeft(), frost);
            recordPaperShape(canvas, QStringLiteral("cardBlur"), r, 6, QColor(), r);
        }
    }
    // White fades out over the top fifth, the stretch from 0.2 to 0.5 stays clear, and black then
    // builds up to 0.12 at the bottom edge.
    QLinearGradient shade(r.topLeft(), r.bottomLeft());
    shade.setColorAt(0, paperWhite(0.22));
    shade.setColorAt(0.2, paperWhite(0));
    shade.setColorAt(0.5, paperBlack(0));
    shade.setColorAt(1, paperBlack(0.12));
    p.fillPath(shape, shade);
    recordPaperShape(canvas, QStringLiteral("card"), r, 6, paperWhite(0.22), r);
    // The clip has to go before the ring is painted, since the ring lies just outside the card and
    // would be cut away.
    p.restore();

    // A ring one unit wide: the grown outline less the card's own.
    QPainterPath ring = roundedPaperPath(r.adjusted(-1, -1, 1, 1), 7);
    ring.addPath(shape);
    // Points inside both outlines count twice and stay empty, so only the band between them is
    // filled. Under the winding rule the whole card would be painted over.
    ring.setFillRule(Qt::OddEvenFill);
    // The gradient runs along the card, not the ring. Beyond its ends the end colours continue, so
    // the extra unit at top and bottom gets the full 0.87.
    QLinearGradient light(r.topLeft(), r.bottomLeft());
    light.setColorAt(0, paperWhite(0.87));
    light.setColorAt(0.2, paperWhite(0.21));
    light.setColorAt(0.5, paperWhite(0));
    light.setColorAt(1, paperWhite(0.87));
    p.fillPath(ring, light);
    recordPaperShape(canvas, QStringLiteral("ring"), r.adjusted(-1, -1, 1, 1), 7, paperWhite(0.87));
}

// ---- header ----

HeaderPainter::HeaderPainter(double panelInset, double headerTop)
    : m_panelInset(panelInset)
    , m_headerTop(headerTop)
{
}

// The title starts above the content's top by the panel inset less the header top: with an inset
// of 24, a header top of 16 and content starting at 124, it sits at 116.
void HeaderPainter::drawTitle(PaperCanvasData& canvas, const QString& title, const PaperTextStyle& titleStyle,
                              const QRectF& content) const
{
    const PaperTextPainter t = TextRenderer::createHighQualityTextPainter(title, titleStyle, content.width());
    TextRenderer::paintHighQualityText(canvas, t, QPointF(content.left(), titleTop(content)));
}

// Uses the same top as the title, so the two line up at their upper edges, not their baselines.
// The size follows the title's: a title of 20 gives a motto of 14.
void HeaderPainter::drawMotto(PaperCanvasData& canvas, const PaperTextStyle& titleStyle, const QRectF& content) const
{
    PaperTextStyle style = titleStyle.withSize(titleStyle.fontSize - 6);
    style.fontWeight = 400;
    const PaperTextPainter t = TextRenderer::createHighQualityTextPainter(QStringLiteral("每日格言: ") + _getMotto(), style,
                                                                          content.width(), Qt::AlignRight);
    // The measured width is subtracted from the right edge, so the text's box ends exactly where
    // the content does.
    TextRenderer::paintHighQualityText(canvas, t, QPointF(content.right() - t.width, titleTop(content)));
}

const QStringList& HeaderPainter::mottos()
{
    // Built once and kept, so the returned reference stays valid. An installed pick's index counts
    // in this order, so inserting an entry shifts those after it.
    static const QStringList list = {
        QStringLiteral("周期与时机：识潮汐，明进退。"),
        QStringLiteral("控制风险，方能安稳登峰。"),
        QStringLiteral("复利，是财富的年轮。"),
        QStringLiteral("掌握风控，成为人生的建筑师。"),
        QStringLiteral("不求妙手，但求积胜。"),
        QStringLiteral("人生如天平，取舍即平衡。"),
        QStringLiteral("理性如灯塔，照亮您的财富之路。"),
        QStringLiteral("不困于市场噪音，识别你的\"主音\""),
        QStringLiteral("看盘，亦看心。趋势万变，禅定如一。"),
        QStringLiteral("身在K线内，心在趋势上。"),
        QStringLiteral("等风来，顺势而为。"),
        QStringLiteral("财富是叶，耐心是根。叶茂源于根深。"),
        QStringLiteral("小积累，是大复利的起点。"),
        QStringLiteral("市场波涛，伺机而动。"),
        QStringLiteral("静观其变，谋定后动。"),
        QStringLiteral("待乌云褪去，价值自会发光。"),
        QStringLiteral("波动中驾驭平衡，危机里把握先机。"),
        QStringLiteral("盈，不在于满。"),
        QStringLiteral("大雪 雪静无声，藏富于民。"),
        QStringLiteral("水滴石穿，厚财薄发。"),
        QStringLiteral("价格是表象，价值是本质。"),
        QStringLiteral("以稳固的内核，驾驭市场的离心力。"),
        QStringLiteral("专业策略，让平面的资产立体化。"),
        QStringLiteral("不追涨跌，只等那一道确定的光。"),
        QStringLiteral("柔韧有度，顺势而为。"),
        QStringLiteral("删繁就简，方见价值本色。"),
        QStringLiteral("心静如水，承载财富的圆满。"),
        QStringLiteral("让时间不再是消耗，而是积累。"),
        QStringLiteral("千锤百炼，铸就财富。"),
        QStringLiteral("风控不是束缚，是高飞的底气。"),
        QStringLiteral("不与风抗衡，只借风远行。"),
        QStringLiteral("张弛有度，以柔克刚。"),
        QStringLiteral("冬至  繁华落尽，才见风骨。"),
        QStringLiteral("勿惧短线背离，市场自有引力。"),
        QStringLiteral("速度只是狂欢，盈利才是终点。"),
        QStringLiteral("及时止损，方可全身而退。"),
        QStringLiteral("安全是基石，更是抓手。"),
    };
    return list;
}

QString HeaderPainter::_getMotto()
{
    const QStringList& list = mottos();
    const int count = static_cast<int>(list.size());
    const int i = mottoPick() ? mottoPick()(count) : static_cast<int>(QRandomGenerator::global()->bounded(count));
    // The random index is within range already; the clamp is for an installed pick. With 37
    // entries, a pick of 40 gives the last one and a negative pick the first.
    return list.value(std::clamp(i, 0, count - 1));
}

void HeaderPainter::setMottoPick(std::function<int(int)> pick) { mottoPick() = std::move(pick); }

// ---- brand ----

void BrandPainter::draw(PaperCanvasData& canvas, const PaperTextStyle& brandStyle, const QRectF& content,
                        const QImage& logo, double logoHeight) const
{
    const PaperTextPainter text =
        TextRenderer::createHighQualityTextPainter(wallpaperBrandText(), brandStyle, content.width(), Qt::AlignRight);
    const double tw = text.width;
    const double th = text.height;
    // Without a usable logo the text stands alone in the corner. This also keeps a zero height out
    // of the division below.
    if (logo.isNull() || logo.height() <= 0) {
        TextRenderer::paintHighQualityText(canvas, text, QPointF(content.right() - tw, content.bottom() - th));
        return;
    }
    // Scaled to the wanted height in proportion: a 200 by 50 logo at height 20 is 80 wide. With
    // the content's right edge at 1000 and text 100.4 wide, the left edge is 813.6, rounded to
    // 814, and the text starts at 814 + 80 + 6 = 900.
    const double exactWidth = logo.width() * logoHeight / logo.height();
    const double left = std::round(content.right() - (exactWidth + 6 + tw));
    const double top = std::round(content.bottom() - th);
    const double a = std::round(exactWidth);
    const double h = std::round(logoHeight);
    // Centred on the text's height: a logo of 20 beside text of 24 starts 2 lower, and one taller
    // than the text starts above it.
    const QRectF target(left, top + (th - h) / 2, a, h);

    // White at 0.7 laid over the logo where it is drawn: it keeps its own transparency.
    QImage tinted = logo.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // The tint is painted on a converted copy, so the caller's logo keeps its pixels.
        QPainter t(&tinted);
        t.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        t.fillRect(tinted.rect(), paperWhite(0.7));
    }
    QPainter& p = canvas.painter();
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, tinted);
    p.restore();
    recordPaperShape(canvas, QStringLiteral("logo"), target, 0, paperWhite(0.7));
    TextRenderer::paintHighQualityText(canvas, text, QPointF(left + a + 6, top));
}

// ---- weekend and continuation boxes ----

WeekendGroupPainter::WeekendGroupPainter(double itemRatio, double groupRatio, Adjust adjust,
                                         WallPaperSettingMag& settings)
    : itemSpacingRatio(itemRatio)
    , groupSpacingRatio(groupRatio)
    , adjustTransparency(std::move(adjust))
    , m_settings(&settings)
{
}

// Takes the widest of the heading, the times and the entry texts, adds 12 of padding per side and
// keeps the result between half the maximum and the maximum. With a maximum of 200, a widest text
// of 60 needs 84 and gets 100, while one of 150 gets 174.
double WeekendGroupPainter::calculateWeekendBoxWidth(const PaperEntryList& entries, double maxWidth,
                                                     const QList<QDateTime>& week, const PaperFontData& fonts,
                                                     const QString& headingText, int dayIndex) const
{
    const double inner = maxWidth - 24;
    const PaperTextStyle headingStyle = ColumnMeasurer::boxHeadingStyle(fonts, fonts.dateStyle.color);
    double m = TextRenderer::createHighQualityTextPainter(ColumnMeasurer::headingWithDate(headingText, dayIndex, week),
                                                          headingStyle, inner)
                   .width;
    for (const TimeGroup& g : ColumnMeasurer::groupByTime(entries)) {
        m = std::max(m, TextRenderer::createHighQualityTextPainter(g.timeText, fonts.timeStyle, inner).width);
        for (PaperEntry e : g.entries)
            m = std::max(m, TextRenderer::createHighQualityTextPainter(e->text, fonts.bodyStyle, inner).width);
    }
    return std::max(maxWidth / 2, std::min(maxWidth, m + 24));
}

// Works in two passes: texts are first measured and placed in a list, then the box is painted and
// the texts over it. The box must lie under the text, yet its height is known only after the
// fitting.
double WeekendGroupPainter::drawWeekendGroup(PaperCanvasData& canvas, const PaperEntryList& entries, double x, double y,
                                             double width, const QList<QDateTime>& week, const PaperFontData& fonts,
                                             const QString& headingText, int dayIndex, const QRectF& clip,
                                             bool today) const
{
    const QList<TimeGroup> groups = ColumnMeasurer::groupByTime(entries);
    // The settings are read through a stored pointer at each call, so the settings object must
    // outlive this painter.
    const double opacity = adjustTransparency(m_settings->loadSavedSettings().fontTransparency, today);
    const double inner = width - 24;
    const double b = fonts.bodyStyle.fontSize;
    const double groupGap = b * groupSpacingRatio;
    const double itemGap = b * itemSpacingRatio;

    const PaperTextPainter heading = TextRenderer::createHighQualityTextPainter(
        ColumnMeasurer::headingWithDate(headingText, dayIndex, week),
        ColumnMeasurer::boxHeadingStyle(fonts, paperColourAt(fonts.dateStyle.color, opacity)), inner);
    // Used for the box height only when nothing is left out. It has to use the same gaps as the
    // placing loop, or the box would not end 12 below the last text.
    const double contentHeight =
        heading.height + 8 + ColumnMeasurer::stackHeight(groups, inner, fonts, false, groupGap, itemGap);

    // Whole lines only: what would reach past the clip's bottom is left out, as in a column,
    // and the box ends below the last line it holds.
    const double limit = clip.bottom() - 12;
    struct Placed {
        PaperTextPainter text;
        QPointF at;
    };
    std::vector<Placed> placed;
    const QColor timeColour = paperColourAt(fonts.timeStyle.color, opacity);
    const QColor bodyColour = paperColourAt(fonts.bodyStyle.color, opacity);
    // c is the top of the current group, e below moves down within it, and last is the bottom of
    // the lowest text placed so far, starting at the heading's.
    double c = y + 12 + heading.height + 8;
    double last = c - 8; // below the heading
    bool cut = false;
    for (int g = 0; g < groups.size(); ++g) {
        if (g > 0)
            c += groupGap;
        const PaperTextPainter time = TextRenderer::createHighQualityTextPainter(
            groups[g].timeText,
            ColumnMeasurer::timeTextStyle(groups[g].timeText, fonts.timeStyle).withColour(timeColour), inner);
        double e = c + time.height;
        const PaperEntryList& list = groups[g].entries;
        for (int i = 0; i < list.size(); ++i) {
            const PaperTextPainter body =
                TextRenderer::createHighQualityTextPainter(list[i]->text, fonts.bodyStyle.withColour(bodyColour), inner);
            if (e + body.height > limit) {
                cut = true;
                break;
            }
            // The time is placed only once its first entry is known to fit, so no time stands
            // without an entry under it.
            if (i == 0)
                placed.push_back({time, QPointF(x + 12, c)});
            placed.push_back({body, QPointF(x + 12, e)});
            e += body.height;
            // Taken before the item gap is added, so a shortened box ends right below its text and
            // not below an empty gap.
            last = e;
            if (i + 1 < list.size())
                e += itemGap;
        }
        c = e;
    }
    // Not even one entry fits: no box at all.
    if (cut && placed.empty())
        return y;
    // With y at 100, a heading of 20 and a stack of 60, the content is 88 and the box ends at 212.
    // If entries were left out and the last text ends at 180, it ends at 192.
    const double bottom = cut ? last + 12 : y + contentHeight + 24;

    QPainter& p = canvas.painter();
    p.save();
    p.setClipRect(clip);
    const QRectF box(x, y, width, bottom - y);
    // The fill's opacity is fixed; the fading for days other than today reaches only the texts.
    const QColor fill = paperColourAt(fonts.bodyStyle.color, 0.08);
    p.fillPath(roundedPaperPath(box, 8), fill);
    recordPaperShape(canvas, QStringLiteral("box"), box, 8, fill, clip);

    TextRenderer::paintTextAt(canvas, heading, QPointF(x + 12, y + 12));
    for (const Placed& t : placed)
        TextRenderer::paintTextAt(canvas, t.text, t.at);
    // After a cut, c has already moved past the last text by a gap or an unplaced time. With the
    // last text ending at 180 and an item gap of 6 it would be 186, so it is set back to 180. The
    // result leaves out the box's bottom padding of 12, which a caller must allow for when placing
    // something below.
    if (cut)
        c = last;
    p.restore();
    return c;
}

} // namespace app
