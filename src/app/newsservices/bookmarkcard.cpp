/*
 * Draws one bookmark as a card and reuses that card for other entries. Binding an entry picks a
 * time header, one body and a footer from widgets that are made on first need and then hidden,
 * shown or refilled; a change of skin throws them all away and starts over. Long texts fold by a
 * line count that the height estimate for unseen rows shares, so both must follow the same rules.
 * Calendar, folded-text and share behaviour is borrowed through a set of installed functions.
 * Widgets are discarded with deleteLater, since a tap on one of them may have led to the change.
 */
#include "app/newsservices/bookmarkcard.h"

#include "app/account/accounthttp.h"
#include "app/account/openwebviewmag.h"
#include "app/news/newscaches.h"
#include "app/news/newsettingmag.h"
#include "app/news/newsmodel.h"
#include "app/newsservices/bookmarkactions.h"
#include "app/newsservices/bookmarkpanels.h"
#include "app/newsservices/bookmarkwidgets.h"
#include "corekit/coreassert.h"
#include "corekit/jsonfields.h"
#include "corekit/logutils.h"
#include "uikit/controls/imagescalingwidget.h"
#include "uikit/controls/smartselectabletext.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/popuppanel.h"

#include <QBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QTextLayout>
#include <QUrl>

namespace app {

// ---------------------------------------------------------------- hot colours, placeholder

QColor BookmarkHotStyle::foreground(const QString& hot)
{
    // A level outside the known list, the empty one included, gets the skin's primary colour at
    // three quarters opacity.
    if (NewSettingMag::kHotLevels.contains(hot))
        return NewSettingMag::getHotColor(hot, SkinMgr::isDark());
    QColor accent = SkinMgr::primary();
    accent.setAlphaF(0.75f);
    return accent;
}

QColor BookmarkHotStyle::background(const QString& hot) { return NewSettingMag::getHotBgColor(hot, SkinMgr::isDark()); }

namespace {

QLabel* cardLabel(const QString& text, const QFont& font, QColor color, QWidget* parent, bool wrap = true)
{
    auto* l = new QLabel(parent);
    // Set before the text, so service text that looks like markup is shown literally.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(font);
    l->setWordWrap(wrap);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

// A chip: its text on one line with an ellipsis on its own ground.
class ChipLabel : public QWidget {
public:
    ChipLabel(QString text, QColor fg, QColor bg, int maxWidth, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_text(std::move(text)), m_fg(fg), m_bg(bg), m_maxWidth(maxWidth), m_onTap(std::move(onTap))
    {
        // The font comes first because widthFor measures with the widget's own font.
        setFont(FontTable::uiFont(12, 500));
        setFixedSize(widthFor(m_text), 22);
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
    }
    void setText(const QString& text)
    {
        if (text == m_text)
            return;
        m_text = text;
        setFixedSize(widthFor(m_text), 22);
        update();
    }
    void setColors(QColor fg, QColor bg)
    {
        if (fg == m_fg && bg == m_bg)
            return;
        m_fg = fg;
        m_bg = bg;
        update();
    }
    QString m_text;
    QColor m_fg, m_bg;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_bg);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        p.setPen(m_fg);
        // The 8 pixels on each side are the 16 that widthFor adds. A text 40 wide makes a chip of
        // 56; one 130 wide under a limit of 110 makes a chip of 110 and is cut to 94 with an
        // ellipsis.
        p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignCenter,
                   QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, width() - 16));
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && m_onTap) {
            // A copy on the stack keeps the callback alive while it runs, even if the tap leads to
            // this chip being replaced.
            auto tap = m_onTap;
            tap();
        }
    }

private:
    int widthFor(const QString& text) const { return std::min(m_maxWidth, QFontMetrics(font()).horizontalAdvance(text) + 16); }
    int m_maxWidth;
    std::function<void()> m_onTap;
};

// One wrapped text at a fixed width, whose size the layout learns from a single height for
// that width: asked for its hints, a wrapped label lays its text out several times over (at
// its natural width, at no width, then at the given one).
class FixedWidthTextBox : public QWidget {
public:
    FixedWidthTextBox(QWidget* text, int width, QWidget* parent) : QWidget(parent), m_text(text), m_width(width)
    {
        // The box takes the text over as its child and has no layout of its own: resizeEvent
        // stretches the text over it, and the child's size changes arrive as LayoutRequest events.
        text->setParent(this);
        setFixedWidth(width);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {m_width, textHeight()}; }
    // Equal to the size hint, so a layout short of room doesn't squeeze the box and cut lines off.
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The text was given another text: its height is asked again.
    void invalidate()
    {
        // A negative height means not measured; the next size hint measures again. Call this after
        // changing the text when the new height is needed at once, because the LayoutRequest route
        // goes through the event queue.
        m_height = -1;
        updateGeometry();
    }

protected:
    void resizeEvent(QResizeEvent*) override { m_text->setGeometry(rect()); }
    bool event(QEvent* e) override
    {
        // The text changed its mind about its size.
        if (e->type() == QEvent::LayoutRequest) {
            m_height = -1;
            updateGeometry();
        }
        return QWidget::event(e);
    }

private:
    int textHeight() const
    {
        if (m_height < 0)
            m_height = measure();
        return m_height;
    }
    // A wrapped label lays its document out four times for one height; a card made again
    // for the same text at the same width asks the same question.
    int measure() const
    {
        auto* label = qobject_cast<QLabel*>(m_text);
        // Anything but a wrapping QLabel is measured directly and not remembered, since the key
        // below describes label properties alone.
        if (!label || !label->hasHeightForWidth())
            return m_text->hasHeightForWidth() ? m_text->heightForWidth(m_width) : m_text->sizeHint().height();
        const QMargins m = label->contentsMargins();
        // The key must name whatever can change the height: class, font, format, flags, alignment,
        // margins, indent, frame, width and text. A label property that affects height and is
        // missing here would bring back another label's height. The separator character keeps
        // neighbouring fields from running together.
        const QString key = QStringList{QString::fromLatin1(label->metaObject()->className()), label->font().key(),
                                        QString::number(int(label->textFormat())),
                                        QString::number(int(label->textInteractionFlags())),
                                        QString::number(int(label->alignment())),
                                        QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                                            .arg(m.left()).arg(m.top()).arg(m.right()).arg(m.bottom())
                                            .arg(label->margin()).arg(label->indent()).arg(label->frameWidth()).arg(m_width),
                                        label->text()}
                                .join(QChar(0x1f));
        static QHash<QString, int> heights;
        if (const auto it = heights.constFind(key); it != heights.constEnd())
            return *it;
        const int h = label->heightForWidth(m_width);
        // The whole table is dropped once it passes 2048 entries, which bounds its memory; the
        // cost is that current texts are measured once more.
        if (heights.size() > 2048)
            heights.clear();
        heights.insert(key, h);
        return h;
    }
    QWidget* const m_text;
    const int m_width;
    mutable int m_height = -1;
};

bool isHttpLink(const QString& link)
{
    const QUrl url(link);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

} // namespace

BookmarkCardTimeHeader::BookmarkCardTimeHeader(QString text, const QFont& font, QColor color, QWidget* parent)
    : QWidget(parent), m_text(std::move(text))
{
    setFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
}

QSize BookmarkCardTimeHeader::sizeHint() const
{
    // What a one-line plain label without margins asks for.
    if (!m_hint.isValid())
        m_hint = fontMetrics().boundingRect(0, 0, 2000, 2000, Qt::AlignLeft | Qt::TextExpandTabs, m_text).size();
    // The hint is kept until the text or the font changes, because painting asks for it too.
    return m_hint;
}

void BookmarkCardTimeHeader::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // A default QSize is invalid, which makes sizeHint measure again. It must be reset before
    // updateGeometry, or the layout could be given the old size.
    m_hint = QSize();
    updateGeometry();
    update();
}

void BookmarkCardTimeHeader::changeEvent(QEvent* e)
{
    // A new font makes the kept hint wrong just as a new text does.
    if (e->type() == QEvent::FontChange) {
        m_hint = QSize();
        updateGeometry();
    }
    QWidget::changeEvent(e);
}

void BookmarkCardTimeHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The text's own direction decides how it is laid out, while the alignment is mirrored by the
    // widget's layout direction. The rectangle is as wide as the hint, not as the widget, so extra
    // width given by the layout doesn't move the text.
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs |
                      (m_text.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
    style()->drawItemText(&p, QRect(0, 0, sizeHint().width(), height()), QStyle::visualAlignment(layoutDirection(), QFlag(flags)),
                          palette(), isEnabled(), m_text, QPalette::WindowText);
}

