/*
 * Builds the text of a post from channel tags, symbol tags and body, cuts it to a number of lines,
 * and shows it in a widget with an expand/collapse toggle and text selection. PostContentLayout
 * splits the post into leading spans and body once, and resolve then picks the shape for a given
 * width. The widget turns the resolved spans into one QTextLayout in relayout, and painting, hit
 * testing and selection all read that layout. Offsets are UTF-16 positions in the joined spans, so
 * anything that changes the shown text has to go through relayout, which also drops the selection.
 */
#include "app/detail/post/postcontenttext.h"

#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <atomic>
#include <cmath>

namespace app::detail {

namespace {

// Counts calls to measure; the layouts the widget builds for itself are not included.
std::atomic<quint64> g_layouts{0};

// At most one post text holds a selection: a new one drops the last.
QPointer<PostContentTextWidget>& selectingText()
{
    static QPointer<PostContentTextWidget> current;
    return current;
}

// The shortest match wins, so "$A$ and $B$" captures "A".
const QRegularExpression& leadingTag()
{
    static const QRegularExpression re(QStringLiteral("^\\$(.+?)\\$\\s*"), QRegularExpression::DotMatchesEverythingOption);
    return re;
}

// The dot has to match newlines as well: without that, "$A$ x" followed by a second line would not
// match as a whole, and _bodyText would leave the tag in place.
const QRegularExpression& tagAndRest()
{
    static const QRegularExpression re(QStringLiteral("^\\$(.+?)\\$\\s*(.*)$"), QRegularExpression::DotMatchesEverythingOption);
    return re;
}

// Names are trimmed and blank ones skipped, so the result can be shorter than the symbol list, or
// empty while the list is not.
QStringList symbolNames(const QList<SymbolBean>& symbols)
{
    QStringList names;
    for (const SymbolBean& s : symbols) {
        const QString n = s.cName.value_or(QString()).trimmed();
        if (!n.isEmpty())
            names << n;
    }
    return names;
}

QString joined(const PostTextSpans& spans)
{
    QString out;
    for (const PostTextSpan& s : spans)
        out += s.text;
    return out;
}

// QTextLayout breaks lines only at the line separator, not at "\n"; same length, so the
// UTF-16 offsets stay those of the text.
QString layoutText(QString s)
{
    s.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return s;
}

QTextOption wrapOption()
{
    QTextOption o;
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return o;
}

} // namespace

// U+2060, the word joiner, asks the line breaker to keep the two characters of the label together.
// It is invisible, and selectedText strips it from copied text.
const QString PostContentLayout::kExpand = QStringLiteral(" 展\u2060开");
const QString PostContentLayout::kCollapse = QStringLiteral(" 收\u2060起");
const QString PostContentLayout::kEllipsis = QStringLiteral("...");

// Channels come first, then symbols. A channel " News " becomes "#News#  ", and symbols A and B
// become "$A$  ", " " and "$B$  ". Only the single space between symbols has the body style.
PostTextSpans PostContentLayout::_buildLeadingSpans(const QList<ChannelModel>& channels, const QList<SymbolBean>& symbols,
                                                    const QString& content)
{
    PostTextSpans out;
    for (const ChannelModel& c : channels) {
        const QString n = c.name.trimmed();
        if (!n.isEmpty())
            out << PostTextSpan{QLatin1Char('#') + n + QStringLiteral("#  "), PostTextSpan::Style::Accent};
    }
    // Without symbols, a tag typed at the start of the content takes their place; _bodyText then
    // removes it from the body so that it isn't shown twice.
    if (symbols.isEmpty()) {
        const QRegularExpressionMatch m = leadingTag().match(content);
        if (m.hasMatch() && !m.captured(1).trimmed().isEmpty())
            out << PostTextSpan{QLatin1Char('$') + m.captured(1).trimmed() + QLatin1Char('$'), PostTextSpan::Style::Accent};
        return out;
    }
    const QStringList names = symbolNames(symbols);
    for (int i = 0; i < names.size(); ++i) {
        if (i > 0)
            out << PostTextSpan{QStringLiteral(" "), PostTextSpan::Style::Body};
        out << PostTextSpan{QLatin1Char('$') + names[i] + QStringLiteral("$  "), PostTextSpan::Style::Accent};
    }
    return out;
}

// Drops a leading tag that the leading spans already show. "$A$ hello" becomes "hello" when there
// are no symbols or when one is named A; with only a symbol B the tag is part of the message and
// the content stays whole.
QString PostContentLayout::_bodyText(const QString& content, const QList<SymbolBean>& symbols)
{
    if (content.isEmpty())
        return {};
    const QRegularExpressionMatch m = tagAndRest().match(content);
    if (!m.hasMatch())
        return content;
    const QString tag = m.captured(1).trimmed();
    const QString rest = m.captured(2).trimmed();
    if (symbols.isEmpty() || symbolNames(symbols).contains(tag))
        return rest;
    return content;
}

// Lays the text out at the given width without drawing it. A maxLines of 0 means no limit. With a
// limit, work stops at the first line beyond it, so count is then maxLines + 1 and lastWidth
// belongs to that extra line, not to the end of the text.
PostContentLayout::Lines PostContentLayout::measure(const QString& text, const QFont& font, double width, int maxLines)
{
    ++g_layouts;
    QTextLayout layout(layoutText(text), font);
    layout.setTextOption(wrapOption());
    layout.beginLayout();
    Lines out;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        ++out.count;
        out.lastWidth = line.naturalTextWidth();
        if (maxLines > 0 && out.count > maxLines) {
            out.exceeded = true;
            break;
        }
    }
    layout.endLayout();
    return out;
}

