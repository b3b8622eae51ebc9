/*
 * Turns the evaluated arguments of the drawing functions into output records, which are maps that
 * say, mostly with one slot per bar, what is drawn and where. A method typically picks bars by its
 * condition (a series, or one constant for the whole run), takes a numeric price and stores it at
 * the bar's own index; an absent slot means nothing is drawn there. Connected lines go through
 * calculateDrawLine for interpolation and setSlot for the index check. Bar data comes from bars()
 * and barCount(), and no call leaves state for the next. Broken preconditions end in fail, while
 * several unusable arguments still give a record with empty data.
 */
#include "formuladraw.h"

#include "formulaalgorithm.h"
#include "formuladrawsupport.h"
#include "formularesource.h"
#include "seriesmath.h"

#include <QSet>

#include <cmath>

namespace formulakit {

using namespace drawsupport;

namespace {

// Stricter than truthy alone, because a NaN condition must not select a bar. The text functions
// DRAWTEXT and DRAWTEXTS use it for series conditions.
bool truthyNotNaN(const Value& v) { return truthy(v) && !v.isNaN(); }
// Rejects just absent and numeric zero. NaN, a text or a list passes, so this is not
// interchangeable with truthy.
bool presentNotZero(const Value& v) { return !v.isAbsent() && !(v.isNumber() && v.toReal() == 0.0 && !v.isNaN()); }
// The match is exact and case sensitive; any other text is handled as an ordinary, non-numeric
// price.
bool isFixedPosition(const Value& v)
{
    return v.isText() && (v.text() == QLatin1String("TOP") || v.text() == QLatin1String("BOTTOM"));
}

// Length of a value that must be a series.
qsizetype seriesLength(const Value& v, const char* what)
{
    // Stops before the length is used, so callers can size their slot lists from the result
    // without a further check.
    if (!v.isList()) fail(QString::fromLatin1(what) + QStringLiteral(": argument is not a series"));
    return v.length();
}

// An integer comes out as a double, so line slots hold reals throughout; a text or other
// non-number becomes absent.
Value realOrAbsent(const Value& v) { return v.isNumber() ? Value(v.toReal()) : Value(); }

// A vertex of a line: the bar index and the price read there. The value may be absent or a text,
// since callers store it unchecked; calculateDrawLine then yields no points.
struct Point {
    qint64 id;
    Value value;
};

// Points of a straight line from start to end (start id <= end id).
std::vector<Point> calculateDrawLine(const Point& start, const Point& end)
{
    // Both ends are included. For start (10, 4.0) and end (14, 2.0) the points are 4.0, 3.5, 3.0,
    // 2.5 and 2.0 at bars 10 to 14.
    std::vector<Point> points;
    // One end without a number makes the whole line empty; nothing is interpolated towards a
    // missing price.
    if (!start.value.isNumber() || !end.value.isNumber()) return points;
    const double s = start.value.toReal();
    const double e = end.value.toReal();
    const double d = std::fabs(s - e);
    const qint64 n = end.id - start.id;
    points.push_back({start.id, Value(s)});
    // With n of 0 or 1 the loop does not run, so there is no division by zero and just the two end
    // points come out.
    for (qint64 k = 1; k < n; ++k) {
        // The offset is added to the lower end in both directions, so a falling line counts down
        // through n - k. In the example above, k = 1 gives 2 + 2 * 3 / 4 = 3.5.
        const double v = s > e ? e + d * double(n - k) / double(n) : s + d * double(k) / double(n);
        points.push_back({start.id + k, Value(v)});
    }
    // The end price is stored as it is rather than computed, so rounding cannot shift it. When
    // both ends share a bar, this point comes last and wins.
    points.push_back({end.id, Value(e)});
    return points;
}

void setSlot(List& cells, qint64 i, Value v)
{
    // The list is never grown here. An index outside it means that a condition series and the slot
    // list differ in length, and the run fails instead of writing elsewhere.
    if (i < 0 || i >= qint64(cells.size())) fail(QStringLiteral("slot %1 out of range").arg(i));
    cells[size_t(i)] = std::move(v);
}

void writeLine(List& cells, const Point& start, const Point& end)
{
    // The ends are written before the line because calculateDrawLine returns nothing when either
    // price is not a number. A lone numeric end then still shows, and the slot of the other end is
    // reset to absent.
    setSlot(cells, start.id, realOrAbsent(start.value));
    setSlot(cells, end.id, realOrAbsent(end.value));
    for (const Point& p : calculateDrawLine(start, end)) setSlot(cells, p.id, p.value);
}

Value candle(const Value& open, const Value& high, const Value& low, const Value& close)
{
    // Takes open, high, low, close in that order, which differs from the parameter order of
    // DRAWKLINE. Called with empty values it gives a blank candle that still has all four keys.
    return makeMap({{QStringLiteral("Open"), open}, {QStringLiteral("High"), high},
                    {QStringLiteral("Low"), low}, {QStringLiteral("Close"), close}});
}

} // namespace

bool FormulaDraw::IsDrawFunction(const QString& name)
{
    // Built on the first call and reused afterwards. The lookup is case sensitive. ICON, CKLINE,
    // BACKGROUND, RGB and RGBA are methods of this class but not in the set, so the answer for
    // them is false.
    static const QSet<QString> names = {
        "STICKLINE", "DRAWTEXT", "SUPERDRAWTEXT", "DRAWLINE", "DRAWBAND", "DRAWKLINE", "DRAWKLINE1",
        "DRAWKLINE_IF", "DRAWCOLORKLINE", "PLOYLINE", "DRAWOVERLAYKLINE", "POLYLINE", "DRAWNUMBER",
        "DRAWNUMBER_FIX", "DRAWICON", "DRAWCHANNEL", "PARTLINE", "DRAWTEXT_FIX", "DRAWGBK", "DRAWTEXT_LINE",
        "DRAWRECTREL", "DRAWTEXTABS", "DRAWTEXTREL", "DRAWOVERLAYLINE", "FILLRGN", "FILLRGN2", "FILLTOPRGN",
        "FILLBOTTOMRGN", "FILLVERTICALRGN", "FLOATRGN", "DRAWSL", "DRAWGBK2", "DRAWGBK_DIV", "VERTLINE",
        "HORLINE", "TIPICON", "BUY", "SELL", "SELLSHORT", "BUYSHORT", "DRAWRECTREL_PRICE", "DRAWHORLINE_PRICE",
        "DRAWHORLINE_PRICEANDNUM", "DRAWHORLINE_PRICEANDNUM1", "DRAWRECTS", "DRAWLINE3", "DRAWTEXTS",
        "DRAWCOLORLINE", "DRAWRECTS1", "DRAWLINE1", "DRAWLINE0"};
    return names.contains(name);
}

// Prolongs, in place, the last drawn piece found below bound with the slope of its final two
// slots. The bound is exclusive. DRAWLINE and DRAWLINE1 pass the start of the newer line minus 2,
// so the scan meets what was drawn before that line and not the line itself.
void FormulaDraw::CalculateDrawDataExtendLine(List& cells, qint64 bound)
{
    // The bound goes negative when the newer line starts at bar 0 or 1; there is no room before it
    // to fill.
    if (bound < 0) return;
    const qint64 count = qint64(cells.size());
    const qint64 end = bound < count ? bound : count;
    qint64 s = -1;
    // Scans backwards for the last numeric slot, which is where the earlier piece ends.
    for (qint64 i = end - 1; i >= 0; --i) {
        if (cells[size_t(i)].isNumber()) {
            s = i;
            break;
        }
    }
    // Covers both no number found (-1) and a number in slot 0 alone. A slope needs a slot before
    // the last one.
    if (s <= 0) return;
    const Value a = cells[size_t(s - 1)];
    const Value b = cells[size_t(s)];
    // An isolated point has an absent neighbour and so no direction to continue in.
    if (!a.isNumber() || !b.isNumber()) return;
    const double x = a.toReal(), y = b.toReal();
    for (qint64 k = s + 1; k < end; ++k) {
        // Counts steps from slot s - 1, hence the + 1. With 5 in slot 3 and 4 in slot 4, slot 5
        // gets 5 - 1 * 2 = 3, slot 6 gets 2 and slot 7 gets 1.
        const double v = x - (x - y) * double(k - s + 1);
        // The extension ends at the first negative value, and the slots after it keep what they
        // had. Zero is still written.
        if (v < 0) break;
        cells[size_t(k)] = Value(v);
    }
}

// ---- lines ------------------------------------------------------------------------

Value FormulaDraw::DRAWLINE(const Value& c1, const Value& p1, const Value& c2, const Value& p2, qint64 expand) const
{
    // Both conditions must be series, while the prices are tested further down and merely lead to
    // an empty drawing.
    const qsizetype n1 = seriesLength(c1, "DRAWLINE");
    const qsizetype n2 = seriesLength(c2, "DRAWLINE");
    // An empty first condition gives a map without any keys, not even a draw type, so a reader of
    // the result cannot count on one.
    if (n1 == 0) return Value::map();
    auto makeRecord = [&](List cells) {
        return makeMap({{kDrawData, Value::list(std::move(cells))}, {kDrawType, QStringLiteral("DRAWLINE")},
                        {QStringLiteral("Expand"), Value(expand)}});
    };
    // Prices have to be series here; a constant price gives the normal record with one absent slot
    // per bar.
    if (!p1.isList() || !p2.isList()) return makeRecord(List(size_t(barCount())));
    // The slots cover the longer condition, but the loop stops at the shorter one, so the
    // remaining slots stay absent.
    List cells(static_cast<size_t>(std::max(n1, n2)));
    std::optional<Point> start, end;
    const qsizetype limit = std::min(n1, n2);
    for (qsizetype i = 0; i < limit; ++i) {
        const Value ci1 = c1.at(i), ci2 = c2.at(i);
        if (!start) {
            // The end is not tested on the bar that sets the start, so a line spans at least two
            // bars.
            if (truthy(ci1)) start = Point{i, p1.at(i)};
        } else if (!end) {
            // The end is tested first: if both conditions hold on this bar the line is completed,
            // and otherwise a repeated start condition moves the start forward.
            if (truthy(ci2)) end = Point{i, p2.at(i)};
            else if (truthy(ci1)) start = Point{i, p1.at(i)};
        } else {
            // While a line is complete, a further end signal stretches it from the same start, and
            // it takes priority over a new start on the same bar.
            if (presentNotZero(ci2)) {
                end = Point{i, p2.at(i)};
            } else if (truthy(ci1)) {
                writeLine(cells, *start, *end);
                // Runs after the line is written and before start is replaced, because the bound
                // depends on the old start. It fills the gap after the previous line, up to but
                // not including start - 2.
                if (expand == 1) CalculateDrawDataExtendLine(cells, start->id - 2);
                start = Point{i, p1.at(i)};
                end.reset();
            }
        }
        // Redrawn on each bar while the line is complete. This overwrites the slots of a shorter
        // earlier version, and a line still open after the last bar is already in the result.
        if (start && end) writeLine(cells, *start, *end);
    }
    return makeRecord(std::move(cells));
}

// Unlike DRAWLINE, the first end after a start closes the line, and a repeated start condition
// does not move the start. With c1 true at bars 2 and 4 and c2 true at 7 and 9, the line runs from
// 2 to 7 and bar 9 is ignored because no start is open.
Value FormulaDraw::DRAWLINE1(const Value& c1, const Value& p1, const Value& c2, const Value& p2, qint64 expand) const
{
    const qsizetype n1 = seriesLength(c1, "DRAWLINE1");
    const qsizetype n2 = seriesLength(c2, "DRAWLINE1");
    if (n1 == 0) return Value::map();
    auto makeRecord = [&](List cells) {
        return makeMap({{kDrawData, Value::list(std::move(cells))}, {kDrawType, QStringLiteral("DRAWLINE1")},
                        {QStringLiteral("Expand"), Value(expand)}});
    };
    if (!p1.isList() || !p2.isList()) return makeRecord(List(size_t(barCount())));
    List cells(static_cast<size_t>(std::max(n1, n2)));
    std::optional<Point> start;
    const qsizetype limit = std::min(n1, n2);
    for (qsizetype i = 0; i < limit; ++i) {
        if (!start) {
            if (truthy(c1.at(i))) start = Point{i, p1.at(i)};
        } else if (truthy(c2.at(i))) {
            // The first condition is not looked at on the closing bar, so the next line can start
            // on the following bar at the earliest.
            writeLine(cells, *start, Point{i, p2.at(i)});
            // Needs start, so it comes before the reset. The scan stays below start - 2 and
            // therefore works on the tail of the previous line.
            if (expand == 1) CalculateDrawDataExtendLine(cells, start->id - 2);
            start.reset();
        }
    }
    return makeRecord(std::move(cells));
}

// Nothing is interpolated here: each selected bar stands alone and carries its two prices as value
// and value2.
Value FormulaDraw::DRAWLINE0(const Value& c1, const Value& p1, const Value& c2, const Value& p2,
                             const Value& color) const
{
    const qsizetype n1 = seriesLength(c1, "DRAWLINE0");
    // Called for its check alone: it fails if the second condition is not a series, and the length
    // is not needed.
    seriesLength(c2, "DRAWLINE0");
    if (n1 == 0) return Value::map();
    // Sized by the bars and not by the condition. A condition longer than that fails in setSlot
    // once it selects a bar beyond the last slot.
    List cells(static_cast<size_t>(barCount()));
    auto makeRecord = [&](List s) {
        return makeMap({{kDrawData, Value::list(std::move(s))}, {kDrawType, QStringLiteral("DRAWLINE0")},
                        {QStringLiteral("color"), color}});
    };
    if (!p1.isList() || !p2.isList()) return makeRecord(std::move(cells));
    for (qsizetype i = 0; i < n1; ++i) {
        const Value a = c1.at(i), b = c2.at(i), x = p1.at(i), y = p2.at(i);
        if (a.isAbsent() || b.isAbsent() || x.isAbsent() || y.isAbsent()) continue;
        // Both conditions have to equal 1; another non-zero number such as 2 does not select the
        // bar.
        if (equalsNumber(a, 1) && equalsNumber(b, 1))
            setSlot(cells, i, makeMap({{QStringLiteral("value"), x}, {QStringLiteral("value2"), y}}));
    }
    return makeRecord(std::move(cells));
}

// A constant price gives a level line, switched on by the condition. A price series gives a
// connected line whose vertices are the selected bars and whose gaps are interpolated.
Value FormulaDraw::POLYLINE(const Value& cond, const Value& price) const
{
    List cells;
    if (price.isNumber()) {
        if (cond.isNumber()) {
            // A constant condition that is not true leaves the list empty instead of giving one
            // absent slot per bar.
            if (truthy(cond)) cells.assign(size_t(barCount()), price);
        } else if (cond.isList()) {
            const qsizetype n = cond.length();
            cells.resize(size_t(n));
            bool on = false;
            for (qsizetype i = 0; i < n; ++i) {
                // The switch latches: from the first bar where the condition holds, the price is
                // written up to the end, even if the condition is false again later.
                if (!on && truthy(cond.at(i))) on = true;
                if (on) cells[size_t(i)] = price;
            }
        }
        return record(Value::list(std::move(cells)), QStringLiteral("POLYLINE"));
    }
    const qsizetype n = price.length();
    // A negative length marks a value that has no items to read.
    if (n < 0) fail(QStringLiteral("POLYLINE: price is not a series"));
    if (cond.isNumber() && !truthy(cond)) return record(Value::list(), QStringLiteral("POLYLINE"));
    cells.resize(size_t(n));
    std::optional<Point> last;
    // The first vertex is just remembered; slots are written once a second one arrives, so a
    // single selected bar draws nothing. With prices 10 at bar 2 and 14 at bar 6, slots 2 to 6 get
    // 10, 11, 12, 13 and 14.
    auto addPoint = [&](qsizetype i) {
        const Point p{i, price.at(i)};
        if (last) {
            for (const Point& q : calculateDrawLine(*last, p)) setSlot(cells, q.id, q.value);
        }
        last = p;
    };
    if (cond.isNumber()) {
        // Bars without a numeric price are skipped and not treated as breaks, so the line runs
        // straight across them.
        for (qsizetype i = 0; i < n; ++i)
            if (price.at(i).isNumber()) addPoint(i);
    } else {
        const qsizetype cn = cond.length();
        if (cn < 0) fail(QStringLiteral("POLYLINE: condition is not a series"));
        const qsizetype limit = std::min(n, cn);
        for (qsizetype i = 0; i < limit; ++i) {
            const Value c = cond.at(i);
            // The first vertex and the later ones use different tests. Both reject a numeric zero,
            // but presentNotZero accepts any other present value, so the two calls should not be
            // merged without checking non-numeric conditions.
            const bool holds = last ? truthy(c) : presentNotZero(c);
            if (holds && price.at(i).isNumber()) addPoint(i);
        }
    }
    return record(Value::list(std::move(cells)), QStringLiteral("POLYLINE"));
}

// The arguments are the data series followed by pairs of condition and colour. For each bar the
// first pair whose condition holds decides the colour, so the order of the pairs matters.
Value FormulaDraw::PARTLINE(const List& args) const
{
    // Without one complete pair there is nothing to colour. The test also guards the read of
    // args[0].
    if (args.size() < 3) return record(Value::list(), QStringLiteral("PARTLINE"));
    const Value& data = args[0];
    const qsizetype n = seriesLength(data, "PARTLINE");
    List cells;
    cells.reserve(size_t(n));
    // Each slot starts as a map with both keys absent, so unselected bars have the same shape as
    // coloured ones.
    for (qsizetype i = 0; i < n; ++i)
        cells.push_back(makeMap({{QStringLiteral("Value"), Value()}, {QStringLiteral("RGB"), Value()}}));
    for (qsizetype i = 0; i < n; ++i) {
        const Value v = data.at(i);
        if (!v.isNumber()) continue;
        // The bound k + 1 leaves out a trailing condition that has no colour.
        for (size_t k = 1; k + 1 < args.size(); k += 2) {
            const Value& c = args[k];
            bool holds = false;
            // A condition series shorter than the data counts as false past its end, while a
            // numeric condition applies to the whole series.
            if (c.isList()) holds = i < c.length() && truthy(c.at(i));
            else if (c.isNumber()) holds = truthy(c);
            if (!holds) continue;
            // A colour that is not truthy leaves the slot blank, yet the search still ends. An
            // early pair can thus hide a part that a later pair would have coloured.
            if (truthy(args[k + 1]))
                cells[size_t(i)] = makeMap({{QStringLiteral("Value"), v}, {QStringLiteral("RGB"), args[k + 1]}});
            break;
        }
    }
    return record(Value::list(std::move(cells)), QStringLiteral("PARTLINE"));
}

// Expressed through PARTLINE by building the opposite of the condition as a second one. The
// condition 1, 0, 1 becomes 0, 1, 0, so the bars get color1, color0, color1.
Value FormulaDraw::DRAWCOLORLINE(const Value& cond, const Value& data, const Value& color1, const Value& color0) const
{
    const qsizetype n = seriesLength(cond, "DRAWCOLORLINE");
    List flipped(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        const Value c = cond.at(i);
        // Just exact 0 and 1 are flipped. Any other item stays absent here, so color0 cannot apply
        // to it, though PARTLINE may still accept it for color1 through the original condition.
        if (equalsNumber(c, 0)) flipped[size_t(i)] = Value(qint64(1));
        else if (equalsNumber(c, 1)) flipped[size_t(i)] = Value(qint64(0));
    }
    return PARTLINE({data, cond, color1, Value::list(std::move(flipped)), color0});
}

Value FormulaDraw::DRAWSL(const Value& cond, const Value& price, const Value& slope, const Value& length,
                          const Value& direct) const
{
    const qsizetype n = seriesLength(cond, "DRAWSL");
    // Two parallel lists: a price in data has its line settings at the same index in option, and
    // both stay absent for the other bars.
    List data(static_cast<size_t>(n)), option(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        if (!presentNotZero(cond.at(i))) continue;
        Value v;
        if (price.isNumber()) v = price;
        else if (price.isList() && i < price.length() && price.at(i).isNumber()) v = price.at(i);
        // Without a numeric price neither list is filled, which keeps the two in step.
        if (v.isAbsent()) continue;
        data[size_t(i)] = v;
        option[size_t(i)] = makeMap({{QStringLiteral("Slope"), slope}, {QStringLiteral("Length"), length},
                                     {QStringLiteral("Direct"), direct}});
    }
    return record(makeMap({{QStringLiteral("Data"), Value::list(std::move(data))},
                           {QStringLiteral("Option"), Value::list(std::move(option))}}),
                  QStringLiteral("DRAWSL"));
}

Value FormulaDraw::HORLINE(const Value& cond, const Value& price, const Value& type, const Value& extend) const
{
    const qsizetype n = seriesLength(cond, "HORLINE");
    List data(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        if (!truthy(cond.at(i))) continue;
        if (price.isNumber()) data[size_t(i)] = price;
        else if (price.isList() && i < price.length() && price.at(i).isNumber()) data[size_t(i)] = price.at(i);
    }
    return record(makeMap({{QStringLiteral("Data"), Value::list(std::move(data))},
                           {QStringLiteral("LineType"), type},
                           {QStringLiteral("Extend"), extend}}),
                  QStringLiteral("HORLINE"));
}

Value FormulaDraw::VERTLINE(const Value& cond, const Value& type) const
{
    const qsizetype n = seriesLength(cond, "VERTLINE");
    List data(static_cast<size_t>(n));
    // Each slot gets an integer 0 or 1, so unlike in HORLINE an unselected bar is 0 and not
    // absent.
    for (qsizetype i = 0; i < n; ++i) data[size_t(i)] = Value(qint64(truthy(cond.at(i)) ? 1 : 0));
    return record(makeMap({{QStringLiteral("Data"), Value::list(std::move(data))}, {QStringLiteral("LineType"), type}}),
                  QStringLiteral("VERTLINE"));
}

Value FormulaDraw::STICKLINE(const Value& cond, const Value& p1, const Value& p2, const Value& width,
                             const Value& type) const
{
    Value w = width;
    // A negative width falls back to 3. Zero, NaN and non-numeric widths go into the record
    // unchanged.
    if (w.isNumber() && w.toReal() < 0) w = Value(qint64(3));
    // Builds one stick. Each end may be a constant or a series on its own, and the slot stays
    // absent unless both ends are numbers for this bar.
    auto fill = [&](qsizetype i) -> Value {
        Value a, b;
        if (p1.isNumber()) a = p1;
        else if (p1.isList()) a = p1.at(i);
        else return Value();
        if (p2.isNumber()) b = p2;
        else if (p2.isList()) b = p2.at(i);
        else return Value();
        if (!a.isNumber() || !b.isNumber()) return Value();
        return makeMap({{QStringLiteral("Value"), a}, {QStringLiteral("Value2"), b}});
    };
    List cells;
    if (cond.isList()) {
        const qsizetype n = cond.length();
        cells.resize(size_t(n));
        for (qsizetype i = 0; i < n; ++i) {
            const Value c = cond.at(i);
            // Series items must be numbers as well as truthy, so a text item does not select a
            // bar.
            if (c.isNumber() && truthy(c)) cells[size_t(i)] = fill(i);
        }
    } else if (truthy(cond)) {
        // A constant true condition draws a stick for each bar; a false one leaves the list empty.
        const qsizetype n = barCount();
        cells.resize(size_t(n));
        for (qsizetype i = 0; i < n; ++i) cells[size_t(i)] = fill(i);
    }
    return makeMap({{kDrawData, Value::list(std::move(cells))}, {kDrawType, QStringLiteral("STICKLINE")},
                    {QStringLiteral("Width"), w}, {QStringLiteral("Type"), type}});
}

Value FormulaDraw::DRAWOVERLAYLINE(const Value& data, const Value& mainData, const Value& title) const
{
    Value dd = makeMap({{QStringLiteral("Data"), data}, {QStringLiteral("MainData"), mainData}});
    // The key is left out completely for a title that is not a text.
    if (title.isText()) dd.fields().set(QStringLiteral("Title"), title);
    return record(dd, QStringLiteral("DRAWOVERLAYLINE"));
}

// ---- texts and numbers --------------------------------------------------------------

namespace {
// Price of a selected bar for the text functions.
Value textPrice(const Value& price, qsizetype i)
{
    // A fixed position is returned as the text itself, so the slot of a selected bar can hold TOP
    // or BOTTOM in place of a number.
    if (price.isNumber() || isFixedPosition(price)) return price;
    if (price.isList()) {
        const Value v = price.at(i);
        return v.isNumber() ? v : Value();
    }
    const Value v = price.at(i); // a text reads by character; absent fails
    return v.isNumber() ? v : Value();
}
} // namespace

Value FormulaDraw::DRAWTEXT(const Value& cond, const Value& price, const Value& text) const
{
    Value rec = makeMap({{kDrawData, Value::list()}, {kDrawType, QStringLiteral("DRAWTEXT")}, {QStringLiteral("Text"), text}});
    // Stays -1 for a constant condition that is not true and for other kinds of value. These, like
    // an empty series, return the record with an empty data list and without FixedPosition.
    qsizetype n = -1;
    if (cond.isList()) n = cond.length();
    else if (cond.isNumber() && truthy(cond)) n = barCount();
    if (n <= 0) return rec;
    if (isFixedPosition(price)) rec.fields().set(QStringLiteral("FixedPosition"), price);
    List cells(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        // The constant case was already decided when n was set, so each bar counts as selected
        // there.
        const bool selected = cond.isList() ? truthyNotNaN(cond.at(i)) : true;
        if (selected) cells[size_t(i)] = textPrice(price, i);
    }
    rec.fields().set(kDrawData, Value::list(std::move(cells)));
    return rec;
}

// Differs from DRAWTEXT in that each bar can have its own text: the slot holds the price and the
// text together, and not the price alone.
Value FormulaDraw::DRAWTEXTS(const Value& cond, const Value& price, const Value& texts) const
{
    Value rec = record(Value::list(), QStringLiteral("DRAWTEXTS"));
    qsizetype n = -1;
    if (cond.isList()) n = cond.length();
    else if (cond.isNumber() && truthy(cond)) n = barCount();
    if (n <= 0) return rec;
    if (isFixedPosition(price)) rec.fields().set(QStringLiteral("FixedPosition"), price);
    List cells;
    cells.reserve(size_t(n));
    // Bars that are not selected or have no price keep this blank map, so a reader finds both keys
    // in each slot.
    for (qsizetype i = 0; i < n; ++i)
        cells.push_back(makeMap({{QStringLiteral("value"), Value()}, {QStringLiteral("text"), Value()}}));
    for (qsizetype i = 0; i < n; ++i) {
        const bool selected = cond.isList() ? truthyNotNaN(cond.at(i)) : true;
        if (!selected) continue;
        const Value p = textPrice(price, i);
        if (p.isAbsent()) continue;
        // The text is read after the price check, so texts is not accessed for bars that draw
        // nothing.
        cells[size_t(i)] = makeMap({{QStringLiteral("value"), p}, {QStringLiteral("text"), texts.at(i)}});
    }
    rec.fields().set(kDrawData, Value::list(std::move(cells)));
    return rec;
}

// The draw type comes from the caller, so the same body can serve functions that differ just in
// how the point is understood.
Value FormulaDraw::DRAWTEXTABS(const Value& x, const Value& y, const Value& text, const QString& type) const
{
    Value dd = makeMap({{QStringLiteral("Point"), makeMap({{QStringLiteral("X"), x}, {QStringLiteral("Y"), y}})}});
    if (text.isText()) dd.fields().set(QStringLiteral("Text"), text);
    else if (text.isList() && text.length() > 0) dd.fields().set(QStringLiteral("Text"), text.at(0));
    return record(dd, type);
}

Value FormulaDraw::DRAWNUMBER(const Value& cond, const Value& price, const Value& number) const
{
    // A constant condition gives one slot per bar even when it is false; the slots are then all
    // absent.
    const qsizetype n = cond.isList() ? cond.length() : barCount();
    List values(static_cast<size_t>(n)), texts(static_cast<size_t>(n));
    Value dd = makeMap({{QStringLiteral("Value"), Value()}, {QStringLiteral("Text"), Value()}});
    Value rec = record(dd, QStringLiteral("DRAWNUMBER"));
    if (!price.isList() && isFixedPosition(price)) rec.fields().set(QStringLiteral("FixedPosition"), price);
    // A constant integer is formatted once here. A constant real is left for toText in numberItem,
    // whereas reals in a series go through formatTwoDecimals, so the same number can print
    // differently in the two forms.
    const Value single = number.isInt() ? Value(formatInt(number.toInt())) : number;
    auto priceItem = [&](qsizetype i) -> Value {
        Value v;
        if (!price.isList()) v = price;
        else if (price.length() > 0) v = price.at(i);
        // Comes before the number check, which would otherwise reject the position text.
        if (isFixedPosition(v) && !price.isList()) return Value(); // the text says where; no price
        // Reached for selected bars alone, so a wrong price kind goes unnoticed if the condition
        // never holds. An absent price is accepted and leaves the value empty while the text is
        // still set.
        if (!v.isAbsent() && !v.isNumber()) fail(QStringLiteral("DRAWNUMBER: price is not a number"));
        return v;
    };
    auto numberItem = [&](qsizetype i) -> Value {
        if (!number.isList()) return Value(single.isText() ? single.text() : single.toText());
        // An empty number series gives an absent text instead of reading past its end.
        if (number.length() <= 0) return Value();
        const Value v = number.at(i);
        if (v.isInt()) return Value(formatInt(v.toInt()));
        if (v.isReal()) return Value(formatTwoDecimals(v.toReal()));
        return Value(v.toText());
    };
    auto fillSlot = [&](qsizetype i) {
        values[size_t(i)] = priceItem(i);
        texts[size_t(i)] = numberItem(i);
    };
    if (cond.isList()) {
        for (qsizetype i = 0; i < n; ++i)
            if (presentNotZero(cond.at(i))) fillSlot(i);
    } else if (cond.isNumber() && truthy(cond)) {
        for (qsizetype i = 0; i < n; ++i) fillSlot(i);
    }
    // rec was built from dd before the lists existed, so they reach the result through dd and the
    // value inside rec sharing one map. Keep that in mind when changing how either is created.
    dd.fields().set(QStringLiteral("Value"), Value::list(std::move(values)));
    dd.fields().set(QStringLiteral("Text"), Value::list(std::move(texts)));
    return rec;
}

Value FormulaDraw::DRAWHORLINE_PRICE(const Value& price, const Value& color) const
{
    // Colour 0 stands for no colour and is passed on as absent.
    const Value c = equalsNumber(color, 0) ? Value() : color;
    return record(makeMap({{QStringLiteral("Price"), price}, {QStringLiteral("Color"), c}}),
                  QStringLiteral("DRAWHORLINE_PRICE"));
}

namespace {
// Selection and price rules shared by the two DRAWHORLINE_PRICEANDNUM functions.
template <typename Fill>
List priceAndNumSlots(const Value& cond, const Value& price, qsizetype barCount, Fill fill)
{
    // The result has one slot per condition item, or one per bar for a constant. fill is called
    // for selected bars with a numeric price and decides what the slot holds.
    const qsizetype n = cond.isList() ? cond.length() : barCount;
    List cells(static_cast<size_t>(n));
    auto priceAt = [&](qsizetype i) -> Value {
        if (price.isNumber()) return price;
        // Past the end of a shorter price series the price counts as absent, and the bar is
        // skipped.
        if (i < price.length() && price.at(i).isNumber()) return price.at(i);
        return Value();
    };
    if (cond.isList() && (price.isList() || price.isNumber())) {
        for (qsizetype i = 0; i < n; ++i) {
            if (!truthy(cond.at(i))) continue;
            const Value p = priceAt(i);
            if (!p.isAbsent()) cells[size_t(i)] = fill(i, p);
        }
    } else if (cond.isNumber() && truthy(cond) && (price.isList() || price.isNumber())) {
        for (qsizetype i = 0; i < n; ++i) {
            const Value p = priceAt(i);
            if (!p.isAbsent()) cells[size_t(i)] = fill(i, p);
        }
    }
    return cells;
}

// The slots of DRAWHORLINE_PRICEANDNUM under the rules above. Only numbers are written, so
// they are held as a series: a long history builds no value per bar.
SeriesPtr priceSlots(const Value& cond, const Value& price, qsizetype barCount)
{
    // The selection must stay in step with priceAndNumSlots; what differs is that prices go
    // straight into a series.
    const qsizetype n = cond.isList() ? cond.length() : barCount;
    SeriesPtr cells = Series::make(size_t(n));
    if (!price.isList() && !price.isNumber()) return cells;
    // These pointers are null when the list is not stored as a series, and the code below then
    // reads item by item through Value.
    const Series* cs = cond.series();
    const Series* ps = price.series();
    const seriesmath::Num constant = seriesmath::numOf(price);
    const qsizetype priceLength = price.isList() ? price.length() : 0;
    const auto write = [&](qsizetype i) {
        if (price.isNumber()) {
            seriesmath::put(*cells, size_t(i), constant);
        } else if (i < priceLength) {
            if (ps) {
                // Copies the tag together with the word, so an integer stays an integer and an
                // empty item stays empty, without building a Value.
                cells->setRaw(size_t(i), ps->tags()[i], ps->words()[i]);
            } else if (const Value p = price.at(i); p.isNumber()) {
                cells->set(size_t(i), p);
            }
        }
    };
    if (cond.isList()) {
        for (qsizetype i = 0; i < n; ++i)
            if (cs ? seriesmath::itemOf(*cs, size_t(i)).truth() : truthy(cond.at(i))) write(i);
    } else if (cond.isNumber() && truthy(cond)) {
        for (qsizetype i = 0; i < n; ++i) write(i);
    }
    return cells;
}
} // namespace

Value FormulaDraw::DRAWHORLINE_PRICEANDNUM(const Value& cond, const Value& price, const Value& lineType,
                                           const Value& count) const
{
    return record(makeMap({{QStringLiteral("Data"), Value(priceSlots(cond, price, barCount()))},
                           {QStringLiteral("LineType"), lineType},
                           {QStringLiteral("Count"), count}}),
                  QStringLiteral("DRAWHORLINE_PRICEANDNUM"));
}

Value FormulaDraw::DRAWHORLINE_PRICEANDNUM1(const Value& cond, const Value& price, const Value& lineType,
                                            const Value& count) const
{
    List cells = priceAndNumSlots(cond, price, barCount(), [&count](qsizetype i, const Value& p) {
        // The count is 0 for bars past the end of a count series or for a count that is neither
        // list nor number. An absent item inside the series is passed on as absent and not turned
        // into 0.
        Value c(qint64(0));
        if (count.isList()) {
            if (i < count.length()) c = count.at(i);
        } else if (count.isNumber()) {
            c = count;
        }
        return makeMap({{QStringLiteral("value"), p}, {QStringLiteral("count"), c}});
    });
    return record(makeMap({{QStringLiteral("Data"), Value::list(std::move(cells))},
                           {QStringLiteral("LineType"), lineType}}),
                  QStringLiteral("DRAWHORLINE_PRICEANDNUM1"));
}

// ---- icons ------------------------------------------------------------------------

qint64 FormulaDraw::iconId(const Value& icon)
{
    // Accepts a number as text with or without the ICO marker: ICO13 and 13 both give 13. The
    // marker is case sensitive, and just its first occurrence is removed.
    if (icon.isText()) {
        QString s = icon.text();
        const qsizetype at = s.indexOf(QLatin1String("ICO"));
        if (at >= 0) s.remove(at, 3);
        bool ok = false;
        const qint64 id = s.toLongLong(&ok, 10);
        // Also reached when nothing is left after the marker is removed, since an empty text is no
        // number.
        if (!ok) fail(QStringLiteral("For input string: \"") + s + QStringLiteral("\""));
        return id;
    }
    if (icon.isNumber()) return truncToInt(icon);
    // The function has no return after this point, so it depends on fail not returning.
    fail(QStringLiteral("icon is neither a text nor a number"));
}

Value FormulaDraw::DRAWICON(const Value& cond, const Value& price, const Value& icon) const
{
    // The icon is resolved before any slot is filled, so an invalid icon fails the call even if no
    // bar is selected.
    const QString symbol = FormulaResource::iconSymbol(iconId(icon));
    // Only numbers are written, so the slots are a series.
    SeriesPtr cells = Series::make(size_t(barCount()));
    // The slots follow the bars while the condition may be longer, so each write through this
    // helper is checked first.
    const auto slot = [&cells](qsizetype i, const Value& v) {
        if (i < 0 || i >= qint64(cells->size())) fail(QStringLiteral("slot %1 out of range").arg(i));
        cells->set(size_t(i), v);
    };
    // An empty condition series skips the selection and leaves each slot empty; the record is
    // still complete.
    if (cond.length() != 0) {
        if (cond.isList()) {
            const qsizetype n = cond.length();
            const Series* cs = cond.series();
            const Series* ps = price.series();
            for (qsizetype i = 0; i < n; ++i) {
                if (cs) {
                    const size_t k = size_t(i);
                    // Works out the truth of a series item without building a Value: an integer
                    // counts if it is not 0, a real if it is present and not 0. NaN counts as
                    // true.
                    const bool t = cs->isInt(k) ? cs->integer(k) != 0
                                                : cs->present(k) && (cs->real(k) != 0.0 || std::isnan(cs->real(k)));
                    if (!t) continue;
                } else if (!truthy(cond.at(i))) {
                    continue;
                }
                if (price.isNumber()) {
                    slot(i, price);
                } else if (ps) {
                    // With a condition series, a selected bar beyond the price series is an error.
                    // The constant condition further down skips such bars instead.
                    if (i >= qsizetype(ps->size())) fail(QStringLiteral("index %1 out of range").arg(i));
                    // An empty price leaves the slot empty. The slot range is checked after this,
                    // so an empty price past the last bar does not fail.
                    if (ps->present(size_t(i))) {
                        if (i >= qsizetype(cells->size())) fail(QStringLiteral("slot %1 out of range").arg(i));
                        cells->setRaw(size_t(i), ps->tags()[i], ps->words()[i]);
                    }
                } else {
                    const Value p = price.at(i);
                    if (p.isNumber()) slot(i, p);
                }
            }
        } else if (cond.isNumber() && truthy(cond)) {
            for (qsizetype i = 0; i < qsizetype(cells->size()); ++i) {
                // Here the loop is bounded by the slots themselves, so no range check is needed
                // before the write.
                if (price.isNumber()) cells->set(size_t(i), price);
                else if (price.isList() && i < price.length() && price.at(i).isNumber()) cells->set(size_t(i), price.at(i));
            }
        }
    }
    return makeMap({{kDrawData, Value(std::move(cells))}, {kDrawType, QStringLiteral("DRAWICON")},
                    {QStringLiteral("Icon"), makeMap({{QStringLiteral("Symbol"), symbol}})},
                    {QStringLiteral("IconType"), icon}});
}

Value FormulaDraw::ICON(const Value& position, const Value& icon) const
{
    const QString symbol = FormulaResource::iconSymbol(iconId(icon));
    SeriesPtr cells = Series::make(size_t(barCount()));
    // Position 0 places the icon at the low of each bar and 1 at the high. Any other position
    // gives a record whose slots are all empty.
    const bool low = equalsNumber(position, 0);
    const bool high = equalsNumber(position, 1);
    if (low || high) {
        const auto& b = bars();
        // Runs over bars() while the slots were sized by barCount(), so the two have to agree.
        for (size_t i = 0; i < b.size(); ++i) cells->setReal(i, low ? b[i].Low : b[i].High);
    }
    return makeMap({{kDrawData, Value(std::move(cells))}, {kDrawType, QStringLiteral("ICON")},
                    {QStringLiteral("Icon"), makeMap({{QStringLiteral("Symbol"), symbol}})}});
}

Value FormulaDraw::TIPICON(const Value& cond, const Value& price, const Value& icon, const Value& text) const
{
    const QString symbol = FormulaResource::iconSymbol(iconId(icon));
    // The slot count follows the condition here, not the bars as in DRAWICON. A condition that is
    // neither a series nor a true number leaves the list empty.
    List cells;
    if (cond.isList()) {
        const qsizetype n = cond.length();
        cells.resize(size_t(n));
        for (qsizetype i = 0; i < n; ++i) {
            if (!truthy(cond.at(i))) continue;
            const Value p = price.isNumber() ? price : price.at(i);
            // A selected bar whose price is not a number stays absent.
            if (p.isNumber()) cells[size_t(i)] = p;
        }
    } else if (cond.isNumber() && truthy(cond)) {
        const qsizetype n = barCount();
        cells.resize(size_t(n));
        for (qsizetype i = 0; i < n; ++i) {
            if (price.isNumber()) cells[size_t(i)] = price;
            else if (price.isList() && i < price.length() && price.at(i).isNumber()) cells[size_t(i)] = price.at(i);
        }
    }
    return makeMap({{kDrawData, Value::list(std::move(cells))}, {kDrawType, QStringLiteral("TIPICON")},
                    {QStringLiteral("Icon"), makeMap({{QStringLiteral("Symbol"), symbol}})},
                    {QStringLiteral("IconType"), icon}, {QStringLiteral("Text"), text}});
}

// ---- candles, rectangles, backgrounds ---------------------------------------------

Value FormulaDraw::DRAWKLINE(const Value& high, const Value& open, const Value& low, const Value& close) const
{
    const qsizetype nh = seriesLength(high, "DRAWKLINE"), no = seriesLength(open, "DRAWKLINE");
    const qsizetype nl = seriesLength(low, "DRAWKLINE"), nc = seriesLength(close, "DRAWKLINE");
    // The longest series sets the slot count, but a candle needs all four prices. With lengths 5,
    // 5, 4 and 5 there are five slots, and the last one is blank.
    const qsizetype n = std::max({nh, no, nl, nc});
    List cells;
    cells.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        // The arguments are reordered here: the method takes high first, candle takes open first.
        if (i < nh && i < no && i < nl && i < nc) cells.push_back(candle(open.at(i), high.at(i), low.at(i), close.at(i)));
        else cells.push_back(candle({}, {}, {}, {}));
    }
    return record(Value::list(std::move(cells)), QStringLiteral("DRAWKLINE"));
}

