/*
 * Builds one row of the news list from a record, picking the child widgets by the record's type
 * and by whether the viewer may read it. The constructor runs build() and then playAnimation(), an
 * order that matters because the slide moves the body and reads the height that build() creates.
 * Pointer events go through _onContentBgHover() and a short timer into m_isHovering, which drives
 * the background light, the fade of the button strip and its live comment count. Clicks copy the
 * record or open its link, and an article given only by an id is first looked up through the
 * reference service.
 */
#include "app/newsview/newsitem.h"

#include "app/account/openwebviewmag.h"
#include "app/core/net/diohttps.h"
#include "app/core/net/servicecall.h"
#include "corekit/net/neterror.h"
#include "app/core/session.h"
#include "app/newsview/newsrowheight.h"
#include "app/newsview/newsrowparts.h"
#include "app/news/newsettingmag.h"
#include "corekit/json.h"
#include "uikit/controls/imagescalingwidget.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

namespace app {

namespace {
constexpr int kMargin = 12;   // each side of the content background
constexpr int kInnerTop = 6;
constexpr int kBottomStrip = 20;
} // namespace

NewsItem::NewsItem(NewsModelPtr model, Options options, QWidget* parent)
    : QWidget(parent), m_model(std::move(model)), m_o(std::move(options))
{
    setObjectName(QStringLiteral("newsItem"));
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(50);
    // The timer compares the last reported pointer state with the one on show. If the pointer
    // enters and leaves within 50 ms both are false when it fires, so nothing flickers and no
    // comment count is followed.
    connect(&m_hoverTimer, &QTimer::timeout, this, [this] {
        if (m_isHovering == m_pendingHover)
            return;
        m_isHovering = m_pendingHover;
        if (m_buttons) {
            m_buttons->setLiveComments(m_isHovering && m_o.liveComments);
            // Invisible buttons still take clicks in Qt, since opacity affects painting alone.
            // While the row is not hovered they let the mouse through to the row.
            m_buttons->setAttribute(Qt::WA_TransparentForMouseEvents, !m_isHovering);
            m_fade->stop();
            // The fade starts from the present opacity, so a pointer that returns halfway through
            // a fade-out, say at 0.4, brightens from 0.4 without a jump.
            m_fade->setStartValue(m_buttonsOpacity->opacity());
            m_fade->setEndValue(m_isHovering ? 1.0 : 0.0);
            m_fade->start();
        }
        update();
    });
    build();
    playAnimation();
}

NewsItem::~NewsItem() { m_hoverTimer.stop(); }

// Runs once, from the constructor. It sets the flags the event handlers rely on (m_active,
// m_copies, m_hasButtons, m_buttonsLift), so a new record type must be considered both in the
// switch and in these flags.
void NewsItem::build()
{
    const NewsModel& m = *m_model;
    m_colors = newsRowColors(m);
    const NewsItemType place = m_o.itemType;
    const bool floating = isFloating(place);
    const bool margins = !(floating || place == NewsItemType::eMarketNews);
    const bool header = m.newsType == NewsType::eVDateHeader;
    // A plus record is locked only for viewers who are not members, while a record of type
    // eVpiLock is locked for everyone.
    const bool plusLock = m.isPlusExclusive() && !viewerIsPlusMember();
    const bool locked = plusLock || m.newsType == NewsType::eVpiLock;
    // Floating rows get no hover light or buttons but can still be copied with the right button;
    // date headers and locked rows get neither.
    m_active = !floating && !header && !locked;
    m_copies = !header && !locked;

    m_body = new QWidget(this);
    auto* col = new QVBoxLayout(m_body);
    const int side = margins ? kMargin : 0;
    col->setContentsMargins(side + 12, kInnerTop, side + 12, 0);
    col->setSpacing(0);
    // The text width is the row width less both outer margins and 12 px of inner padding per side:
    // 600 gives 600 - 24 - 24 = 552, or 576 for a floating or market row. It stops at 0 for very
    // narrow rows. The text widgets receive it, so it must agree with the margins set on the
    // column above.
    const int textWidth = std::max(0, m_o.width - 2 * side - 24);

    // Child widgets call this when their height changes. The row does not resize itself here; it
    // passes the news on to its host, and an unset callback is skipped.
    auto relayout = [this] {
        if (m_o.onLayoutChanged)
            m_o.onLayoutChanged();
    };
    const bool hasRemarks = m.remarkList && !m.remarkList->isEmpty();
    // The voice control sits right after the time text.
    const Qt::Alignment timeAlign = m_o.isVoicing ? Qt::AlignLeft : Qt::Alignment();
    auto addTextBlock = [&](QVBoxLayout* into) {
        into->addWidget(new NewsTimeWidget(m, m_colors.time, place, m_o.isVoicing, m_body), 0, timeAlign);
        if (auto* t = NewsTitleWidget::make(m, place, m_body, textWidth))
            into->addWidget(t);
        into->addWidget(new NewsContentTextWidget(m_model, m_colors.text, place, textWidth, relayout, m_body));
    };
    auto remarks = [&] {
        return new NewsRemarkWidget(m_model, [relayout](bool) { relayout(); }, m.hot, place, m_body, m_o.pictureScale);
    };

    QWidget* content = new QWidget(m_body);
    auto* c = new QVBoxLayout(content);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(0);
    // The lock is tested before the type, so a locked record shows only the lock widget in place
    // of its text, pictures and remarks.
    if (locked) {
        c->addWidget(new NewsVipWidget(m_model, m_colors.time, place, content));
    } else {
        switch (m.newsType) {
        case NewsType::eNomalContenType:
            addTextBlock(c);
            c->addWidget(remarks());
            break;
        case NewsType::eImageAndContenType: {
            addTextBlock(c);
            auto* pic = new ImageScalingWidget(m.picUrl, newsrow::scaled(180, m_o.pictureScale),
                                               newsrow::scaled(120, m_o.pictureScale), content);
            pic->setCursor(Qt::PointingHandCursor);
            c->addWidget(pic);
            c->addWidget(remarks());
            break;
        }
        case NewsType::eImageType:
            c->addWidget(new NewsImageWidget(m_model, m_colors.time, m.hot, place, content, m_o.pictureScale));
            break;
        case NewsType::eDataContenType:
            c->addWidget(new NewsCalendarWidget(m_model, m_colors.time, place, content, textWidth));
            break;
        case NewsType::eArticlType:
            c->addWidget(new NewsTimeWidget(m, m_colors.time, place, m_o.isVoicing, content), 0, timeAlign);
            c->addWidget(new NewsArticlWidget(m_model, m_colors.text, [this] { openArticl(); }, textWidth, content,
                                              m_o.pictureScale));
            c->addWidget(remarks());
            break;
        case NewsType::eGroupArticlType:
            addTextBlock(c);
            c->addSpacing(7);
            c->addWidget(new NewsGroupArticleWidget(m_model, place, content));
            c->addWidget(remarks());
            break;
        case NewsType::eVpiLock: break; // locked above
        case NewsType::eVDateHeader: {
            auto* l = new QLabel(m.time.value_or(QString()), content);
            l->setObjectName(QStringLiteral("dateHeader"));
            l->setFont(FontTable::uiFont(14, 600));
            l->setFixedHeight(20);
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, SkinMgr::palette().onSurfaceLow);
            l->setPalette(p);
            c->addWidget(l);
            break;
        }
        }
    }
    m_contentView = content;
    col->addWidget(content);
    // The chip stands in for a remark row when there are no remarks to show, so a record with
    // remarks gets no chip of its own here.
    const bool hotChip = !m.hot.isEmpty() && !hasRemarks && !header;
    if (hotChip) {
        col->addSpacing(4);
        col->addWidget(makeHotChip(m.hot, m_body), 0, Qt::AlignLeft);
    }
    col->addSpacing(kBottomStrip);

