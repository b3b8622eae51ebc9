/*
 * Lays out one sentence with two link names as a rich-text document, paints it and opens a web
 * page when a name is clicked. One link table feeds the markup, the hit test and the opened page:
 * an entry's id becomes the href, comes back from linkAt and selects the page in openLink. The
 * colours are written into the markup, so the text is rebuilt through SkinMgr::follow. The
 * document has no margin and wraps at the widget's width, so painting and hit testing share one
 * set of coordinates.
 */
#include "app/account/login/agreementtextwidget.h"

#include "app/account/accounthttp.h"
#include "app/account/openwebviewmag.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace app {
namespace {

struct AgreementLink {
    const char* id;
    const char* text;
    const char* fragment;
    const char* title;
};
// The order matters: rebuild puts entry 0 before 和 and entry 1 after it. The id goes into the href
// unescaped, so it must need no escaping.
constexpr AgreementLink kLinks[] = {
    {"agreement", "《用户协议》", "#/quvio_desktop/agreement", "用户协议"},
    {"privacy", "《隐私政策》", "#/quvio_desktop/privacy", "用户隐私"},
};

QString esc(const QString& s) { return s.toHtmlEscaped(); }

constexpr QChar kJoiner(0x2060);

// A link name never breaks across lines: word joiners between its characters.
QString joined(const QString& s)
{
    // The six characters of 《用户协议》 come back as eleven, with a joiner between neighbours; an empty
    // string stays empty.
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        if (i > 0)
            out += kJoiner;
        out += s[i];
    }
    return out;
}

} // namespace

AgreementTextWidget::AgreementTextWidget(QWidget* parent) : QWidget(parent), m_doc(new QTextDocument(this))
{
    setObjectName(QStringLiteral("agreementText"));
    // Without tracking, moves would arrive only while a button is held, and the hand cursor would
    // not follow the pointer.
    setMouseTracking(true);
    m_doc->setDocumentMargin(0);
    SkinMgr::follow(this, [this] { rebuild(); });
}

AgreementTextWidget::~AgreementTextWidget() = default;

void AgreementTextWidget::rebuild()
{
    m_doc->setDefaultFont(FontTable::uiFont(12, 400));
    const QString text = SkinMgr::onSurface().name();
    const QString link = SkinMgr::primary().name();
    auto plain = [&](const QString& s) { return QStringLiteral("<span style=\"color:%1\">%2</span>").arg(text, esc(s)); };
    auto anchor = [&](const AgreementLink& l) {
        return QStringLiteral("<a href=\"%1\" style=\"color:%2; font-weight:600; text-decoration:none\">%3</a>")
            .arg(QString::fromLatin1(l.id), link, joined(esc(QString::fromUtf8(l.text))));
    };
    // The runs keep their double spaces and a line may break at them, never inside a name.
    m_doc->setHtml(QStringLiteral("<p style=\"white-space:pre-wrap; margin:0\">") + plain(QStringLiteral("注册即代表您已阅读并同意  "))
                   + anchor(kLinks[0]) + plain(QStringLiteral("  和  ")) + anchor(kLinks[1]) + QStringLiteral("</p>"));
    // The width can still be 0 here; 280 is the width that sizeHint assumes too.
    m_doc->setTextWidth(width() > 0 ? width() : 280);
    updateGeometry();
    update();
}

QString AgreementTextWidget::plainText() const
{
    return m_doc->toPlainText().replace(QChar(0xA0), QLatin1Char(' ')).remove(kJoiner);
}

int AgreementTextWidget::heightForWidth(int w) const
{
    // Measured on a copy, because a layout may ask about other widths and m_doc must keep the
    // wrapping it is painted with. The height is rounded up so the last line is not cut.
    QTextDocument copy;
    copy.setDocumentMargin(0);
    copy.setDefaultFont(m_doc->defaultFont());
    copy.setHtml(m_doc->toHtml());
    copy.setTextWidth(w);
    return int(std::ceil(copy.size().height()));
}

QSize AgreementTextWidget::sizeHint() const { return {280, heightForWidth(280)}; }

void AgreementTextWidget::resizeEvent(QResizeEvent*) { m_doc->setTextWidth(width()); }

void AgreementTextWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_doc->drawContents(&p, QRectF(rect()));
}

QString AgreementTextWidget::linkAt(const QPoint& pos) const
{
    return m_doc->documentLayout()->anchorAt(QPointF(pos));
}

QRect AgreementTextWidget::linkRect(const QString& id) const
{
    for (const AgreementLink& l : kLinks) {
        if (id != QLatin1String(l.id))
            continue;
        // The document holds the joined form, so the search must use it too. The first name starts
        // at 14, after twelve characters and two spaces.
        const int at = m_doc->toPlainText().indexOf(joined(QString::fromUtf8(l.text)));
        const QTextBlock block = m_doc->findBlock(at);
        const QTextLayout* layout = block.layout();
        if (at < 0 || !layout)
            return {};
        const int inBlock = at - block.position();
        const QTextLine line = layout->lineForTextPosition(inBlock);
        const QPointF origin = m_doc->documentLayout()->blockBoundingRect(block).topLeft() + layout->position();
        const qreal x0 = line.cursorToX(inBlock);
        const qreal x1 = line.cursorToX(inBlock + 1);
        return QRectF(origin.x() + x0, origin.y() + line.y(), x1 - x0, line.height()).toAlignedRect();
    }
    return {};
}

void AgreementTextWidget::openLink(const QString& id)
{
    for (const AgreementLink& l : kLinks) {
        if (id == QLatin1String(l.id)) {
            OpenWebViewMag::instance().launchQuvioWebView(
                id, AccountHosts::url(AccountHost::Web, QStringLiteral("/privacy/index.html")) + QString::fromLatin1(l.fragment),
                QString::fromUtf8(l.title));
            return;
        }
    }
}

void AgreementTextWidget::mouseMoveEvent(QMouseEvent* e)
{
    setCursor(linkAt(e->position().toPoint()).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void AgreementTextWidget::mousePressEvent(QMouseEvent* e)
{
    // Another button stores an empty id, so a right click opens nothing. Accepting the press
    // brings the release to this widget.
    m_pressed = e->button() == Qt::LeftButton ? linkAt(e->position().toPoint()) : QString();
    e->accept();
}

void AgreementTextWidget::mouseReleaseEvent(QMouseEvent* e)
{
    // Taken and cleared at once, so one press opens a page at most once.
    const QString pressed = std::exchange(m_pressed, QString());
    // A click released on the link it started on.
    if (e->button() == Qt::LeftButton && !pressed.isEmpty() && linkAt(e->position().toPoint()) == pressed)
        openLink(pressed);
    e->accept();
}

} // namespace app
