#pragma once

#include <algorithm>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>

class QEnterEvent;
class QMouseEvent;
class QPainter;
class QPalette;
class QTextDocument;
class QVBoxLayout;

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
// (no margins). The last few documents laid out stay for the row texts made next to take.
[[nodiscard]] int wrappedTextHeight(const QString& text, bool rich, const QFont& font, int width);

// The document of a wrapped row text, filled and set up as a label fills and sets up the
// document of its text (no margin, wrapped at words, its font and alignment), and laid out
// again only when one of those or the width changes.
class RowDocument {
public:
    RowDocument();
    ~RowDocument();
    RowDocument(RowDocument&&) noexcept;
    RowDocument& operator=(RowDocument&&) noexcept;
    [[nodiscard]] QTextDocument* at(const QString& text, bool rich, const QFont& font, Qt::Alignment alignment, int width);
    [[nodiscard]] bool isEmpty() const { return !m_doc; }
    // A document wrappedTextHeight laid out with this text at this width, if one is left
    // (an empty one if not).
    [[nodiscard]] static RowDocument measured(const QString& text, bool rich, const QFont& font, Qt::Alignment alignment, int width);

private:
    friend int wrappedTextHeight(const QString&, bool, const QFont&, int);
    [[nodiscard]] bool holds(const QString& text, bool rich, const QFont& font, Qt::Alignment alignment, int width) const;

    std::unique_ptr<QTextDocument> m_doc;
    QString m_text;
    bool m_rich = false;
    int m_width = -1;
};

// Paints `doc` (laid out at the width of `rect`) where and as a label paints its document in
// its contents `rect`: aligned in height, clipped, in the palette's text colour.
void paintRowDocument(QPainter& painter, QTextDocument* doc, const QRect& rect, Qt::Alignment alignment,
                      const QPalette& palette);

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
    // Takes over a document that holds (or held) this text, to save parsing it again.
    void adoptDocument(RowDocument doc) { m_doc = std::move(doc); }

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
    mutable RowDocument m_doc;
    bool m_paintedOwn = false;
};

// A wrapped row text that the widget holding it paints itself, with the hints and pixels of a
// RowText of the same text set in that widget's box with `margins`, until a label is made for
// the pointer (selection, links) or a caller: most rows of a live feed are never pointed at.
class RowTextStandIn {
public:
    RowTextStandIn() = default;
    // `color`: the label's text colour (invalid: the holder's).
    RowTextStandIn(QString text, bool rich, QFont font, QColor color, int rowWidth, QMargins margins);
    [[nodiscard]] bool isSet() const { return m_rowWidth > 0; }
    [[nodiscard]] const QString& text() const { return m_text; }
    [[nodiscard]] const QFont& labelFont() const { return m_font; }
    [[nodiscard]] const QColor& color() const { return m_color; }
    [[nodiscard]] int rowWidth() const { return m_rowWidth; }
    // The holder's hints, `font` the text's as the holder resolves it.
    [[nodiscard]] int heightForWidth(const QWidget* holder, int width) const;
    [[nodiscard]] QSize sizeHint(const QWidget* holder) const;
    [[nodiscard]] QSize minimumSizeHint(const QWidget* holder) const;
    void paint(QWidget* holder) const;
    // Gives a press on the holder to the label just made in its place, and the moves and the
    // release of that press after it (the holder keeps the pointer until the release).
    void forwardMouse(QWidget* holder, QWidget* label, QMouseEvent* e);
    // Hands the document on to the label made in its place; the holder paints no more.
    [[nodiscard]] RowDocument takeDocument()
    {
        m_rowWidth = 0;
        return std::move(m_doc);
    }

private:
    [[nodiscard]] QFont font(const QWidget* holder) const;
    [[nodiscard]] int textHeight(const QWidget* holder, int width) const;

    QString m_text;
    bool m_rich = false;
    QFont m_font;
    QColor m_color;
    int m_rowWidth = 0;
    QMargins m_margins;
    mutable RowDocument m_doc;
    mutable std::array<std::pair<int, int>, 2> m_heights{{{-1, 0}, {-1, 0}}};
    mutable int m_nextHeight = 0;
    bool m_forwarding = false;
};

// A row text that paints itself from its stand-in until the pointer enters it or its label is
// asked for; then the label is made in its place and takes the laid-out document over.
class StandInText : public QWidget {
public:
    using QWidget::QWidget;

    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    // Makes m_label (a RowText) for the stand-in's text at the row width it was measured at.
    virtual void makeLabel(int rowWidth) = 0;
    void ensureLabel();
    [[nodiscard]] QLabel* madeLabel() const;

    void enterEvent(QEnterEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

    RowTextStandIn m_standIn;
    QLabel* m_label = nullptr;
};

} // namespace app::newsrow