    if (!floating && m_active) {
        // One strip higher, level with the remark row or the hot chip. A calendar value has no
        // remark row: lifted for its remarks they would stand on its value row and affect chip.
        const bool remarkRow = m.newsType != NewsType::eDataContenType && (hasRemarks || !m.hot.isEmpty());
        // An ordinary row with remarks or a hot mark is lifted by 20 px. A calendar row is lifted
        // only for a hot chip, so one that has remarks keeps 0.
        m_buttonsLift = (remarkRow || hotChip) ? kBottomStrip : 0;
        // Most rows of a live feed are never pointed at: their buttons wait for that.
        m_hasButtons = true;
    }
    // With this policy a right press reaches mousePressEvent(), which copies the record, and no
    // context menu request is passed to the parent list.
    if (m_active || m_copies)
        setContextMenuPolicy(Qt::PreventContextMenu);
    if (m.newsType == NewsType::eImageType && !floating)
        setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, m_active);
    // The width is fixed before the size is adjusted, so that wrapped text is laid out at the
    // row's real width and rowHeight() below agrees with it.
    m_body->setFixedWidth(m_o.width);
    m_body->adjustSize();
    resize(m_o.width, rowHeight());
    m_body->move(0, 0);
    placeButtons();
}

// Wrapped text makes the height depend on the width, and the plain size hint would then be wrong
// for it. The height is asked from the layout on each call, so it follows a fold or a new remark
// without any cached value to refresh.
int NewsItem::rowHeight() const
{
    return m_body->layout()->hasHeightForWidth() ? m_body->layout()->totalHeightForWidth(m_o.width)
                                                 : m_body->layout()->totalSizeHint().height();
}

