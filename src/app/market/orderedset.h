#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace app {

// An insertion-ordered set of texts (full codes): a repeated text keeps its first place.
class OrderedSet {
public:
    OrderedSet() = default;
    explicit OrderedSet(const QStringList& texts)
    {
        for (const QString& t : texts)
            insert(t);
    }
    // False when the text was there already.
    bool insert(const QString& text)
    {
        if (m_set.contains(text))
            return false;
        m_set.insert(text);
        m_list.append(text);
        return true;
    }
    [[nodiscard]] bool contains(const QString& text) const { return m_set.contains(text); }
    [[nodiscard]] qsizetype size() const { return m_list.size(); }
    [[nodiscard]] bool isEmpty() const { return m_list.isEmpty(); }
    [[nodiscard]] const QStringList& list() const { return m_list; }
    // Same size and every text of other is here; the order does not count.
    [[nodiscard]] bool sameTexts(const OrderedSet& other) const
    {
        if (size() != other.size())
            return false;
        for (const QString& t : other.m_list)
            if (!m_set.contains(t))
                return false;
        return true;
    }

private:
    QStringList m_list;
    QSet<QString> m_set;
};

} // namespace app
