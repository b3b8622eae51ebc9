// Text functions (STRCAT, CON2STR, VAR2STR, VARCAT, STRSPACE, FINDSTR, STRCMP, STRLEN and
// the fixed-decimal formatting ToFixed) and the date, time and limit-price functions.
#include "formulaalgorithm.h"

#include "seriesmath.h"

#include <QDate>

#include <charconv>
#include <cmath>

namespace formulakit {

using namespace seriesmath;

// Rounds half away from zero on the exact decimal digits of the double, so 0.125 with 2 decimals
// gives "0.13", while 1.005, which is stored slightly below that value, gives "1.00". An infinity
// or NaN goes to formatReal and gets no fixed decimals.
QString seriesmath::fixedDecimals(double v, int decimals)
{
    if (!std::isfinite(v)) return formatReal(v);
    decimals = std::clamp(decimals, 0, 1074);
    // The exact decimal expansion of |v| has at most 53 - e digits after the point (v =
    // m * 2^e, 0.5 <= m < 1); one more than the kept digits decides the rounding.
    int e = 0;
    (void)std::frexp(v, &e);
    const int exact = std::clamp(53 - e, 0, 1074);
    const int precision = std::max(exact, decimals + 1);
    // The 340 extra characters hold the up to 309 digits before the point and the point itself.
    // Precision is at least 1, so the text has a point for find to hit.
    std::string buf(size_t(precision) + 340, '\0');
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v), std::chars_format::fixed, precision);
    std::string digits(buf.data(), r.ptr);
    const size_t point = digits.find('.');
    std::string kept = digits.substr(0, decimals > 0 ? point + 1 + size_t(decimals) : point);
    const char next = point + 1 + size_t(decimals) < digits.size() ? digits[point + 1 + size_t(decimals)] : '0';
    if (next >= '5') {
        // Half or more away from zero: carry one into the last kept digit.
        size_t i = kept.size();
        // The carry runs right to left over nines and the point. 9.5 with 0 decimals keeps "9",
        // turns it to "0" and ends with i wrapped round to size_t(-1), the sign that a leading 1
        // is still due, giving "10".
        while (i-- > 0) {
            if (kept[i] == '.') continue;
            if (kept[i] == '9') {
                kept[i] = '0';
                continue;
            }
            ++kept[i];
            break;
        }
        if (i == size_t(-1)) kept.insert(kept.begin(), '1');
    }
    // A value that rounds to zero loses its sign: -0.004 with 2 decimals is "0.00".
    const bool zero = kept.find_first_not_of("0.") == std::string::npos;
    if (std::signbit(v) && !zero) kept.insert(kept.begin(), '-');
    return QString::fromLatin1(kept.data(), qsizetype(kept.size()));
}

// Rounds the scaled magnitude half away from zero, then prints it with fixedDecimals: 0.125 with 2
// places goes through 12.5, 13 and 0.13 to the text "0.13".
Value FormulaAlgorithm::ToFixed(const Value& x, const Value& n)
{
    if (!x.isNumber() || !n.isNumber()) fail(QStringLiteral("ToFixed: not a number"));
    // NaN comes back as a number, not a text; CON2STR and the list branch of VAR2STR detect it by
    // testing isText on the result.
    if (x.isNaN()) return x;
    const double places = n.toReal();
    const double v = x.toReal();
    const double scaled = std::fabs(v) * std::pow(10.0, places);
    // Beyond the double range the value has no fraction left to round.
    double r = std::isfinite(scaled) || !std::isfinite(v) ? std::round(scaled) / std::pow(10.0, places) : std::fabs(v);
    if (v < 0) r = -r;
    // The digit count is bounded for every value (an infinity is padded with them too).
    if (!(places >= 0 && places <= 20) && (std::isfinite(r) || places > 20))
        fail(QStringLiteral("ToFixed: decimals outside 0 … 20"));
    if (std::isfinite(r)) {
        if (std::fabs(r) >= 1e21) return Value(formatReal(r));
        return Value(fixedDecimals(r, int(places)));
    }
    QString text = formatReal(r);
    if (!text.contains(QLatin1Char('.')) && places > 0) {
        const qsizetype point = text.size();
        text += QLatin1Char('.');
        while (double(text.size()) <= double(point) + places) text += QLatin1Char('0');
    }
    return Value(text);
}