Value FormulaDraw::DRAWKLINE_IF(const Value& cond, const Value& high, const Value& open, const Value& low,
                                const Value& close) const
{
    const qsizetype nk = seriesLength(cond, "DRAWKLINE_IF");
    const qsizetype nh = seriesLength(high, "DRAWKLINE_IF"), no = seriesLength(open, "DRAWKLINE_IF");
    const qsizetype nl = seriesLength(low, "DRAWKLINE_IF"), nc = seriesLength(close, "DRAWKLINE_IF");
    const qsizetype n = std::max({nk, nh, nl, nc});
    List cells;
    cells.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        // The length tests stand before the condition so that no series is read past its end.
        // Unselected bars get a blank candle, which keeps the index equal to the bar.
        if (i < nk && i < nh && i < no && i < nl && i < nc && truthy(cond.at(i)))
            cells.push_back(candle(open.at(i), high.at(i), low.at(i), close.at(i)));
        else cells.push_back(candle({}, {}, {}, {}));
    }
    return record(Value::list(std::move(cells)), QStringLiteral("DRAWKLINE_IF"));
}

Value FormulaDraw::DRAWOVERLAYKLINE(const Value& open, const Value& high, const Value& low, const Value& close) const
{
    const qsizetype no = seriesLength(open, "DRAWOVERLAYKLINE"), nh = seriesLength(high, "DRAWOVERLAYKLINE");
    const qsizetype nl = seriesLength(low, "DRAWOVERLAYKLINE"), nc = seriesLength(close, "DRAWOVERLAYKLINE");
    const qsizetype n = std::max({no, nh, nl, nc});
    const auto& b = bars();
    // Date and time are read from the bar with the same index, so no series may be longer than the
    // bar list.
    if (n > qsizetype(b.size())) fail(QStringLiteral("DRAWOVERLAYKLINE: series longer than the bar list"));
    List cells;
    cells.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        // Each slot has all six keys from the start. They are filled together or not at all: one
        // price that is not a number leaves the whole slot blank, date and time included.
        Value slot = makeMap({{QStringLiteral("Open"), Value()}, {QStringLiteral("High"), Value()},
                              {QStringLiteral("Low"), Value()}, {QStringLiteral("Close"), Value()},
                              {QStringLiteral("Date"), Value()}, {QStringLiteral("Time"), Value()}});
        if (i < no && i < nh && i < nl && i < nc) {
            const Value o = open.at(i), h = high.at(i), l = low.at(i), c = close.at(i);
            if (o.isNumber() && h.isNumber() && l.isNumber() && c.isNumber()) {
                Map& m = slot.fields();
                m.set(QStringLiteral("Open"), o);
                m.set(QStringLiteral("High"), h);
                m.set(QStringLiteral("Low"), l);
                m.set(QStringLiteral("Close"), c);
                m.set(QStringLiteral("Date"), b[size_t(i)].Date);
                m.set(QStringLiteral("Time"), b[size_t(i)].iHourMinuteTime);
            }
        }
        cells.push_back(slot);
    }
    return record(Value::list(std::move(cells)), QStringLiteral("DRAWOVERLAYKLINE"));
}

