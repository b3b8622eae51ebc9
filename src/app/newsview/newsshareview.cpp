/*
 * Shows one news item as a share card: a picture-like content area above a bar of buttons.
 * NewsShareView works out its height from the item, builds the content and wraps it in a
 * ShotWidget tied to m_shot; ShareBottomWidget receives a pointer to that same controller, and
 * through it saves or shares an image of the content without the bar. The bar keeps its state in a
 * few flags, and rebuild() makes the buttons anew from them after each change. QR codes are drawn
 * through ShareQrImage, both in the content and in the bubble over the WeChat button.
 */
#include "app/newsview/newsshareview.h"

#include "app/core/collectdatamag.h"
#include "app/news/modelutiles.h"
#include "app/news/newsettingmag.h"
#include "app/newsservices/bookmarkactions.h"
#include "app/newsservices/bookmarkcachemag.h"
#include "app/newsservices/newscommentmag.h"
#include "app/newsservices/newscommentpanel.h"
#include "corekit/console.h"
#include "corekit/localstorageutil.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/controls/mybadgenumview.h"
#include "uikit/fonttable.h"
#include "uikit/imagecacheutil.h"
#include "uikit/myglobal.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <qrencode.h>

namespace app {

namespace {

// The panel pads its content by 16 on each side, which leaves 334 for texts and pictures.
constexpr int kPanelWidth = 366;

QColor textColour(const NewsModel& m)
{
    // The first match wins, so an item that is both VIP and important takes the VIP colour.
    if (m.isPlusExclusive())
        return SkinMgr::onpluslight();
    if (m.isVip)
        return SkinMgr::onzviplight();
    if (m.important > 0)
        return SkinMgr::important();
    return SkinMgr::onSurface();
}

QFont shareTitleFont()
{
    QFont f = FontTable::uiFont(20, 700);
    // The serif family comes first; the UI font's family stands behind it for systems without the
    // serif one.
    f.setFamilies({QStringLiteral("SourceHanSerifCN"), FontTable::uiFont(20).family()});
    return f;
}

QFont bodyFont() { return FontTable::uiFont(16, 400); }

// Height of a text laid out at a width, with a line height factor.
double textHeight(const QString& text, const QFont& font, double width, double lineHeight)
{
    // A blank text takes no height, where an empty document would still count one line.
    if (text.trimmed().isEmpty())
        return 0;
    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setTextWidth(width);
    doc.setPlainText(text.trimmed());
    if (lineHeight > 1.0) {
        // The line height belongs to the paragraphs, so it can be merged in only after the text
        // has made them. A factor of 1.8 becomes 180 percent.
        QTextCursor c(&doc);
        c.select(QTextCursor::Document);
        QTextBlockFormat bf;
        bf.setLineHeight(lineHeight * 100, QTextBlockFormat::ProportionalHeight);
        c.mergeBlockFormat(bf);
    }
    return doc.size().height();
}

// A label that wraps its plain text with a line height.
QLabel* textLabel(const QString& text, const QFont& font, QColor colour, double lineHeight, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setWordWrap(true);
    // Line height can be given to a label only through markup, so the plain text is escaped and
    // its line breaks become tags.
    l->setTextFormat(Qt::RichText);
    l->setFont(font);
    // The text goes in with the last arg(), so a "%1" inside a news text is left alone and not
    // taken for a placeholder.
    l->setText(QStringLiteral("<div style=\"line-height:%1%;\">%2</div>")
                   .arg(int(lineHeight * 100))
                   .arg(text.trimmed().toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>"))));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

QLabel* plain(const QString& text, QFont font, QColor colour, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

QWidget* divider(QWidget* parent)
{
    auto* w = new QWidget(parent);
    // 16 above the line, 1 for the line itself and 11 below it, 28 in all.
    w->setFixedHeight(16 + 1 + 11);
    // SharePanel::paintEvent finds the dividers by this name and draws their lines; the widget
    // itself only holds the space.
    w->setObjectName(QStringLiteral("shareDivider"));
    w->installEventFilter(parent);
    return w;
}

// Falls back to 15 when nothing is stored, and drops a fraction: 15.5 counts as 15.
int storedFontSize() { return int(corekit::LocalStorageUtil::getDouble(QStringLiteral("strFontSize")).value_or(15)); }

// The content panel: paints its rounded background with a faint shadow and its dividers.
class SharePanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // One pixel is left free at the bottom, where the copy shifted down by 1 shows as the
        // shadow.
        path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -1), 8, 8);
        p.fillPath(path.translated(0, 1), QColor(0, 0, 0, 14));
        p.fillPath(path, SkinMgr::isDark() ? QColor::fromRgba(0xFF333333) : SkinMgr::surface());
        // The lines are painted by the panel in its own coordinates, which works because the
        // dividers are its direct children.
        for (auto* d : findChildren<QWidget*>(QStringLiteral("shareDivider")))
            p.fillRect(QRectF(d->x(), d->y() + 16, d->width(), 0.5), SkinMgr::outLine());
    }
};

// The captured content: the background picture behind its upper part.
class ShareContent : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, width(), 240), 8, 8);
        // Rounds the corners of the upper 240 pixels, for the picture and for the gradient that
        // takes its place.
        p.setClipPath(clip);
        const QPixmap bg(QStringLiteral(":/assets/image/new_share_bg.png"));
        // If the picture cannot be loaded, a gradient fades from the share colour to nothing over
        // the same area.
        if (!bg.isNull())
            p.drawPixmap(QRect(0, 0, width(), 240), bg);
        else {
            QLinearGradient g(0, 0, 0, 240);
            g.setColorAt(0, SkinMgr::newShareColor1());
            g.setColorAt(1, QColor(0, 0, 0, 0));
            p.fillRect(QRect(0, 0, width(), 240), g);
        }
    }
};

} // namespace

