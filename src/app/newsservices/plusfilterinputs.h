/*
 * Gives the filter tabs their building blocks, from the single keyword chip to the match mode
 * cards. The interactive parts take a callback for what the user does, and all but the chip have a
 * setter for the state to show. The owner joins the two: it receives the proposed change and calls
 * the setter with the result. The setters do not call back, so passing a state down cannot start a
 * loop.
 */
#pragma once

#include "app/newsservices/plusfilteredits.h"
#include "uikit/widgets/flowbox.h"
#include "uikit/widgets/hoverwidgets.h"

#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLineEdit;
class QVariantAnimation;

namespace app {

// Text and size are fixed at construction; a changed keyword needs a new chip.
class PlusFilterTagChip : public QWidget {
    Q_OBJECT
public:
    PlusFilterTagChip(QString text, std::function<void()> onRemove, QWidget* parent = nullptr);
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QWidget* removeButton() const { return m_remove; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    QWidget* m_remove;
};

class PlusFilterKeywordPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit PlusFilterKeywordPlaceholder(QWidget* parent = nullptr);
};

// A tap runs onTap and leaves m_expanded as it is; the owner has to call setExpanded for the label
// and arrow to follow.
class PlusFilterExpandToggle : public HoverWidget {
    Q_OBJECT
public:
    PlusFilterExpandToggle(bool expanded, std::function<void()> onTap, QString collapsedText = QStringLiteral("添加"),
                           QString expandedText = QStringLiteral("收起"), QWidget* parent = nullptr);
    void setExpanded(bool expanded);
    [[nodiscard]] QString text() const { return m_expanded ? m_expandedText : m_collapsedText; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool m_expanded;
    QString m_collapsedText, m_expandedText;
    qreal m_turn; // 0 collapsed, 1 expanded (half a turn)
    QVariantAnimation* m_anim;
};

class PlusFilterKindGrid : public FlowBox {
    Q_OBJECT
public:
    PlusFilterKindGrid(std::function<void(qint64)> onToggle, QWidget* parent = nullptr);
    void setSelected(const QSet<qint64>& selected);
    [[nodiscard]] QStringList names() const;
    // A tap on the kind of that name.
    void tapKind(qint64 id);

private:
    void rebuild();
    // May be empty; tapKind checks before calling.
    std::function<void(qint64)> m_onToggle;
    // Holds ids, not cells, because a rebuild replaces the cells.
    QSet<qint64> m_selected;
};

class PlusFilterKeywordEditor : public QWidget {
    Q_OBJECT
public:
    PlusFilterKeywordEditor(std::function<void(QStringList)> onChanged, QWidget* parent = nullptr);
    void setKeywords(const QStringList& words);
    [[nodiscard]] QLineEdit* input() const { return m_input; }
    [[nodiscard]] QWidget* addButton() const { return m_add; }
    void submit(const QString& text);

private:
    std::function<void(QStringList)> m_onChanged;
    // The list last given to setKeywords. Adding and removing both start from it, so an owner that
    // skips that call makes the next edit start from the old list.
    QStringList m_words;
    QLineEdit* m_input;
    QWidget* m_add;
    FlowBox* m_chips;
};

class PlusFilterMatchModeSelector : public QWidget {
    Q_OBJECT
public:
    PlusFilterMatchModeSelector(PlusFilterMatchMode mode, std::function<void(PlusFilterMatchMode)> onChanged,
                                QWidget* parent = nullptr);
    void setMode(PlusFilterMatchMode mode);
    [[nodiscard]] PlusFilterMatchMode mode() const { return m_mode; }
    [[nodiscard]] QWidget* card(PlusFilterMatchMode mode) const { return m_cards[mode == PlusFilterMatchMode::any]; }

private:
    PlusFilterMatchMode m_mode;
    // Index 0 is the card for all, index 1 the one for any, from the comparison with any used as
    // an index.
    QWidget* m_cards[2];
};

} // namespace app