Value FormulaDraw::DRAWCOLORKLINE(const Value& cond, const Value& color, const Value& empty) const
{
    const auto& b = bars();
    auto barCandle = [&](size_t i) { return candle(b[i].Open, b[i].High, b[i].Low, b[i].Close); };
    List cells;
    if (cond.isList()) {
        // Uses the shorter of condition and bars, so neither is read past its end; the list can
        // therefore have fewer slots than there are bars.
        const size_t n = std::min(size_t(cond.length()), b.size());
        // An unselected bar is an absent slot here, not a blank candle as in DRAWKLINE_IF.
        for (size_t i = 0; i < n; ++i) cells.push_back(truthy(cond.at(qsizetype(i))) ? barCandle(i) : Value());
    } else if (truthy(cond)) {
        for (size_t i = 0; i < b.size(); ++i) cells.push_back(barCandle(i));
    }
    // IsEmptyBar is false just when the argument equals 0; any other value asks for hollow bars.
    return makeMap({{kDrawData, Value::list(std::move(cells))}, {kDrawType, QStringLiteral("DRAWCOLORKLINE")},
                    {QStringLiteral("IsEmptyBar"), !equalsNumber(empty, 0)}, {QStringLiteral("Color"), color}});
}

Value FormulaDraw::CKLINE(const Value& color, const Value& width, const Value& type, const Value& dots) const
{
    // Starts from default line settings that the arguments may replace. The keys sit directly in
    // this map, which has no draw type of its own.
    Value rec = makeMap({{QStringLiteral("Color"), color}, {QStringLiteral("LineWidth"), Value(qint64(1))},
                         {QStringLiteral("LineType"), Value(qint64(0))},
                         {QStringLiteral("LineDot"), Value::list({Value(qint64(3)), Value(qint64(3))})}});
    Map& m = rec.fields();
    // Zero, negative, NaN and non-numeric values keep the default.
    if (width.isNumber() && !width.isNaN() && width.toReal() > 0) m.set(QStringLiteral("LineWidth"), width);
    if (type.isNumber() && !type.isNaN() && type.toReal() > 0) m.set(QStringLiteral("LineType"), type);
    if (truthy(dots)) {
        // Numeric items of the comma list; anything else is left out.
        List dotted;
        for (const QString& part : dots.toText().split(QLatin1Char(','))) {
            bool ok = false;
            const double d = part.trimmed().toDouble(&ok);
            // Text such as inf or nan can parse as a double, hence the extra finite test. The list
            // 5,x,2 gives 5 and 2.
            if (ok && std::isfinite(d)) dotted.emplace_back(d);
        }
        // Stored under its own key, so the default LineDot stays in the record beside it. If no
        // part is numeric the key is left out.
        if (!dotted.empty()) m.set(QStringLiteral("LineDotted"), Value::list(std::move(dotted)));
    }
    List data;
    // Each bar adds its high and low, with no selection by a condition.
    for (const HistoryData& b : bars())
        data.push_back(makeMap({{QStringLiteral("High"), b.High}, {QStringLiteral("Low"), b.Low}}));
    m.set(QStringLiteral("Data"), Value::list(std::move(data)));
    return rec;
}