quint64 PostContentLayout::layoutCount()
{
    return g_layouts.load();
}

// The limit is raised to at least 1, because measure would read 0 as no limit and no prefix would
// ever exceed.
PostContentLayout::PostContentLayout(const PostModel& post, int maxLines, QFont font)
    : m_maxLines(std::max(1, maxLines)), m_font(std::move(font))
{
    const QString content = post.content.value_or(QString()).trimmed();
    const QList<ChannelModel> channels = post.channels.value_or(QList<ChannelModel>());
    const QList<SymbolBean> symbols = post.symbols.value_or(QList<SymbolBean>());
    m_leading = _buildLeadingSpans(channels, symbols, content);
    m_body = _bodyText(content, symbols);
}

QString PostContentLayout::leadingText() const
{
    return joined(m_leading);
}

// Tests the prefix together with the ellipsis and the expand label, so the cut leaves room for
// both inside the last allowed line.
bool PostContentLayout::didExceedAt(int n, double width) const
{
    const QString text = leadingText() + m_body.left(n) + kEllipsis + kExpand;
    return measure(text, m_font, width, m_maxLines).exceeded;
}

// Finds the longest body prefix that still fits, doubling the step after a success and halving it
// after a failure, which takes far fewer layouts than trying each length. It relies on longer
// prefixes exceeding once a shorter one does. With length 10 and room for 6 it tries 1, 3, 7, 5,
// 9, 7, 6, 8, 7 and returns 6: the failure at step 1 proves that base + 1 does not fit.
int PostContentLayout::_maxBodyPrefixLen(double width) const
{
    const int length = int(m_body.size());
    if (length == 0)
        return 0;
    int step = 1;
    int base = 0;
    for (;;) {
        const int c = base + step;
        // The length check comes first, so a step past the end costs no layout.
        const bool exceeds = c > length || didExceedAt(c, width);
        if (exceeds) {
            if (step == 1)
                return base;
            step /= 2;
        } else {
            step *= 2;
            base = c;
        }
    }
}

PostContentLayout::Result PostContentLayout::resolve(double width, bool expanded) const
{
    Result r;
    if (isEmpty())
        return r;
    PostTextSpans full = m_leading;
    if (!m_body.isEmpty())
        full << PostTextSpan{m_body, PostTextSpan::Style::Body};
    const Lines lines = measure(joined(full), m_font, width);
    // One line too many is let through if it is shorter than 90% of the width, as cutting would
    // hide very little. With a limit of 3 and a width of 400, a fourth line of 350 is shown whole,
    // while one of 370 is cut.
    const bool fits = lines.count <= m_maxLines || (lines.count == m_maxLines + 1 && lines.lastWidth < 0.9 * width);
    if (fits) {
        r.shape = Shape::Whole;
        r.spans = full;
        return r;
    }
    if (expanded) {
        r.shape = Shape::Expanded;
        r.spans = full;
        r.spans << PostTextSpan{kCollapse, PostTextSpan::Style::Toggle};
        return r;
    }
    r.shape = Shape::Collapsed;
    r.spans = m_leading;
    // Can be 0 when the leading tags already fill the lines; the body span is then left out, but
    // the ellipsis and the toggle still follow.
    const int n = _maxBodyPrefixLen(width);
    if (n > 0)
        r.spans << PostTextSpan{m_body.left(n), PostTextSpan::Style::Body};
    r.spans << PostTextSpan{kEllipsis, PostTextSpan::Style::Accent} << PostTextSpan{kExpand, PostTextSpan::Style::Toggle};
    return r;
}

// ---------------------------------------------------------------- widget

