#include "seriesmath.h"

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

LinearWindow::LinearWindow(const double* y, size_t p) : m_p(double(p))
{
    double e = 0;
    for (size_t j = 0; j < p; ++j) {
        m_s = twoSum(m_s, y[j], e);
        m_sc += e;
        const double prod = double(j + 1) * y[j];
        const double pe = std::fma(double(j + 1), y[j], -prod);
        m_t = twoSum(m_t, prod, e);
        m_tc += e + pe;
    }
}

void LinearWindow::slide(double leaving, double entering)
{
    // Every weight drops by one (the leaving value's to 0) and the entering value gets p:
    // T' = T - S + p * entering, then S' = S - leaving + entering.
    double e = 0;
    m_tc -= m_sc;
    m_t = twoSum(m_t, -m_s, e);
    m_tc += e;
    const double prod = m_p * entering;
    const double pe = std::fma(m_p, entering, -prod);
    m_t = twoSum(m_t, prod, e);
    m_tc += e + pe;
    m_s = twoSum(m_s, -leaving, e);
    m_sc += e;
    m_s = twoSum(m_s, entering, e);
    m_sc += e;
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
    m_mean = sum / double(m_w);
    double s = 0;
    for (size_t k = first; k <= end; ++k) {
        const double d = m_y[k] - m_mean;
        s += d * d;
    }
    m_m2 = s;
    m_sinceExact = 0;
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
    bool stale = false; // the state does not describe a finite window one step back
    while (m_end < end) {
        stale |= m_nonFinite > 0;
        const double leaving = m_y[m_end + 1 - m_w];
        const double entering = m_y[m_end + 1];
        m_nonFinite += (std::isfinite(entering) ? 0 : 1) - (std::isfinite(leaving) ? 0 : 1);
        ++m_end;
        ++m_sinceExact;
        if (m_end != end) {
            stale = true;
            continue;
        }
        if (stale || m_nonFinite > 0 || m_sinceExact >= m_w) {
            exact(end);
            continue;
        }
        // One value out, one in: the mean moves by their difference over w, and the sum of
        // squares by (in - out) * (in + out - old mean - new mean).
        const double oldMean = m_mean;
        m_mean += (entering - leaving) / double(m_w);
        m_m2 += (entering - leaving) * (entering + leaving - oldMean - m_mean);
        if (m_m2 < 0) m_m2 = 0;
    }
}

} // namespace formulakit::seriesmath