Value FormulaDraw::DRAWRECTS(const Value& cond, const Value& p1, const Value& p2, const Value& count,
                             const Value& border) const
{
    // The slots are nested one level deeper than in most records: the draw data is a map with the
    // list under Data.
    auto makeRecord = [&](List cells) {
        return makeMap({{kDrawData, makeMap({{QStringLiteral("Data"), Value::list(std::move(cells))}})},
                        {kDrawType, QStringLiteral("DRAWRECTS")}, {QStringLiteral("BorderColor"), border}});
    };
    // Bad inputs still give the normal record, with one absent slot per bar.
    if (cond.isAbsent() || !p1.isList() || !p2.isList() || p1.length() != p2.length())
        return makeRecord(List(size_t(barCount())));
    if (!cond.isList()) return makeRecord(List(size_t(barCount())));
    const qsizetype n = cond.length();
    List cells(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        // Checking p1 is enough for both prices, because unequal lengths were turned away above.
        if (!truthy(cond.at(i)) || i >= p1.length()) continue;
        const Value a = p1.at(i), b = p2.at(i);
        if (!a.isNumber() || !b.isNumber()) continue;
        Value c(qint64(0));
        if (count.isList()) {
            if (i < count.length()) c = count.at(i);
        } else if (count.isNumber()) {
            c = count;
        }
        // The two prices keep the order in which they were given; they are not sorted into low and
        // high.
        cells[size_t(i)] = makeMap({{QStringLiteral("value"), a}, {QStringLiteral("value2"), b}, {QStringLiteral("count"), c}});
    }
    return makeRecord(std::move(cells));
}

