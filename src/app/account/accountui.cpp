/*
 * Supplies the small themed widgets the account pages are built from. Each one registers with
 * SkinMgr, and its callback either repaints or, where colours are baked into a palette or html,
 * sets them again. LinkText keeps its content in a QTextDocument that rebuild() fills from a
 * caller's function; painting, hit testing and measuring all work on that document. A link fires
 * when press and release land on the same href.
 */
#include "app/account/accountui.h"

#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/boxstyle.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>
#include <cmath>

namespace app::accountui {

QLabel* label(const QString& text, double px, int weight, SkinRole role, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(FontTable::uiFont(px, weight));
    // The role is captured, not a colour, so each callback looks up the current skin's value.
    SkinMgr::follow(l, [l, role] {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, SkinMgr::color(role));
        l->setPalette(pal);
    });
    return l;
}

Button::Button(const QString& text, Look look, int height, QWidget* parent) : QAbstractButton(parent), m_look(look)
{
    setText(text);
    setFixedHeight(height);
    setCursor(Qt::PointingHandCursor);
    // With this attribute Qt repaints the button when the mouse enters or leaves, which the
    // underMouse() tests in paintEvent() depend on.
    setAttribute(Qt::WA_Hover);
    setFont(FontTable::uiFont(14, look == Look::Text ? 400 : 600));
    SkinMgr::follow(this, [this] { update(); });
}

QSize Button::sizeHint() const { return {QFontMetrics(font()).horizontalAdvance(text()) + 40, height()}; }

void Button::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps a one-pixel stroke centred on the edge inside the widget: a width
    // of 100 gives a box from 0.5 to 99.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor textColor = SkinMgr::onSurface();
    switch (m_look) {
    case Look::Filled: {
        QColor fill = SkinMgr::primary();
        if (underMouse() && isEnabled())
            fill.setAlphaF(0.9);
        paintBox(p, box, BoxStyle{.fill = fill, .radii = allCorners(4)});
        textColor = SkinMgr::onPrimary();
        break;
    }
    case Look::Outlined:
        paintBox(p, box, BoxStyle{.border = SkinMgr::primary(), .borderWidth = 1, .radii = allCorners(4)});
        textColor = SkinMgr::primary();
        break;
    case Look::Text:
        if (underMouse() && isEnabled())
            paintBox(p, box, BoxStyle{.fill = SkinMgr::hoverColor(), .radii = allCorners(4)});
        textColor = SkinMgr::onSurfaceLow();
        break;
    }
    if (!isEnabled())
        textColor.setAlphaF(0.5);
    p.setPen(textColor);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

Icon::Icon(QString light, QString dark, QSize size, std::optional<SkinRole> tint, QWidget* parent)
    : QWidget(parent), m_light(std::move(light)), m_dark(std::move(dark)), m_tint(tint)
{
    setFixedSize(size);
    // Clicks pass through to the widget beneath, so an icon inside a tappable row does not swallow
    // the tap.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    SkinMgr::follow(this, [this] { update(); });
}

// An empty dark path means the light image serves both skins, as with the about page's logo.
QString Icon::currentPath() const { return SkinMgr::isDark() && !m_dark.isEmpty() ? m_dark : m_light; }

void Icon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    std::optional<QColor> tint;
    if (m_tint)
        tint = SkinMgr::color(*m_tint);
    SvgIcon::paint(p, currentPath(), QRectF(rect()), tint);
}

LinkText::LinkText(Html html, std::function<void(const QString&)> onLink, double px, QWidget* parent)
    : QWidget(parent), m_html(std::move(html)), m_onLink(std::move(onLink)), m_doc(new QTextDocument(this))
{
    setMouseTracking(true);
    m_doc->setDocumentMargin(0);
    m_doc->setDefaultFont(FontTable::uiFont(px));
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Wrapped text grows taller as it gets narrower, so layouts must ask heightForWidth().
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    SkinMgr::follow(this, [this] { rebuild(); });
}

LinkText::~LinkText() = default;

// Has to be called whenever something the html function reads has changed. setHtml() replaces the
// blocks along with their formats, so the alignment is applied again to each block. Before the
// widget has a width, 360 is assumed.
void LinkText::rebuild()
{
    m_doc->setHtml(m_html ? m_html() : QString());
    QTextOption o = m_doc->defaultTextOption();
    o.setAlignment(m_align);
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_doc->setDefaultTextOption(o);
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        QTextCursor c(b);
        QTextBlockFormat f = b.blockFormat();
        f.setAlignment(m_align);
        c.setBlockFormat(f);
    }
    m_doc->setTextWidth(width() > 0 ? width() : 360);
    updateGeometry();
    update();
}

void LinkText::setImage(const QString& name, const QImage& image)
{
    m_doc->addResource(QTextDocument::ImageResource, QUrl(name), image);
    rebuild();
}

