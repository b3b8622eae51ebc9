#pragma once

#include <QHash>
#include <QString>
#include <deque>
#include <optional>

namespace app {

// One row of a long list: a key that names its item, and its height in logical pixels.
struct ListRow {
    QString key;
    int height = 0;
};

// The rows of a long list in order, with each row's offset from the top of the list.
// Inserting, removing or resizing a row moves the rows on the shorter side of it only:
// a row added at the top or the bottom costs the same whatever the length of the list.
// Offsets are kept as positions on a line whose origin is free to move, so that shifting
// the rows above a change and moving the origin stands for shifting every row below it.
class ListRows {
public:
    [[nodiscard]] int count() const { return int(m_rows.size()); }
    [[nodiscard]] bool isEmpty() const { return m_rows.empty(); }
    [[nodiscard]] qint64 totalHeight() const;
    [[nodiscard]] bool contains(const QString& key) const { return m_ordinals.contains(key); }
    [[nodiscard]] std::optional<int> indexOf(const QString& key) const;
    [[nodiscard]] const QString& keyAt(int index) const { return m_rows[size_t(index)].key; }
    [[nodiscard]] int heightAt(int index) const { return m_rows[size_t(index)].height; }
    // The top of the row from the top of the list.
    [[nodiscard]] qint64 offsetAt(int index) const;
    // The row that covers y (0 = the list's top): the first row for y above it, the last
    // for y past the end, -1 for an empty list.
    [[nodiscard]] int indexAt(qint64 y) const;

    // Puts the row before the one at `index` (count(): at the end). A key already present
    // or an index out of range changes nothing and answers false.
    bool insert(int index, const ListRow& row);
    bool setHeight(int index, int height);
    bool remove(int index);
    void clear();

private:
    struct Entry {
        QString key;
        int height = 0;
        qint64 top = 0; // on the line; the first row's top is the list's top
    };
    // Moves the rows [from, to) by dy on the line, renumbering them by dOrdinal.
    void shift(int from, int to, qint64 dy, qint64 dOrdinal);

    std::deque<Entry> m_rows;
    // key -> ordinal; a row's index is its ordinal minus the first row's ordinal.
    QHash<QString, qint64> m_ordinals;
    qint64 m_firstOrdinal = 0;
};

} // namespace app