Value FormulaDraw::DRAWRECTS1(const Value& cond, const Value& length, const Value& border) const
{
    const qsizetype n = seriesLength(cond, "DRAWRECTS1");
    if (n == 0) return Value::map();
    // Sized by the bars, so a longer condition fails in setSlot if it selects a bar beyond the
    // last one.
    List cells(static_cast<size_t>(barCount()));
    std::vector<double> highs, lows;
    // The extreme search takes plain columns, so highs and lows are copied out once before the
    // loop.
    for (const HistoryData& b : bars()) {
        highs.push_back(b.High);
        lows.push_back(b.Low);
    }
    if (length.isList() || length.isNumber()) {
        for (qsizetype i = 0; i < n; ++i) {
            const Value c = cond.at(i);
            // Just an exact 1 selects a bar; other non-zero numbers are ignored.
            if (!equalsNumber(c, 1)) continue;
            Value len = length.isList() ? length.at(i) : length;
            if (len.isAbsent()) len = Value(qint64(0));
            const qint64 span = truncToCount(len); // a huge count reads to the last bar
            // The record keeps the length as it was given, with absent replaced by 0. The
            // truncated span serves just the search for high and low.
            setSlot(cells, i, makeMap({{QStringLiteral("value"), c}, {QStringLiteral("length"), len},
                                       {QStringLiteral("high"), FormulaAlgorithm::getHighst(span, i, highs)},
                                       {QStringLiteral("low"), FormulaAlgorithm::getLowest(span, i, lows)}}));
        }
    }
    return makeMap({{kDrawData, makeMap({{QStringLiteral("Data"), Value::list(std::move(cells))}})},
                    {kDrawType, QStringLiteral("DRAWRECTS1")}, {QStringLiteral("BorderColor"), border}});
}

