/*
 * Keeps rows in a deque, each with its top on a movable line, and a hash from key to ordinal.
 * Offsets and indexes are differences from the first row's top and ordinal, so a change near the
 * front renumbers the few rows before it and leaves the rest alone. Each edit has to keep the
 * deque, the hash and m_firstOrdinal in step.
 */
#include "uikit/controls/listrows.h"

#include <algorithm>

namespace app {

qint64 ListRows::totalHeight() const
{
    if (m_rows.empty())
        return 0;
    const Entry& last = m_rows.back();
    return last.top + last.height - m_rows.front().top;
}

std::optional<int> ListRows::indexOf(const QString& key) const
{
    const auto it = m_ordinals.constFind(key);
    if (it == m_ordinals.constEnd())
        return std::nullopt;
    // After two inserts at the front of a longer list the first ordinal is -2, so a row with
    // ordinal 1 has index 3.
    return int(it.value() - m_firstOrdinal);
}

qint64 ListRows::offsetAt(int index) const
{
    return m_rows[size_t(index)].top - m_rows.front().top;
}

int ListRows::indexAt(qint64 y) const
{
    if (m_rows.empty())
        return -1;
    const qint64 lineY = m_rows.front().top + y;
    // The first row whose top lies below y, less one.
    const auto it = std::upper_bound(m_rows.begin(), m_rows.end(), lineY,
                                     [](qint64 v, const Entry& e) { return v < e.top; });
    // With tops 0 and 10, y = 10 gives row 1; y = -5 gives -1, which the clamp turns into 0. Of
    // rows sharing a top because of zero heights, the last is found.
    const int index = int(it - m_rows.begin()) - 1;
    return std::clamp(index, 0, count() - 1);
}

void ListRows::shift(int from, int to, qint64 dy, qint64 dOrdinal)
{
    for (int i = from; i < to; ++i) {
        Entry& e = m_rows[size_t(i)];
        e.top += dy;
        m_ordinals[e.key] += dOrdinal;
    }
}

bool ListRows::insert(int index, const ListRow& row)
{
    if (index < 0 || index > count() || m_ordinals.contains(row.key))
        return false;
    const int n = count();
    const int h = std::max(0, row.height);
    // Where the row goes on the line: the top of the row it goes before, or the end.
    const qint64 at = index < n ? m_rows[size_t(index)].top : (n ? m_rows.back().top + m_rows.back().height : 0);
    // Tops 0, 10, 20 and a row of height 5 put in at 1: the first row moves to -5, the new one
    // takes 5, and the row at 10 stays. The new offset is 5 - (-5) = 10.
    if (index < n - index) {
        // Front side: the rows above move up by h and one ordinal down; below stay put.
        shift(0, index, -h, -1);
        --m_firstOrdinal;
        m_rows.insert(m_rows.begin() + index, Entry{row.key, h, at - h});
        m_ordinals.insert(row.key, m_firstOrdinal + index);
    } else {
        shift(index, n, h, 1);
        m_rows.insert(m_rows.begin() + index, Entry{row.key, h, at});
        m_ordinals.insert(row.key, m_firstOrdinal + index);
    }
    return true;
}

bool ListRows::setHeight(int index, int height)
{
    if (index < 0 || index >= count())
        return false;
    Entry& e = m_rows[size_t(index)];
    const qint64 delta = std::max(0, height) - e.height;
    if (delta == 0)
        return true;
    e.height = std::max(0, height);
    const int n = count();
    if (index < n - index - 1)
        shift(0, index + 1, -delta, 0); // the row and those above rise: the rest move down
    else
        shift(index + 1, n, delta, 0);
    return true;
}

bool ListRows::remove(int index)
{
    if (index < 0 || index >= count())
        return false;
    const int n = count();
    const Entry gone = m_rows[size_t(index)];
    m_ordinals.remove(gone.key);
    // The shift runs before the erase, so its indexes still count the row that goes.
    if (index < n - index - 1) {
        shift(0, index, gone.height, 1);
        ++m_firstOrdinal;
    } else {
        shift(index + 1, n, -gone.height, -1);
    }
    m_rows.erase(m_rows.begin() + index);
    return true;
}

void ListRows::clear()
{
    m_rows.clear();
    m_ordinals.clear();
    m_firstOrdinal = 0;
}

} // namespace app
