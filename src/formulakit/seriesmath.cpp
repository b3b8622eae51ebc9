#include "seriesmath.h"

#include <algorithm>

namespace formulakit::seriesmath {

Num arithNum(Arith op, const Num& x, const Num& y)
{
    if (op == Arith::Div) {
        if (y.isZero()) return intNum(0);
        return realNum(x.d() / y.d());
    }
    if (x.isInt() && y.isInt()) {
        switch (op) {
        case Arith::Add: return intNum(wrapAdd(x.i(), y.i()));
        case Arith::Sub: return intNum(wrapSub(x.i(), y.i()));
        default: return intNum(wrapMul(x.i(), y.i()));
        }
    }
    switch (op) {
    case Arith::Add: return realNum(x.d() + y.d());
    case Arith::Sub: return realNum(x.d() - y.d());
    default: return realNum(x.d() * y.d());
    }
}

int cmpNum(const Num& a, const Num& b, bool& unordered)
{
    unordered = false;
    if (a.isInt() && b.isInt()) return a.i() < b.i() ? -1 : (a.i() > b.i() ? 1 : 0);
    const double x = a.d(), y = b.d();
    if (std::isnan(x) || std::isnan(y)) {
        unordered = true;
        return 0;
    }
    return x < y ? -1 : (x > y ? 1 : 0);
}

Num pickNum(const Num& a, const Num& b, bool max)
{
    if (a.isNaN()) return a;
    if (b.isNaN()) return b;
    if (a.isZero() && b.isZero()) {
        const bool aNeg = a.tag == Series::Real && std::signbit(a.d());
        const bool bNeg = b.tag == Series::Real && std::signbit(b.d());
        if (max) return (aNeg && !bNeg) ? b : a;
        return (!aNeg && bNeg) ? b : a;
    }
    bool unordered = false;
    const int c = cmpNum(a, b, unordered);
    if (max) return c < 0 ? b : a;
    return c > 0 ? b : a;
}

SeriesView::SeriesView(const Value& v)
{
    if (Series* s = v.series()) {
        m_value = v;
        m_s = s;
        return;
    }
    m_held = Series::numbersOf(v.items()); // fails for a value that is not a list
    m_s = m_held.get();
}

SeriesView SeriesView::listOrText(const Value& v)
{
    if (v.isText()) {
        SeriesView view;
        view.m_held = Series::make(size_t(v.text().size()));
        view.m_s = view.m_held.get();
        return view;
    }
    return SeriesView(v);
}

Num SeriesView::at(qint64 i) const
{
    if (i < 0 || quint64(i) >= m_s->size())
        fail(QStringLiteral("index %1 out of range for length %2").arg(i).arg(m_s->size()));
    return num(size_t(i));
}

size_t SeriesView::firstNumber(size_t from) const
{
    const quint8* tags = m_s->tags();
    for (size_t i = from, n = m_s->size(); i < n; ++i)
        if (tags[i] != Series::Absent) return i;
    return m_s->size();
}

bool isNumberList(const Value& v)
{
    if (v.isSeries()) return true;
    if (!v.isList()) return false;
    for (const Value& item : v.items())
        if (!item.isNumber() && !item.isAbsent()) return false;
    return true;
}

} // namespace formulakit::seriesmath