PostContentTextWidget::PostContentTextWidget(const PostModel& post, int maxLines, QWidget* parent)
    : QWidget(parent), m_layout(post, maxLines, FontTable::uiFont(15))
{
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change over the toggle.
    setMouseTracking(true);
    // Key events need the focus, so a click has to give it for copy and select-all to work.
    setFocusPolicy(Qt::ClickFocus);
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
    p.setHeightForWidth(true);
    setSizePolicy(p);
    SkinMgr::follow(this, [this] {
        applyFormats();
        update();
    });
}

PostContentTextWidget::~PostContentTextWidget() = default;

// Maps a point to a text offset, or -1 without text. Points above the first line fall on it and
// points below the last line fall on that one, so a drag may leave the text vertically.
int PostContentTextWidget::cursorAt(QPointF pos) const
{
    if (!m_text || m_text->lineCount() == 0)
        return -1;
    for (int i = 0; i < m_text->lineCount(); ++i) {
        const QTextLine line = m_text->lineAt(i);
        if (pos.y() < line.y() + line.height() || i == m_text->lineCount() - 1)
            return line.xToCursor(pos.x());
    }
    return -1;
}

// Reads from the shown text, so offsets refer to the tags and body as displayed. The caret may lie
// before the anchor after a backward drag, hence the min and max. Line separators turn back into
// newlines.
QString PostContentTextWidget::selectedText() const
{
    if (!m_text || m_anchor < 0 || m_caret < 0 || m_anchor == m_caret)
        return {};
    const int from = std::min(m_anchor, m_caret), to = std::max(m_anchor, m_caret);
    QString s = m_text->text().mid(from, to - from);
    s.replace(QChar::LineSeparator, QLatin1Char('\n'));
    s.remove(QChar(0x2060));
    return s;
}

void PostContentTextWidget::clearSelection()
{
    if (m_anchor < 0 && m_caret < 0)
        return;
    m_anchor = m_caret = -1;
    update();
}

void PostContentTextWidget::keyPressEvent(QKeyEvent* e)
{
    // With nothing selected, the copy key is passed on to the base class, and the clipboard keeps
    // its content.
    if (e->matches(QKeySequence::Copy) && !selectedText().isEmpty()) {
        QGuiApplication::clipboard()->setText(selectedText());
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::SelectAll) && m_text) {
        m_anchor = 0;
        m_caret = int(m_text->text().size());
        update();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

QString PostContentTextWidget::shownText() const
{
    return joined(m_result.spans);
}

// Rebuilds the shown text for a width and caches its height. The old layout goes first, so an
// empty post ends with no m_text and a height of 0, which the other methods check for.
void PostContentTextWidget::relayout(int width)
{
    m_width = width;
    m_result = m_layout.resolve(width, m_expanded);
    m_text.reset();
    m_height = 0;
    // Old offsets mean nothing in the new text, so the selection is cleared.
    m_anchor = m_caret = -1;
    if (m_result.shape == PostContentLayout::Shape::Empty)
        return;
    m_text = std::make_unique<QTextLayout>(layoutText(joined(m_result.spans)), FontTable::uiFont(15));
    m_text->setTextOption(wrapOption());
    m_text->setCacheEnabled(true);
    applyFormats();
    m_text->beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = m_text->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    m_text->endLayout();
    // Rounded up so that a fractional last line isn't clipped.
    m_height = int(std::ceil(y));
}

// Answers from the cache for the current width. For other widths it repeats relayout's steps on a
// temporary layout, leaving the shown text and selection alone; the two must stay in step, or the
// widget would be given a height its text doesn't need.
int PostContentTextWidget::heightForWidth(int width) const
{
    if (width == m_width)
        return m_height;
    const PostContentLayout::Result r = m_layout.resolve(width, m_expanded);
    if (r.shape == PostContentLayout::Shape::Empty)
        return 0;
    QTextLayout layout(layoutText(joined(r.spans)), FontTable::uiFont(15));
    layout.setTextOption(wrapOption());
    layout.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        y += line.height();
    }
    layout.endLayout();
    return int(std::ceil(y));
}

QSize PostContentTextWidget::sizeHint() const
{
    const int w = m_width > 0 ? m_width : 390;
    return {w, heightForWidth(w)};
}

void PostContentTextWidget::resizeEvent(QResizeEvent*)
{
    // A change of height alone needs no new layout. Signalling only when the needed height really
    // differs keeps the parent's relayout from running in circles.
    if (width() != m_width) {
        const int before = m_height;
        relayout(width());
        if (m_height != before) {
            updateGeometry();
            emit heightNeedChanged();
        }
    }
}

