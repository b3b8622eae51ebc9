/*
 * Paints pictures, star rows and icon labels for the widgets, from bundled assets or the network.
 * A network image starts its download while being constructed, through one loader slot shared by
 * the whole program, and the answer moves it from a spinner to the picture or to a skin-dependent
 * error image. Asset images are decoded and tinted once, when built. Star rows take their tinted
 * bitmaps from a shared cache, so painting one rarely decodes anything. The network image, stars
 * and icon label look up skin colours as they paint, so a skin switch needs only a repaint.
 */
#include "uikit/widgets/images.h"

#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "corekit/logutils.h"
#include "corekit/net/appnetwork.h"
#include "corekit/netconsole.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace app {
namespace {

// The static inside the function is built on first use, so a loader can be set at any time, even
// during static initialisation. An empty slot means the default download.
MyCachedNetworkImage::Loader& loaderSlot()
{
    static MyCachedNetworkImage::Loader l;
    return l;
}

// Calls `done` once when the reply finishes, with bytes only on success. It is not called at all
// when the manager has ended or `context` dies first, so callers must not count on an answer.
void defaultLoad(const QUrl& url, QObject* context, std::function<void(bool, QByteArray)> done)
{
    static corekit::AppNetworkManager manager; // ends with the application
    QNetworkAccessManager* nam = manager.get();
    if (!nam) {
        corekit::NetConsole::write(QStringLiteral("image download dropped, the application has ended: ") + url.toString());
        return;
    }
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setTransferTimeout(60000);
    QNetworkReply* reply = nam->get(req);
    const QMetaObject::Connection answer = QObject::connect(reply, &QNetworkReply::finished, context, [reply, done = std::move(done)] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Replies without an HTTP status, such as local or resource URLs, report 0 and are judged
        // by the error code alone.
        const bool ok = reply->error() == QNetworkReply::NoError && (status == 0 || (status >= 200 && status < 300));
        done(ok, ok ? reply->readAll() : QByteArray());
    });
    // The context is still connected while it announces its end, and abort() finishes the
    // reply at once: unhooked first, a dying image never hears of its own cancelled download
    // (a measuring row that went would otherwise report a failed picture for the item).
    QObject::connect(context, &QObject::destroyed, reply, [reply, answer] {
        QObject::disconnect(answer);
        reply->abort();
        // The finished handler that would have released the reply is unhooked by now, so it is
        // released here. The reply is also the receiver of this connection: once it is deleted,
        // this handler goes with it and cannot touch a dead pointer.
        reply->deleteLater();
    });
}

// The image drawn into a box: stretched, fitted or covering.
void drawImage(QPainter& p, const QImage& img, const QRect& box, Qt::AspectRatioMode fit, bool cover)
{
    if (img.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (cover) {
        // A 200x100 image for a 50x50 box becomes 100x50 and hangs over at the left and right.
        // Nothing is cut here; the painter's own clip has to do that. The fitted branch below
        // gives 50x25 instead.
        const QSize s = img.size().scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRect(box.center() - QPoint(s.width() / 2, s.height() / 2), s), img);
    } else if (fit == Qt::KeepAspectRatio) {
        const QSize s = img.size().scaled(box.size(), Qt::KeepAspectRatio);
        p.drawImage(QRect(box.center() - QPoint(s.width() / 2, s.height() / 2), s), img);
    } else {
        p.drawImage(box, img);
    }
}

class AssetImage : public QWidget {
public:
    AssetImage(const QString& name, MyImage::Options o, QWidget* parent)
        : QWidget(parent)
        , m_img(SvgIcon::resourcePath(name))
        , m_o(o)
    {
        if (o.size)
            setFixedSize(*o.size);
        // SourceIn keeps the image's alpha and replaces its colour. The tint is baked into the
        // pixels, so a later skin switch does not change it. A null image cannot be painted on,
        // hence the check.
        if (!m_img.isNull() && m_o.color) {
            QPainter p(&m_img);
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(m_img.rect(), *m_o.color);
        }
    }
    // Order of preference: the requested size, the image's own pixel size, then 24x24 for an image
    // that failed to load.
    QSize sizeHint() const override { return m_o.size.value_or(m_img.isNull() ? QSize(24, 24) : m_img.size()); }
    bool failed() const { return m_img.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (m_img.isNull()) {
            // Error view: light grey box with a broken-image mark.
            p.fillRect(rect(), QColor(0xE0, 0xE0, 0xE0));
            p.setPen(QPen(QColor(0x9E, 0x9E, 0x9E), 1.5));
            const QRectF c(width() / 2.0 - 6, height() / 2.0 - 5, 12, 10);
            p.drawRect(c);
            p.drawLine(c.bottomLeft(), QPointF(c.center().x(), c.top() + 3));
            p.drawLine(QPointF(c.center().x(), c.top() + 3), c.bottomRight());
            return;
        }
        drawImage(p, m_img, rect(), m_o.fit, false);
    }

private:
    QImage m_img;
    MyImage::Options m_o;
};

} // namespace

