/*
 * Measures and paints the wrapped texts of rows with as few text layouts as it can.
 * wrappedTextHeight measures in a document and leaves it in a small shared queue; the RowText or
 * RowTextStandIn made next takes it out through RowDocument::measured and paints that same layout.
 * A StandInText draws its text without a label until the pointer or a caller needs one, and then
 * ensureLabel hands the document on. The reuse depends on text, rich flag, font, alignment and
 * width being the same when measuring and painting; a difference costs another layout.
 */
#include "app/newsview/newsrowparts.h"

#include "uikit/controls/smartselectabletext.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetrics>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>
#include <deque>

namespace app::newsrow {

// The form is #AARRGGBB, so the alpha is kept: kRed gives #ffe14454.
QString css(const QColor& c) { return c.name(QColor::HexArgb); }

QString richEscape(const QString& text)
{
    // Escaping has to come first, or the <br> tags put in for the line breaks would be escaped
    // too.
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return out;
}

QVBoxLayout* column(QWidget* w, int spacing)
{
    // Constructing the layout with the widget installs it there, and the widget then owns it.
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent, bool wrap)
{
    QLabel* l = wrap ? new RowText(text, parent) : new QLabel(text, parent);
    l->setFont(font);
    l->setWordWrap(wrap);
    l->setTextFormat(Qt::PlainText);
    // The colour goes in through the palette because RowText::paintEvent leaves the painting to
    // QLabel when a style sheet is in force, and the shared layout would then go unused.
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

int adaptiveTitleWeight(const QWidget* w)
{
    // Without a widget the ratio counts as 1.0, which gives 700.
    return (w ? w->devicePixelRatioF() : 1.0) >= 1.5 ? 900 : 700;
}

namespace {
// A row text lays its document out with the label's alignment; the height is the same.
constexpr Qt::Alignment kLabelAlignment = Qt::AlignLeft | Qt::AlignVCenter;
// Once this many documents are kept, wrappedTextHeight refills the oldest instead of making
// another.
constexpr size_t kMeasuredKept = 8;

// Goes with the application, as do the fonts its documents use.
struct MeasuredDocuments : QObject {
    using QObject::QObject;
    // The oldest is at the front and the newest at the back.
    std::deque<RowDocument> docs;
};

MeasuredDocuments& measuredDocuments()
{
    // The application deletes the object as its child, and the QPointer then reads null, so a
    // later application in the same process gets a fresh one.
    static QPointer<MeasuredDocuments> kept;
    if (!kept)
        kept = new MeasuredDocuments(qApp);
    return *kept;
}
} // namespace

int wrappedTextHeight(const QString& text, bool rich, const QFont& font, int width)
{
    // A list measures the row it is about to make: the row paints from this same layout.
    std::deque<RowDocument>& docs = measuredDocuments().docs;
    RowDocument doc;
    if (docs.size() >= kMeasuredKept) {
        doc = std::move(docs.front());
        docs.pop_front();
    }
    // RowDocument uses -1 to mark a document not laid out yet, so a negative width is raised to 0.
    // Heights round up so that the last line is not cut: 30.2 becomes 31.
    const int h = qCeil(doc.at(text, rich, font, kLabelAlignment, std::max(0, width))->size().height());
    docs.push_back(std::move(doc));
    return h;
}

RowText::RowText(QWidget* parent) : QLabel(parent) {}

RowText::RowText(const QString& text, QWidget* parent) : QLabel(text, parent) {}

RowText::~RowText() = default;

void RowText::setRowWidth(int width)
{
    if (width == m_rowWidth)
        return;
    // The size hints are worked out from this width, so the layout above has to be told to ask
    // again.
    m_rowWidth = width;
    updateGeometry();
}

int RowText::heightForWidth(int width) const
{
    // What the label's height depends on besides the width: its text, font, margins and
    // wrapping (the frame and indent are not set on row texts).
    const QString t = text();
    const QFont f = font();
    const QMargins margins = contentsMargins();
    const bool wrap = wordWrap();
    for (const Height& h : m_heights)
        if (h.width == width && h.wrap == wrap && h.margins == margins && h.text == t && h.font == f)
            return h.height;
    // The two slots are filled in turn, so a third width replaces the one worked out longest ago.
    // A hit leaves the turn as it is.
    Height& slot = m_heights[size_t(m_nextHeight)];
    m_nextHeight = (m_nextHeight + 1) % int(m_heights.size());
    slot = {t, f, margins, wrap, width, measure(width)};
    return slot.height;
}

bool RowText::documentLaidOut() const
{
    // All of this must hold for RowDocument to give the label's own height and picture. The
    // document is looked for among the label's children, where a label showing plain unselectable
    // text has none; measure and paintEvent then fall back on QLabel.
    return wordWrap() && indent() < 0 && frameWidth() == 0 && textFormat() != Qt::MarkdownText
        && findChild<QTextDocument*>();
}

// The special members are defined here because the header only forward-declares QTextDocument, and
// the unique_ptr needs the whole type to delete it.
RowDocument::RowDocument() = default;
RowDocument::~RowDocument() = default;
RowDocument::RowDocument(RowDocument&&) noexcept = default;
RowDocument& RowDocument::operator=(RowDocument&&) noexcept = default;

// Does the least work that brings the document up to date: nothing when all matches, a new layout
// when only the width differs, a refill and a layout when the text, font or options differ. The
// pointer stays owned by this object, so it must not be kept past a move or destruction of it.
QTextDocument* RowDocument::at(const QString& text, bool rich, const QFont& font, Qt::Alignment alignment, int width)
{
    if (!m_doc) {
        m_doc = std::make_unique<QTextDocument>();
        m_doc->setUndoRedoEnabled(false);
        m_doc->setDocumentMargin(0);
    }
    QTextOption option = m_doc->defaultTextOption();
    if (m_width < 0 || text != m_text || rich != m_rich || m_doc->defaultFont() != font
        || option.alignment() != alignment || option.wrapMode() != QTextOption::WordWrap) {
        // No layout while the text and font go in: only the one at the width.
        m_doc->setPageSize(QSizeF(0, 0));
        m_doc->setDefaultFont(font);
        option.setAlignment(alignment);
        option.setWrapMode(QTextOption::WordWrap);
        m_doc->setDefaultTextOption(option);
        if (rich)
            m_doc->setHtml(text);
        else
            m_doc->setPlainText(text);
        m_text = text;
        m_rich = rich;
        // Marks the old layout as void, so the check below lays out even when the width is the one
        // used before.
        m_width = -1;
    }
    if (width != m_width) {
        m_doc->setTextWidth(width);
        m_width = width;
    }
    return m_doc.get();
}

bool RowDocument::holds(const QString& text, bool rich, const QFont& font, Qt::Alignment alignment, int width) const
{
    // The wrap mode needs no check: at() sets it to WordWrap on each document it fills.
    return m_doc && m_width == width && m_rich == rich && m_text == text && m_doc->defaultFont() == font
        && m_doc->defaultTextOption().alignment() == alignment;
}

// Takes the document out of the queue, so it has one owner. A second row with the same text finds
// another copy or gets an empty document, which its first at() fills.
RowDocument RowDocument::measured(const QString& text, bool rich, const QFont& font, Qt::Alignment alignment, int width)
{
    std::deque<RowDocument>& docs = measuredDocuments().docs;
    for (auto it = docs.rbegin(); it != docs.rend(); ++it)
        if (it->holds(text, rich, font, alignment, width)) {
            RowDocument doc = std::move(*it);
            // A reverse iterator's base() lies one element further on, so stepping once more
            // before base() gives the forward iterator of the element found.
            docs.erase(std::next(it).base());
            return doc;
        }
    return {};
}

void paintRowDocument(QPainter& painter, QTextDocument* doc, const QRect& cr, Qt::Alignment alignment, const QPalette& palette)
{
    const qreal textHeight = doc->documentLayout()->documentSize().height();
    // A text 30 high in a rectangle 40 high starts 5 down when centred and 10 down at the bottom.
    // A taller text starts at 0, so its first line shows and its end is clipped.
    qreal top = 0;
    if (alignment & Qt::AlignVCenter)
        top = std::max((cr.height() - textHeight) / 2, qreal(0));
    else if (alignment & Qt::AlignBottom)
        top = std::max(cr.height() - textHeight, qreal(0));
    const QRect lr = QRectF(cr.x(), top + cr.y(), cr.width(), cr.height()).toAlignedRect();
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette;
    painter.save();
    painter.translate(lr.topLeft());
    // The painter has already been moved to lr's corner, so the clip is the same rectangle brought
    // back to the origin.
    painter.setClipRect(lr.translated(-lr.x(), -lr.y()));
    doc->documentLayout()->draw(&painter, context);
    painter.restore();
}

QTextDocument* RowText::document(int width) const
{
    // Filled and set up as the label fills and sets up the document of its text.
    const QString t = text();
    const bool rich = textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(t));
    // The queue is searched just once, while there is no document yet. at() checks what was found
    // and fills it if it came back empty.
    if (m_doc.isEmpty())
        m_doc = RowDocument::measured(t, rich, font(), alignment(), width);
    return m_doc.at(t, rich, font(), alignment(), width);
}

int RowText::measure(int width) const
{
    // A label that keeps its text in a document (rich or selectable text) lays it out at the
    // width asked and then back at the one it had; the same document laid out once at the
    // width gives the same height.
    if (!documentLaidOut())
        return QLabel::heightForWidth(width);
    const QMargins m = contentsMargins();
    const int extra = 2 * margin();
    // The width left for the text: asked for 300 with a right contents margin of 16 and no others,
    // the text is laid out at 284.
    const int w = std::max(width, minimumWidth()) - extra - m.left() - m.right();
    const int h = qCeil(document(std::max(0, w))->size().height()) + extra + m.top() + m.bottom();
    return std::max(h, minimumHeight());
}

void RowText::paintEvent(QPaintEvent* e)
{
    // A selection (or the focus a keyboard-selectable text takes) is the label's own to paint,
    // as is a text a style sheet may colour.
    m_paintedOwn = documentLaidOut() && !hasSelectedText() && !hasFocus() && !style()->inherits("QStyleSheetStyle");
    if (!m_paintedOwn) {
        QLabel::paintEvent(e);
        return;
    }
    // Where and how the label paints its document.
    QRect cr = contentsRect();
    // Takes off the same margins as measure(), so a label painted at the width it was measured at
    // finds its layout ready.
    cr.adjust(margin(), margin(), -margin(), -margin());
    QTextDocument* doc = document(std::max(0, cr.width()));
    QStyleOption opt;
    opt.initFrom(this);
    QPalette palette = opt.palette;
    // The document draws uncoloured text in the palette's Text role, while the label's colour was
    // set on its foreground role, so it is copied over.
    if (foregroundRole() != QPalette::Text && isEnabled())
        palette.setColor(QPalette::Text, palette.color(foregroundRole()));
    QPainter painter(this);
    paintRowDocument(painter, doc, cr, alignment(), palette);
}

void RowText::resizeEvent(QResizeEvent* e)
{
    QLabel::resizeEvent(e);
    // Its one layout at the new width comes when it paints (or is hit-tested).
    layOutLabelTextOnceWhenNeeded(this);
}

QSize RowText::sizeHint() const
{
    // Without a row width there is no single width to answer for, and the label works out its own
    // hints.
    if (!wordWrap() || m_rowWidth <= 0)
        return QLabel::sizeHint();
    return {m_rowWidth, heightForWidth(m_rowWidth)};
}

QSize RowText::minimumSizeHint() const
{
    if (!wordWrap() || m_rowWidth <= 0)
        return QLabel::minimumSizeHint();
    // A word (a CJK character) wide and a line high, as a wrapped label's least size.
    const QMargins m = contentsMargins();
    const int line = fontMetrics().height();
    return {std::min(m_rowWidth, line + m.left() + m.right()), std::min(heightForWidth(m_rowWidth), line + m.top() + m.bottom())};
}

RowTextStandIn::RowTextStandIn(QString text, bool rich, QFont font, QColor color, int rowWidth, QMargins margins)
    : m_text(std::move(text)), m_rich(rich), m_font(std::move(font)), m_color(std::move(color)), m_rowWidth(rowWidth),
      m_margins(margins)
{
}

QFont RowTextStandIn::font(const QWidget* holder) const
{
    // As a label in the holder resolves the font set on it.
    return m_font.resolve(holder->font());
}

int RowTextStandIn::textHeight(const QWidget* holder, int width) const
{
    for (const auto& [w, h] : m_heights)
        if (w == width)
            return h;
    auto& slot = m_heights[size_t(m_nextHeight)];
    m_nextHeight = (m_nextHeight + 1) % int(m_heights.size());
    const QFont f = font(holder);
    if (m_doc.isEmpty())
        m_doc = RowDocument::measured(m_text, m_rich, f, kLabelAlignment, std::max(0, width));
    const int h = qCeil(m_doc.at(m_text, m_rich, f, kLabelAlignment, std::max(0, width))->size().height());
    slot = {width, h};
    return h;
}

int RowTextStandIn::heightForWidth(const QWidget* holder, int width) const
{
    // The width here includes the margins, while m_rowWidth is the text's alone. With a row width
    // of 300 and 16 of side margin, sizeHint gives 316, and asking for the height at 316 measures
    // the text at 300 again.
    return textHeight(holder, width - m_margins.left() - m_margins.right()) + m_margins.top() + m_margins.bottom();
}

QSize RowTextStandIn::sizeHint(const QWidget* holder) const
{
    return {m_rowWidth + m_margins.left() + m_margins.right(), textHeight(holder, m_rowWidth) + m_margins.top() + m_margins.bottom()};
}

QSize RowTextStandIn::minimumSizeHint(const QWidget* holder) const
{
    // A wrapped label's least size: a word (a CJK character) wide and a line high.
    const int line = QFontMetrics(font(holder)).height();
    return {std::min(m_rowWidth, line) + m_margins.left() + m_margins.right(),
            std::min(textHeight(holder, m_rowWidth), line) + m_margins.top() + m_margins.bottom()};
}

void RowTextStandIn::paint(QWidget* holder) const
{
    // Where the holder's box puts the label, its palette and text colour.
    const QRect cr = holder->rect().marginsRemoved(m_margins);
    QPalette palette = holder->palette();
    if (m_color.isValid())
        palette.setColor(QPalette::WindowText, m_color);
    // Same reason as in RowText::paintEvent: the document draws in the Text role.
    if (holder->isEnabled())
        palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
    QPainter painter(holder);
    paintRowDocument(painter, m_doc.at(m_text, m_rich, font(holder), kLabelAlignment, std::max(0, cr.width())), cr,
                     kLabelAlignment, palette);
}

void RowTextStandIn::forwardMouse(QWidget* holder, QWidget* label, QMouseEvent* e)
{
    // The press decides for the whole gesture: if it falls outside the label, the moves and the
    // release after it are ignored too and can go on to the parent.
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)
        m_forwarding = label && label->geometry().contains(e->position().toPoint());
    if (!m_forwarding) {
        e->ignore();
        return;
    }
    // With two buttons held, the first release leaves the forwarding on; the last one ends it but
    // is still passed to the label below.
    if (e->type() == QEvent::MouseButtonRelease && e->buttons() == Qt::NoButton)
        m_forwarding = false;
    // Only the local position is translated; scene and global positions are the same for both
    // widgets.
    QMouseEvent mapped(e->type(), label->mapFrom(holder, e->position()), e->scenePosition(), e->globalPosition(), e->button(),
                       e->buttons(), e->modifiers(), e->pointingDevice());
    QCoreApplication::sendEvent(label, &mapped);
    // The label's answer becomes the holder's, so an event the label turns down can still travel
    // up.
    e->setAccepted(mapped.isAccepted());
}