// --- ShareQrImage ---

QList<QList<bool>> ShareQrImage::matrix(const QString& text, Level level)
{
    QList<QList<bool>> out;
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets libqrencode pick the smallest code that holds the text. It returns null when
    // it cannot encode, for instance an empty or too long text, and the matrix then stays empty.
    QRcode* code = QRcode_encodeString8bit(utf8.constData(), 0, level == Level::L ? QR_ECLEVEL_L : QR_ECLEVEL_M);
    if (!code)
        return out;
    for (int y = 0; y < code->width; ++y) {
        QList<bool> row;
        // The lowest bit of each byte tells whether the module is dark; the higher bits describe
        // its role and are masked off.
        for (int x = 0; x < code->width; ++x)
            row << bool(code->data[y * code->width + x] & 1);
        out << row;
    }
    // The library allocated the code, so it has to be released here, after the modules are copied.
    QRcode_free(code);
    return out;
}

QImage ShareQrImage::render(const QString& text, Level level, int size, qreal dpr, int margin)
{
    // The image has device pixels but is painted in logical units: size 64 at a ratio of 2 makes
    // 128 x 128 pixels, and the drawing below still counts to 64.
    QImage img(QSize(size, size) * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::white);
    const auto m = matrix(text, level);
    // A text that could not be encoded leaves a plain white square, so callers need no error path.
    if (m.isEmpty())
        return img;
    QPainter p(&img);
    // The cell may be a fraction: 25 modules in 64 with no margin are 2.56 wide each. Positions
    // are multiplied out from the margin, so rounding does not add up across the code.
    const double cell = double(size - 2 * margin) / m.size();
    for (int y = 0; y < m.size(); ++y)
        for (int x = 0; x < m.size(); ++x)
            if (m[y][x])
                p.fillRect(QRectF(margin + x * cell, margin + y * cell, cell, cell), Qt::black);
    return img;
}

// --- ShareTopWidget ---

QString ShareTopWidget::timeText(const QDateTime& t)
{
    // The offset is fixed at UTC+8 whatever the system's zone: 20:30 UTC reads 04:30 of the next
    // day.
    return t.toOffsetFromUtc(8 * 3600).toString(QStringLiteral("MM-dd HH:mm:ss"));
}

QString ShareTopWidget::weekdayText(const QDateTime& t)
{
    // The shift comes before the date is taken, so the weekday belongs to the day timeText prints:
    // 20:30 UTC on a Monday gives Tuesday.
    return QLocale(QLocale::Chinese, QLocale::China).toString(t.toOffsetFromUtc(8 * 3600).date(), QStringLiteral("dddd"));
}

