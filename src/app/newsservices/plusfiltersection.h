/*
 * Declares the card for one filter section, which shows either kinds or keywords depending on its
 * type. The owner passes the starting selection and the change callbacks in Options, and later
 * pushes each accepted selection back with setSelection(). The accessors expose the inner widgets,
 * some of which exist for certain options only.
 */
#pragma once

#include "app/newsservices/plusfilteredits.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace app {

class FlowBox;
class HoverWidget;
class PlusFilterExpandToggle;
class PlusFilterKeywordEditor;
class PlusFilterKindGrid;
class PlusFilterTagChip;

class PlusFilterSectionCard : public QWidget {
    Q_OBJECT
public:
    struct Options {
        PlusFilterSectionType type = PlusFilterSectionType::excludeKinds;
        QSet<qint64> kinds;
        QStringList keywords;
        // Either callback may be empty; the card tests it before each call. Both receive the
        // complete new selection, not the difference.
        std::function<void(QSet<qint64>)> onKindsChanged;
        std::function<void(QStringList)> onKeywordsChanged;
        bool initiallyExpanded = false;
        bool showClear = false;
    };
    explicit PlusFilterSectionCard(Options options, QWidget* parent = nullptr);
    // New selection from the draft; the expanded state stays.
    void setSelection(const QSet<qint64>& kinds, const QStringList& keywords);
    [[nodiscard]] bool isExpanded() const { return m_expanded; }
    [[nodiscard]] bool isKinds() const;
    [[nodiscard]] bool hasSelection() const { return !m_o.kinds.isEmpty() || !m_o.keywords.isEmpty(); }
    [[nodiscard]] QList<PlusFilterTagChip*> summaryChips() const;
    [[nodiscard]] QString summaryPlaceholder() const;
    [[nodiscard]] PlusFilterExpandToggle* toggle() const { return m_toggle; }
    // Null unless Options::showClear was set.
    [[nodiscard]] HoverWidget* clearButton() const { return m_clear; }
    // Null in a keywords section, as keywordEditor() is in a kinds section.
    [[nodiscard]] PlusFilterKindGrid* kindGrid() const { return m_grid; }
    [[nodiscard]] PlusFilterKeywordEditor* keywordEditor() const { return m_editor; }
    void setExpanded(bool expanded);
    void clear();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuildSummary();
    // Must stay declared before m_expanded, whose initializer reads the moved-in options from
    // here.
    Options m_o;
    bool m_expanded;
    FlowBox* m_summary;
    PlusFilterExpandToggle* m_toggle;
    // Held as the base type; rebuildSummary() casts it back to dim it.
    HoverWidget* m_clear = nullptr;
    QWidget* m_editorBox;
    PlusFilterKindGrid* m_grid = nullptr;
    PlusFilterKeywordEditor* m_editor = nullptr;
};

} // namespace app
