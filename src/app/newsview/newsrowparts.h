#pragma once

#include <algorithm>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QString>
#include <array>
#include <memory>

class QTextDocument;
class QVBoxLayout;
class QWidget;

// Small builders the row views share.
namespace app::newsrow {

inline const QColor kRed(0xFFE14454);

[[nodiscard]] QString css(const QColor& c);
// Plain text for a rich-text label: escaped, line breaks kept.
[[nodiscard]] QString richEscape(const QString& text);
QVBoxLayout* column(QWidget* w, int spacing = 0);
// A wrapped one is a RowText.
[[nodiscard]] QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent, bool wrap = true);
// A picture side at `scale` of its own, never below one pixel.
[[nodiscard]] inline int scaled(int side, double scale) { return scale >= 1.0 ? side : std::max(1, int(side * scale + 0.5)); }
// Bolder on dense screens, where 700 reads thin.
[[nodiscard]] int adaptiveTitleWeight(const QWidget* w);

// The height of a wrapped text at `width` as a label with a text document lays it out
// (no margins), from one layout of a document kept for measuring.
[[nodiscard]] int wrappedTextHeight(const QString& text, bool rich, const QFont& font, int width);

// A wrapped text of a row, which the row lays out at one width. A wrapped label works out
// its hints by laying its text out at several widths (the widest line, one line, one word),
// and every height it is asked twice over (at the width asked, then back at the one it
// had), reshaping every line each time. This one answers its hints from its height at the
// row's width, and keeps the heights it has worked out until its text or font changes.
// It measures in a document of its own and paints that same layout, so a row's text is
// parsed and laid out once; the label's own document is only filled and laid out when the
// pointer works on the text (links, selection), and paints while a selection shows.
class RowText : public QLabel {
    Q_OBJECT
public:
    explicit RowText(QWidget* parent = nullptr);
    RowText(const QString& text, QWidget* parent);
    ~RowText() override;
    // The width the row gives the text; 0 leaves the label's own hints.
    void setRowWidth(int width);
    [[nodiscard]] int rowWidth() const { return m_rowWidth; }

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    // Whether the last paint drew the kept document (not the label's own).
    [[nodiscard]] bool paintedOwnLayout() const { return m_paintedOwn; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    [[nodiscard]] int measure(int width) const;
    // The label keeps its text in a document (rich or selectable) and lays it out as a plain
    // wrapped text: no frame, no indent.
    [[nodiscard]] bool documentLaidOut() const;
    // The kept document with this text and font, laid out at `width`.
    [[nodiscard]] QTextDocument* document(int width) const;

    struct Height {
        QString text;
        QFont font;
        QMargins margins;
        bool wrap = false;
        int width = -1;
        int height = 0;
    };
    mutable std::array<Height, 2> m_heights; // the last two widths asked
    mutable int m_nextHeight = 0;
    int m_rowWidth = 0;
    mutable std::unique_ptr<QTextDocument> m_doc;
    mutable QString m_docText;
    mutable bool m_docRich = false;
    mutable int m_docWidth = -1;
    bool m_paintedOwn = false;
};

} // namespace app::newsrow
