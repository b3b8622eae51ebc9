// Drawing functions for regions, bands, DRAWLINE3 and the fixed-position texts.
#include "formuladraw.h"

#include "formuladrawsupport.h"

#include <cmath>

namespace formulakit {

using namespace drawsupport;

namespace {

// The first condition/colour pair that holds at bar i gives the colour; absent when none.
Value pairColor(const List& args, size_t first, qsizetype i)
{
    // Stepping by two keeps conditions and colours paired, and the k + 1 test drops a trailing
    // condition that has no colour. With first = 2 and 7 arguments, the pairs start at 2 and 4 and
    // args[6] is ignored.
    for (size_t k = first; k + 1 < args.size(); k += 2) {
        const Value& c = args[k];
        bool holds = false;
        // The length test comes before at(), so a condition series that is too short counts as not
        // holding instead of failing the run.
        if (c.isList()) holds = i < c.length() && truthy(c.at(i));
        else if (c.isNumber()) holds = truthy(c);
        // Order decides when several conditions hold. The colour argument is handed back whole,
        // not read per bar.
        if (holds) return args[k + 1];
    }
    return Value();
}

// A number, or a series item that is a number; absent when missing.
Value valueAt(const Value& v, qsizetype i)
{
    if (v.isNumber()) return v;
    // A series that ends early gives an absent value here, which callers treat as a gap in the
    // drawing.
    if (v.isList() && i < v.length()) {
        const Value item = v.at(i);
        if (item.isNumber()) return item;
    }
    return Value();
}

} // namespace

Value FormulaDraw::GetDataByIndex(const Value& v, qsizetype index)
{
    Value result = makeMap({{QStringLiteral("Result"), false}, {QStringLiteral("Data"), Value()}});
    if (v.isNumber()) {
        result.fields().set(QStringLiteral("Result"), true);
        result.fields().set(QStringLiteral("Data"), v);
        return result;
    }
    const qsizetype n = v.length();
    // A negative length marks a value that is no series and fails the run. An index at or past the
    // end is milder: "Result" stays false and "Data" absent.
    if (n < 0) fail(QStringLiteral("value cannot be read as a series"));
    if (index < n) {
        result.fields().set(QStringLiteral("Result"), true);
        result.fields().set(QStringLiteral("Data"), v.at(index));
    }
    return result;
}

// The cell count depends on the condition: a series gives one slot per item, a non-zero number one
// cell per bar, and zero or an absent condition gives an empty list.
Value FormulaDraw::FILLRGN(const Value& cond, const Value& v1, const Value& v2) const
{
    // A value series that is too short leaves "Value" or "Value2" absent inside the map; the cell
    // itself is still created.
    auto fill = [&](qsizetype i) {
        return makeMap({{QStringLiteral("Value"), GetDataByIndex(v1, i).fields().get(QStringLiteral("Data"))},
                        {QStringLiteral("Value2"), GetDataByIndex(v2, i).fields().get(QStringLiteral("Data"))}});
    };
    List cells;
    if (cond.isList()) {
        const qsizetype n = cond.length();
        // Slots start absent and are filled by index, so bars where the condition fails keep their
        // place.
        cells.resize(size_t(n));
        for (qsizetype i = 0; i < n; ++i)
            if (truthy(cond.at(i))) cells[size_t(i)] = fill(i);
    } else if (!cond.isAbsent() && !equalsNumber(cond, 0)) {
        for (qsizetype i = 0; i < barCount(); ++i) cells.push_back(fill(i));
    }
    return record(Value::list(std::move(cells)), QStringLiteral("FILLRGN"));
}

Value FormulaDraw::FILLRGN2(const List& args) const
{
    // Too few arguments give an empty list, not a list of absent slots.
    if (args.size() < 4) return record(Value::list(), QStringLiteral("FILLRGN2"));
    List cells(static_cast<size_t>(barCount()));
    for (qsizetype i = 0; i < barCount(); ++i) {
        const Value a = valueAt(args[0], i), b = valueAt(args[1], i);
        // Both edges are needed for a region, so one missing number leaves the whole slot absent.
        if (a.isAbsent() || b.isAbsent()) continue;
        // The pairs begin at index 2, after the two values. When no condition holds, the cell is
        // kept and its "Color" is absent.
        cells[size_t(i)] = makeMap({{QStringLiteral("Value"), a}, {QStringLiteral("Value2"), b},
                                    {QStringLiteral("Color"), pairColor(args, 2, i)}});
    }
    return record(Value::list(std::move(cells)), QStringLiteral("FILLRGN2"));
}

Value FormulaDraw::FLOATRGN(const List& args) const
{
    // Sized before the argument check, so a call with too few arguments still returns one absent
    // slot per bar, unlike FILLRGN2.
    List cells(static_cast<size_t>(barCount()));
    if (args.size() >= 4) {
        for (qsizetype i = 0; i < barCount(); ++i) {
            // The colour is looked up first because it also acts as the condition: if no pair
            // holds, the bar is skipped before its values are read.
            const Value color = pairColor(args, 2, i);
            if (!truthy(color)) continue;
            const Value a = valueAt(args[0], i), b = valueAt(args[1], i);
            if (a.isAbsent() || b.isAbsent()) continue;
            cells[size_t(i)] = makeMap({{QStringLiteral("Value"), a}, {QStringLiteral("Value2"), b}, {QStringLiteral("Color"), color}});
        }
    }
    return record(Value::list(std::move(cells)), QStringLiteral("FLOATRGN"));
}

Value FormulaDraw::FILLBGRGN(qint64 top, const List& args) const
{
    // Any top other than 1 selects the bottom type.
    const QString type = top == 1 ? QStringLiteral("FILLTOPRGN") : QStringLiteral("FILLBOTTOMRGN");
    if (args.size() < 3) return record(Value::list(), type);
    List cells(static_cast<size_t>(barCount()));
    for (qsizetype i = 0; i < barCount(); ++i) {
        const Value a = valueAt(args[0], i);
        if (a.isAbsent()) continue;
        // The pairs begin at index 1 here, as there is a single value in front. A bar with a
        // number but no holding condition keeps its cell with an absent colour.
        cells[size_t(i)] = makeMap({{QStringLiteral("Value"), a}, {QStringLiteral("Color"), pairColor(args, 1, i)}});
    }
    return record(Value::list(std::move(cells)), type);
}

Value FormulaDraw::FILLVERTICALRGN(const List& args) const
{
    List cells;
    // With at least one pair, each bar gets a cell, even where no condition holds and "Color" is
    // absent; with fewer arguments the list is empty.
    if (args.size() >= 2)
        for (qsizetype i = 0; i < barCount(); ++i) cells.push_back(makeMap({{QStringLiteral("Color"), pairColor(args, 0, i)}}));
    return record(Value::list(std::move(cells)), QStringLiteral("FILLVERTICALRGN"));
}

// The order of checks matters: an absent condition fails first, then an empty series returns a
// record with an empty "Border", before the width or the dash pattern is looked at. Those two can
// therefore fail the run only when the condition is not an empty series.
Value FormulaDraw::DRAWCHANNEL(const Value& cond, const Value& v1, const Value& v2, const Value& borderColor,
                               const Value& borderWidth, const Value& dots, const Value& areaColor) const
{
    Value rec = makeMap({{kDrawData, Value::list()}, {kDrawType, QStringLiteral("DRAWCHANNEL")},
                         {QStringLiteral("Border"), Value::map()}});
    if (cond.isAbsent()) fail(QStringLiteral("DRAWCHANNEL: absent condition"));
    if (cond.isList() && cond.length() == 0) return rec;
    Map& border = rec.fields().find(QStringLiteral("Border"))->fields();
    if (truthy(borderColor)) border.set(QStringLiteral("Color"), borderColor);
    if (truthy(areaColor)) rec.fields().set(QStringLiteral("AreaColor"), areaColor);
    if (!borderWidth.isNumber()) fail(QStringLiteral("DRAWCHANNEL: border width is not a number"));
    // A width of zero or less is not an error; the "Width" key is simply left out.
    if (borderWidth.toReal() > 0) border.set(QStringLiteral("Width"), borderWidth);
    if (truthy(dots)) {
        if (!dots.isText()) fail(QStringLiteral("DRAWCHANNEL: dash pattern is not a text"));
        // "Dotted" has several outcomes. The text "0" stores an empty list, a pattern without
        // positive numbers stores an absent value, and a dots argument that is not truthy leaves
        // the key out.
        if (dots.text() == QLatin1String("0")) {
            border.set(QStringLiteral("Dotted"), Value::list());
        } else {
            List dotted;
            // Pieces are trimmed and those not above zero are dropped, so "5, 0,3" becomes 5 and
            // 3. An empty piece, as in "5,,3", is no number and fails the run.
            for (const QString& piece : dots.text().split(QLatin1Char(','))) {
                bool ok = false;
                const qint64 v = piece.trimmed().toLongLong(&ok);
                if (!ok) fail(QStringLiteral("For input string: \"") + piece + QStringLiteral("\""));
                if (v > 0) dotted.emplace_back(v);
            }
            border.set(QStringLiteral("Dotted"), dotted.empty() ? Value() : Value::list(std::move(dotted)));
        }
    }
    // Series are read without a length test, so one that ends before a bar where the condition
    // holds fails the run. An item that is no number only leaves that slot absent.
    auto fill = [&](qsizetype i) -> Value {
        Value a, b;
        if (v1.isNumber()) a = v1;
        else if (v1.isList()) a = v1.at(i);
        if (v2.isNumber()) b = v2;
        else if (v2.isList()) b = v2.at(i);
        if (!a.isNumber() || !b.isNumber()) return Value();
        return makeMap({{QStringLiteral("Value"), a}, {QStringLiteral("Value2"), b}});
    };
    List cells;
    if (cond.isNumber()) {
        if (truthy(cond))
            for (qsizetype i = 0; i < barCount(); ++i) cells.push_back(fill(i));
    } else {
        const qsizetype n = cond.length();
        if (n < 0) fail(QStringLiteral("DRAWCHANNEL: condition is not a series"));
        cells.resize(size_t(n));
        for (qsizetype i = 0; i < n; ++i) {
            const Value c = cond.at(i);
            // Items that are not numbers count as not holding, whatever truthy() would say about
            // them.
            if (c.isNumber() && truthy(c)) cells[size_t(i)] = fill(i);
        }
    }
    rec.fields().set(kDrawData, Value::list(std::move(cells)));
    return rec;
}

Value FormulaDraw::DRAWBAND(const Value& v1, const Value& c1, const Value& v2, const Value& c2) const
{
    if (v1.isAbsent() || v2.isAbsent()) fail(QStringLiteral("DRAWBAND: absent value"));
    List colors;
    // Absent colours are skipped without a placeholder, so the list may hold none, one or two
    // entries. If c1 is absent and c2 is "RED", the list is just "red" at index 0.
    for (const Value& c : {c1, c2}) {
        if (c.isAbsent()) continue;
        // A number becomes the first component of the rgb() text, with the other two fixed at 0.
        if (c.isNumber()) colors.emplace_back(QStringLiteral("rgb(") + formatNumber(c) + QStringLiteral(",0,0)"));
        else if (c.isText()) colors.emplace_back(c.text().toLower());
        else fail(QStringLiteral("DRAWBAND: colour is neither a number nor a text"));
    }
    List cells;
    auto band = [](const Value& a, const Value& b) { return makeMap({{QStringLiteral("Value"), a}, {QStringLiteral("Value2"), b}}); };
    // Two numbers are repeated for each bar. One number is paired with each item of the other
    // series, whose length then sets the cell count instead of the bar count.
    if (v1.isNumber() && v2.isNumber()) {
        for (qsizetype i = 0; i < barCount(); ++i) cells.push_back(band(v1, v2));
    } else if (v1.isNumber()) {
        for (qsizetype i = 0; i < std::max<qsizetype>(v2.length(), 0); ++i) cells.push_back(band(v1, v2.at(i)));
    } else if (v2.isNumber()) {
        for (qsizetype i = 0; i < std::max<qsizetype>(v1.length(), 0); ++i) cells.push_back(band(v1.at(i), v2));
    } else {
        // Two series run to the longer length and the shorter one is padded with absent values:
        // for lengths 3 and 5, cells 3 and 4 have no "Value". Clamping at 0 turns a negative
        // length into no items.
        const qsizetype n1 = std::max<qsizetype>(v1.length(), 0), n2 = std::max<qsizetype>(v2.length(), 0);
        for (qsizetype i = 0; i < std::max(n1, n2); ++i)
            cells.push_back(band(i < n1 ? v1.at(i) : Value(), i < n2 ? v2.at(i) : Value()));
    }
    return makeMap({{kDrawData, Value::list(std::move(cells))}, {kDrawType, QStringLiteral("DRAWBAND")},
                    {QStringLiteral("Color"), Value::list(std::move(colors))}});
}

void FormulaDraw::CalculateDrawDataExtendLineDrawLine3(List& cells, qint64 bound)
{
    List values;
    values.reserve(cells.size());
    // The values are lifted into a plain list because the shared extender works on bare slots.
    // Cells that are not maps go in as absent, which keeps both lists on the same indices.
    for (const Value& c : cells) values.push_back(c.isMap() ? c.fields().get(QStringLiteral("value")) : Value());
    CalculateDrawDataExtendLine(values, bound);
    // Writes back by index, so this relies on the extender not shortening the list.
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].isMap()) cells[i].fields().set(QStringLiteral("value"), values[i]);
}