Value FormulaAlgorithm::STRCAT(const Value& a, const Value& b) const
{
    if (a.isText() && b.isText()) return Value(a.text() + b.text());
    return Value(QString());
}

// A list stands for its last present item, and a list with none gives an empty text. Types other
// than list and number give an empty text too.
Value FormulaAlgorithm::CON2STR(const Value& x, const Value& n) const
{
    Value number;
    if (x.isList()) {
        const SeriesView xs(x);
        for (size_t i = xs.size(); i-- > 0;) {
            if (xs.has(i)) {
                number = xs.num(i).value();
                break;
            }
        }
        if (number.isAbsent()) return Value(QString());
    } else if (x.isNumber()) {
        number = x;
    } else {
        return Value(QString());
    }
    const Value text = ToFixed(number, n);
    if (!text.isText()) fail(QStringLiteral("CON2STR: NaN has no text"));
    return text;
}

// A list is formatted item by item and its gaps stay absent. A single NaN is handed back as the
// number ToFixed returns, while a NaN inside a list fails.
Value FormulaAlgorithm::VAR2STR(const Value& x, const Value& n) const
{
    if (x.isAbsent()) return Value(QString());
    if (x.isNumber()) return ToFixed(x, n);
    if (!x.isList()) return Value();
    const SeriesView xs(x);
    List out(xs.size());
    for (size_t i = 0; i < xs.size(); ++i) {
        if (!xs.has(i)) continue;
        out[i] = ToFixed(xs.num(i).value(), n);
        if (!out[i].isText()) fail(QStringLiteral("VAR2STR: NaN has no text"));
    }
    return Value::list(std::move(out));
}

namespace {

// The text of a text or number item (numbers by their plain text); nothing for others.
std::optional<QString> textOf(const Value& v)
{
    if (v.isText()) return v.text();
    if (v.isNumber()) return formatNumber(v);
    return std::nullopt;
}

} // namespace

// Two lists are joined index by index to the longer length, with an empty text for a side that has
// run out or has no text there: ["a", "b"] with [1] gives ["a1", "b"]. A text paired with a list
// is attached to each text or number item. A pairing outside these and text with text gives an
// empty list.
Value FormulaAlgorithm::VARCAT(const Value& a, const Value& b) const
{
    if (a.isText() && b.isText()) return Value(a.text() + b.text());
    if (a.isList() && b.isList()) {
        const qsizetype la = a.length(), lb = b.length();
        List out(size_t(std::max(la, lb)), Value(QString()));
        for (qsizetype i = 0; i < std::max(la, lb); ++i) {
            const QString left = i < la ? textOf(a.at(i)).value_or(QString()) : QString();
            const QString right = i < lb ? textOf(b.at(i)).value_or(QString()) : QString();
            out[size_t(i)] = Value(left + right);
        }
        return Value::list(std::move(out));
    }
    const bool textFirst = a.isText() && b.isList();
    if (!textFirst && !(a.isList() && b.isText())) return Value::list();
    const Value& list = textFirst ? b : a;
    const QString& text = textFirst ? a.text() : b.text();
    List out(size_t(list.length()), Value(QString()));
    for (qsizetype i = 0; i < list.length(); ++i) {
        const std::optional<QString> item = textOf(list.at(i));
        // textFirst preserves the argument order. An item that is neither text nor number keeps
        // the empty text from the fill, without the fixed text.
        if (item) out[size_t(i)] = Value(textFirst ? text + *item : *item + text);
    }
    return Value::list(std::move(out));
}