ShareTopWidget::ShareTopWidget(const NewsModel& m, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("shareTopWidget"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // A Plus item is headed by the badge and its title, any other by the subtitle picture; the
    // time and weekday at the right are common to both.
    if (m.isPlusExclusive()) {
        auto* badge = new QLabel(this);
        badge->setPixmap(SvgIcon::pixmap(QStringLiteral("assets/svg/plus_vip.svg"), QSize(24, 24), devicePixelRatioF()));
        row->addWidget(badge);
        row->addSpacing(6);
        auto* plus = plain(QStringLiteral("PLUS专属"), FontTable::uiFont(18, 600), SkinMgr::onpluslight(), this);
        plus->setObjectName(QStringLiteral("sharePlusTitle"));
        row->addWidget(plus);
    } else {
        auto* sub = new QLabel(this);
        sub->setObjectName(QStringLiteral("shareSubTitle"));
        sub->setPixmap(SvgIcon::pixmap(QStringLiteral("assets/svg/share_subTitle.svg"), QSize(101, 25), devicePixelRatioF()));
        row->addWidget(sub);
    }
    // The stretch takes up the free width and pushes the time and weekday to the right edge.
    row->addStretch(1);
    auto* time = plain(timeText(m.sourceTime), FontTable::digitFont(16), SkinMgr::onSurfaceLow(), this);
    time->setObjectName(QStringLiteral("shareTime"));
    row->addWidget(time);
    row->addSpacing(14);
    auto* day = plain(weekdayText(m.sourceTime), FontTable::uiFont(14, 700), SkinMgr::onSurfaceLow(), this);
    day->setObjectName(QStringLiteral("shareWeekday"));
    row->addWidget(day);
}

// --- ShareCalendarWidget ---

ShareCalendarWidget::ShareCalendarWidget(const NewsModel& m, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("shareCalendarWidget"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    // An item without calendar data counts as no stars, and its values below show as "--".
    const qint64 stars = m.calendarMol ? m.calendarMol->iStarNum : 0;
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    QString starText;
    // Five signs are shown in any case: 3 gives ★★★☆☆, and a number above 5 just fills them all.
    for (int i = 0; i < 5; ++i)
        starText += i < stars ? QStringLiteral("★") : QStringLiteral("☆");
    top->addWidget(plain(starText, FontTable::uiFont(12), stars >= 3 ? QColor::fromRgba(0xFFE14454) : SkinMgr::onSurfaceLow(), this));
    col->addLayout(top);
    // One step above the stored font size, so 15 gives 16. From three stars up the text is red
    // like the stars.
    auto* content = textLabel(m.content, FontTable::uiFont(storedFontSize() + 1, 400),
                              stars >= 3 ? QColor::fromRgba(0xFFE14454) : SkinMgr::onSurfaceHigh(), 1.0, this);
    content->setObjectName(QStringLiteral("shareCalendarContent"));
    col->addWidget(content);
    auto* values = new QHBoxLayout;
    // A missing value and a blank one look the same to the reader.
    auto value = [](const std::optional<QString>& v) { return v && !v->trimmed().isEmpty() ? *v : QStringLiteral("--"); };
    const QList<QPair<QString, QString>> cols{
        {QStringLiteral("前值 "), value(m.calendarMol ? m.calendarMol->strPer : std::nullopt)},
        {QStringLiteral("预期 "), value(m.calendarMol ? m.calendarMol->strExpected : std::nullopt)},
        {QStringLiteral("公布 "), value(m.calendarMol ? m.calendarMol->strPub : std::nullopt)}};
    for (const auto& [label, v] : cols) {
        auto* cell = new QLabel(this);
        cell->setObjectName(QStringLiteral("shareCalendarValue"));
        cell->setTextFormat(Qt::RichText);
        // All four strings go into a single arg() call, which replaces them in one pass, so a
        // percent sign in a value cannot be taken for a placeholder.
        cell->setText(QStringLiteral("<span style=\"font-size:14px;color:%1\">%2</span><span style=\"font-size:16px;font-weight:700;color:%3\">%4</span>")
                          .arg(SkinMgr::onSurfaceLow().name(), label.toHtmlEscaped(), SkinMgr::onSurfaceHigh().name(), v.toHtmlEscaped()));
        // The accessible name carries the label and value without the markup around them.
        cell->setAccessibleName(label + v);
        values->addWidget(cell, 1);
    }
    col->addLayout(values);
}

// --- ShareQrcodeWidget ---

ShareQrcodeWidget::ShareQrcodeWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("shareQrcodeWidget"));
    setFixedHeight(kQrSize);
}

// Placed from the right edge, so the code keeps its distance of 16 at any width and the texts get
// what is left of it.
QRect ShareQrcodeWidget::qrRect() const { return {width() - 16 - kQrSize, 0, kQrSize, kQrSize}; }

void ShareQrcodeWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect qr = qrRect();
    // Drawn at the screen's pixel ratio to stay sharp. The margin is 0, so the modules reach the
    // edge of the rectangle.
    p.drawImage(qr, ShareQrImage::render(NewsUrls::appDownloadPage(), ShareQrImage::Level::L, kQrSize, p.device()->devicePixelRatioF(), 0));
    QColor strong = SkinMgr::onSurfaceHigh();
    strong.setAlphaF(0.8f);
    p.setPen(strong);
    p.setFont(FontTable::uiFont(14, 700));
    // The texts end 12 pixels before the code.
    const QRect texts(0, 0, qr.left() - 12, kQrSize);
    // This line sits at the bottom of the upper half and the next one at the top of the lower
    // half, so the pair stays centred on the code whatever the font's height.
    p.drawText(texts.adjusted(0, 14, 0, -kQrSize / 2), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("下载QuvioAPP"));
    p.setPen(SkinMgr::onSurfaceLow());
    p.setFont(FontTable::uiFont(12, 400));
    p.drawText(texts.adjusted(0, kQrSize / 2 + 2, 0, 0), Qt::AlignRight | Qt::AlignTop, QStringLiteral("专业 · 及时 · 精准 · 权威"));
}

// --- TrianglePainter, ShareWechatQrc ---

TrianglePainter::TrianglePainter(QWidget* parent) : QWidget(parent) { setFixedSize(14, 8); }

void TrianglePainter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The flat side is at the top and the point at the bottom, so it reads as the tail of the
    // bubble above it.
    path.moveTo(0, 0);
    path.lineTo(width(), 0);
    path.lineTo(width() / 2.0, height());
    path.closeSubpath();
    p.fillPath(path, SkinMgr::popUpColor());
}

ShareWechatQrc::ShareWechatQrc(QString shareLink, QWidget* parent) : QWidget(parent), m_link(std::move(shareLink))
{
    setObjectName(QStringLiteral("shareWechatQrc"));
    setFixedSize(bubbleWidth, bubbleHeight);
    // The bubble appears because the pointer is over the WeChat button; letting the mouse through
    // keeps it from taking the pointer for itself.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* tri = new TrianglePainter(this);
    // The box painted below is 113 high, so the tail starts right where it ends, centred on the
    // bubble's width.
    tri->move((bubbleWidth - 14) / 2, 113);
}