Value FormulaDraw::DRAWRECTREL(const Value& left, const Value& top, const Value& right, const Value& bottom,
                               const Value& color, const QString& type) const
{
    // Puts a pair of edges into ascending order, so left 800 and right 200 come out as 200 and
    // 800. The original values are returned, not the doubles used to compare them.
    auto pair = [](const Value& a, const Value& b) -> std::pair<Value, Value> {
        const double x = a.toReal(), y = b.toReal();
        // NaN cannot be ordered, so one NaN edge makes both edges of that pair NaN; the other pair
        // is unaffected.
        if (std::isnan(x) || std::isnan(y)) return {Value(std::nan("")), Value(std::nan(""))};
        return x <= y ? std::pair{a, b} : std::pair{b, a};
    };
    const auto [l, r] = pair(left, right);
    const auto [t, b] = pair(top, bottom);
    // As in DRAWHORLINE_PRICE, colour 0 becomes absent.
    const Value c = equalsNumber(color, 0) ? Value() : color;
    return record(makeMap({{QStringLiteral("Rect"), makeMap({{QStringLiteral("Left"), l}, {QStringLiteral("Top"), t},
                                                             {QStringLiteral("Right"), r}, {QStringLiteral("Bottom"), b}})},
                           {QStringLiteral("Color"), c}}),
                  type);
}