// Walks both conditions bar by bar, holding at most one open segment: c1 marks its start, c2 its
// end. Each segment is written into cells as soon as it has both points.
Value FormulaDraw::DRAWLINE3(const Value& c1, const Value& p1, const Value& off1, const Value& c2, const Value& p2,
                             const Value& off2, qint64 expand) const
{
    const qsizetype n1 = c1.items().size(), n2 = qsizetype(c2.items().size());
    if (n1 == 0) return Value::map();
    // There are slots for the longer condition, but the walk below stops at the shorter one, where
    // both can still be read.
    const qsizetype n = std::max(n1, n2);
    List cells;
    for (qsizetype i = 0; i < n; ++i) cells.push_back(makeMap({{QStringLiteral("value"), Value()}, {QStringLiteral("dx"), Value()}}));
    auto dxAt = [](const Value& off, qsizetype i) -> Value {
        if (off.isList()) return off.at(i);
        if (off.isNumber()) return off;
        return Value();
    };
    struct P { qint64 id; Value value; Value dx; };
    // Checks the index before use. The returned reference points into cells, which must not change
    // size while it is in use.
    auto cell = [&cells](qint64 i) -> Map& {
        if (i < 0 || i >= qint64(cells.size())) fail(QStringLiteral("slot out of range"));
        return cells[size_t(i)].fields();
    };
    auto write = [&](const P& s, const P& e) {
        cell(s.id).set(QStringLiteral("value"), s.value.isNumber() ? Value(s.value.toReal()) : Value());
        cell(s.id).set(QStringLiteral("dx"), s.dx);
        cell(e.id).set(QStringLiteral("value"), e.value.isNumber() ? Value(e.value.toReal()) : Value());
        cell(e.id).set(QStringLiteral("dx"), e.dx);
        // An end point that is no number is stored as absent, and nothing is drawn between the two
        // points.
        if (!s.value.isNumber() || !e.value.isNumber()) return;
        const double a = s.value.toReal(), b = e.value.toReal(), d = std::fabs(a - b);
        const qint64 span = e.id - s.id;
        // Fills the bars strictly between the points by linear interpolation. From 10 at bar 2 to
        // 18 at bar 6, d = 8 and span = 4, giving 12, 14 and 16; from 18 down to 10 the other
        // branch gives 16, 14 and 12.
        for (qint64 k = 1; k < span; ++k)
            cell(s.id + k).set(QStringLiteral("value"), a > b ? b + d * double(span - k) / double(span) : a + d * double(k) / double(span));
    };
    std::optional<P> start, end;
    const qsizetype limit = std::min(n1, n2);
    for (qsizetype i = 0; i < limit; ++i) {
        const Value a = c1.at(i), b = c2.at(i);
        if (!start) {
            // c2 is not looked at on the bar that sets the start, so an end always lies at least
            // one bar later and span is never 0.
            if (truthy(a)) start = P{i, p1.at(i), dxAt(off1, i)};
        } else if (!end) {
            // c2 is tested before c1, so a bar where both hold closes the segment. If only c1
            // holds, the start moves to this later bar.
            if (truthy(b)) end = P{i, p2.at(i), dxAt(off2, i)};
            else if (truthy(a)) start = P{i, p1.at(i), dxAt(off1, i)};
        } else if (!b.isAbsent() && !equalsNumber(b, 0)) {
            // While no new start has come, a further c2 moves the end, and the write below draws
            // the line again from the same start to the new point.
            end = P{i, p2.at(i), dxAt(off2, i)};
        } else if (truthy(a)) {
            write(*start, *end);
            // Must run before start is replaced, since the bound is taken from the segment being
            // closed.
            if (expand == 1) CalculateDrawDataExtendLineDrawLine3(cells, start->id - 2);
            start = P{i, p1.at(i), dxAt(off1, i)};
            // Without this reset, the write below would pair the new start with the old end, which
            // lies before it.
            end.reset();
        }
        // Runs on each bar while both points are set, so the last segment is drawn even if no
        // later start closes it.
        if (start && end) write(*start, *end);
    }
    return makeMap({{kDrawData, Value::list(std::move(cells))}, {kDrawType, QStringLiteral("DRAWLINE3")},
                    {QStringLiteral("Expand"), Value(expand)}});
}

