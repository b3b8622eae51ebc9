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

void linearSums(const double* y, size_t p, double& sum, double& weighted)
{
    double s = 0, sc = 0, t = 0, tc = 0, e = 0;
    for (size_t j = 0; j < p; ++j) {
        s = twoSum(s, y[j], e);
        sc += e;
        const double prod = double(j + 1) * y[j];
        const double pe = std::fma(double(j + 1), y[j], -prod);
        t = twoSum(t, prod, e);
        tc += e + pe;
    }
    sum = s + sc;
    weighted = t + tc;
}

bool fitsLinearWindow(const std::vector<double>& y, size_t p)
{
    const double limit = 1e290 / (double(p) * double(p) + 1);
    for (double v : y)
        if (!(std::fabs(v) < limit)) return false;
    return true;
}

void DeviationWindow::exact(size_t end)
{
    const size_t first = end + 1 - m_w;
    double sum = 0;
    for (size_t k = first; k <= end; ++k) sum += m_y[k];
    const double mean = sum / double(m_w);
    double s = 0;
    for (size_t k = first; k <= end; ++k) {
        const double d = m_y[k] - mean;
        s += d * d;
    }
    m_m2 = s;
    m_sinceExact = 0;
    // The running sums start again about this window's mean.
    m_base = std::isfinite(mean) ? mean : 0;
    m_s1 = m_c1 = m_s2 = m_c2 = 0;
    for (size_t k = first; k <= end; ++k) add(m_y[k], 1);
}

void DeviationWindow::add(double v, double sign)
{
    const double d = v - m_base;
    double e = 0;
    m_s1 = twoSum(m_s1, sign * d, e);
    m_c1 += e;
    const double sq = d * d;
    const double sqErr = std::fma(d, d, -sq);
    m_s2 = twoSum(m_s2, sign * sq, e);
    m_c2 += e + sign * sqErr;
}

void DeviationWindow::moveTo(size_t end)
{
    if (!m_valid) {
        m_nonFinite = 0;
        for (size_t k = end + 1 - m_w; k <= end; ++k) m_nonFinite += std::isfinite(m_y[k]) ? 0 : 1;
        m_valid = true;
        m_end = end;
        exact(end);
        return;
    }
    bool stale = false; // the sums do not describe a finite window
    while (m_end < end) {
        stale |= m_nonFinite > 0;
        const double leaving = m_y[m_end + 1 - m_w];
        const double entering = m_y[m_end + 1];
        m_nonFinite += (std::isfinite(entering) ? 0 : 1) - (std::isfinite(leaving) ? 0 : 1);
        ++m_end;
        ++m_sinceExact;
        if (!stale && m_nonFinite == 0) {
            add(leaving, -1);
            add(entering, 1);
        }
    }
    if (stale || m_nonFinite > 0 || m_sinceExact >= m_w) {
        exact(end);
        return;
    }
    const double s1 = m_s1 + m_c1, s2 = m_s2 + m_c2;
    if (s2 == 0) { // every value equals the base
        m_m2 = 0;
        return;
    }
    const double m2 = s2 - s1 * (s1 / double(m_w));
    // Too much cancelled (or values far beyond the range the sums keep): sum outright.
    if (!(m2 > 1e-6 * s2) || !std::isfinite(s2)) {
        exact(end);
        return;
    }
    m_m2 = m2;
}

} // namespace formulakit::seriesmath