void ShareWechatQrc::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(0, 0, bubbleWidth, 113), 8, 8);
    p.fillPath(box.translated(0, 3), QColor(0, 0, 0, 26));
    p.fillPath(box, SkinMgr::popUpColor());
    // The code is always on white, also in a dark skin, because scanners need dark modules on a
    // light ground. The 76 square leaves a rim around the 64 pixel code, which itself is rendered
    // with no margin.
    p.fillRect(QRect(10, 8, 76, 76), Qt::white);
    p.drawImage(qrRect(), ShareQrImage::render(m_link, ShareQrImage::Level::M, 64, p.device()->devicePixelRatioF(), 0));
    p.setPen(SkinMgr::onSurface());
    p.setFont(FontTable::uiFont(12, 500));
    // Starts at 88, which is 4 below the white square, and ends at 106, inside the box of 113.
    p.drawText(QRect(0, 8 + 76 + 4, bubbleWidth, 18), Qt::AlignCenter, QStringLiteral("微信扫码分享"));
}

// --- SocialShareService ---

QString SocialShareService::weiboShareUrl(const QString& text)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(NewsUrls::weiboShareHost());
    url.setPath(QStringLiteral("/share/share.php"));
    QUrlQuery q;
    // Encoded here because QUrlQuery takes its items as already encoded text: an "&" or a line
    // break in the news stays part of the title and does not end it.
    q.addQueryItem(QStringLiteral("title"), QString::fromLatin1(QUrl::toPercentEncoding(text)));
    // Strict mode takes the query as it stands, so the percent codes made above are not encoded
    // again.
    url.setQuery(q.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

// True means the address was handed to the launcher without an exception, not that anything was
// posted. Exceptions are logged and end here, so the caller has nothing to catch.
bool SocialShareService::share(const QByteArray&, const QString& text, const QString&)
{
    try {
        UrlLauncher::onLaunchUrl(weiboShareUrl(text));
        return true;
    } catch (const std::exception& e) {
        corekit::Console::warning(QStringLiteral("分享失败: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        corekit::Console::warning(QStringLiteral("分享失败: 无法打开微博分享页面"));
    }
    return false;
}

// --- ShareBottomWidget ---

namespace {

// A 72-wide button: the 40 x 40 icon over its label; the success look replaces both.
class ShareButton : public HoverWidget {
public:
    ShareButton(QString label, QString icon, QString hoverIcon, bool selected, std::optional<QString> success,
                std::function<void()> onTap, QWidget* parent)
        : HoverWidget(parent), m_label(std::move(label)), m_icon(std::move(icon)), m_hoverIcon(std::move(hoverIcon)),
          m_selected(selected), m_success(std::move(success))
    {
        setObjectName(QStringLiteral("shareButton"));
        // Stays the plain label while the success text is showing, so ShareBottomWidget::button()
        // finds the button in either state.
        setAccessibleName(m_label);
        setFixedHeight(62); // the bar gives the width
        // While the success look shows, the button takes no taps and no mouse. It works again once
        // a rebuild makes it without the success text.
        if (m_success) {
            setTapEnabled(false);
            setAttribute(Qt::WA_TransparentForMouseEvents);
        } else {
            takeTaps(std::move(onTap));
        }
    }
    [[nodiscard]] QString shownLabel() const { return m_success ? *m_success : m_label; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Success switches the highlight off, so hovering cannot change that look.
        const bool hi = (isHovered() || m_selected) && !m_success;
        // Success comes first, then the hover icon if the button has one, then the normal icon.
        const QString icon = m_success ? QStringLiteral("assets/dark/dartSel.svg") : (hi && !m_hoverIcon.isEmpty() ? m_hoverIcon : m_icon);
        const QColor colour = m_success ? SkinMgr::onSurfaceHigh() : hi ? SkinMgr::primary() : SkinMgr::onSurface();
        // A colour is passed only for the highlighted and success looks; otherwise the icon is
        // drawn without one. It fills 2 to 42 in height and the label 44 to 62, the bottom of the
        // button.
        SvgIcon::paint(p, icon, QRectF((width() - 40) / 2.0, 2, 40, 40), hi || m_success ? std::optional<QColor>(colour) : std::nullopt);
        p.setPen(colour);
        p.setFont(FontTable::uiFont(12, hi ? 500 : 400));
        p.drawText(QRect(0, 44, width(), 18), Qt::AlignCenter, shownLabel());
    }

private:
    QString m_label, m_icon, m_hoverIcon;
    bool m_selected;
    std::optional<QString> m_success;
};

} // namespace

// Builds the buttons at once from what is known and asks for the comment count afterwards; the
// comment button appears when the answer allows it. The model may be null. The shot controller
// belongs to the caller and must stay alive as long as the buttons can be pressed.
ShareBottomWidget::ShareBottomWidget(NewsModelPtr model, ShotController* shot, QString shareLink, QWidget* parent)
    : QWidget(parent), m_model(std::move(model)), m_shot(shot), m_link(std::move(shareLink))
{
    setObjectName(QStringLiteral("shareBottomWidget"));
    setFixedHeight(kHeight);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The wheel is caught here, because both scroll bars are hidden and a plain wheel would not
    // move the row sideways.
    m_scroll->viewport()->installEventFilter(this);
    auto* lay = new QVBoxLayout(this);
    // The one pixel at the top leaves room for the line that paintEvent draws there.
    lay->setContentsMargins(0, 1, 0, 8);
    lay->addWidget(m_scroll);
    // Bookmarks can change from outside the card, so each change of the cache is a reason to build
    // the buttons again.
    connect(&BookmarkCacheMag::instance(), &BookmarkCacheMag::changed, this, [this] { rebuild(); });
    rebuild();
    // An item without an id cannot have its comments looked up, so the bar stays without the
    // comment button.
    const QString id = m_model ? m_model->id.trimmed() : QString();
    if (!id.isEmpty())
        NewsCommentMag::instance().fetchCommentCountCached(id, this, [this](NewsCommentCountModel c) {
            m_commentAllowed = c.allowed == 1;
            m_commentCount = c.total;
            rebuild();
        }, true);
}

void ShareBottomWidget::record(const QString& what)
{
    UsageEventArgs a;
    a.opo = what;
    // Without a model the event is still sent, with an empty id.
    a.opp = ordered_json{{"id", m_model ? m_model->id.toStdString() : std::string()}}.dump();
    CollectDataMag::instance().addEventData(QStringLiteral("1"), QStringLiteral("快讯分享页"), a);
}

QStringList ShareBottomWidget::buttonLabels() const
{
    QStringList out;
    // Gives what the reader sees, so a copied button answers with its success text here, unlike in
    // button().
    for (auto* b : m_buttons)
        out << static_cast<ShareButton*>(b)->shownLabel();
    return out;
}

QWidget* ShareBottomWidget::button(const QString& label) const
{
    for (auto* b : m_buttons)
        if (b->accessibleName() == label)
            return b;
    return nullptr;
}

// Makes all the buttons again from the flags, the comment count and the bookmark cache. Code that
// changes one of these must call this afterwards, or the bar goes on showing the old state. The
// scroll position and the bubble are carried over.
void ShareBottomWidget::rebuild()
{
    // The new row would start at the left, so the position is kept and put back at the end.
    const int keepScroll = m_scroll->horizontalScrollBar()->value();
    for (auto* b : std::as_const(m_buttons)) {
        b->hide();
        b->deleteLater();
    }
    m_buttons.clear();
    // The badge is a child of the old comment button and goes with it.
    m_badge = nullptr;
    auto* row = new QWidget;
    auto add = [&](const QString& label, const QString& icon, const QString& hoverIcon, bool selected,
                   std::optional<QString> success, std::function<void()> onTap) {
        auto* b = new ShareButton(label, icon, hoverIcon, selected, std::move(success), std::move(onTap), row);
        m_buttons << b;
        return b;
    };
    if (m_commentAllowed) {
        auto* c = add(QStringLiteral("评论"), QStringLiteral("assets/dark/dark_share_comt.svg"), {}, false, std::nullopt,
                      [this] { _onComment(); });
        // No badge at 0 or below; 99 shows as "99" and 100 as "99+".
        const QString text = m_commentCount <= 0 ? QString() : m_commentCount < 100 ? QString::number(m_commentCount) : QStringLiteral("99+");
        if (!text.isEmpty())
            m_badge = new MyBadgeNumView(text, c);
    }
    // The key must be built from the same id and kind as in _onBookmarkTap, or the look and the
    // action would disagree.
    const bool marked = BookmarkCacheMag::instance().isBookmarked(
        BookmarkCacheMag::buildKey(m_model ? m_model->id : QString(), QStringLiteral("flash")));
    add(QStringLiteral("加入书签"), QStringLiteral("assets/dark/dark_share_bookmark.svg"),
        QStringLiteral("assets/dark/dark_new_sel_bookmark.svg"), marked, std::nullopt, [this] { _onBookmarkTap(); });
    // Shows the success text while m_textCopied is set. Copying the link clears that flag, so at
    // most one of the two copy buttons shows success.
    add(QStringLiteral("复制文字"), QStringLiteral("assets/dark/dart_copy.svg"), {}, false,
        m_textCopied ? std::optional<QString>(QStringLiteral("复制成功")) : std::nullopt, [this] { _copyText(); });
    add(QStringLiteral("保存图片"), QStringLiteral("assets/dark/dart_down.svg"), {}, false, std::nullopt, [this] { _saveImage(); });
    // Has no tap action: hovering is what brings up the QR bubble. It stays highlighted through
    // the flag, since the button made anew does not know it is hovered.
    auto* wechat = add(QStringLiteral("微信"), QStringLiteral("assets/dark/dart_weixin.svg"), {}, m_wechatHover, std::nullopt, {});
    // eventFilter and placeButtons recognise the button by this property, as it is a new object
    // after each rebuild.
    wechat->setProperty("wechat", true);
    wechat->installEventFilter(this);
    add(QStringLiteral("新浪微博"), QStringLiteral("assets/dark/dart_weibo.svg"), {}, false, std::nullopt, [this] { _shareTo(); });
    add(QStringLiteral("复制链接"), QStringLiteral("assets/dark/dart_link.svg"), {}, false,
        m_linkCopied ? std::optional<QString>(QStringLiteral("复制成功")) : std::nullopt, [this] { _copyLink(); });
    delete m_scroll->takeWidget();
    m_scroll->setWidget(row);
    row->setAutoFillBackground(false); // the bar paints the surface behind it
    // The bubble stands over the card, above the bar.
    if (m_wechatHover && !m_bubble && parentWidget()) {
        // The card is the parent, not the bar, because a child is clipped to its parent and the
        // bubble stands above the bar.
        m_bubble = new ShareWechatQrc(m_link, parentWidget());
        m_bubble->show();
    }
    if (!m_wechatHover && m_bubble)
        m_bubble->deleteLater();
    // Runs once the new row is inside the scroll area, because placing the bubble maps the
    // button's position up to the card.
    placeButtons();
    // The bar holds any value within its range, which depends on the width placeButtons gave the
    // row, so this comes last.
    m_scroll->horizontalScrollBar()->setValue(keepScroll);
}

int ShareBottomWidget::buttonWidth() const
{
    // 72 each while they fit; a narrower bar shares its width, so the last label is not cut
    // at the card's edge.
    const int n = int(m_buttons.size());
    // With seven buttons, 504 or more gives 72 each and 420 gives 60. With no buttons or no width
    // yet the full 72 is used.
    return n > 0 && width() > 0 ? std::min(int(kButtonWidth), width() / n) : int(kButtonWidth);
}

void ShareBottomWidget::placeButtons()
{
    const int w = buttonWidth();
    QWidget* wechat = nullptr;
    for (int i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->setGeometry(i * w, 0, w, 62);
        if (m_buttons[i]->property("wechat").toBool())
            wechat = m_buttons[i];
    }
    // The badge is a child of the comment button, so this is relative to that button: its right
    // edge stays 14 from the button's, whatever the width.
    if (m_badge)
        m_badge->move(w - 14 - m_badge->width(), 2);
    // The scroll area does not size the row, so it gets the exact width of its buttons here.
    if (QWidget* row = m_scroll->widget())
        row->setFixedSize(int(m_buttons.size()) * w, 62);
    if (m_bubble && wechat && parentWidget()) {
        // The bubble lives in the card's coordinates, so the button's corner is mapped there,
        // which takes the scroll position into account.
        const QPoint at = wechat->mapTo(parentWidget(), QPoint(0, 0));
        // Centred over the button. In height, 62 less 64 puts the bubble's lower edge 2 pixels
        // above the button's top.
        m_bubble->move(at.x() + (w - ShareWechatQrc::bubbleWidth) / 2,
                       at.y() + wechat->height() - 64 - ShareWechatQrc::bubbleHeight);
        // Without this, widgets added to the card later could cover the bubble.
        m_bubble->raise();
    }
}

void ShareBottomWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The button width depends on the bar's width, so the buttons, badge and bubble all move with
    // it.
    placeButtons();
}

bool ShareBottomWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        auto* we = static_cast<QWheelEvent*>(event);
        // Some touch pads and mice report pixels without an angle, so those are the second choice.
        const int dy = we->angleDelta().y() != 0 ? we->angleDelta().y() : we->pixelDelta().y();
        QScrollBar* bar = m_scroll->horizontalScrollBar();
        // Moves by twice the delta: 120 adds 240, held within the range of the hidden bar.
        bar->setValue(std::clamp(bar->value() + 2 * dy, bar->minimum(), bar->maximum()));
        // The event ends here, so the scroll area does not handle the same wheel step as well.
        return true;
    }
    if (watched->property("wechat").toBool()) {
        if (event->type() == QEvent::Enter)
            setWechatHover(true);
        else if (event->type() == QEvent::Leave)
            setWechatHover(false);
    }
    return QWidget::eventFilter(watched, event);
}