BookmarkCardViews& BookmarkCardViews::current()
{
    // One set for the whole process. Its functions are what the last install gave, so users of the
    // set check for an empty function before calling it.
    static BookmarkCardViews v;
    return v;
}

void BookmarkCardViews::install(BookmarkCardViews views) { current() = std::move(views); }

QString BookmarkVipUnlockPlaceholder::vipPageUrl()
{
    // What follows the # is the address's fragment: it isn't sent to the server and can be read in
    // the page alone.
    return AccountHosts::url(AccountHost::Web, QStringLiteral("/vip_payment/index.html#/pc?p=desktop"));
}

BookmarkVipUnlockPlaceholder::BookmarkVipUnlockPlaceholder(QString itemId, QString vipTitle, QWidget* parent)
    : QWidget(parent), m_itemId(std::move(itemId))
{
    setObjectName(QStringLiteral("vipUnlockPlaceholder"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const SkinPalette& p = SkinMgr::palette();
    // The icon and title row exists only for a title that isn't blank, and nothing changes it
    // later; placeholderFor therefore makes a new placeholder when the title differs.
    if (!vipTitle.trimmed().isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        auto* icon = new QLabel(this);
        icon->setPixmap(SvgIcon::pixmap(SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_vip.svg") : QStringLiteral("assets/svg/vip.svg"),
                                        QSize(32, 16), devicePixelRatioF()));
        icon->setFixedSize(32, 16);
        row->addWidget(icon, 0, Qt::AlignTop);
        FontTable::install();
        QFont serif(QStringLiteral("SourceHanSerifCN"));
        serif.setPixelSize(16);
        serif.setWeight(QFont::Weight(titleWeight(devicePixelRatioF())));
        m_title = new SmartSelectableText(vipTitle.trimmed(), false, 2, this);
        m_title->setObjectName(QStringLiteral("vipTitle"));
        m_title->setFont(serif);
        m_title->setWordWrap(true);
        QPalette pal = m_title->palette();
        pal.setColor(QPalette::WindowText, p.onzviplight);
        m_title->setPalette(pal);
        row->addWidget(m_title, 1);
        col->addLayout(row);
        col->addSpacing(8);
    }
    auto* button = new BookmarkFillButton(QStringLiteral("解锁VIP快讯"), p.zviplight, p.onzviplight, 15 + 32, this, 15);
    button->setObjectName(QStringLiteral("vipUnlockButton"));
    connect(button, &QAbstractButton::clicked, this, [this] { tap(); });
    col->addWidget(button);
}

// The button reads the id when it is tapped, so a placeholder kept for another entry needs no new
// connection.
void BookmarkVipUnlockPlaceholder::setItemId(const QString& itemId) { m_itemId = itemId; }

void BookmarkVipUnlockPlaceholder::tap()
{
    // With an id the page is opened on behalf of that news item; with a blank one it is opened by
    // itself.
    const QString id = m_itemId.trimmed();
    if (!id.isEmpty())
        OpenWebViewMag::instance().launchQuvioWebViewForNewsItem(false, id, vipPageUrl());
    else
        OpenWebViewMag::instance().launchQuvioWebView(QString(), vipPageUrl());
}

// ---------------------------------------------------------------- text transforms

QString _formatBookmarkActiveTime(const QString& text)
{
    // "2024-03-05 09:08:07" becomes "03-05 09:08:07". The digits are matched by shape, not checked
    // as a date, and any other text comes back just trimmed.
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{4})-(\\d{2})-(\\d{2})\\s+(\\d{2}:\\d{2}:\\d{2})\\s*$"));
    const QString t = text.trimmed();
    if (const auto m = re.match(t); m.hasMatch())
        return m.captured(2) + QLatin1Char('-') + m.captured(3) + QLatin1Char(' ') + m.captured(4);
    return t;
}

QString _bookmarkPlainFromHtml(const QString& html)
{
    static const QRegularExpression br(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString t = html;
    // Line breaks are turned into newlines before the general tag pattern runs, which would
    // otherwise remove them. Entities are decoded after the tags are gone, so an escaped
    // "&lt;b&gt;" stays in the text as "<b>".
    t.replace(br, QStringLiteral("\n"));
    t.remove(tag);
    t.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    t.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    t.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    t.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    return t.trimmed();
}

QString _bookmarkPlainFromIntp(const QString& text)
{
    static const QRegularExpression think(QStringLiteral("<think>[\\s\\S]*?</think>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression heading(QStringLiteral("^\\s*#+\\s*"), QRegularExpression::MultilineOption);
    static const QRegularExpression bullet(QStringLiteral("^\\s*[-*]\\s+"), QRegularExpression::MultilineOption);
    static const QRegularExpression escape(QStringLiteral("\\\\([\\\\`*_{}\\[\\]()#+\\-.!|>])"));
    QString t = text;
    // Must run before the HTML step: that one removes the think tags alone and would leave the
    // thinking between them in the text.
    t.remove(think);
    t = _bookmarkPlainFromHtml(t);
    // Marks go first and backslash escapes last, so an escaped mark survives as a plain character:
    // "- **a** \*b" becomes "• a *b". The leading \s* also matches line breaks, so blank lines
    // before a heading or a bullet disappear with its mark.
    t.remove(heading);
    t.remove(QStringLiteral("**"));
    t.replace(bullet, QStringLiteral("• "));
    t.replace(escape, QStringLiteral("\\1"));
    return t.trimmed();
}

QString bookmarkRawText(const ordered_json& raw)
{
    // An object {"a": 1, "b": 2} reads as "{a: 1, b: 2}", with the members in the order they
    // arrived. Anything that isn't an object gives "{}".
    QStringList parts;
    if (raw.is_object())
        for (auto it = raw.begin(); it != raw.end(); ++it)
            parts << QString::fromStdString(it.key()) + QStringLiteral(": ") + corekit::jsonfield::textForm(it.value());
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

namespace {
// Everything a line count depends on. The hash below covers the same three fields as the
// comparison, as equal keys must hash alike.
struct TextLinesKey {
    QString text;
    QString font;
    int width;
    bool operator==(const TextLinesKey&) const = default;
};
size_t qHash(const TextLinesKey& k, size_t seed = 0) { return qHashMulti(seed, k.text, k.font, k.width); }
} // namespace

// Counts the lines a text takes at a width and measures its last line; the fold rule needs both.
// The unnamed last argument has no part in the answer, since line spacing doesn't move line
// breaks.
BookmarkTextLines bookmarkTextLines(const QString& text, const QFont& font, int width, qreal)
{
    // A row's height estimate and the card it is later shown in ask the same question.
    static QHash<TextLinesKey, BookmarkTextLines> known;
    TextLinesKey key{text, font.key(), width};
    if (const auto it = known.constFind(key); it != known.constEnd())
        return *it;
    BookmarkTextLines out;
    // Explicit line breaks start new paragraphs; each is laid out at the width.
    for (const QString& para : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(para, font);
        layout.beginLayout();
        int lines = 0;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            // Overwritten for each line, so in the end it holds the width of the last paragraph's
            // last line.
            out.lastWidth = line.naturalTextWidth();
            ++lines;
        }
        layout.endLayout();
        // An empty paragraph still takes up a line: "a", a blank line and "b" count as three.
        if (lines == 0) {
            lines = 1;
            out.lastWidth = 0;
        }
        out.count += lines;
    }
    // As with the label heights, the table is emptied as a whole when it grows past its limit.
    if (known.size() > 4096)
        known.clear();
    known.insert(std::move(key), out);
    return out;
}

// ---------------------------------------------------------------- card

namespace {

void setTextColor(QWidget* w, const QColor& color)
{
    // Setting an equal palette is skipped, as a kept widget often gets the same colour again.
    if (w->palette().color(QPalette::WindowText) == color)
        return;
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    w->setPalette(pal);
}

// A body text a card keeps from entry to entry: whole and selectable, unfolded with the
// collapse marker, or folded by the borrowed view. A form's widgets are made the first time
// an entry needs them; later entries set their text.
class ExpandableText : public QWidget {
public:
    // The widget doesn't change its own form on a tap. The callback tells the card, which binds
    // again with the new flag.
    ExpandableText(int width, std::function<void(bool)> setExpanded, QWidget* parent)
        : QWidget(parent), m_width(width), m_setExpanded(std::move(setExpanded))
    {
        m_col = new QVBoxLayout(this);
        m_col->setContentsMargins(0, 0, 0, 0);
        m_col->setSpacing(2);
    }

    // Shows `text` in the form its line count and the expanded flag give; returns the marker.
    QString bind(const QString& text, const QFont& font, const QColor& color, int limit, qreal lineHeight, bool expanded)
    {
        const BookmarkTextLines lines = bookmarkTextLines(text, font, m_width, lineHeight);
        // One line over the limit is let through when it is short, as folding would hide very
        // little. With a limit of 4 and a width of 300, a fifth line of 200 fits because it is
        // under 270, and one of 280 doesn't. estimateHeight repeats this rule; change both
        // together.
        const bool fits = lines.count <= limit || (lines.count == limit + 1 && lines.lastWidth < 0.9 * m_width);
        if (fits || expanded) {
            showWhole(text, font, color, lineHeight);
            // Made after showWhole, because the marker's place is found from the whole text's box.
            // A text that fits doesn't cause one to be made.
            if (!fits && !m_marker)
                makeMarker(font);
            if (m_marker)
                m_marker->setVisible(!fits);
            if (m_foldedBox)
                m_foldedBox->hide();
            // An empty marker means there is nothing to fold or unfold.
            return fits ? QString() : BookmarkListCard::kCollapse;
        }
        showFolded(text, font, color, limit);
        if (m_wholeBox)
            m_wholeBox->hide();
        if (m_marker)
            m_marker->hide();
        return BookmarkListCard::kExpand;
    }

private:
    void showWhole(const QString& text, const QFont& font, const QColor& color, qreal lineHeight)
    {
        if (!m_whole) {
            m_whole = new SmartSelectableText(QString(), true, std::nullopt, this);
            m_whole->setObjectName(QStringLiteral("bodyText"));
            m_whole->setWordWrap(true);
            m_whole->setFixedWidth(m_width);
            m_wholeBox = new FixedWidthTextBox(m_whole, m_width, this);
            m_col->insertWidget(0, m_wholeBox);
        }
        m_whole->setFont(font);
        setTextColor(m_whole, color);
        // The AI answers read at one and a half lines.
        if (lineHeight > 1.0) {
            // The text is escaped first, so its own angle brackets don't act as tags, and its
            // newlines become line breaks. A line height of 1.5 gives "line-height:150%". The text
            // is filled in by the last arg call, so a "%1" inside it is left alone.
            m_whole->setTextFormat(Qt::RichText);
            m_whole->setText(QStringLiteral("<div style=\"line-height:%1%\">%2</div>")
                                 .arg(int(lineHeight * 100))
                                 .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>"))));
        } else {
            m_whole->setTextFormat(Qt::AutoText);
            m_whole->setText(text);
        }
        m_whole->show();
        // The box still holds the height of the previous entry's text.
        m_wholeBox->invalidate();
        m_wholeBox->show();
    }

    void makeMarker(const QFont& font)
    {
        const MyTextStyle markerStyle{double(font.pixelSize()), 400, SkinMgr::primary()};
        // The callback is captured by value, so the marker doesn't reach back into this widget
        // when tapped. It asks to fold, while the folded view's callback asks to unfold.
        m_marker = new HoverText(markerStyle, markerStyle, BookmarkListCard::kCollapse, false, [cb = m_setExpanded] { cb(false); },
                                 QMargins(), this);
        m_marker->setObjectName(QStringLiteral("collapseMarker"));
        m_marker->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        m_col->insertWidget(m_col->indexOf(m_wholeBox) + 1, m_marker, 0, Qt::AlignLeft);
    }

    void showFolded(const QString& text, const QFont& font, const QColor& color, int limit)
    {
        const auto& views = BookmarkCardViews::current();
        // A kept view is refilled in place if the installed function can do so; when there is no
        // such function, or it answers false, the view is made again below.
        if (m_folded && views.refoldText && views.refoldText(m_folded, text, font, color, limit, m_width)) {
            m_foldedBox->invalidate();
        } else {
            if (m_foldedBox) {
                // Its own tap may be what led here.
                m_foldedBox->hide();
                m_foldedBox->deleteLater();
                m_foldedBox = nullptr;
                m_folded = nullptr;
            }
            CORE_ASSERT(views.foldedText, return); // the composition root installs the feed's view
            m_folded = views.foldedText(text, font, color, limit, m_width, [cb = m_setExpanded] { cb(true); }, this);
            m_folded->setFixedWidth(m_width);
            // The borrowed view goes into a fixed-width box like the whole text, so the layout
            // treats both forms alike.
            m_foldedBox = new FixedWidthTextBox(m_folded, m_width, this);
            m_col->addWidget(m_foldedBox);
        }
        m_folded->show();
        m_foldedBox->show();
    }

    const int m_width;
    const std::function<void(bool)> m_setExpanded;
    QVBoxLayout* m_col = nullptr;
    SmartSelectableText* m_whole = nullptr;
    FixedWidthTextBox* m_wholeBox = nullptr;
    HoverText* m_marker = nullptr;
    QWidget* m_folded = nullptr;
    FixedWidthTextBox* m_foldedBox = nullptr;
};

// What a calendar view was made from: it has no way to take another record in place.
QString calendarSource(const ordered_json& raw, const QString& activeTime, const QString& hot, const QString& itemId,
                       const QString& timeText)
{
    // Two equal strings mean that the view would show the same thing, so it can be kept as it is.
    return QString::fromStdString(raw.dump()) + QChar(0x1f) + activeTime + QChar(0x1f) + hot + QChar(0x1f) + itemId
        + QChar(0x1f) + timeText;
}

} // namespace

// The widgets a card has made; each is made the first time an entry needs it and kept, shown
// or hidden, for the entries after it.
struct BookmarkListCard::Parts {
    BookmarkCardTimeHeader* time = nullptr;
    QWidget* intpHeader = nullptr;
    QLabel* intpTime = nullptr;
    QWidget* aiIcon = nullptr;
    QWidget* aiLabel = nullptr;

    QWidget* flash = nullptr;
    QLabel* flashTitle = nullptr;
    FixedWidthTextBox* flashTitleBox = nullptr;
    ExpandableText* flashText = nullptr;
    QWidget* picture = nullptr;
    QString pictureUrl;
    ExpandableText* interp = nullptr;
    QWidget* intp = nullptr;
    ExpandableText* intpText = nullptr;
    QWidget* intpCalendar = nullptr;
    QString intpCalendarSource;
    QWidget* calendar = nullptr;
    QString calendarSource;
    FixedWidthTextBox* raw = nullptr;
    SmartSelectableText* rawText = nullptr;
    int rawLines = 0;
    BookmarkVipUnlockPlaceholder* placeholder = nullptr;
    QString placeholderTitle;

    QWidget* footer = nullptr;
    QHBoxLayout* footerRow = nullptr;
    QLabel* notice = nullptr;
    ChipLabel* folder = nullptr;
    ChipLabel* hot = nullptr;
    QScrollArea* strip = nullptr;
    QStringList stripLabels;
    bool stripVip = false;
    QSpacerItem* fill = nullptr;

    // The alternatives for the middle of the card, some of them possibly null. bind hides all but
    // the chosen one, so a new kind of body must be listed here or it would stay on screen beside
    // the next.
    [[nodiscard]] QList<QWidget*> bodies() const { return {flash, interp, intp, calendar, raw, placeholder}; }
};

BookmarkListCard::BookmarkListCard(BookmarkListItemModel item, QString folderLabel, int width, QWidget* parent)
    : QWidget(parent), m_item(std::move(item)), m_folderLabel(std::move(folderLabel)), m_width(width)
{
    setObjectName(QStringLiteral("bookmarkCard"));
    setFixedWidth(width);
    m_column = new QVBoxLayout(this);
    // estimateHeight counts with these margins and this spacing as plain numbers, and the bodies
    // use the width less 24. Change them together.
    m_column->setContentsMargins(12, 12, 12, 10);
    m_column->setSpacing(8);
    rebuild();
}

BookmarkListCard::~BookmarkListCard() = default;

void BookmarkListCard::setEntry(BookmarkListItemModel item, QString folderLabel)
{
    // The same entry given again, for instance with a new folder label, stays unfolded; another id
    // or offset starts folded.
    if (item.id != m_item.id || item.offset != m_item.offset)
        m_expanded = false;
    m_item = std::move(item);
    m_folderLabel = std::move(folderLabel);
    bind();
}

void BookmarkListCard::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    // Bound before the callback runs, so a listener that measures the card gets the height of the
    // new form.
    bind();
    if (onExpandedChanged)
        onExpandedChanged(expanded);
}

void BookmarkListCard::tapMarker() { setExpanded(!m_expanded); }

int BookmarkListCard::measuredHeight() const
{
    // Runs any pending layout work first, so the height belongs to the entry just bound and not to
    // the one before.
    m_column->activate();
    return m_column->hasHeightForWidth() ? m_column->totalHeightForWidth(m_width) : m_column->totalSizeHint().height();
}

int BookmarkListCard::kindOf(const BookmarkListItemModel& item)
{
    const BookmarkItemType type = item.type();
    const BookmarkItemPayload& payload = *item.payload;
    // Packs the type, the payload's alternative and two flash details into one number. Type 2 with
    // alternative 3 gives 2 * 16 + 3 * 2 = 38. Doubling the alternative leaves the lowest bit free
    // for flash type 1, and a title adds 2048.
    int kind = int(type) * 16 + int(payload.index()) * 2;
    if (const auto* f = std::get_if<FlashBookmarkPayload>(&payload); f && type == BookmarkItemType::flash)
        kind += (f->type == 1) + (f->data.title.trimmed().isEmpty() ? 0 : 8 * 16 * 16);
    return kind;
}

int BookmarkListCard::estimateHeight(const BookmarkListItemModel& item, bool withFolderChip, int width, bool expanded)
{
    (void)withFolderChip;
    // The card's left and right margins, 12 each.
    const int text = width - 24;
    auto block = [&](const QString& t, const QFont& font, int limit, qreal lineHeight = 1.0) {
        if (t.trimmed().isEmpty())
            return 0;
        const BookmarkTextLines lines = bookmarkTextLines(t, font, text);
        const bool fits = lines.count <= limit || (lines.count == limit + 1 && lines.lastWidth < 0.9 * text);
        // With a limit of 4, a text of 7 lines counts as 4 when folded and as 8 when unfolded, the
        // extra line being the collapse marker.
        const int shown = fits ? lines.count : expanded ? lines.count + 1 : limit;
        return int(shown * QFontMetrics(font).lineSpacing() * lineHeight);
    };
    // The same as the 15 + 32 given to the placeholder's button.
    const int placeholder = 47;
    int body = 0;
    bool header = true;
    const BookmarkItemType type = item.type();
    const BookmarkItemPayload& payload = *item.payload;
    if (const auto* f = std::get_if<FlashBookmarkPayload>(&payload); f && type == BookmarkItemType::flash) {
        // Looks at the raw data alone instead of building the calendar model, which keeps the
        // estimate cheap. A calendar view is given the time itself, so no header is counted.
        if (f->type == 1 && f->raw.contains("data") && f->raw["data"].is_object()) {
            body = 84;
            header = false;
        } else {
            const QString title = f->data.title.trimmed();
            const QString plain = _bookmarkPlainFromHtml(f->data.content);
            if (title.isEmpty() && plain.isEmpty()) {
                // The 30 stands for the icon and title row, which is there for a VIP item with a
                // title.
                body = placeholder + (f->data.vipLevel == 1 && !f->data.vipTitle.trimmed().isEmpty() ? 30 : 0);
            } else {
                // The title's limit is set so high that it is in practice not folded. The 6 added
                // below is the spacing of the flash column, and the 126 for a picture is its
                // height of 120 plus that spacing.
                body = block(title, FontTable::uiFont(16, 700), 99) + block(plain, FontTable::uiFont(15), kFlashLines);
                if (!title.isEmpty() && !plain.isEmpty())
                    body += 6;
                if (f->data.pic.trimmed().startsWith(QLatin1String("http")))
                    body += 126;
            }
        }
    } else if (std::holds_alternative<CalendarBookmarkPayload>(payload) && type == BookmarkItemType::calendar) {
        body = 84;
    } else if (const auto* i = std::get_if<InterpBookmarkPayload>(&payload); i && type == BookmarkItemType::interp) {
        body = i->interpretation.trimmed().isEmpty() ? placeholder : block(i->interpretation.trimmed(), FontTable::uiFont(15), kIntpLines);
    } else if (const auto* p = std::get_if<IntpBookmarkPayload>(&payload); p && type == BookmarkItemType::intp) {
        body = block(_bookmarkPlainFromIntp(p->interpretation), FontTable::uiFont(15), kIntpLines, 1.5);
    } else if (std::holds_alternative<UnknownBookmarkPayload>(payload)) {
        body = QFontMetrics(FontTable::uiFont(14)).lineSpacing();
    } else {
        body = placeholder;
    }
    const int headerHeight = header ? QFontMetrics(FontTable::digitFont(13)).height() + 8 : 0;
    // Top margin, header, body with its spacing, a footer as high as a chip, bottom margin. A
    // header of 16 and a body of 60 give 12 + 24 + 68 + 22 + 10 = 136.
    return 12 + headerHeight + (body > 0 ? body + 8 : 0) + 22 + 10;
}

namespace {
// The skin a card's parts were coloured in.
QString skinKey()
{
    // The colours are compared themselves and not just the dark flag, so another theme of the same
    // brightness is noticed too.
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(SkinMgr::isDark())
        .arg(SkinMgr::surface().rgba())
        .arg(SkinMgr::onSurface().rgba())
        .arg(SkinMgr::onSurfaceLow().rgba())
        .arg(SkinMgr::primary().rgba());
}
} // namespace

void BookmarkListCard::rebuild()
{
    // Later: a rebuild may come from a tap on one of these widgets.
    while (QLayoutItem* it = m_column->takeAt(0)) {
        if (QWidget* w = it->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete it;
    }
    m_parts = std::make_unique<Parts>();
    // Must be set before bind, which compares it with the current skin and would otherwise call
    // rebuild again without end.
    m_skin = skinKey();
    bind();
}

void BookmarkListCard::bind()
{
    // Another skin colours every part anew.
    if (m_skin != skinKey()) {
        rebuild();
        return;
    }
    Parts& parts = *m_parts;
    // These fields describe the entry on show and are set again below. The widgets themselves stay
    // in the parts.
    m_header = m_folderChip = m_hotTag = m_picture = nullptr;
    m_placeholder = nullptr;
    m_bodyKind.clear();
    m_bodyText.clear();
    m_marker.clear();
    m_chipLabels.clear();
    m_remarks.clear();
    m_headerTime = _formatBookmarkActiveTime(m_item.activeTime);

    const BookmarkItemType type = m_item.type();
    bool flashCalendar = false;
    // Such a view is given the time to show, so the card puts no header of its own above it.
    if (const auto* f = m_item.flash(); f && type == BookmarkItemType::flash)
        flashCalendar = f->toCalendarNewsModel(m_item.activeTime, m_item.hot) != nullptr;
    // Three cases: a calendar view has no header, a plain entry with a time gets the light time
    // header, and an AI entry or one without a time gets the row below.
    if (!flashCalendar && type != BookmarkItemType::intp && !m_headerTime.isEmpty()) {
        if (!parts.time) {
            parts.time = new BookmarkCardTimeHeader(m_headerTime, FontTable::digitFont(13), SkinMgr::onSurfaceLow(), this);
            parts.time->setObjectName(QStringLiteral("cardHeader"));
            m_column->insertWidget(0, parts.time);
        }
        parts.time->setText(m_headerTime);
        m_header = parts.time;
    } else if (!flashCalendar) {
        // An empty label measures apart from one given an empty text: the row is made for it.
        if (parts.intpHeader && parts.intpTime->text().isEmpty() != m_headerTime.isEmpty()) {
            parts.intpHeader->hide();
            parts.intpHeader->deleteLater();
            parts.intpHeader = nullptr;
        }
        if (!parts.intpHeader) {
            parts.intpHeader = new QWidget(this);
            parts.intpHeader->setObjectName(QStringLiteral("cardHeader"));
            auto* h = new QHBoxLayout(parts.intpHeader);
            h->setContentsMargins(0, 0, 0, 0);
            parts.intpTime = cardLabel(m_headerTime, FontTable::digitFont(13), SkinMgr::onSurfaceLow(), parts.intpHeader, false);
            h->addWidget(parts.intpTime);
            h->addStretch(1);
            auto* icon = new QLabel(parts.intpHeader);
            icon->setPixmap(SvgIcon::pixmap(QStringLiteral("assets/svg/ai_read.svg"), QSize(16, 16), devicePixelRatioF()));
            h->addWidget(icon);
            parts.aiIcon = icon;
            parts.aiLabel = cardLabel(QStringLiteral("AI解读"), FontTable::uiFont(12, 500), SkinMgr::primary(), parts.intpHeader, false);
            h->addWidget(parts.aiLabel);
            // Inserted at the front, since a body and a footer from earlier entries may already be
            // in the column.
            m_column->insertWidget(0, parts.intpHeader);
        }
        parts.intpTime->setText(m_headerTime);
        parts.aiIcon->setVisible(type == BookmarkItemType::intp);
        parts.aiLabel->setVisible(type == BookmarkItemType::intp);
        m_header = parts.intpHeader;
    }
    // When no header is wanted, m_header is null and both kinds are hidden.
    for (QWidget* w : {static_cast<QWidget*>(parts.time), parts.intpHeader})
        if (w)
            w->setVisible(w == m_header);

    // Null when the entry has nothing to show; then all the bodies are hidden and the footer
    // follows the header.
    QWidget* body = _buildBody();
    for (QWidget* w : parts.bodies())
        if (w)
            w->setVisible(w == body);
    _buildFooterRow();
    parts.footer->show();
    // The kept parts' layouts hold the sizes of what they showed: children before parents,
    // each tells its parent to ask again, so the height is measured for this entry now.
    const QList<QWidget*> all = findChildren<QWidget*>();
    // findChildren lists parents before their children, so walking backwards reaches the children
    // first. Discarded widgets awaiting deletion are still children but were hidden, so they are
    // passed over.
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        if (!(*it)->isHidden())
            (*it)->updateGeometry();
    updateGeometry();
    update();
}

bool BookmarkListCard::refillCalendar(QWidget* view, const NewsModelPtr& model, const QString& timeText)
{
    // False both when no function is installed and when the view can't take the record; the caller
    // then makes a new view.
    const auto& refill = BookmarkCardViews::current().refillCalendar;
    return refill && refill(view, model, SkinMgr::onSurfaceLow(), timeText);
}

QWidget* BookmarkListCard::calendarView(const NewsModelPtr& model, const QString& timeText, QWidget*)
{
    m_bodyKind = QStringLiteral("calendar");
    m_bodyText = model->content;
    Parts& parts = *m_parts;
    const ordered_json* raw = nullptr;
    if (const auto* f = m_item.flash())
        raw = &f->raw;
    else if (const auto* c = std::get_if<CalendarBookmarkPayload>(m_item.payload.get()))
        raw = &c->raw;
    // Covers whatever goes into the view, so the steps below can choose the cheapest way: keep it
    // if nothing changed, refill it if it can be, replace it otherwise.
    const QString source = calendarSource(raw ? *raw : ordered_json(), m_item.activeTime, m_item.hot, m_item.itemId, timeText)
                           + QChar(0x1f) + m_item.itemType;
    if (parts.calendar && parts.calendarSource == source)
        return parts.calendar;
    if (parts.calendar && refillCalendar(parts.calendar, model, timeText)) {
        parts.calendarSource = source;
        return parts.calendar;
    }
    if (parts.calendar) {
        parts.calendar->hide();
        parts.calendar->deleteLater();
        parts.calendar = nullptr;
    }
    const auto& calendar = BookmarkCardViews::current().calendar;
    // The composition root installs the feed's view.
    QWidget* view = calendar ? calendar(model, SkinMgr::onSurfaceLow(), timeText, this) : nullptr;
    // Without a view an empty widget takes its place, so the card still has a body to insert and
    // show.
    CORE_ASSERT(view, view = new QWidget(this));
    parts.calendar = view;
    parts.calendarSource = source;
    insertBody(view);
    return view;
}

QWidget* BookmarkListCard::rawText(const ordered_json& raw, int lines, QWidget*)
{
    m_bodyKind = QStringLiteral("raw");
    m_bodyText = bookmarkRawText(raw);
    Parts& parts = *m_parts;
    // The line limit is given when the text widget is made, so a different limit needs a new one.
    // Unknown entries use 4 lines and unreadable calendar entries 6.
    if (parts.raw && parts.rawLines != lines) {
        parts.raw->hide();
        parts.raw->deleteLater();
        parts.raw = nullptr;
    }
    if (!parts.raw) {
        parts.rawText = new SmartSelectableText(m_bodyText, true, lines, this);
        parts.rawText->setWordWrap(true);
        parts.rawText->setFont(FontTable::uiFont(14));
        setTextColor(parts.rawText, SkinMgr::onSurface());
        parts.rawText->setFixedWidth(m_width - 24);
        parts.raw = new FixedWidthTextBox(parts.rawText, m_width - 24, this);
        parts.rawLines = lines;
        insertBody(parts.raw);
    }
    parts.rawText->setText(m_bodyText);
    parts.rawText->show();
    parts.raw->invalidate();
    return parts.raw;
}

QWidget* BookmarkListCard::placeholderFor(const QString& vipTitle, QWidget*)
{
    m_bodyKind = QStringLiteral("placeholder");
    Parts& parts = *m_parts;
    // The title row is there or not by the title: another title makes the placeholder again.
    if (parts.placeholder && parts.placeholderTitle != vipTitle.trimmed()) {
        parts.placeholder->hide();
        parts.placeholder->deleteLater();
        parts.placeholder = nullptr;
    }
    if (!parts.placeholder) {
        parts.placeholder = new BookmarkVipUnlockPlaceholder(m_item.itemId, vipTitle, this);
        parts.placeholderTitle = vipTitle.trimmed();
        insertBody(parts.placeholder);
    }
    // Set on a new and a kept placeholder alike, since entries with equal titles share one while
    // their ids differ.
    parts.placeholder->setItemId(m_item.itemId);
    m_placeholder = parts.placeholder;
    return parts.placeholder;
}

QWidget* BookmarkListCard::_buildBody()
{
    const BookmarkItemType type = m_item.type();
    const BookmarkItemPayload& payload = *m_item.payload;
    // The payload and the item's type must agree for a body of its own kind. If they don't, the
    // entry ends at the placeholder, except that an unknown payload is shown as raw text whatever
    // the type says.
    if (const auto* f = std::get_if<FlashBookmarkPayload>(&payload); f && type == BookmarkItemType::flash) {
        if (NewsModelPtr m = f->toCalendarNewsModel(m_item.activeTime, m_item.hot))
            return calendarView(m, m_headerTime, this);
        return _buildFlashBlock(*f);
    }
    if (const auto* c = std::get_if<CalendarBookmarkPayload>(&payload); c && type == BookmarkItemType::calendar) {
        // A calendar payload that yields no model falls back to its raw members as text.
        if (NewsModelPtr m = c->toCalendarNewsModel(m_item.activeTime, m_item.hot, m_item.itemId))
            return calendarView(m, m_headerTime, this);
        return rawText(c->raw, 6, this);
    }
    if (const auto* i = std::get_if<InterpBookmarkPayload>(&payload); i && type == BookmarkItemType::interp) {
        const QString text = i->interpretation.trimmed();
        if (text.isEmpty())
            return placeholderFor({}, this);
        m_bodyKind = QStringLiteral("interp");
        m_bodyText = text;
        Parts& parts = *m_parts;
        if (!parts.interp) {
            // The cast holds because _buildExpandableBodyText creates nothing but ExpandableText.
            // The empty arguments don't matter: bind supplies the text, font and colour for each
            // entry.
            parts.interp = static_cast<ExpandableText*>(_buildExpandableBodyText({}, {}, {}, 0, 1.0, this));
            insertBody(parts.interp);
        }
        m_marker = parts.interp->bind(text, FontTable::uiFont(15), QColor::fromRgba(0xFFB45309), kIntpLines, 1.0, m_expanded);
        return parts.interp;
    }
    if (const auto* p = std::get_if<IntpBookmarkPayload>(&payload); p && type == BookmarkItemType::intp)
        return _buildIntpBlock(*p);
    if (const auto* u = std::get_if<UnknownBookmarkPayload>(&payload))
        return rawText(u->raw, 4, this);
    return placeholderFor({}, this);
}

QWidget* BookmarkListCard::_buildFlashBlock(const FlashBookmarkPayload& p)
{
    const QString title = p.data.title.trimmed();
    const QString body = _bookmarkPlainFromHtml(p.data.content);
    const QString pic = p.data.pic.trimmed();
    const bool vip = p.data.vipLevel == 1;
    // A picture alone doesn't count as content: without a title and a body the entry shows the
    // placeholder. The VIP title is passed on for VIP items alone.
    if (title.isEmpty() && body.isEmpty())
        return placeholderFor(vip ? p.data.vipTitle : QString(), this);
    m_bodyKind = QStringLiteral("flash");
    m_bodyText = body;
    const SkinPalette& pal = SkinMgr::palette();
    // VIP goes before important, and important before the normal colours.
    const QColor titleColor = vip ? pal.onzviplight : p.important != 0 ? pal.important : pal.onSurfaceHigh;
    const QColor bodyColor = vip ? pal.onzviplight : p.important != 0 ? pal.important : pal.onSurface;
    Parts& parts = *m_parts;
    if (!parts.flash) {
        parts.flash = new QWidget(this);
        parts.flash->setObjectName(QStringLiteral("flashSection"));
        auto* col = new QVBoxLayout(parts.flash);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(6);
        insertBody(parts.flash);
    }
    // The cast relies on the layout made just above, which is the one this widget keeps.
    auto* col = static_cast<QVBoxLayout*>(parts.flash->layout());
    if (!title.isEmpty()) {
        if (!parts.flashTitle) {
            parts.flashTitle = cardLabel(title, FontTable::uiFont(16, 700), titleColor, parts.flash);
            parts.flashTitle->setObjectName(QStringLiteral("flashTitle"));
            parts.flashTitleBox = new FixedWidthTextBox(parts.flashTitle, m_width - 24, parts.flash);
            col->insertWidget(0, parts.flashTitleBox);
        }
        parts.flashTitle->setText(title);
        setTextColor(parts.flashTitle, titleColor);
        parts.flashTitle->show();
        // The text, and with it the height, may differ from the previous entry's.
        parts.flashTitleBox->invalidate();
    }
    if (parts.flashTitleBox)
        parts.flashTitleBox->setVisible(!title.isEmpty());
    if (!body.isEmpty()) {
        if (!parts.flashText) {
            parts.flashText = static_cast<ExpandableText*>(_buildExpandableBodyText({}, {}, {}, 0, 1.0, parts.flash));
            // The order of title, text and picture must hold whichever was needed first. The title
            // goes in at the front, the text right after the title or at the front, and the
            // picture at the end.
            col->insertWidget(parts.flashTitleBox ? col->indexOf(parts.flashTitleBox) + 1 : 0, parts.flashText);
        }
        m_marker = parts.flashText->bind(body, FontTable::uiFont(15), bodyColor, kFlashLines, 1.0, m_expanded);
    }
    if (parts.flashText)
        parts.flashText->setVisible(!body.isEmpty());
    const bool showPicture = !pic.isEmpty() && pic.startsWith(QLatin1String("http"));
    // Also drops a picture that the new entry doesn't want, so the address kept beside it matters
    // while a picture exists.
    if (parts.picture && (!showPicture || parts.pictureUrl != pic)) {
        // A thumbnail loads its one address.
        parts.picture->hide();
        parts.picture->deleteLater();
        parts.picture = nullptr;
    }
    if (showPicture && !parts.picture) {
        auto* image = new ImageScalingWidget(pic, 180, 120, parts.flash);
        image->setCursor(Qt::PointingHandCursor);
        image->setFixedSize(180, 120);
        parts.picture = image;
        parts.pictureUrl = pic;
        col->addWidget(image, 0, Qt::AlignLeft);
    }
    if (parts.picture) {
        parts.picture->show();
        m_picture = parts.picture;
    }
    return parts.flash;
}


NewsModelPtr BookmarkListCard::_tryResolveCalendarModel(const InterpBookmarkPayload& payload)
{
    // Looks in the local cache and doesn't fetch, so a calendar record that isn't there gives null
    // and the AI text stands alone.
    const QString id = payload.itemId.trimmed();
    if (id.isEmpty() || payload.itemType.trimmed().toLower() != QLatin1String("calendar"))
        return nullptr;
    return NewsJsonCache::instance().record(id);
}

QWidget* BookmarkListCard::_buildIntpBlock(const IntpBookmarkPayload& p)
{
    const QString text = _bookmarkPlainFromIntp(p.interpretation);
    const NewsModelPtr calendar = _tryResolveCalendarModel(p);
    // With neither text nor calendar there is no body, and bind shows none.
    if (text.isEmpty() && !calendar)
        return nullptr;
    m_bodyKind = QStringLiteral("intp");
    m_bodyText = text;
    Parts& parts = *m_parts;
    if (!parts.intp) {
        parts.intp = new QWidget(this);
        auto* col = new QVBoxLayout(parts.intp);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        insertBody(parts.intp);
    }
    auto* col = static_cast<QVBoxLayout*>(parts.intp->layout());
    if (!text.isEmpty()) {
        if (!parts.intpText) {
            parts.intpText = static_cast<ExpandableText*>(_buildExpandableBodyText({}, {}, {}, 0, 1.5, parts.intp));
            col->insertWidget(0, parts.intpText);
        }
        m_marker = parts.intpText->bind(text, FontTable::uiFont(15), SkinMgr::onSurface(), kIntpLines, 1.5, m_expanded);
    }
    if (parts.intpText)
        parts.intpText->setVisible(!text.isEmpty());
    // The calendar's full JSON is its identity. If it changed, a refill is tried first; if the
    // kept source still differs after that, the view is discarded and made again below. Without a
    // calendar the source is empty, so a view left from an earlier entry is discarded as well.
    const QString source = calendar ? QString::fromStdString(calendar->toJson().dump()) : QString();
    if (calendar && parts.intpCalendar && parts.intpCalendarSource != source && refillCalendar(parts.intpCalendar, calendar, QString()))
        parts.intpCalendarSource = source;
    if (parts.intpCalendar && parts.intpCalendarSource != source) {
        parts.intpCalendar->hide();
        parts.intpCalendar->deleteLater();
        parts.intpCalendar = nullptr;
    }
    if (calendar && !parts.intpCalendar) {
        const auto& view = BookmarkCardViews::current().calendar;
        // Without an installed view the block is returned with its text alone.
        CORE_ASSERT(view, return parts.intp);
        parts.intpCalendar = view(calendar, SkinMgr::onSurfaceLow(), QString(), parts.intp);
        parts.intpCalendarSource = source;
        col->addWidget(parts.intpCalendar);
    }
    if (parts.intpCalendar)
        parts.intpCalendar->show();
    return parts.intp;
}

// The card keeps one expandable text per kind of body; `bind` fills it for an entry.
QWidget* BookmarkListCard::_buildExpandableBodyText(const QString&, const QFont&, const QColor&, int, qreal, QWidget* parent)
{
    // Guards the callback, which may be run when the card is already gone.
    QPointer<BookmarkListCard> self(this);
    return new ExpandableText(m_width - 24, [self](bool expanded) {
        if (self)
            self->setExpanded(expanded);
    }, parent);
}

void BookmarkListCard::insertBody(QWidget* body)
{
    // Bodies go in just before the footer. On the first bind there is no footer yet, so the body
    // is appended and the footer is added after it.
    const int footer = m_parts->footer ? m_column->indexOf(m_parts->footer) : -1;
    m_column->insertWidget(footer < 0 ? m_column->count() : footer, body);
}

void BookmarkListCard::_buildFooterRow()
{
    Parts& parts = *m_parts;
    QPointer<BookmarkListCard> self(this);
    // The frame of the footer, the free space and the two buttons are made once. Chips are later
    // inserted to the left of them.
    if (!parts.footer) {
        parts.footer = new QWidget(this);
        parts.footer->setObjectName(QStringLiteral("cardFooter"));
        parts.footerRow = new QHBoxLayout(parts.footer);
        parts.footerRow->setContentsMargins(0, 0, 0, 0);
        parts.footerRow->setSpacing(8);
        parts.fill = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
        parts.footerRow->addSpacerItem(parts.fill);
        // The button's tap goes to tapRemove, which reads the entry at that moment, so a kept
        // footer acts on the entry now on show.
        m_remove = new BookmarkIconButton(QStringLiteral("assets/svg/new_sel_bookmark.svg"),
                                          QStringLiteral("assets/dark/dark_new_sel_bookmark.svg"), QSize(20, 20), parts.footer);
        m_remove->setObjectName(QStringLiteral("removeBookmark"));
        connect(m_remove, &QAbstractButton::clicked, this, [this] { tapRemove(); });
        parts.footerRow->addWidget(m_remove);
        auto* share = new HoverableSelectableThemeSvgIcon(
            QStringLiteral("assets/svg/new_share.svg"), QStringLiteral("assets/dark/dark_new_share.svg"),
            SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_newselshare.svg") : QStringLiteral("assets/svg/newselshare.svg"),
            QSize(20, 20), false, true, QStringLiteral("分享快讯"), [self] {
                if (self)
                    self->_showShare();
            },
            parts.footer);
        share->setObjectName(QStringLiteral("shareBookmark"));
        share->setFixedSize(20, 20);
        parts.footerRow->addWidget(share);
        m_column->addWidget(parts.footer);
    }
    QHBoxLayout* h = parts.footerRow;
    // Left to right: the notice, the folder chip, the hot tag, the remarks or free space, the buttons.
    int at = 0;
    // The index counts parts that exist, hidden ones too, because a hidden widget keeps its place
    // in the layout. With a hidden notice and a folder chip already made, a new hot tag goes in at
    // 2.
    if (m_item.type() == BookmarkItemType::intp && !parts.notice) {
        parts.notice = cardLabel(QStringLiteral("以上内容由DeepSeek满血版生成，仅供参考"), FontTable::uiFont(11), SkinMgr::onSurfaceLow(),
                                 parts.footer, false);
        parts.notice->setObjectName(QStringLiteral("aiNotice"));
        h->insertWidget(0, parts.notice);
    }
    if (parts.notice) {
        parts.notice->setVisible(m_item.type() == BookmarkItemType::intp);
        ++at;
    }
    if (!m_folderLabel.isEmpty()) {
        if (!parts.folder) {
            parts.folder = new ChipLabel(m_folderLabel, SkinMgr::onSurfaceLow(), SkinMgr::surfaceLight(), 110, [self] {
                if (self)
                    self->_showFolderPopupDesktop();
            }, parts.footer);
            parts.folder->setObjectName(QStringLiteral("folderChip"));
            h->insertWidget(at, parts.folder);
        }
        parts.folder->setText(m_folderLabel);
        m_folderChip = parts.folder;
    }
    if (parts.folder) {
        parts.folder->setVisible(!m_folderLabel.isEmpty());
        // Raised whether or not the chip is visible, for the same reason.
        ++at;
    }
    if (!m_item.hot.isEmpty()) {
        if (!parts.hot) {
            parts.hot = new ChipLabel(m_item.hot, BookmarkHotStyle::foreground(m_item.hot), BookmarkHotStyle::background(m_item.hot), 60,
                                        std::function<void()>(), parts.footer);
            parts.hot->setObjectName(QStringLiteral("hotTag"));
            h->insertWidget(at, parts.hot);
        }
        parts.hot->setText(m_item.hot);
        parts.hot->setColors(BookmarkHotStyle::foreground(m_item.hot), BookmarkHotStyle::background(m_item.hot));
        m_hotTag = parts.hot;
    }
    if (parts.hot) {
        parts.hot->setVisible(!m_item.hot.isEmpty());
        ++at;
    }
    if (const auto* f = m_item.flash())
        m_remarks = f->remarksForFooter();
    // Remarks are taken from a flash payload alone, so a list that isn't empty proves that flash()
    // isn't null here.
    const bool vip = !m_remarks.isEmpty() && m_item.flash()->data.vipLevel == 1;
    // Builds one label for each remark in the same order, so a chip's index is also its remark's
    // index. A blank title is replaced by a general word.
    for (const FlashBookmarkRemark& r : std::as_const(m_remarks)) {
        const QString title = r.title.trimmed();
        m_chipLabels << (title.isEmpty() ? QStringLiteral("链接") : title) + QStringLiteral(" >");
    }
    // The strip's chips are made for their labels; other labels make another strip.
    if (parts.strip && (m_remarks.isEmpty() || parts.stripLabels != m_chipLabels || parts.stripVip != vip)) {
        parts.strip->hide();
        parts.strip->deleteLater();
        parts.strip = nullptr;
    }
    if (!m_remarks.isEmpty() && !parts.strip) {
        auto* strip = new QScrollArea(parts.footer);
        strip->setObjectName(QStringLiteral("remarkStrip"));
        strip->setFrameShape(QFrame::NoFrame);
        strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setFixedHeight(22);
        auto* inner = new QWidget;
        auto* ch = new QHBoxLayout(inner);
        ch->setContentsMargins(0, 0, 0, 0);
        ch->setSpacing(6);
        int total = 0;
        for (int i = 0; i < m_chipLabels.size(); ++i) {
            QColor fg = SkinMgr::primary();
            fg.setAlphaF(0.88f);
            // A chip remembers its index and not its remark. A strip kept because the labels are
            // equal therefore opens the links of the entry now on show.
            auto* chip = new ChipLabel(m_chipLabels[i], vip ? SkinMgr::onzviplight() : fg, vip ? SkinMgr::zviplight() : SkinMgr::primaryLight(), 140,
                                       [self, i] {
                                           if (self)
                                               self->tapRemark(i);
                                       },
                                       inner);
            chip->setObjectName(QStringLiteral("remarkChip"));
            ch->addWidget(chip);
            // Each chip counts with 6 for spacing: chips of 50 and 70 make the strip's content 132
            // wide.
            total += chip->width() + 6;
        }
        inner->setFixedSize(total, 22);
        strip->setWidget(inner);
        // Comes after setWidget, because QScrollArea turns the background filling on for the
        // widget it is given.
        inner->setAutoFillBackground(false);
        strip->viewport()->setAutoFillBackground(false);
        parts.strip = strip;
        parts.stripLabels = m_chipLabels;
        parts.stripVip = vip;
        h->insertWidget(at, strip, 1);
    }
    // The remarks take the free space when there are any.
    const int fillAt = h->indexOf(parts.fill);
    if (parts.strip) {
        parts.strip->show();
        h->setStretch(fillAt, 0);
        parts.fill->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    } else {
        h->setStretch(fillAt, 1);
        parts.fill->changeSize(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    }
    // QSpacerItem's changeSize doesn't tell the layout, so it has to be invalidated by hand for
    // the new size to count.
    h->invalidate();
}


void BookmarkListCard::tapRemove()
{
    if (m_busy)
        return;
    QPointer<BookmarkListCard> self(this);
    // The answer is about the entry tapped, even if the card shows another one by then.
    BookmarkActions::showDeactivateConfirmDialog(this, [self, itemId = m_item.itemId, itemType = m_item.itemType](bool yes) {
        // Checked again after the dialog: another action may have begun, or the card may have
        // gone, while the question was open.
        if (!yes || !self || self->m_busy)
            return;
        // The busy callback outlives this block's local objects, so it holds the guarded pointer
        // and does nothing once the card is deleted.
        BookmarkActions actions(self, itemId, itemType, QString(), [self](bool busy) {
            if (self)
                self->m_busy = busy;
        });
        actions.deactivate(true, false);
    });
}

void BookmarkListCard::tapRemark(int index)
{
    // The index comes from a chip made earlier, so it is checked against the remarks of the
    // current entry.
    if (index >= 0 && index < m_remarks.size())
        openRemark(m_remarks[index]);
}

void BookmarkListCard::openRemark(const FlashBookmarkRemark& remark)
{
    const QString link = remark.normalizedLink();
    // An unlocked remark with a link opens that link. A locked one, or one without a link, leads
    // to the VIP page, while a link that isn't a web address is logged and nothing opens.
    if (!link.isEmpty() && !remark.lock) {
        // Links come from the service: only web addresses open.
        if (!isHttpLink(link)) {
            corekit::LogUtils::e(QStringLiteral("书签链接未打开（不是网页地址）: ") + link);
            return;
        }
        OpenWebViewMag::instance().launchQuvioWebView(QString::number(remark.id), link, remark.title.trimmed());
        return;
    }
    const QString id = m_item.itemId.trimmed();
    if (!id.isEmpty())
        OpenWebViewMag::instance().launchQuvioWebViewForNewsItem(false, id, BookmarkVipUnlockPlaceholder::vipPageUrl());
    else
        OpenWebViewMag::instance().launchQuvioWebView(QString(), BookmarkVipUnlockPlaceholder::vipPageUrl());
}

void BookmarkListCard::_showFolderPopupDesktop()
{
    // Only folders with an id above 0 have a popup; for the others the chip's tap does nothing.
    if (m_item.folderId <= 0)
        return;
    CommonPopupPanel::Options o;
    o.title = m_folderLabel;
    o.fWidth = 414;
    CommonPopupPanel::push(this, new BookmarkFolderPopupPanel(m_item.folderId), o);
}

NewsModelPtr BookmarkListCard::_resolveShareNewsModel() const
{
    const QString hot = m_item.hot.trimmed();
    // The bookmark's hot level overrides the one in the model, but a blank one leaves the model's
    // as it is.
    auto withHot = [&hot](NewsModelPtr m) {
        if (m && !hot.isEmpty())
            m->hot = hot;
        return m;
    };
    auto decode = [&](const ordered_json& j) -> NewsModelPtr {
        // A record that can't be decoded gives null instead of an exception, so that the next
        // source is tried.
        try {
            return withHot(std::make_shared<NewsModel>(NewsModel::fromJson(j)));
        } catch (const std::exception&) {
            return nullptr;
        }
    };
    auto cached = [&](const QString& id) -> NewsModelPtr {
        const QString t = id.trimmed();
        if (t.isEmpty())
            return nullptr;
        return withHot(NewsJsonCache::instance().record(t));
    };
    const BookmarkItemPayload& payload = *m_item.payload;
    if (const auto* f = std::get_if<FlashBookmarkPayload>(&payload)) {
        // Sources for a flash are tried in turn: its calendar form, its raw record, a record
        // rebuilt from its fields, and last the cache. The bookmark's hot level is used first, and
        // the payload's own if that is blank.
        if (NewsModelPtr m = f->toCalendarNewsModel(m_item.activeTime, hot.isEmpty() ? f->hot : hot))
            return m;
        if (!f->raw.empty())
            if (NewsModelPtr m = decode(f->raw))
                return m;
        ordered_json j = f->toJson();
        // The rebuilt record gets the payload's id, or the bookmark's item id when the payload has
        // none.
        j["id"] = (f->id.isEmpty() ? m_item.itemId : f->id).toStdString();
        if (NewsModelPtr m = decode(j))
            return m;
        return cached(m_item.itemId);
    }
    // A calendar payload is final here: if it gives no model, the cache isn't asked and nothing is
    // shared.
    if (const auto* c = std::get_if<CalendarBookmarkPayload>(&payload))
        return c->toCalendarNewsModel(m_item.activeTime, hot, m_item.itemId);
    if (const auto* p = std::get_if<IntpBookmarkPayload>(&payload)) {
        if (NewsModelPtr m = _tryResolveCalendarModel(*p))
            return m;
        if (NewsModelPtr m = cached(p->itemId))
            return m;
    } else if (const auto* i = std::get_if<InterpBookmarkPayload>(&payload)) {
        if (NewsModelPtr m = cached(i->itemId))
            return m;
    }
    return cached(m_item.itemId);
}

void BookmarkListCard::_showShare()
{
    const NewsModelPtr model = _resolveShareNewsModel();
    // With no model or no installed share function the tap has no effect.
    if (!model || !BookmarkCardViews::current().share)
        return;
    BookmarkCardViews::current().share(this, model);
}

void BookmarkListCard::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that the edges run through the middle of the outermost pixels
    // and come out softened.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A light shadow: two faint outlines below the box.
    QColor shade = SkinMgr::onSurfaceLow();
    shade.setAlphaF(0.06f);
    p.setPen(Qt::NoPen);
    QBrush ground(SkinMgr::surface());
    // AI entries get a gradient in the light skin, from the top left to the bottom right, with its
    // five colours at 0, 0.25, 0.5, 0.75 and 1. It is anchored to the whole box, so cutting the
    // shapes below doesn't shift its colours.
    if (m_item.type() == BookmarkItemType::intp && !SkinMgr::isDark()) {
        QLinearGradient g(box.topLeft(), box.bottomRight());
        const QRgb stops[] = {0xFFF5FBFF, 0xFFEAF6FF, 0xFFEDFCFF, 0xFFF5F5FF, 0xFFFDFFFE};
        for (int i = 0; i < 5; ++i)
            g.setColorAt(i / 4.0, QColor::fromRgba(stops[i]));
        ground = QBrush(g);
    }
    // In bands of a few lines: the raster engine hands a fill of 96 spans or more to its
    // thread pool, and waking it costs the painting thread more than the fill. A clip changes no
    // pixel's coverage, so the rounded outline is traced only for the corner rows. A pixel's
    // coverage comes from the outline where it crosses that pixel's row, so a corner's rows
    // take it from a box as wide and just tall enough to hold that corner's two arcs whole
    // (tracing the card's whole height for them cost more than the rest of the ground).
    // Below the corners it is two straight sides: there a band-high box covers each pixel as
    // the rounded one does, and inside the sides an opaque ground hides the shadow, so the
    // inner pixels take the ground alone.
    constexpr int kRadius = 8;
    constexpr int kCorners = kRadius + 2; // the radius, the half-pixel inset and the shadow's line
    // A box this tall keeps its far arcs clear of the corner rows.
    constexpr qreal kCornerBox = kCorners + 2 * kRadius + 2;
    // Just the rows and columns asked for are painted; the strips below are each cut down to this
    // area.
    const QRect area = e->rect() & rect();
    const int w = width();
    const int h = height();
    // A card 100 high has corner rows 0 to 9 and 90 to 99, with straight rows between. One only 15
    // high gets 10 rows at the top, 5 at the bottom and no straight part, so no row is painted
    // twice.
    const int straightTop = std::min(kCorners, h);
    const int straightEnd = std::max(straightTop, h - kCorners);
    auto corner = [&](const QRegion& rows, bool top) {
        if (rows.isEmpty())
            return;
        // Shortens the box from the end away from the corner being drawn. The limit is 10 + 16 + 2
        // = 28, so the near arcs keep their exact shape and the far ones fall outside the clip.
        auto cut = [&](QRectF b) {
            if (b.height() > kCornerBox) {
                if (top)
                    b.setBottom(b.top() + kCornerBox);
                else
                    b.setTop(b.bottom() - kCornerBox);
            }
            return b;
        };
        p.setClipRegion(rows);
        p.setBrush(shade);
        // The shadow lies one pixel lower, and the ground drawn over it ends one pixel higher,
        // which leaves a faint line showing under the card.
        p.drawRoundedRect(cut(box.translated(0, 1)), kRadius, kRadius);
        p.setBrush(ground);
        p.drawRoundedRect(cut(box.adjusted(0, 0, 0, -1)), kRadius, kRadius);
    };
    corner(QRegion(0, 0, w, straightTop) & area, true);
    corner(QRegion(0, straightEnd, w, h - straightEnd) & area, false);
    // A ground that lets light through must have the shadow beneath it everywhere, so the short
    // cut for inner pixels applies to an opaque one alone.
    const bool opaque = ground.isOpaque();
    // Spans a row: three through the whole box, two on the sides alone.
    const int band = opaque ? 44 : 24;
    // The bands stay under the 96 spans named above: 44 rows of two spans make 88, and 24 rows of
    // three make 72. For an opaque card 100 high the bands are rows 10 to 53 and 54 to 89.
    for (int y = std::max(straightTop, area.top()); y < std::min(straightEnd, area.bottom() + 1); y += band) {
        const QRect rows = QRect(0, y, w, std::min(y + band, straightEnd) - y) & area;
        if (rows.isEmpty())
            continue;
        QPainterPath sides;
        sides.addRect(QRectF(box.left(), rows.top(), box.width(), rows.height()));
        // Leaves out the first and last column, where the box covers half a pixel and the shadow
        // shows through. Those two columns form the edges, painted with shadow and ground like the
        // corners.
        const QRect inner = opaque ? rows & QRect(1, rows.top(), w - 2, rows.height()) : QRect();
        const QRegion edges = QRegion(rows) - QRegion(inner);
        if (!edges.isEmpty()) {
            p.setClipRegion(edges);
            p.setBrush(shade);
            p.drawPath(sides);
            p.setBrush(ground);
            p.drawPath(sides);
        }
        if (!inner.isEmpty()) {
            // The clip still stands at the edges from the step before, so it must be replaced or
            // the fill would miss these pixels.
            p.setClipRect(inner);
            p.fillRect(inner, ground);
        }
    }
}

} // namespace app