// Tries the computed height first, which needs no widgets. Where that gives no value, or the
// pictures are scaled, it builds a complete row that is never shown and asks for its height, so
// this must run on the GUI thread and costs as much as making a row.
int NewsItem::measureHeight(const NewsModelPtr& model, const Options& options)
{
    // The worked-out height knows the pictures at their own size only.
    if (options.pictureScale == 1.0)
        if (const std::optional<int> h = newsrow::computeHeight(*model, options.itemType, options.width))
            return *h;
    Options o = options;
    // The probe lives only for this call, so it must not set up a slide.
    o.skipAnimation = true;
    NewsItem probe(model, o);
    return probe.rowHeight();
}

void NewsItem::placeButtons()
{
    if (!m_buttons)
        return;
    const int side = (isFloating(m_o.itemType) || m_o.itemType == NewsItemType::eMarketNews) ? 0 : kMargin;
    // Bottom of the empty strip, or one strip higher, level with the remark row or hot chip.
    const int bottom = height() - m_buttonsLift;
    // In a 600 px row with margins the 96 px strip starts at 600 - 12 - 12 - 96 = 480, which puts
    // its right edge in line with the text's right edge.
    m_buttons->move(width() - side - 12 - m_buttons->width(), bottom - m_buttons->height());
    m_buttons->raise();
}

// Does nothing on a second call or on rows without buttons. The strip is a child of the row and
// not of m_body, so the slide does not carry it along, and placeButtons() has to position it after
// each resize.
void NewsItem::ensureButtons()
{
    if (m_buttons || !m_hasButtons)
        return;
    // Live comments start off, whatever the options say. The hover timer turns them on, so a
    // pointer that merely crosses the row starts no count request.
    m_buttons = new NewsItemBottomRightBtn(m_model, false, this);
    m_buttonsOpacity = new QGraphicsOpacityEffect(m_buttons);
    m_buttonsOpacity->setOpacity(0);
    m_buttons->setGraphicsEffect(m_buttonsOpacity);
    m_buttons->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(120);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_buttonsOpacity->setOpacity(v.toDouble()); });
    m_buttons->show();
    placeButtons();
}

NewsItemBottomRightBtn* NewsItem::buttons() const
{
    // Creating the strip on demand changes the object behind a const getter, so the first call on
    // an active row adds child widgets.
    const_cast<NewsItem*>(this)->ensureButtons();
    return m_buttons;
}

double NewsItem::buttonsOpacity() const { return m_buttonsOpacity ? m_buttonsOpacity->opacity() : 0.0; }

void NewsItem::resizeEvent(QResizeEvent*)
{
    // The body never gets less than its content needs. If the list gives the row too little
    // height, the bottom is cut off and the widgets are not squeezed.
    m_body->resize(width(), std::max(height(), rowHeight()));
    placeButtons();
}

// Slides the body in from above while the row keeps its full size. The value is a share of the row
// height: -0.5 in an 80 px row puts the body at y = -40. The height is read on each step, so a
// fold during the slide does not break it.
void NewsItem::playAnimation()
{
    if (m_o.skipAnimation)
        return;
    if (m_slide)
        m_slide->stop();
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(400);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    m_slide->setStartValue(-1.0);
    m_slide->setEndValue(0.0);
    // The body is moved out at once, because the animation starts only on the next turn of the
    // event loop and the content would otherwise show in place first.
    m_body->move(0, -rowHeight());
    connect(m_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_body->move(0, int(v.toDouble() * rowHeight())); });
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        m_body->move(0, 0);
        if (m_o.onSlideInDone)
            m_o.onSlideInDone(true);
    });
    // The guarded pointer turns null if the animation is deleted before the delayed start runs.
    QPointer<QVariantAnimation> slide = m_slide;
    QTimer::singleShot(0, this, [slide] {
        if (slide)
            slide->start();
    });
}