Value FormulaAlgorithm::STRSPACE(const Value& x) const
{
    if (x.isText()) return Value(x.text() + QLatin1Char(' '));
    if (!x.isList() || x.length() == 0) return Value();
    List out(size_t(x.length()));
    for (qsizetype i = 0; i < x.length(); ++i) {
        const Value item = x.at(i);
        if (item.isText()) out[size_t(i)] = Value(item.text() + QLatin1Char(' '));
    }
    return Value::list(std::move(out));
}

// Numbers are searched by their text, so 1234 contains 23. With a list on the left each text or
// number item gets its own answer, and other items stay false.
Value FormulaAlgorithm::FINDSTR(const Value& a, const Value& b) const
{
    const Value left = a.isNumber() ? Value(formatNumber(a)) : a;
    const Value right = b.isNumber() ? Value(formatNumber(b)) : b;
    if (left.isText() && right.isText()) return Value(left.text().contains(right.text()));
    if (!left.isList() || !right.isText()) return Value::list();
    List out(size_t(left.length()), Value(false));
    for (qsizetype i = 0; i < left.length(); ++i) {
        const std::optional<QString> item = textOf(left.at(i));
        if (item) out[size_t(i)] = Value(item->contains(right.text()));
    }
    return Value::list(std::move(out));
}

// Tests equality, case-sensitively, and returns a truth value rather than an order such as -1, 0
// or 1.
Value FormulaAlgorithm::STRCMP(const Value& a, const Value& b) const
{
    if (a.isText() && b.isText()) return Value(a.text() == b.text());
    return Value();
}

Value FormulaAlgorithm::STRLEN(const Value& x) const
{
    if (x.isText()) return Value(qint64(x.text().size())); // UTF-16 code units
    if (!x.isList()) return Value();
    SeriesPtr out = Series::make(size_t(x.length()));
    if (x.isSeries()) return Value(std::move(out)); // numbers have no length
    const List& items = x.items();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].isText()) out->setInt(i, items[i].text().size());
    return Value(std::move(out));
}

// ---- dates, times and limit prices ---------------------------------------------------

namespace {

// Day number 0. DATETODAY and DAYTODATE both count from it, so they are inverse only while they
// share it.
const QDate kBaseDate(1990, 12, 19);

// The day number of a short date ((year - 1900) * 10000 + mmdd); nothing for a date before
// the base date or one the calendar does not have.
std::optional<qint64> dayNumber(double shortDate)
{
    if (!std::isfinite(shortDate)) fail(QStringLiteral("DATETODAY: NaN or an infinity"));
    // 1240102 becomes 20240102, which splits below into 2024, 1 and 2; 901220 gives day 1, and
    // shortDateOf turns day 1 back into 901220.
    const double full = shortDate + 19000000;
    if (!(full >= 19901219) || full >= 100000000) return std::nullopt;
    const qint64 r = qint64(std::trunc(full));
    const QDate date(int(r / 10000), int(r % 10000 / 100), int(r % 100));
    // 20230230 passes the range test but names no real day.
    if (!date.isValid()) return std::nullopt;
    return kBaseDate.daysTo(date);
}

std::optional<qint64> shortDateOf(const Value& days)
{
    const QDate date = kBaseDate.addDays(truncToInt(days));
    if (!date.isValid()) return std::nullopt;
    return qint64(date.year() - 1900) * 10000 + date.month() * 100 + date.day();
}

} // namespace

