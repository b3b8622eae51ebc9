/*
 * Supplies the filter panel's labels and works out changes to a draft as new values, leaving the
 * input as it was. A set or list is first changed by toggledKind, addedKeyword or removedKeyword;
 * withKinds or withKeywords then puts it into a copy of the configuration. No draft is kept here,
 * and kindName alone reads shared data, the list of kinds.
 */
#include "app/newsservices/plusfilteredits.h"

#include <algorithm>

namespace app {

bool isPlusFilterKindsSection(PlusFilterSectionType t)
{
    return t == PlusFilterSectionType::excludeKinds || t == PlusFilterSectionType::includeKinds;
}

// --- texts and edits ---

QString PlusFilterTexts::tabLabel(PlusFilterPanelTab tab)
{
    return tab == PlusFilterPanelTab::quick ? QStringLiteral("快捷过滤") : QStringLiteral("高级规则");
}

// PlusFilterTab::section finds a card by comparing its accessible name with this title, so the
// four titles must stay distinct.
QString PlusFilterTexts::sectionTitle(PlusFilterSectionType type)
{
    switch (type) {
    case PlusFilterSectionType::excludeKinds: return QStringLiteral("排除分类");
    case PlusFilterSectionType::includeKinds: return QStringLiteral("包含分类");
    case PlusFilterSectionType::excludeKeywords: return QStringLiteral("排除关键字");
    case PlusFilterSectionType::includeKeywords: return QStringLiteral("包含关键字");
    }
    return {};
}

QString PlusFilterTexts::matchTitle(PlusFilterMatchMode mode)
{
    return mode == PlusFilterMatchMode::all ? QStringLiteral("全部满足") : QStringLiteral("任一满足");
}

QString PlusFilterTexts::matchExplanation(PlusFilterMatchMode mode)
{
    return mode == PlusFilterMatchMode::all ? QStringLiteral("所有条件都必须同时成立")
                                            : QStringLiteral("满足其中任意一个条件即可");
}

QString PlusFilterTexts::kindName(qint64 id)
{
    for (const PlusFilterKindItem& k : PlusFilterKinds::all())
        if (k.id == id)
            return k.name;
    return QStringLiteral("分类") + QString::number(id);
}

// A QSet has no fixed order; sorting gives equal sets the same list, so {7, 3} becomes 3, 7.
QList<qint64> PlusFilterEdits::sortedKinds(const QSet<qint64>& kinds)
{
    QList<qint64> out(kinds.begin(), kinds.end());
    std::sort(out.begin(), out.end());
    return out;
}

QSet<qint64> PlusFilterEdits::toggledKind(const QSet<qint64>& kinds, qint64 id)
{
    QSet<qint64> out = kinds;
    // remove() tells whether the id was there: {3, 7} toggled with 7 gives {3}, with 5 gives {3,
    // 5, 7}.
    if (!out.remove(id))
        out.insert(id);
    return out;
}

std::optional<QStringList> PlusFilterEdits::addedKeyword(const QStringList& words, const QString& input)
{
    const QString w = input.trimmed();
    if (w.isEmpty())
        return std::nullopt;
    // Compared after trimming and by case: " abc " duplicates "abc", "ABC" does not.
    if (words.contains(w))
        return words;
    return words + QStringList{w};
}

QStringList PlusFilterEdits::removedKeyword(const QStringList& words, const QString& word)
{
    QStringList out = words;
    out.removeAll(word);
    return out;
}

// Any type but includeKinds writes to excludeKinds, so callers must pass a kinds section.
PlusFlashFilterConfig PlusFilterEdits::withKinds(PlusFlashFilterConfig c, PlusFilterSectionType type, const QSet<qint64>& kinds)
{
    (type == PlusFilterSectionType::includeKinds ? c.includeKinds : c.excludeKinds) = sortedKinds(kinds);
    return c;
}

PlusFlashFilterConfig PlusFilterEdits::withKeywords(PlusFlashFilterConfig c, PlusFilterSectionType type,
                                                    const QStringList& words)
{
    (type == PlusFilterSectionType::includeKeywords ? c.includeKeywords : c.excludeKeywords) = words;
    return c;
}

} // namespace app
