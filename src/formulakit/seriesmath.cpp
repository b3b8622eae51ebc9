/*
 * Reads list values as numbers through one pointer to a series. A series is used in place, with a
 * copy of its value held beside the pointer, while other lists and texts first become a series the
 * view owns, so the accessors need no separate cases.
 */
#include "seriesmath.h"

#include <algorithm>

namespace formulakit::seriesmath {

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
    // A start at or past the end skips the loop and yields size().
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
