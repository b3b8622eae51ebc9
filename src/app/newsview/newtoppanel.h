#pragma once

#include "app/news/newscaches.h"
#include "uikit/widgets/basestate.h"

#include <QList>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace app {

// How the events card lays out N entries in a width.
struct TopPanelLayout {
    bool row = true;     // heading beside the entries; else above them
    double content = 0;  // c: the entries' width
    int perLine = 1;     // k: entries side by side when collapsed
    int collapsedRows = 2;
    int entriesPerRow = 1;
    int rowsNeeded = 0;
    bool expandable = false;
    int shown = 0;
    std::optional<double> heightLimit; // none when expanded
    double box = 0;      // one entry's box width

    // heading: the heading text's size; entryHeight: one entry's height.
    [[nodiscard]] static TopPanelLayout compute(double width, bool miniWindow, int count, QSizeF heading,
                                                double entryHeight, bool expanded);
};

// The important-events card under the top bar: the top flash actions, newest first, numbered.
class NewTopPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimMs = 300;

    explicit NewTopPanel(std::function<void()> onClose, QWidget* parent = nullptr);
    ~NewTopPanel() override;

    // Keeps every action with a title, the latest first.
    [[nodiscard]] static QList<FlashActionModel> _getItemData(const QList<FlashActionModel>& actions);
    // "01", "02", ...; the first three stand out.
    [[nodiscard]] static QString numberText(int index) { return QString::number(index + 1).rightJustified(2, QLatin1Char('0')); }
    [[nodiscard]] static bool isAccentNumber(int index) { return index < 3; }

    void _toggleExpand();
    void tapEntry(int index);
    void tapDetail();
    void tapClose();

    [[nodiscard]] const QList<FlashActionModel>& entries() const { return m_entries; }
    [[nodiscard]] bool isExpanded() const { return m_expanded; }
    [[nodiscard]] const TopPanelLayout& layoutNow() const { return m_layout; }
    [[nodiscard]] bool arrowShown() const;
    [[nodiscard]] qreal arrowTurns() const { return m_turns; }
    [[nodiscard]] QList<QWidget*> shownEntries() const;
    [[nodiscard]] int targetHeight() const { return m_targetHeight; }
    QSize sizeHint() const override { return {width(), m_targetHeight}; }

    // The address an entry opens; the topic page.
    [[nodiscard]] static QString entryUrl(const QString& flashId);
    [[nodiscard]] static QString topicUrl();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void reload();
    void relayout(bool animate);
    [[nodiscard]] QRect arrowRect() const;

    BaseState m_state;
    std::function<void()> m_onClose;
    QList<FlashActionModel> m_entries;
    QList<QWidget*> m_entryViews;
    QWidget* m_heading = nullptr;
    QWidget* m_controls = nullptr;
    bool m_expanded = false;
    TopPanelLayout m_layout;
    QSizeF m_headingSize;
    double m_entryHeight = 0;
    int m_targetHeight = 0;
    int m_laidWidth = -1;
    qreal m_turns = 0;
    QVariantAnimation* m_arrowAnim = nullptr;
    QVariantAnimation* m_sizeAnim = nullptr;
};

} // namespace app