void StandInText::ensureLabel()
{
    if (m_label || !m_standIn.isSet())
        return;
    // Read before takeDocument(), which sets the row width to 0. That also makes isSet() false, so
    // the holder stops painting the text and this body runs once.
    const int width = m_standIn.rowWidth();
    RowDocument doc = m_standIn.takeDocument();
    makeLabel(width);
    // makeLabel must have set m_label to a RowText and left this widget with a layout, since both
    // are used here unchecked.
    static_cast<RowText*>(m_label)->adoptDocument(std::move(doc));
    // Gives the label its place at once: on a press, forwardMouse tests the pointer against the
    // label's geometry right afterwards.
    layout()->activate();
    // A child added to a widget already on screen stays hidden until it is shown.
    if (isVisible())
        m_label->show();
}

QLabel* StandInText::madeLabel() const
{
    // Lets const getters ask for the label; making it changes what holds the text, not the text.
    const_cast<StandInText*>(this)->ensureLabel();
    return m_label;
}

bool StandInText::hasHeightForWidth() const { return m_standIn.isSet() || QWidget::hasHeightForWidth(); }

int StandInText::heightForWidth(int width) const
{
    // Once the label exists, the layout holding it answers instead.
    return m_standIn.isSet() ? m_standIn.heightForWidth(this, width) : QWidget::heightForWidth(width);
}