// Affects only images constructed afterwards, as each one asks for its loader once, in its
// constructor. Passing an empty function brings the default back.
void MyCachedNetworkImage::setLoader(Loader l) { loaderSlot() = std::move(l); }
MyCachedNetworkImage::Loader MyCachedNetworkImage::loader() { return loaderSlot() ? loaderSlot() : Loader(defaultLoad); }

MyCachedNetworkImage::MyCachedNetworkImage(QString url, Options options, QWidget* parent)
    : QWidget(parent)
    , m_url(std::move(url))
    , m_o(std::move(options))
{
    if (m_o.size)
        setFixedSize(*m_o.size);
    // Registered before the early return below, so an image with no URL also swaps its error
    // picture when the skin changes.
    SkinMgr::follow(this, [this] { update(); });
    if (m_url.isEmpty()) {
        // Nothing to load: the error look at once, without a callback or a log line.
        m_state = State::Error;
        return;
    }
    auto* spinTimer = new QTimer(this);
    connect(spinTimer, &QTimer::timeout, this, [this, spinTimer] {
        if (m_state != State::Loading) {
            spinTimer->stop();
            return;
        }
        // Twelve steps of 30 degrees at 80 ms each: one turn takes 960 ms.
        m_spin = (m_spin + 30) % 360;
        update();
    });
    spinTimer->start(80);
    // The callback holds a bare `this`, so a replacement loader must drop it once the context is
    // destroyed, as the default one does. A loader that answers at once emits stateChanged inside
    // the constructor, before anyone can have connected.
    loader()(QUrl(m_url), this, [this](bool ok, QByteArray bytes) {
        QImage img;
        if (ok)
            img.loadFromData(bytes);
        // A failed download and bytes that do not decode both arrive here as a null image and
        // share one error path. The callback runs before the state changes, and the widget is
        // still used after it, so it must not delete the widget.
        if (img.isNull()) {
            if (m_o.errorCallback)
                m_o.errorCallback();
            corekit::LogUtils::i(QStringLiteral("图片请求error:") + m_url);
            setState(State::Error);
            return;
        }
        m_image = img;
        setState(State::Loaded);
    });
}

void MyCachedNetworkImage::setState(State s)
{
    // Stored before the signal goes out, so listeners that read the state see the new one.
    m_state = s;
    update();
    emit stateChanged(s);
}

QString MyCachedNetworkImage::errorAsset() const
{
    return SkinMgr::isDark() ? QStringLiteral("assets/image/dark_default.png") : QStringLiteral("assets/image/default.png");
}

// Does not grow to the downloaded picture: without a requested size the hint stays 24x24.
QSize MyCachedNetworkImage::sizeHint() const { return m_o.size.value_or(QSize(24, 24)); }

void MyCachedNetworkImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The clip covers the spinner and the error image too. It follows the widget's rectangle, so
    // it is a true circle only when the widget is square.
    if (m_o.circle) {
        QPainterPath clip;
        clip.addEllipse(QRectF(rect()));
        p.setClipPath(clip);
    }
    switch (m_state) {
    case State::Loading: {
        const QRectF r(width() / 2.0 - 11, height() / 2.0 - 11, 22, 22);
        p.setPen(QPen(SkinMgr::primary(), 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, counter-clockwise; the negated start makes the
        // three-quarter arc turn clockwise.
        p.drawArc(r, -m_spin * 16, 270 * 16);
        break;
    }
    case State::Loaded:
        // A circle forces covering, since a fitted image could leave empty bands inside the round
        // clip.
        drawImage(p, m_image, rect(), m_o.fit, m_o.cover || m_o.circle);
        break;
    case State::Error:
        drawImage(p, QImage(SvgIcon::resourcePath(errorAsset())), rect(), Qt::IgnoreAspectRatio, false);
        break;
    }
}

QWidget* MyImage::asset(const QString& name, Options options, QWidget* parent)
{
    return new AssetImage(name, options, parent);
}

// ---- IconStar ------------------------------------------------------------------------

IconStar::IconStar(int count, QWidget* parent)
    : QWidget(parent)
    , m_count(count)
{
    SkinMgr::follow(this, [this] { update(); });
}

void IconStar::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    update();
}

std::optional<QColor> IconStar::tintOf(int i) const { return tintOf(m_count, i); }

