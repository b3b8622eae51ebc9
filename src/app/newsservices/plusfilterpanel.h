#pragma once

#include "app/news/plusfilter.h"
#include "uikit/widgets/basestate.h"
#include "uikit/widgets/hoverwidgets.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace app {

class RightSlidePopupPanel;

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

// Children laid out in lines, wrapped at the width.
class PlusFlowBox : public QWidget {
    Q_OBJECT
public:
    PlusFlowBox(int hSpacing, int vSpacing, QWidget* parent = nullptr);
    void setItems(const QList<QWidget*>& items);
    [[nodiscard]] const QList<QWidget*>& items() const { return m_items; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, heightForWidth(width() > 0 ? width() : 300)}; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    int place(int width, bool apply) const;
    QList<QWidget*> m_items;
    int m_h, m_v;
};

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

class PlusFilterKindGrid : public PlusFlowBox {
    Q_OBJECT
public:
    PlusFilterKindGrid(std::function<void(qint64)> onToggle, QWidget* parent = nullptr);
    void setSelected(const QSet<qint64>& selected);
    [[nodiscard]] QStringList names() const;
    // A tap on the kind of that name.
    void tapKind(qint64 id);

private:
    void rebuild();
    std::function<void(qint64)> m_onToggle;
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
    QStringList m_words;
    QLineEdit* m_input;
    QWidget* m_add;
    PlusFlowBox* m_chips;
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
    QWidget* m_cards[2];
};

class PlusFilterTabBar : public QWidget {
    Q_OBJECT
public:
    PlusFilterTabBar(PlusFilterPanelTab current, std::function<void(PlusFilterPanelTab)> onChanged,
                     QWidget* parent = nullptr);
    void setCurrent(PlusFilterPanelTab tab);
    [[nodiscard]] PlusFilterPanelTab current() const { return m_current; }
    void tapTab(PlusFilterPanelTab tab);
    QSize sizeHint() const override { return {200, 40}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    [[nodiscard]] QRect labelRect(PlusFilterPanelTab tab) const;
    PlusFilterPanelTab m_current;
    std::function<void(PlusFilterPanelTab)> m_onChanged;
    qreal m_progress; // 0 under quick, 1 under advanced
    QVariantAnimation* m_anim;
};

class PlusFilterSectionCard : public QWidget {
    Q_OBJECT
public:
    struct Options {
        PlusFilterSectionType type = PlusFilterSectionType::excludeKinds;
        QSet<qint64> kinds;
        QStringList keywords;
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
    [[nodiscard]] HoverWidget* clearButton() const { return m_clear; }
    [[nodiscard]] PlusFilterKindGrid* kindGrid() const { return m_grid; }
    [[nodiscard]] PlusFilterKeywordEditor* keywordEditor() const { return m_editor; }
    void setExpanded(bool expanded);
    void clear();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuildSummary();
    Options m_o;
    bool m_expanded;
    PlusFlowBox* m_summary;
    PlusFilterExpandToggle* m_toggle;
    HoverWidget* m_clear = nullptr;
    QWidget* m_editorBox;
    PlusFilterKindGrid* m_grid = nullptr;
    PlusFilterKeywordEditor* m_editor = nullptr;
};

// The quick tab (excluded kinds and keywords) and the advanced tab (match mode and all four
// sections); both edit the draft they are given.
class PlusFilterTab : public QWidget {
    Q_OBJECT
public:
    using Changed = std::function<void(PlusFlashFilterConfig)>;
    PlusFilterTab(bool advanced, const PlusFlashFilterConfig& config, Changed onChanged, QWidget* parent = nullptr);
    void setConfig(const PlusFlashFilterConfig& config);
    [[nodiscard]] PlusFilterSectionCard* section(PlusFilterSectionType type) const;
    [[nodiscard]] PlusFilterMatchModeSelector* matchMode() const { return m_match; }
    [[nodiscard]] bool isAdvanced() const { return m_advanced; }

private:
    bool m_advanced;
    PlusFlashFilterConfig m_config;
    Changed m_onChanged;
    PlusFilterMatchModeSelector* m_match = nullptr;
    QList<PlusFilterSectionCard*> m_sections;
};

class PlusFilterQuickTab : public PlusFilterTab {
    Q_OBJECT
public:
    PlusFilterQuickTab(const PlusFlashFilterConfig& config, Changed onChanged, QWidget* parent = nullptr)
        : PlusFilterTab(false, config, std::move(onChanged), parent)
    {
    }
};

class PlusFilterAdvancedTab : public PlusFilterTab {
    Q_OBJECT
public:
    PlusFilterAdvancedTab(const PlusFlashFilterConfig& config, Changed onChanged, QWidget* parent = nullptr)
        : PlusFilterTab(true, config, std::move(onChanged), parent)
    {
    }
};

// The panel's content: the tab bar over the chosen tab, following the draft.
class PlusFilterPopupPanel : public QWidget {
    Q_OBJECT
public:
    explicit PlusFilterPopupPanel(QWidget* parent = nullptr);
    [[nodiscard]] PlusFilterTabBar* tabBar() const { return m_tabs; }
    [[nodiscard]] PlusFilterTab* currentTab() const { return m_tab; }
    void selectTab(PlusFilterPanelTab tab);

private:
    void rebuild();
    BaseState m_state;
    PlusFilterTabBar* m_tabs;
    QScrollArea* m_scroll;
    PlusFilterTab* m_tab = nullptr;
};

class PlusFilterHeaderActions : public QWidget {
    Q_OBJECT
public:
    PlusFilterHeaderActions(std::function<void()> onReset, std::function<void()> onSave, QWidget* parent = nullptr);
    [[nodiscard]] HoverWidget* resetButton() const { return m_reset; }
    [[nodiscard]] HoverWidget* saveButton() const { return m_save; }

private:
    HoverWidget* m_reset;
    HoverWidget* m_save;
};

class PlusFilterActions {
public:
    static constexpr int kPanelWidth = 460;
    static RightSlidePopupPanel* openPlusFilterPanel(QWidget* context);
};

} // namespace app