Value FormulaDraw::SUPERDRAWTEXT(const Value& cond, const Value& price, const Value& text, const Value& direction,
                                 const Value& yOffset) const
{
    List cells;
    const qsizetype n = cond.items().size();
    cells.resize(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const Value c = cond.at(i);
        // NaN is tested separately, so an undefined condition item places no text.
        if (!truthy(c) || c.isNaN()) continue;
        // Each cell carries just the price; the text is stored once in the record. A price item
        // that is no number leaves the slot absent, while a price series that ends before a
        // holding bar fails the run.
        if (price.isNumber()) cells[size_t(i)] = price;
        else if (price.isList() && price.at(i).isNumber()) cells[size_t(i)] = price.at(i);
    }
    return makeMap({{kDrawData, Value::list(std::move(cells))}, {kDrawType, QStringLiteral("SUPERDRAWTEXT")},
                    {QStringLiteral("Text"), text}, {QStringLiteral("YOffset"), yOffset},
                    {QStringLiteral("Direction"), direction}, {QStringLiteral("TextAlign"), QStringLiteral("center")}});
}

Value FormulaDraw::DRAWTEXT_FIX(const Value& cond, const Value& x, const Value& y, const Value& type,
                                const Value& text) const
{
    List values, texts;
    if (cond.length() != 0) {
        if (cond.isList()) {
            for (qsizetype i = 0; i < cond.length(); ++i) {
                const Value c = cond.at(i);
                const bool on = !c.isNaN() && truthy(c);
                // Both lists grow together, so "Value" and "Text" share indices: a bar that is off
                // gets 0 and an absent text instead of being skipped.
                values.emplace_back(qint64(on ? 1 : 0));
                texts.push_back(on ? text : Value());
            }
        } else if (truthy(cond)) {
            for (qsizetype i = 0; i < barCount(); ++i) {
                values.emplace_back(qint64(1));
                texts.push_back(text);
            }
        }
    }
    return makeMap({{kDrawData, makeMap({{QStringLiteral("Value"), Value::list(std::move(values))},
                                         {QStringLiteral("Text"), Value::list(std::move(texts))}})},
                    {kDrawType, QStringLiteral("DRAWTEXT_FIX")}, {QStringLiteral("Text"), text},
                    {QStringLiteral("Position"), makeMap({{QStringLiteral("X"), x}, {QStringLiteral("Y"), y},
                                                          {QStringLiteral("Type"), type}})}});
}