// Each call restarts the 50 ms wait, so only the last state counts. The check for m_active is
// needed because enter and leave events also reach rows that have no hover.
void NewsItem::_onContentBgHover(bool hovering)
{
    if (!m_active)
        return;
    // The strip must exist before the timer fires, or the first hover would have nothing to fade
    // in.
    if (hovering)
        ensureButtons();
    m_pendingHover = hovering;
    m_hoverTimer.start();
}

void NewsItem::enterEvent(QEnterEvent*) { _onContentBgHover(true); }
void NewsItem::leaveEvent(QEvent*) { _onContentBgHover(false); }

void NewsItem::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton && m_copies) {
        NewSettingMag::copyNews(*m_model);
        return;
    }
    QWidget::mousePressEvent(e);
}

void NewsItem::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && m_model->newsType == NewsType::eImageType && !isFloating(m_o.itemType)
        && !m_model->isPlusExclusive())
        launchWebAddress(m_model->advLink);
    QWidget::mouseReleaseEvent(e);
}

void NewsItem::paintEvent(QPaintEvent*)
{
    if (!m_active || !m_isHovering)
        return;
    QPainter p(this);
    // Floating rows never get this far, since they are not active, so only market rows need the
    // full width here.
    const int side = m_o.itemType == NewsItemType::eMarketNews ? 0 : kMargin;
    const QRect r = rect().adjusted(side, 0, -side, 0);
    QColor from = SkinMgr::palette().hoverColor;
    QColor to = from;
    // The end colour is the same hue with zero alpha. Fading to transparent black could darken the
    // middle of the gradient.
    to.setAlpha(0);
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(r, g);
}

// Tries three sources in order: a web address in advImageUrl, then one in advLink, then
// advImageUrl read as an article id. The test finds "http" anywhere in the string, not just at its
// start.
void NewsItem::openArticl()
{
    const NewsModel& m = *m_model;
    if (m.advImageUrl.contains(QStringLiteral("http"))) {
        launchWebAddress(m.advImageUrl);
        return;
    }
    if (m.advLink.contains(QStringLiteral("http"))) {
        OpenWebViewMag::instance().launchQuvioWebViewForNewsItem(isFloating(m_o.itemType), m.id, m.advLink);
        return;
    }
    openArticlById(m.advImageUrl);
}

// Encoding keeps an id from breaking the query: "a b/c" becomes "a%20b%2Fc". The encoded form is
// plain ASCII, so reading it as Latin-1 loses nothing.
QString NewsItem::referenceUrl(const QString& id)
{
    return ServiceConfig::url(ServiceHost::Reference, QStringLiteral("/reference/getOne")) + QStringLiteral("?&type=news&id=")
        + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

void NewsItem::openArticlById(const QString& id)
{
    const QString url = referenceUrl(id);
    ServiceCall::send(
        {ServiceFamily::Reference, "GET", url}, this,
        [](const ordered_json& reply) {
            // A reply sent as text is read as the JSON it holds.
            const ordered_json body = reply.is_string()
                ? corekit::parseJson(QByteArray::fromStdString(reply.get<std::string>()), corekit::JsonLimits::network())
                : reply;
            // The key is checked before it is read, because indexing a const JSON object with a
            // missing key is undefined behaviour. A reply of another shape opens nothing and shows
            // no message.
            if (!body.is_object() || !body.contains("data") || !body["data"].is_object())
                return;
            const ordered_json& data = body["data"];
            if (!data.contains("detail_url") || !data["detail_url"].is_string())
                return;
            launchWebAddress(QString::fromStdString(data["detail_url"].get<std::string>()));
        },
        [url](const std::exception_ptr& e) {
            // A refused status is silent; no reply at all is told.
            try {
                // The error arrives as an exception pointer, and rethrowing it is the way to learn
                // its type. Errors other than NetError are dropped by the last catch.
                std::rethrow_exception(e);
            } catch (const corekit::NetError& n) {
                if (!n.transfer().hasReply)
                    reportLostReply(url, n.transfer());
            } catch (...) {
            }
        });
}

} // namespace app