void ShareBottomWidget::setWechatHover(bool hover)
{
    // An Enter or Leave that changes nothing stops here. That matters because the rebuild puts a
    // new button under the pointer, whose own Enter would otherwise start another rebuild.
    if (hover == m_wechatHover)
        return;
    // Counted when the pointer comes in, not when it leaves, so one visit is one event.
    if (hover)
        record(QStringLiteral("微信"));
    m_wechatHover = hover;
    rebuild();
}

void ShareBottomWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), SkinMgr::surface());
    p.fillRect(QRect(0, 0, width(), 1), SkinMgr::outLine());
}

void ShareBottomWidget::_onComment()
{
    record(QStringLiteral("评论"));
    if (m_model)
        NewsCommentPanel::open(this, *m_model);
}

void ShareBottomWidget::_onBookmarkTap()
{
    // A second tap while the first is still being worked on is dropped, so two requests cannot
    // cross.
    if (m_bookmarkBusy || !m_model)
        return;
    // Read from the cache at the moment of the tap, not taken from the look the button was built
    // with.
    const bool marked = BookmarkCacheMag::instance().isBookmarked(BookmarkCacheMag::buildKey(m_model->id, QStringLiteral("flash")));
    QPointer<ShareBottomWidget> self(this);
    // The callback may come after the card has been closed, so it goes through the QPointer and
    // does nothing then. Otherwise it sets the busy flag that guards the taps and rebuilds the
    // bar.
    flashBookmarkActions(this, QStringLiteral("快讯分享页"), m_model->id, [self](bool busy) {
        if (self) {
            self->m_bookmarkBusy = busy;
            self->rebuild();
        }
    }).handleToggleTap(marked);
}