QString FormulaDraw::RemoveZero(const QString& text)
{
    // "3.10" -> "3.1", "3.00" -> "3"; texts without a decimal point stay.
    if (!text.contains(QLatin1Char('.'))) return text;
    // The decimal point found above is what stops the loop: "10.00" shrinks to "10." and then
    // "10", whereas "100" without that check would end up as "1".
    QString s = text;
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    return s;
}

Value FormulaDraw::DRAWNUMBER_FIX(const Value& cond, const Value& x, const Value& y, const Value& type,
                                  const Value& value) const
{
    const qsizetype n = cond.isList() ? cond.length() : barCount();
    // Slots start absent in both lists, so a bar that is off has no value at all, where
    // DRAWTEXT_FIX stores 0.
    List values(static_cast<size_t>(n)), texts(static_cast<size_t>(n));
    auto fill = [&](qsizetype i) {
        Value v;
        // The length test makes a short value series leave its later slots absent instead of
        // failing the run.
        if (value.isNumber()) v = value;
        else if (value.isList() && i < value.length() && value.at(i).isNumber()) v = value.at(i);
        if (v.isAbsent()) return;
        values[size_t(i)] = v;
        // Only the text is rounded for display; "Value" keeps the number as given. For 3.1, the
        // two-decimal text "3.10" is shortened to "3.1".
        texts[size_t(i)] = RemoveZero(formatTwoDecimals(v.toReal()));
    };
    if (cond.isList()) {
        for (qsizetype i = 0; i < n; ++i)
            if (truthy(cond.at(i))) fill(i);
    } else if (truthy(cond)) {
        for (qsizetype i = 0; i < n; ++i) fill(i);
    }
    // The texts differ per bar, so they sit only inside the draw data, without the record-level
    // "Text" that DRAWTEXT_FIX adds.
    return makeMap({{kDrawData, makeMap({{QStringLiteral("Value"), Value::list(std::move(values))},
                                         {QStringLiteral("Text"), Value::list(std::move(texts))}})},
                    {kDrawType, QStringLiteral("DRAWNUMBER_FIX")},
                    {QStringLiteral("Position"), makeMap({{QStringLiteral("X"), x}, {QStringLiteral("Y"), y},
                                                          {QStringLiteral("Type"), type}})}});
}

} // namespace formulakit