std::optional<QColor> IconStar::tintOf(int count, int i)
{
    // Unlit stars take the skin's text colour. Lit ones turn red from a count of three: with 3,
    // stars 0 to 2 are red and 3 and 4 unlit; with 2, stars 0 and 1 keep the image's own colours.
    if (i >= count)
        return SkinMgr::onSurface();
    if (count >= 3)
        return QColor::fromRgba(0xFFE14454);
    return std::nullopt;
}

namespace {
// A star image in its tint (none: the image's own colours). Rows of stars are painted for
// every calendar value shown; decoding the image each time cost more than the rest of a row.
QImage tintedStar(bool lit, const std::optional<QColor>& tint)
{
    const QString path = lit ? QStringLiteral("assets/image/star02.png") : QStringLiteral("assets/image/star01.png");
    const QString key = path + QLatin1Char('|') + (tint ? QString::number(tint->rgba(), 16) : QStringLiteral("-"));
    // Shared by all rows and not locked, so painting has to stay on one thread.
    static QHash<QString, QImage> stars;
    if (const auto it = stars.constFind(key); it != stars.constEnd())
        return *it;
    QImage img(SvgIcon::resourcePath(path));
    if (!img.isNull()) {
        // Gives the image an alpha channel and a format QPainter can draw on, whatever the file
        // held.
        img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (tint) {
            QPainter ip(&img);
            ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
            ip.fillRect(img.rect(), *tint);
        }
    }
    // The tints come from the skins: a few colours, unless a skin keeps changing them.
    if (stars.size() > 64)
        stars.clear();
    // A null image is stored too, so a missing asset is not looked up again until the cache is
    // emptied.
    stars.insert(key, img);
    return img;
}
} // namespace

// Draws five 12-pixel stars side by side, 60x12 in all. A count above five lights them all, zero
// or less none. The caller's painter state is restored.
void IconStar::paintRow(QPainter& p, QPoint topLeft, int count)
{
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < 5; ++i) {
        const QImage img = tintedStar(i < count, tintOf(count, i));
        const QRect box(topLeft.x() + i * 12, topLeft.y(), 12, 12);
        if (img.isNull()) {
            p.fillRect(box, QColor(0xE0, 0xE0, 0xE0));
            continue;
        }
        p.drawImage(box, img);
    }
    p.restore();
}

void IconStar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintRow(p, QPoint(0, 0), m_count);
}

// ---- IconText ------------------------------------------------------------------------

IconText::IconText(QString text, QString iconSvg, QMargins iconPadding, std::optional<double> fontSize,
                   std::optional<QColor> color, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_icon(std::move(iconSvg))
    , m_iconPadding(iconPadding)
    , m_fontSize(fontSize)
    , m_color(color)
{
    SkinMgr::follow(this, [this] { update(); });
}

int IconText::iconSize() const
{
    // One pixel above the font size, fraction dropped: 12.5 gives 13. Without a font size the icon
    // is 16 while the text uses 14.
    return m_fontSize ? static_cast<int>(*m_fontSize + 1) : 16;
}

QSize IconText::sizeHint() const
{
    const int icon = iconSize();
    const QSize iconBox(icon + m_iconPadding.left() + m_iconPadding.right(), icon + m_iconPadding.top() + m_iconPadding.bottom());
    if (m_text.isEmpty())
        return iconBox;
    const QFont f = FontTable::uiFont(m_fontSize.value_or(14));
    // Uses the same font and icon box as paintEvent, which must stay in step or the text is elided
    // at its own hinted width.
    return {iconBox.width() + QFontMetrics(f).horizontalAdvance(m_text), std::max(iconBox.height(), QFontMetrics(f).height())};
}

void IconText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int icon = iconSize();
    const QColor color = m_color.value_or(SkinMgr::onSurface());
    const int iconBoxW = icon + m_iconPadding.left() + m_iconPadding.right();
    // Centred over the full height: the top and bottom padding count in sizeHint but do not shift
    // the icon here.
    const QRect ir(m_iconPadding.left(), (height() - icon) / 2, icon, icon);
    // Beside text the icon takes the text's colour; alone it gets no tint, even if a colour was
    // given.
    SvgIcon::paint(p, m_icon, ir, m_text.isEmpty() ? std::nullopt : std::optional<QColor>(color));
    if (m_text.isEmpty())
        return;
    const QFont f = FontTable::uiFont(m_fontSize.value_or(14));
    p.setFont(f);
    p.setPen(color);
    const QRect tr(iconBoxW, 0, width() - iconBoxW, height());
    p.drawText(tr, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(f).elidedText(m_text, Qt::ElideRight, tr.width()));
}

} // namespace app
