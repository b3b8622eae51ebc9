#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLineEdit;
class QPlainTextEdit;
class QPropertyAnimation;
class QScrollArea;
class QTextCursor;
class QTextEdit;

namespace app {

// Removes what one backspace of an emoji panel removes: the selection when there is one,
// else the one user-perceived character (grapheme cluster) before the caret, so a family
// joined by ZWJ, a flag or a keycap goes whole. The caret ends where the removed text began.
// False when nothing changed (empty text, caret at 0).
bool graphemeBackspace(QTextCursor& cursor);
bool graphemeBackspace(QPlainTextEdit* edit);
bool graphemeBackspace(QTextEdit* edit);

// The emoji panel of the comment composers: category tabs over a grid, recents kept in the
// settings store (it opens on them), a search by name, a bottom bar with search and
// backspace. Bound to a text field, a picked emoji goes in at the caret. While open the panel
// holds the focus and gives it back to the field when it closes.
class EmojiPicker : public QWidget {
    Q_OBJECT
public:
    struct Config {
        int height = 280;
        int columns = 8;
        int emojiSize = 24;
        QString searchHint = QStringLiteral("搜索表情");
        QString noRecentsText = QStringLiteral("No Recents");
        int fadeMs = 180;
        int indicatorMs = 300;
        int maxRecents = 32;
    };
    static constexpr int kRecentsTab = 0;

    explicit EmojiPicker(QWidget* parent = nullptr);
    explicit EmojiPicker(Config config, QWidget* parent = nullptr);
    ~EmojiPicker() override;

    [[nodiscard]] const Config& config() const { return m_config; }

    // The field a pick and the backspace act on (one of the two kinds).
    void setTarget(QPlainTextEdit* edit);
    void setTarget(QTextEdit* edit);

    // Shows the panel with a fade and takes the focus; reloads the recents.
    void openPanel();
    // Gives the focus back to the field at once and fades the panel out.
    void closePanel();
    [[nodiscard]] bool isOpen() const { return m_open; }

    // 0 is the recents, then one tab per group.
    [[nodiscard]] int tabCount() const;
    [[nodiscard]] int currentTab() const { return m_tab; }
    void setCurrentTab(int tab);
    [[nodiscard]] QString tabGlyph(int tab) const; // empty for the recents (an icon)

    void setSearchActive(bool on);
    [[nodiscard]] bool isSearchActive() const { return m_searching; }
    [[nodiscard]] QLineEdit* searchField() const { return m_search; }

    // What the grid shows now, and the text it shows when that is empty.
    [[nodiscard]] QStringList shownEmoji() const { return m_shown; }
    [[nodiscard]] QString emptyText() const;
    // The cell of an index in the grid, in the picker's coordinates (after scrolling to it).
    [[nodiscard]] QRect cellRect(int index);

    // As a tap on a cell: inserts into the field, keeps it in the recents, signals.
    void pick(const QString& glyph);
    // As a tap on the backspace key.
    void backspace();

signals:
    void emojiPicked(const QString& glyph);
    void backspaceTapped();
    void opened();
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Tabs;
    class Grid;
    class Bar;

    void build();
    void applySkin();
    void refreshGrid();
    void fadeTo(double opacity, bool hideAtEnd);

    Config m_config;
    QPointer<QPlainTextEdit> m_plain;
    QPointer<QTextEdit> m_rich;
    Tabs* m_tabs = nullptr;
    QLineEdit* m_search = nullptr;
    QScrollArea* m_scroll = nullptr;
    Grid* m_grid = nullptr;
    Bar* m_bar = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
    QPointer<QPropertyAnimation> m_fadeAnim;
    QStringList m_shown;
    QStringList m_recents;
    int m_tab = kRecentsTab;
    bool m_searching = false;
    bool m_open = false;
};

} // namespace app