void LinkText::setAlignment(Qt::Alignment a)
{
    m_align = a;
    rebuild();
}

// Swaps one character for one, so an index in this text is still a position in the document;
// textRect() depends on that.
QString LinkText::plainText() const { return m_doc->toPlainText().replace(QChar(0xA0), QLatin1Char(' ')); }

int LinkText::lineCount() const
{
    int n = 0;
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next())
        n += b.layout() ? b.layout()->lineCount() : 0;
    return n;
}

// Finds the first occurrence only and returns an empty rectangle if there is none. A match that
// wraps is cut at the end of its first line: starting at 8 with length 5 on a line that ends at
// 10, it covers 8 to 10.
QRect LinkText::textRect(const QString& needle) const
{
    const int at = plainText().indexOf(needle);
    if (at < 0)
        return {};
    const QTextBlock block = m_doc->findBlock(at);
    const QTextLayout* layout = block.layout();
    if (!layout)
        return {};
    const int inBlock = at - block.position();
    const QTextLine line = layout->lineForTextPosition(inBlock);
    const QPointF origin = m_doc->documentLayout()->blockBoundingRect(block).topLeft() + layout->position();
    const qreal x0 = line.cursorToX(inBlock);
    const qreal x1 = line.cursorToX(std::min(inBlock + int(needle.size()), line.textStart() + line.textLength()));
    return QRectF(origin.x() + x0, origin.y() + line.y(), x1 - x0, line.height()).toAlignedRect();
}

void LinkText::activate(const QString& href)
{
    if (m_onLink && !href.isEmpty())
        m_onLink(href);
}

// Measures a copy, because setting the width on the shown document would lay it out again in the
// middle of a size query. The height is rounded up, so 33.2 becomes 34 and the last line is not
// clipped.
int LinkText::heightForWidth(int w) const
{
    QTextDocument copy;
    copy.setDocumentMargin(0);
    copy.setDefaultFont(m_doc->defaultFont());
    copy.setDefaultTextOption(m_doc->defaultTextOption());
    copy.setHtml(m_doc->toHtml());
    copy.setTextWidth(w);
    return int(std::ceil(copy.size().height()));
}

QSize LinkText::sizeHint() const { return {360, heightForWidth(width() > 0 ? width() : 360)}; }
QSize LinkText::minimumSizeHint() const { return {40, heightForWidth(width() > 0 ? width() : 360)}; }

void LinkText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_doc->drawContents(&p, QRectF(rect()));
}

// The height depends on the width, so the parent layout is told to ask again.
void LinkText::resizeEvent(QResizeEvent*)
{
    m_doc->setTextWidth(width());
    updateGeometry();
}

// The document is drawn at the widget's origin without a margin, so widget coordinates serve as
// document coordinates.
QString LinkText::anchorAt(const QPoint& pos) const { return m_doc->documentLayout()->anchorAt(QPointF(pos)); }

void LinkText::mouseMoveEvent(QMouseEvent* e)
{
    setCursor(anchorAt(e->position().toPoint()).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

// A press with another button clears the remembered link, so the next release cannot fire it.
void LinkText::mousePressEvent(QMouseEvent* e)
{
    m_pressed = e->button() == Qt::LeftButton ? anchorAt(e->position().toPoint()) : QString();
    e->accept();
}

void LinkText::mouseReleaseEvent(QMouseEvent* e)
{
    // The remembered link is cleared before activate(), since the handler may rebuild the text.
    // Releasing over a different href, or none, cancels the click.
    const QString pressed = std::exchange(m_pressed, QString());
    if (e->button() == Qt::LeftButton && !pressed.isEmpty() && anchorAt(e->position().toPoint()) == pressed)
        activate(pressed);
    e->accept();
}

// The text is escaped so that it cannot act as markup, and pre-wrap keeps a span that is only a
// space, such as the footer's separator. Passing both values to one arg() call leaves a "%1"
// inside the text untouched.
QString span(const QString& text, const QColor& c)
{
    return QStringLiteral("<span style=\"color:%1; white-space:pre-wrap\">%2</span>").arg(c.name(), text.toHtmlEscaped());
}

// The primary colour is written into the html, which is why a skin change needs a rebuild and not
// just a repaint.
QString anchor(const QString& href, const QString& text)
{
    return QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">%3</a>")
        .arg(href.toHtmlEscaped(), SkinMgr::primary().name(), text.toHtmlEscaped());
}

namespace {
// The colour is looked up at paint time, so a repaint is enough after a skin change.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(1);
        SkinMgr::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), SkinMgr::outLine());
    }
};
} // namespace

QWidget* divider(QWidget* parent) { return new Divider(parent); }

} // namespace app::accountui
