/*
 * Holds the widgets laid over or around the chart: the overlay layer, the loading box, a size
 * reporter and the bullet flight. The overlay layer binds itself to the data holder's top holder,
 * receives lists of requests and, when they differ from the last ones, deletes its children and
 * builds new ones from each request's builder. The loading box and the bullet run their animations
 * only while needed and repaint or move from the animation's value. The size reporter passes its
 * child's size on after the event loop has returned.
 */
#include "candlegraph/widget/chartlayers.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/dataholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/util/pathutil.h"
#include "candlegraph/widget/imageutil.h"

#include <QEasingCurve>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

namespace candlegraph {

TopLayoutWidget::TopLayoutWidget(DataHolder* dataHolder, KLineChartController* controller, QWidget* parent)
    : QWidget(parent), m_dataHolder(dataHolder), m_controller(controller),
      m_bombRedGifCtrl(new GifController(this)), m_bombLockGifCtrl(new GifController(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // The callback captures this, so the destructor has to unbind it.
    m_dataHolder->topHolder->bind(this, [this](const QList<TopWidgetMo>& requests) { onRequests(requests); });
}

TopLayoutWidget::~TopLayoutWidget()
{
    // Another layer may have bound itself in the meantime; its binding must stay.
    if (m_dataHolder->topHolder->state() == this)
        m_dataHolder->topHolder->bind(nullptr, {});
}

// Treats dx and dy as the point the alignment names on the box. A 20 x 20 request at (100, 50)
// aligned bottom and centre starts at (90, 30); an alignment not listed is centred on the point.
QRectF TopLayoutWidget::boxFor(const TopWidgetMo& r)
{
    QPointF tl;
    if (r.alignment == (Qt::AlignTop | Qt::AlignLeft))
        tl = {r.dx, r.dy};
    else if (r.alignment == (Qt::AlignVCenter | Qt::AlignRight))
        tl = {r.dx - r.width, r.dy - r.height / 2};
    else if (r.alignment == (Qt::AlignBottom | Qt::AlignHCenter))
        tl = {r.dx - r.width / 2, r.dy - r.height};
    else
        tl = {r.dx - r.width / 2, r.dy - r.height / 2};
    return {tl, QSizeF(r.width, r.height)};
}

bool TopLayoutWidget::isBoomLockNeedRender(const QList<TopWidgetMo>& requests) const
{
    if (requests != m_items)
        return true;
    // With automatic chart height, a changed number of secondary indicators forces a rebuild even
    // if the requests are equal.
    return m_dataHolder->styleHolder->autoChartHeight
        && int(m_dataHolder->secondaryIndicators->size()) != m_lastSecondaryCount;
}

void TopLayoutWidget::onRequests(const QList<TopWidgetMo>& requests)
{
    // Compared as whole pixels, so a change in the fraction that rounds the same does not count as
    // a new width.
    const QString widthText = QString::number(m_dataHolder->chartWidth, 'f', 0);
    if (widthText != m_lastWidthText) {
        m_lastWidthText = widthText;
        if (m_controller)
            m_controller->rebuildBombPanel();
        if (onWidthChanged)
            onWidthChanged();
        // Width changes are handled before the check for equal requests, so both controllers stop
        // even when no child is rebuilt, and otherwise before new children are built.
        m_bombRedGifCtrl->stop();
        m_bombLockGifCtrl->stop();
    }
    if (!isBoomLockNeedRender(requests))
        return;
    m_items = requests;
    m_lastSecondaryCount = int(m_dataHolder->secondaryIndicators->size());
    rebuildChildren();
}

void TopLayoutWidget::rebuildChildren()
{
    ++m_rebuilds;
    // The old children go before any builder runs, so two generations never overlap.
    for (const auto& child : m_children)
        delete child.data();
    m_children.clear();
    for (const TopWidgetMo& item : m_items) {
        if (!item.builder)
            continue;
        QWidget* w = item.builder(this);
        if (!w)
            continue;
        w->setParent(this);
        // Rounded, not grown: a 20 x 20 request gets a 20 x 20 box wherever it sits.
        const QRectF box = boxFor(item);
        w->setGeometry(QRect(QPoint(qRound(box.x()), qRound(box.y())), QSize(qRound(box.width()), qRound(box.height()))));
        // A child added to a parent that is already visible stays hidden until it is shown.
        w->show();
        m_children.emplace_back(w);
    }
}

LoadingWidget::LoadingWidget(DataHolder* dataHolder, QWidget* parent) : QWidget(parent), m_dataHolder(dataHolder)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(1.0);
    m_turn.setDuration(2000);
    // Endless, so showEvent and hideEvent start and stop it; a hidden box then causes no repaints.
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    reloadIcon();
}

void LoadingWidget::reloadIcon() { m_icon = ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_loading.png")); }

void LoadingWidget::showEvent(QShowEvent*) { m_turn.start(); }

void LoadingWidget::hideEvent(QHideEvent*) { m_turn.stop(); }

QRectF LoadingWidget::boxRect() const
{
    QFont f;
    f.setPixelSize(12);
    const QFontMetricsF fm(f);
    // Measured with the same font size and text that paintEvent draws; change one and the other
    // must follow, or the text no longer fits. The 12 pixel icon has 8 pixels on each side.
    const double w = 8 + 12 + 8 + fm.horizontalAdvance(QStringLiteral("加载中...")) + 8;
    const double h = 4 + std::max(12.0, fm.height()) + 4;
    return {QPointF((width() - w) / 2, (height() - h) / 2), QSizeF(w, h)};
}

void LoadingWidget::paintEvent(QPaintEvent*)
{
    const StyleHolder& s = *m_dataHolder->styleHolder;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = boxRect();
    QPen border(s.accentColor);
    border.setWidthF(0.3);
    p.setPen(border);
    p.setBrush(s.bgColor);
    p.drawRoundedRect(box, 2, 2);
    // A second pass lays 5 % of the accent colour over the opaque background.
    QColor tint = s.accentColor;
    tint.setAlphaF(0.05f);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(box, 2, 2);
    const QRectF iconRect(box.left() + 8, box.center().y() - 6, 12, 12);
    if (!m_icon.isNull()) {
        p.save();
        // The origin moves to the icon's centre, so it turns on the spot.
        p.translate(iconRect.center());
        p.rotate(angle());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(-6, -6, 12, 12), m_icon);
        p.restore();
    }
    QFont f;
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(s.accentColor);
    p.drawText(QRectF(iconRect.right() + 8, box.top(), box.right() - iconRect.right() - 8, box.height()),
               Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("加载中..."));
}

MeasureSizeWidget::MeasureSizeWidget(std::function<void(QSize)> onChange, QWidget* child, QWidget* parent)
    : QWidget(parent), m_onChange(std::move(onChange))
{
    setChild(child);
}

void MeasureSizeWidget::setChild(QWidget* child)
{
    m_child = child;
    if (child)
        child->setParent(this);
    // Reports the child's present size, or 0 x 0 when the child is null.
    report();
}

void MeasureSizeWidget::resizeEvent(QResizeEvent*)
{
    if (m_child)
        m_child->setGeometry(rect());
    report();
}

void MeasureSizeWidget::report()
{
    const QSize s = m_child ? m_child->size() : QSize(0, 0);
    // An unchanged size is not reported twice; the size is remembered at once, before the delayed
    // callback runs.
    if (m_oldSize == s)
        return;
    m_oldSize = s;
    // After the current layout pass, as the size is final only then.
    QTimer::singleShot(0, this, [this, s] {
        if (m_onChange)
            m_onChange(s);
    });
}

BulletAnimWidget::BulletAnimWidget(DataHolder* dataHolder, QWidget* parent)
    : QWidget(parent), m_dataHolder(dataHolder), m_gifCtrl(this),
      m_gif(new Gif(Autostart::loop, &m_gifCtrl, QStringLiteral("bullet"),
                    GifImage{PathUtil::getImageNightPathByFileName(QStringLiteral("ic_kline_bullet_anim_up.gif"), false,
                                                                   true),
                             {}},
                    this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_gif->resize(int(kSize), int(kSize));
    m_gif->hide();
    m_flight.setDuration(kFlightMs);
    QEasingCurve easeIn(QEasingCurve::BezierSpline);
    // A cubic ease-in: the bullet starts slowly and gathers speed.
    easeIn.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
    m_flight.setEasingCurve(easeIn);
    connect(&m_flight, &QVariantAnimation::valueChanged, this, [this] {
        m_gif->move(int(m_bulletX - kSize / 2), int(offset()));
    });
    // Emitted only when a flight reaches its end, not on stop(), so restarting in mid-flight does
    // not hide the bullet.
    connect(&m_flight, &QVariantAnimation::finished, this, [this] {
        m_flying = false;
        m_gif->hide();
        // Idle, the layer goes too: a shown transparent layer over the chart would make
        // every overlay frame under it repaint the chart as well.
        hide();
    });
}

double BulletAnimWidget::indexToLocStaticX(int i) const
{
    const DataHolder& h = *m_dataHolder;
    const double r = h.candleRange();
    // Indices count leftwards from the right edge and give the candle's centre: with a width of
    // 400, a range of 8 and no scrolling, index 0 lies at 396 and index 10 at 316.
    return h.chartWidth - (i - h.klineStartIndex) * r - r / 2 + h.scrollRemainder;
}

double BulletAnimWidget::offset() const { return m_flying ? m_flight.currentValue().toDouble() : 0; }

void BulletAnimWidget::execUpAnim() { start(true); }

void BulletAnimWidget::execDownAnim() { start(false); }

void BulletAnimWidget::start(bool up)
{
    const DataHolder& h = *m_dataHolder;
    if (!h.newestBullet)
        return;
    m_isUp = up;
    // Turns the bullet's index from the front of the list into one from the back: of 200 candles,
    // index 199 becomes 0.
    m_bulletX = indexToLocStaticX(int(h.candles.size()) - int(h.newestBullet->candleIndex) - 1);
    const double bottom = h.mainBodyTop + h.mainBodySize.height();
    // Any running flight ends before its start and end values are replaced.
    m_flight.stop();
    m_flight.setStartValue(up ? bottom : 0.0);
    m_flight.setEndValue(up ? 0.0 : bottom);
    m_flying = true;
    m_gif->setRotation(up ? 0 : 180);
    // Put at the starting point before it is shown, so it does not flash where the last flight
    // ended.
    m_gif->move(int(m_bulletX - kSize / 2), int(up ? bottom : 0.0));
    m_gif->show();
    show();
    raise();
    m_flight.start();
    update();
}

} // namespace candlegraph