QSize StandInText::sizeHint() const { return m_standIn.isSet() ? m_standIn.sizeHint(this) : QWidget::sizeHint(); }

QSize StandInText::minimumSizeHint() const
{
    return m_standIn.isSet() ? m_standIn.minimumSizeHint(this) : QWidget::minimumSizeHint();
}

void StandInText::enterEvent(QEnterEvent* e)
{
    ensureLabel();
    QWidget::enterEvent(e);
}

void StandInText::mousePressEvent(QMouseEvent* e)
{
    // A press can arrive with no enter before it, so the label is made here as well.
    ensureLabel();
    m_standIn.forwardMouse(this, m_label, e);
}

// Moves and releases make no label: they matter only after a press that went to one.
void StandInText::mouseMoveEvent(QMouseEvent* e) { m_standIn.forwardMouse(this, m_label, e); }
void StandInText::mouseReleaseEvent(QMouseEvent* e) { m_standIn.forwardMouse(this, m_label, e); }

void StandInText::mouseDoubleClickEvent(QMouseEvent* e)
{
    ensureLabel();
    m_standIn.forwardMouse(this, m_label, e);
}

void StandInText::paintEvent(QPaintEvent*)
{
    // After the hand-over the label paints itself, and drawing here too would double the text.
    if (m_standIn.isSet())
        m_standIn.paint(this);
}

} // namespace app::newsrow