// The toggle, if there is one, is the last span, so its range is counted back from the end of the
// text. Should it be spread over two lines, the result is the rectangle around both pieces.
QRect PostContentTextWidget::toggleRect() const
{
    if (!m_text || m_result.spans.isEmpty() || m_result.spans.last().style != PostTextSpan::Style::Toggle)
        return {};
    const int end = int(m_text->text().size());
    const int start = end - int(m_result.spans.last().text.size());
    QRect rect;
    for (int i = 0; i < m_text->lineCount(); ++i) {
        const QTextLine line = m_text->lineAt(i);
        const int a = std::max(start, line.textStart());
        const int b = std::min(end, line.textStart() + line.textLength());
        if (a >= b)
            continue;
        const double x1 = line.cursorToX(a);
        const double x2 = line.cursorToX(b);
        rect |= QRectF(QPointF(std::min(x1, x2), line.y()), QPointF(std::max(x1, x2), line.y() + line.height())).toAlignedRect();
    }
    return rect;
}

// Unlike resizeEvent, this signals the height even if it comes out the same.
void PostContentTextWidget::toggle()
{
    m_expanded = !m_expanded;
    relayout(m_width > 0 ? m_width : width());
    updateGeometry();
    update();
    emit expandedChanged(m_expanded);
    emit heightNeedChanged();
}

// Colours each span by its running offset, which works because layoutText keeps the length
// unchanged. Everything but the body style gets the primary colour. Only colours are set, so a
// change of skin needs no new line breaks.
void PostContentTextWidget::applyFormats()
{
    if (!m_text)
        return;
    const SkinPalette& pal = SkinMgr::palette();
    QVector<QTextLayout::FormatRange> formats;
    int at = 0;
    for (const PostTextSpan& s : m_result.spans) {
        QTextLayout::FormatRange r;
        r.start = at;
        r.length = int(s.text.size());
        r.format.setForeground(s.style == PostTextSpan::Style::Body ? pal.onSurface : pal.primary);
        formats << r;
        at += r.length;
    }
    m_text->setFormats(formats);
}

void PostContentTextWidget::paintEvent(QPaintEvent*)
{
    if (!m_text)
        return;
    QPainter p(this);
    p.setPen(SkinMgr::onSurface());
    QVector<QTextLayout::FormatRange> selection;
    // Equal offsets are a plain click, not a selection, and draw no background.
    if (m_anchor >= 0 && m_caret >= 0 && m_anchor != m_caret) {
        QTextLayout::FormatRange r;
        r.start = std::min(m_anchor, m_caret);
        r.length = std::abs(m_caret - m_anchor);
        r.format.setBackground(SkinMgr::primaryLight());
        selection << r;
    }
    m_text->draw(&p, QPointF(0, 0), selection);
}

void PostContentTextWidget::mouseMoveEvent(QMouseEvent* e)
{
    setCursor(toggleRect().contains(e->position().toPoint()) ? Qt::PointingHandCursor : Qt::IBeamCursor);
    // A drag that began on the toggle must not select text, so the press flag is checked as well
    // as the anchor.
    if ((e->buttons() & Qt::LeftButton) && m_anchor >= 0 && !m_pressedToggle) {
        m_caret = cursorAt(e->position());
        update();
        e->accept();
        return;
    }
    QWidget::mouseMoveEvent(e);
}

void PostContentTextWidget::mousePressEvent(QMouseEvent* e)
{
    // The toggle is tested before selection starts, so pressing it keeps the current selection and
    // only arms the tap.
    m_pressedToggle = e->button() == Qt::LeftButton && toggleRect().contains(e->position().toPoint());
    if (m_pressedToggle) {
        e->accept();
        return;
    }
    if (e->button() == Qt::LeftButton && m_text) {
        // Clears the other widget's selection before taking over. The QPointer turns null when
        // that widget is destroyed, so a stale one is never called.
        if (selectingText() && selectingText() != this)
            selectingText()->clearSelection();
        selectingText() = this;
        m_anchor = m_caret = cursorAt(e->position());
        update();
        e->accept();
        return;
    }
    QWidget::mousePressEvent(e);
}

void PostContentTextWidget::mouseReleaseEvent(QMouseEvent* e)
{
    // A tap counts only if press and release both hit the toggle; sliding off it cancels. The flag
    // is reset before toggle runs, since that replaces the layout and emits signals.
    const bool tap = m_pressedToggle && toggleRect().contains(e->position().toPoint());
    m_pressedToggle = false;
    if (tap)
        toggle();
    else
        QWidget::mouseReleaseEvent(e);
}

} // namespace app::detail