void ShareBottomWidget::_copyText()
{
    record(QStringLiteral("复制快讯"));
    if (!m_model)
        return;
    QPointer<ShareBottomWidget> self(this);
    // The success look waits for the callback, so it shows once the copy is reported and not on
    // the tap. The bar may be gone by then, hence the QPointer.
    NewSettingMag::copyNews(*m_model, [self] {
        if (!self)
            return;
        self->m_textCopied = true;
        self->m_linkCopied = false;
        self->rebuild();
    });
}

void ShareBottomWidget::_copyLink()
{
    record(QStringLiteral("复制链接"));
    // The clipboard is set right here, so unlike _copyText the flags can change at once.
    QGuiApplication::clipboard()->setText(m_link);
    m_linkCopied = true;
    m_textCopied = false;
    rebuild();
}

void ShareBottomWidget::_saveImage()
{
    record(QStringLiteral("保存图片"));
    // With no controller a result carrying an error text stands in, so both cases leave through
    // the one check below.
    const ShotController::Result shot = m_shot ? m_shot->makeImageUint8List() : ShotController::Result{{}, QStringLiteral("no capture")};
    if (!shot.ok()) {
        MyGlobal::showInfo(QStringLiteral("保存失败: ") + shot.error);
        return;
    }
    ImageSaveUtil::saveBytes(shot.png);
}

