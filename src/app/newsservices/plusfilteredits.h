#pragma once

#include "app/news/plusfilter.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace app {

enum class PlusFilterSectionType { excludeKinds, includeKinds, excludeKeywords, includeKeywords };

struct PlusFilterTexts {
    [[nodiscard]] static QString tabLabel(PlusFilterPanelTab tab);
    [[nodiscard]] static QString sectionTitle(PlusFilterSectionType type);
    [[nodiscard]] static QString matchTitle(PlusFilterMatchMode mode);
    [[nodiscard]] static QString matchExplanation(PlusFilterMatchMode mode);
    // The kind's name from the loaded list, else "分类" + id.
    [[nodiscard]] static QString kindName(qint64 id);
};

// Pure edits of a draft, as the tabs hand them on.
struct PlusFilterEdits {
    [[nodiscard]] static QList<qint64> sortedKinds(const QSet<qint64>& kinds);
    [[nodiscard]] static QSet<qint64> toggledKind(const QSet<qint64>& kinds, qint64 id);
    // None when nothing is to be added (blank); the list unchanged for a duplicate.
    [[nodiscard]] static std::optional<QStringList> addedKeyword(const QStringList& words, const QString& input);
    [[nodiscard]] static QStringList removedKeyword(const QStringList& words, const QString& word);
    [[nodiscard]] static PlusFlashFilterConfig withKinds(PlusFlashFilterConfig c, PlusFilterSectionType type,
                                                         const QSet<qint64>& kinds);
    [[nodiscard]] static PlusFlashFilterConfig withKeywords(PlusFlashFilterConfig c, PlusFilterSectionType type,
                                                            const QStringList& words);
};

[[nodiscard]] bool isPlusFilterKindsSection(PlusFilterSectionType type);

} // namespace app