Value FormulaDraw::DRAWGBK(const Value& cond, const Value& c1, const Value& c2, const Value& angle) const
{
    List colors;
    // Colours that are not truthy are dropped, so the list can hold two, one or no entries, and a
    // single entry may be either argument.
    if (truthy(c1)) colors.push_back(c1);
    if (truthy(c2)) colors.push_back(c2);
    Value rec = record(Value(), QStringLiteral("DRAWGBK"));
    bool on = false;
    if (cond.isList()) {
        // One true bar anywhere is enough to switch the background on as a whole, and the loop
        // ends there. If none is true the draw data stays absent.
        for (qsizetype i = 0; i < cond.length() && !on; ++i) on = truthy(cond.at(i));
    } else {
        on = truthy(cond);
    }
    if (on)
        rec.fields().set(kDrawData, makeMap({{QStringLiteral("Color"), Value::list(std::move(colors))},
                                             {QStringLiteral("Angle"), angle}}));
    return rec;
}

Value FormulaDraw::DRAWGBK2(const Value& cond, const Value& c1, const Value& c2, const Value& angle) const
{
    List colors;
    if (truthy(c1)) colors.push_back(c1);
    if (truthy(c2)) colors.push_back(c2);
    Value rec = record(Value(), QStringLiteral("DRAWGBK2"));
    if (cond.isList()) {
        List data;
        // The background is chosen bar by bar here: each condition item becomes an integer 1 or 0,
        // so no slot is absent.
        for (qsizetype i = 0; i < cond.length(); ++i) data.emplace_back(qint64(truthy(cond.at(i)) ? 1 : 0));
        rec.fields().set(kDrawData, makeMap({{QStringLiteral("Color"), Value::list(std::move(colors))},
                                             {QStringLiteral("Angle"), angle},
                                             {QStringLiteral("Data"), Value::list(std::move(data))}}));
    } else if (truthy(cond)) {
        // A constant true condition covers everything, so the record is relabelled as DRAWGBK and
        // carries a list of absent slots. A constant false one keeps the type DRAWGBK2 with absent
        // draw data.
        rec.fields().set(kDrawData, makeMap({{QStringLiteral("Color"), Value::list(std::move(colors))},
                                             {QStringLiteral("Angle"), angle},
                                             {QStringLiteral("Data"), Value::absentList(barCount())}}));
        rec.fields().set(kDrawType, QStringLiteral("DRAWGBK"));
    }
    return rec;
}