void ShareBottomWidget::_shareTo()
{
    record(QStringLiteral("新浪微博"));
    const ShotController::Result shot = m_shot ? m_shot->makeImageUint8List() : ShotController::Result{{}, QStringLiteral("no capture")};
    // The capture has to succeed before the share page is opened; a failure shows its message and
    // stops.
    if (!shot.ok()) {
        MyGlobal::showInfo(QStringLiteral("分享失败: ") + shot.error);
        return;
    }
    const QString title = m_model ? m_model->title : QString();
    // The link is joined to the title because the share address carries only the text.
    SocialShareService::share(shot.png, title + QLatin1Char('\n') + m_link, m_link);
}

// --- NewsShareView ---

QString NewsShareView::shareLinkFor(const NewsModel& m) { return NewsUrls::flashSite() + QStringLiteral("/detail/") + m.id; }

// Estimates how high the card wants to be before any widget exists, so that the size can be fixed
// first. It must be kept in step with the fonts and line heights the constructor uses: 1.0 for the
// title and 1.8 for the body.
double NewsShareView::contentHeight(const NewsModel& m, int fontSize)
{
    const double title = textHeight(m.title, shareTitleFont(), kPanelWidth, 1.0);
    const QString text = NewsModel::shownText(m.content);
    const double body = text.isEmpty() ? 0 : textHeight(text, bodyFont(), kPanelWidth, 1.8);
    // With a font size of 15 a picture counts 13 * 6 + 12 = 90. The picture itself is not loaded
    // yet, so its real height plays no part.
    const double picture = m.picUrl.isEmpty() ? 0 : (fontSize - 2) * 6 + 12;
    return title + body + kFixedPart + (m.newsType == NewsType::eDataContenType ? 60 : 0) + picture;
}

double NewsShareView::cardHeight(const NewsModel& m, int fontSize, double maxCardHeight)
{
    // std::clamp needs its upper bound not below the lower one, so in a very low window the
    // minimum height wins over the limit passed in.
    return std::clamp(contentHeight(m, fontSize), double(kMinHeight), std::max(double(kMinHeight), maxCardHeight));
}