// The result has one item per bar: a single date is repeated on every bar, a list goes by index,
// and a date that dayNumber rejects leaves its item empty.
Value FormulaAlgorithm::DATETODAY(const Value& d) const
{
    const size_t bars = size_t(barCount());
    SeriesPtr out = Series::make(bars);
    if (d.isNumber()) {
        if (const std::optional<qint64> day = dayNumber(d.toReal())) {
            for (size_t i = 0; i < bars; ++i) out->setInt(i, *day);
        }
        return Value(std::move(out));
    }
    if (!d.isList()) return Value(std::move(out));
    const SeriesView ds(d);
    for (size_t i = 0; i < ds.size(); ++i) {
        if (!ds.has(i)) continue;
        // Checked after the gap test, so empty items past the last bar are tolerated and only a
        // present one fails.
        if (i >= bars) fail(QStringLiteral("DATETODAY: an item past the bar count"));
        if (const std::optional<qint64> day = dayNumber(ds.d(i))) out->setInt(i, *day);
    }
    return Value(std::move(out));
}

// Unlike DATETODAY, a list result has the length of the input, not of the bars, and a single
// number gives a single value.
Value FormulaAlgorithm::DAYTODATE(const Value& n) const
{
    if (n.isNumber()) {
        const std::optional<qint64> date = shortDateOf(n);
        return date ? Value(*date) : Value();
    }
    if (!n.isList()) return Value::absentList(barCount());
    const SeriesView ns(n);
    SeriesPtr out = Series::make(ns.size());
    for (size_t i = 0; i < ns.size(); ++i) {
        if (!ns.has(i)) continue;
        if (const std::optional<qint64> date = shortDateOf(ns.num(i).value())) out->setInt(i, *date);
    }
    return Value(std::move(out));
}

// Reads hhmmss by its digits: 93015 is 9 * 3600 + 30 * 60 + 15 = 34215. For a real number the
// fraction stays with the seconds.
Value FormulaAlgorithm::TIMETOSEC(const Value& t) const
{
    if (!t.isNumber()) fail(QStringLiteral("TIMETOSEC: not a number"));
    if (t.isInt()) {
        const qint64 v = t.toInt();
        return Value(wrapAdd(wrapMul(v / 10000, 3600), (v % 10000) / 100 * 60 + v % 100));
    }
    const double v = t.toReal();
    const qint64 hours = parseInt(Value(v / 10000));
    const double minutes = std::trunc(std::fmod(v, 10000) / 100);
    return Value(double(hours) * 3600 + minutes * 60 + std::fmod(v, 100));
}

Value FormulaAlgorithm::SECTOTIME(const Value& s) const
{
    if (!s.isNumber()) fail(QStringLiteral("SECTOTIME: not a number"));
    const bool integer = s.isInt();
    const double v = s.toReal();
    // The hours wrap at one day: 90061 leaves 3661, so 1 hour, 1 minute and 1 second give 10101.
    const double hours = std::floor(std::fmod(v, 86400) / 3600);
    const double minutes = std::floor(std::fmod(v, 3600) / 60);
    // fmod of NaN or an infinity is NaN, so testing the hours catches a bad input before the casts
    // to qint64.
    if (!std::isfinite(hours)) fail(QStringLiteral("SECTOTIME: NaN or an infinity"));
    if (integer) {
        const qint64 x = s.toInt();
        return Value(qint64(hours) * 10000 + qint64(minutes) * 100 + x % 60);
    }
    return Value(hours * 10000 + minutes * 100 + std::fmod(v, 60));
}