Value FormulaDraw::DRAWGBK_DIV(const Value& cond, const Value& c1, const Value& c2, const Value& colorType,
                               const Value& fillType) const
{
    const qsizetype n = cond.isList() ? cond.length() : barCount();
    List cells(static_cast<size_t>(n));
    const auto& b = bars();
    // Fill type 1 spans high to low and 2 spans open to close. Any other type still gives the slot
    // a map with an absent AryValue, so a selected bar can be told from an unselected one.
    auto slotFor = [&](size_t i) {
        if (equalsNumber(fillType, 1)) return makeMap({{QStringLiteral("AryValue"), Value::list({b[i].High, b[i].Low})}});
        if (equalsNumber(fillType, 2)) return makeMap({{QStringLiteral("AryValue"), Value::list({b[i].Open, b[i].Close})}});
        return makeMap({{QStringLiteral("AryValue"), Value()}});
    };
    for (size_t i = 0; i < b.size(); ++i) {
        const bool selected = cond.isList() ? truthy(cond.at(qsizetype(i))) : truthy(cond);
        // A condition series sets the slot count while the loop follows the bars, so the write
        // goes through the range check of setSlot.
        if (selected) setSlot(cells, qint64(i), slotFor(i));
    }
    return record(makeMap({{QStringLiteral("AryColor"), Value::list({c1, c2})}, {QStringLiteral("ColorType"), colorType},
                           {QStringLiteral("FillType"), fillType}, {QStringLiteral("Data"), Value::list(std::move(cells))}}),
                  QStringLiteral("DRAWGBK_DIV"));
}

// All six arguments are read by position. Those that are not usable leave a default margin in
// place or a key out of the result.
Value FormulaDraw::BACKGROUND(const List& args) const
{
    const auto& a = [&args](qsizetype i) -> const Value& { return FormulaAlgorithm::arg(args, i); };
    List margin{Value(qint64(0)), Value(qint64(1)), Value(qint64(1)), Value(qint64(1))};
    const Value color = a(0), border = a(1);
    // The margin arguments do not follow the order of the list: arguments 2 and 3 go to slots 2
    // and 3, arguments 4 and 5 to slots 0 and 1. Passing 5, 6, 7, 8 there gives the margin 7, 8,
    // 5, 6; passing none gives 0, 1, 1, 1.
    const Value m2 = a(2), m3 = a(3), m0 = a(4), m1 = a(5);
    if (m2.isNumber()) margin[2] = m2;
    if (m3.isNumber()) margin[3] = m3;
    if (m0.isNumber()) margin[0] = m0;
    if (m1.isNumber()) margin[1] = m1;
    Value rec = makeMap({{QStringLiteral("Margin"), Value::list(std::move(margin))}});
    // Color and Border exist in the map just when they are truthy, so a reader has to test for the
    // key.
    if (truthy(color)) rec.fields().set(QStringLiteral("Color"), color);
    if (truthy(border)) rec.fields().set(QStringLiteral("Border"), border);
    return rec;
}

Value FormulaDraw::RGB(const Value& r, const Value& g, const Value& b)
{
    // The parts are joined as text without a range check or rounding, so 255, 0, 0 gives
    // RGB(255,0,0).
    return Value(QStringLiteral("RGB(") + r.toText() + QLatin1Char(',') + g.toText() + QLatin1Char(',') + b.toText()
                 + QLatin1Char(')'));
}

Value FormulaDraw::RGBA(const Value& r, const Value& g, const Value& b, const Value& a)
{
    // The prefix is RGB here too, and the fourth part is what tells the two forms apart: 1, 2, 3,
    // 4 gives RGB(1,2,3,4).
    return Value(QStringLiteral("RGB(") + r.toText() + QLatin1Char(',') + g.toText() + QLatin1Char(',') + b.toText()
                 + QLatin1Char(',') + a.toText() + QLatin1Char(')'));
}

} // namespace formulakit