// The model must not be null, since it is read already while the members are set up. The link is
// made from m_model because the parameter has been moved from by then, which requires m_model to
// be declared before m_link.
NewsShareView::NewsShareView(NewsModelPtr model, double maxCardHeight, QWidget* parent)
    : QWidget(parent), m_model(std::move(model)), m_link(shareLinkFor(*m_model))
{
    setObjectName(QStringLiteral("newsShareView"));
    const NewsModel& m = *m_model;
    // The height is settled here for good: a picture that arrives later does not resize the card.
    const int h = int(std::round(cardHeight(m, storedFontSize(), maxCardHeight)));
    setFixedSize(kWidth, h);

    // Made without a parent; it is handed to the ShotWidget further down, once it is filled.
    m_content = new ShareContent;
    m_content->setObjectName(QStringLiteral("shareCaptureContent"));
    m_content->setFixedWidth(kWidth);
    auto* col = new QVBoxLayout(m_content);
    col->setContentsMargins(0, 24, 0, 12);
    col->setSpacing(0);
    auto* art = new QLabel(m_content);
    art->setAlignment(Qt::AlignCenter);
    art->setPixmap(SvgIcon::pixmap(QStringLiteral("assets/svg/share_title.svg"), QSize(240, 40), 1.0));
    col->addWidget(art);
    col->addSpacing(24);
    auto* panel = new SharePanel(m_content);
    panel->setFixedWidth(kPanelWidth);
    auto* pc = new QVBoxLayout(panel);
    pc->setContentsMargins(16, 12, 16, 12);
    pc->setSpacing(0);
    pc->addWidget(new ShareTopWidget(m, panel));
    pc->addWidget(divider(panel));
    const QColor colour = textColour(m);
    const bool calendar = m.newsType == NewsType::eDataContenType;
    // A calendar item shows its stars, content and values through ShareCalendarWidget instead of a
    // title and body.
    if (!m.title.trimmed().isEmpty() && !calendar) {
        auto* t = textLabel(m.title, shareTitleFont(), colour, 1.0, panel);
        t->setObjectName(QStringLiteral("shareTitle"));
        t->setContentsMargins(0, 0, 16, 0);
        pc->addWidget(t);
        pc->addSpacing(12);
    }
    if (calendar) {
        pc->addWidget(new ShareCalendarWidget(m, panel));
    } else {
        // The card is plain text: a picture item's content is only its image tag.
        if (const QString text = NewsModel::shownText(m.content); !text.isEmpty()) {
            auto* body = textLabel(text, bodyFont(), colour, 1.8, panel);
            body->setObjectName(QStringLiteral("shareBody"));
            pc->addWidget(body);
        }
    }
    if (!m.picUrl.isEmpty()) {
        pc->addSpacing(12);
        // The image cache's file at its natural size; a spinner in the accent colour while it
        // comes, the error icon when it cannot.
        auto* pic = new QLabel(panel);
        pic->setObjectName(QStringLiteral("sharePicture"));
        pic->setAlignment(Qt::AlignCenter);
        // Keeps room for the spinner, and for the 60 pixel error icon after it.
        pic->setMinimumHeight(60);
        // The state goes from "loading" to "loaded" or "error" and can be read from outside as a
        // property.
        pic->setProperty("state", QStringLiteral("loading"));
        auto* spinner = new KitSpinner(pic);
        spinner->setObjectName(QStringLiteral("sharePictureSpinner"));
        auto* spin = new QVBoxLayout(pic);
        spin->setContentsMargins(0, 0, 0, 0);
        spin->addWidget(spinner, 0, Qt::AlignCenter);
        // The download can finish after the card has been closed and the label deleted.
        QPointer<QLabel> guard(pic);
        ImageCacheUtil::downloadImage(m.picUrl, pic, [guard, spinner](const QString& file) {
            if (!guard)
                return;
            // The spinner is a child of the label, so it still exists whenever the guard does. It
            // has to go before the picture is set, or it would be drawn on top of it.
            delete spinner;
            // A failed download and a file that is no picture both end in a null pixmap, and so in
            // the error icon. A picture wider than 334, the panel less its padding, is scaled down
            // to that; 500 becomes 334, and 200 stays 200.
            const QPixmap px(file);
            guard->setProperty("state", px.isNull() ? QStringLiteral("error") : QStringLiteral("loaded"));
            if (px.isNull())
                guard->setPixmap(SvgIcon::pixmap(QStringLiteral("assets/svg/fail_tips.svg"), QSize(60, 60), 1.0));
            else
                guard->setPixmap(px.width() > kPanelWidth - 32 ? px.scaledToWidth(kPanelWidth - 32, Qt::SmoothTransformation) : px);
        });
        pc->addWidget(pic);
    }
    pc->addWidget(divider(panel));
    pc->addWidget(new ShareQrcodeWidget(panel));
    col->addWidget(panel, 0, Qt::AlignHCenter);
    col->addSpacing(12);
    // Gives the content its natural size before it goes into the capture region, whose own height
    // is fixed and may differ.
    m_content->adjustSize();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_capture = new ShotWidget(m_content, m_shot, this);
    m_capture->setObjectName(QStringLiteral("shareCaptureRegion"));
    // The bar takes its fixed height from the card, and the capture region gets the rest.
    m_capture->setFixedSize(kWidth, h - ShareBottomWidget::kHeight);
    outer->addWidget(m_capture);
    // Gets the controller that was just given to the ShotWidget, so its save and share buttons
    // capture this content.
    m_bar = new ShareBottomWidget(m_model, &m_shot, m_link, this);
    outer->addWidget(m_bar);
}

void NewsShareView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height());
    // Plus items run from the surface colour to their own end colour, all others between the two
    // share colours. The gradient covers the whole card and shows where the content paints
    // nothing.
    if (m_model->isPlusExclusive()) {
        g.setColorAt(0, SkinMgr::surface());
        g.setColorAt(1, SkinMgr::isDark() ? QColor::fromRgba(0xFF1E3841) : SkinMgr::plusGradSolidEnd());
    } else {
        g.setColorAt(0, SkinMgr::newShareColor1());
        g.setColorAt(1, SkinMgr::newShareColor2());
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, g);
}

NewsShareView* NewsShareView::open(QWidget* context, const NewsModelPtr& model)
{
    QWidget* win = context ? context->window() : nullptr;
    // At most four fifths of the window: a window 1000 high allows 800, and with no window 720 is
    // assumed, giving 576.
    const double maxH = (win ? win->height() : 720) * 0.8;
    auto* card = new NewsShareView(model, maxH);
    // If the dialog does not come up, the card is still this function's to delete, and the caller
    // gets null. Otherwise the pointer returned is for looking at the card on screen, not for
    // deleting it.
    if (!DialogUtils::showContentDialog(context, card, QColor(0, 0, 0, 153))) { // black at 60 %
        delete card;
        return nullptr;
    }
    return card;
}

} // namespace app