namespace {

// Clock time hhmmss to seconds of the day, read by character positions of the number
// padded to six digits (further digits ignored).
qint64 clockToSeconds(const Value& t)
{
    // Padding puts a one-digit hour into the first two places: 93015 is read as "093015" and gives
    // 34215.
    const QString text = QString::number(truncToInt(t)).rightJustified(6, QLatin1Char('0'));
    return qint64(text.mid(0, 2).toInt()) * 3600 + text.mid(2, 2).toInt() * 60 + text.mid(4, 2).toInt();
}

// Seconds to hhmmss; the hours do not wrap at one day.
qint64 secondsToClock(const Value& s)
{
    const qint64 v = truncToInt(s);
    // % keeps the sign of v, so the second step brings a negative remainder into 0 to 3599. 90061
    // has 25 hours and 61 seconds left, which gives 250101.
    const qint64 rest = ((v % 3600) + 3600) % 3600;
    return wrapAdd(wrapMul(v / 3600, 10000), rest / 60 * 100 + rest % 60);
}

// Yields one integer per bar. The series is filled with 0 first, so gaps, bars past the end of a
// list and inputs of another type read 0 rather than empty.
template <typename Convert>
Value perBarClock(const Value& x, size_t bars, Convert convert)
{
    SeriesPtr out = Series::filled(bars, Value(qint64(0)));
    if (x.isNumber()) {
        const qint64 v = convert(x);
        for (size_t i = 0; i < bars; ++i) out->setInt(i, v);
    } else if (x.isList()) {
        const SeriesView xs(x);
        for (size_t i = 0; i < xs.size(); ++i) {
            if (!xs.has(i)) continue;
            if (i >= bars) fail(QStringLiteral("an item past the bar count"));
            out->setInt(i, convert(xs.num(i).value()));
        }
    }
    return Value(std::move(out));
}

} // namespace

Value FormulaAlgorithm::TIMETOT0(const Value& t) const { return perBarClock(t, size_t(barCount()), clockToSeconds); }
Value FormulaAlgorithm::T0TOTIME(const Value& s) const { return perBarClock(s, size_t(barCount()), secondsToClock); }

// r is a fraction, not a percentage: 0.1 on a price of 10 gives about 11 up and 9 down. The
// product is not rounded to a price step, and gaps stay empty.
Value FormulaAlgorithm::limitPrice(const Value& x, const Value& r, bool up) const
{
    if (!r.isNumber()) return Value();
    const double factor = up ? 1 + r.toReal() : 1 - r.toReal();
    if (x.isNumber()) return Value(factor * x.toReal());
    if (!x.isList()) return Value();
    const SeriesView xs(x);
    SeriesPtr out = Series::make(xs.size());
    for (size_t i = 0; i < xs.size(); ++i)
        if (xs.has(i)) out->setReal(i, factor * xs.d(i));
    return Value(std::move(out));
}

Value FormulaAlgorithm::ZTPRICE(const Value& x, const Value& r) const { return limitPrice(x, r, true); }
Value FormulaAlgorithm::DTPRICE(const Value& x, const Value& r) const { return limitPrice(x, r, false); }

Value FormulaAlgorithm::TESTSKIP(const Value& x) const
{
    // The negated test makes NaN count as true.
    if (x.isNumber()) return Value(!(x.toReal() <= 0));
    Value v = x;
    if (x.isList()) {
        const qsizetype n = x.length();
        if (n == 0) return Value(false);
        // The last item decides, and it must be a truth value: a number there fails, although a
        // lone number is accepted.
        v = x.at(n - 1);
    }
    if (!v.isBool()) fail(QStringLiteral("TESTSKIP: not a truth value"));
    return v;
}

// Moves the present items to the end in their order and the gaps to the front, with the length
// unchanged: [1, gap, 2] becomes [gap, 1, 2].
Value FormulaAlgorithm::ALIGNRIGHT(const Value& x) const
{
    if (!x.isList()) return x;
    if (const Series* s = x.series()) {
        const size_t len = s->size();
        SeriesPtr out = Series::make(len);
        size_t kept = 0;
        for (size_t i = 0; i < len; ++i) kept += s->present(i) ? 1 : 0;
        for (size_t i = 0, j = len - kept; i < len; ++i)
            if (s->present(i)) put(*out, j++, itemOf(*s, i));
        return Value(std::move(out));
    }
    const List& items = x.items();
    // In a general list only numbers and texts are kept; an item of another type turns into a
    // leading gap.
    List kept;
    for (const Value& v : items)
        if (v.isNumber() || v.isText()) kept.push_back(v);
    List out(items.size() - kept.size());
    out.insert(out.end(), kept.begin(), kept.end());
    return Value::list(std::move(out));
}

} // namespace formulakit
