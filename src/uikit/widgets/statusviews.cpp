/*
 * Lays out a two-panel row with a draggable divider, measures how long a page stays active, and
 * draws the loading, empty, no-network and logo views. In the row, the divider turns pointer moves
 * into steps that clamp the left width and run the layout again; the panel builders run only when
 * panels are created or replaced, not during a drag. The stay tracker holds a start time while its
 * page is active and hands each finished stay to one shared sink. The plain views come from
 * functions that return a fresh widget tree, so another state means building another tree.
 */
#include "uikit/widgets/statusviews.h"

#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/images.h"
#include "corekit/clock.h"
#include "corekit/logutils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace app {

// ---- ResizablePanelRow ---------------------------------------------------------------

class RowDivider : public QWidget {
public:
    // The row is the parent and so deletes the divider, which keeps m_row valid for as long as the
    // divider receives events.
    explicit RowDivider(ResizablePanelRow* row)
        : QWidget(row), m_row(row)
    {
        setCursor(Qt::SizeHorCursor);
        setFixedWidth(ResizablePanelRow::kDividerWidth);
        SkinMgr::follow(this, [this] { update(); });
    }

protected:
    // The page's ground shows between the panels, in either skin.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), SkinMgr::palette().background);
    }
    // Global coordinates, because the divider itself moves during the drag and positions relative
    // to it would shift along with it.
    void mousePressEvent(QMouseEvent* e) override { m_last = e->globalPosition().x(); e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        const double x = e->globalPosition().x();
        m_row->dragBy(static_cast<int>(x - m_last));
        m_last = x;
    }
    // Fires on each release, even when the width did not change.
    void mouseReleaseEvent(QMouseEvent*) override { emit m_row->resizeEnded(m_row->leftWidth()); }

private:
    ResizablePanelRow* m_row;
    double m_last = 0;
};

// initialLeft is stored as given; the range is applied only in dragBy, so callers pass a value
// already inside it.
ResizablePanelRow::ResizablePanelRow(Builder left, Builder right, int minLeft, int maxLeft, int initialLeft,
                                     bool fullscreen, QWidget* parent)
    : QWidget(parent)
    , m_leftBuilder(std::move(left))
    , m_rightBuilder(std::move(right))
    , m_min(minLeft)
    , m_max(maxLeft)
    , m_left(initialLeft)
    , m_fullscreen(fullscreen)
    , m_divider(new RowDivider(this))
{
    rebuild();
}

// Deletes the old panels at once, so it must not run from inside a handler of either panel. On the
// first call both pointers are null and the deletes do nothing. An empty builder yields a blank
// widget, but a builder that is set must return a widget, since the result is used unchecked.
void ResizablePanelRow::rebuild()
{
    delete m_leftPanel;
    delete m_rightPanel;
    m_leftPanel = m_leftBuilder ? m_leftBuilder(m_left) : new QWidget;
    m_rightPanel = m_rightBuilder ? m_rightBuilder(m_left) : new QWidget;
    m_leftPanel->setParent(this);
    m_rightPanel->setParent(this);
    // setParent() hides a widget, so both need show() again; layoutPanels() then hides the left
    // one if the row is full screen.
    m_leftPanel->show();
    m_rightPanel->show();
    layoutPanels();
}

void ResizablePanelRow::layoutPanels()
{
    if (m_fullscreen) {
        // The left panel keeps its state off stage.
        m_leftPanel->hide();
        m_divider->hide();
        m_rightPanel->setGeometry(rect());
        return;
    }
    m_leftPanel->show();
    m_divider->show();
    // With a row 1000 wide and m_left 440, the divider covers 440 to 446 and the right panel gets
    // the remaining 554. A row narrower than left panel plus divider gives the right panel width
    // 0, not a negative one.
    m_leftPanel->setGeometry(0, 0, m_left, height());
    m_divider->setGeometry(m_left, 0, kDividerWidth, height());
    m_rightPanel->setGeometry(m_left + kDividerWidth, 0, std::max(0, width() - m_left - kDividerWidth), height());
    // Panels made by rebuild() are newer children than the divider and would otherwise stack above
    // it.
    m_divider->raise();
}

void ResizablePanelRow::dragBy(int dx)
{
    // With a range of 440 to 600, a drag of 30 from 590 asks for 620 and gets 600; further drags
    // to the right then change nothing and skip the layout.
    const int next = clampLeft(m_left + dx, m_min, m_max);
    if (next == m_left)
        return;
    m_left = next;
    layoutPanels();
}

void ResizablePanelRow::setFullscreen(bool on)
{
    if (on == m_fullscreen)
        return;
    // m_left is left alone, so leaving full screen brings back the same split.
    m_fullscreen = on;
    layoutPanels();
}

void ResizablePanelRow::setBuilders(Builder left, Builder right)
{
    m_leftBuilder = std::move(left);
    m_rightBuilder = std::move(right);
    rebuild();
}

void ResizablePanelRow::resizeEvent(QResizeEvent*) { layoutPanels(); }

// ---- PageStayTracker -----------------------------------------------------------------

namespace {
// A function-local static is built on first use, so the sink can be set or read at any point of
// startup. The reference lets setSink() assign to it.
PageStayTracker::Sink& staySink()
{
    static PageStayTracker::Sink s;
    return s;
}
} // namespace

void PageStayTracker::setSink(Sink sink) { staySink() = std::move(sink); }

PageStayTracker::PageStayTracker(QString pageName, bool active, QObject* parent)
    : QObject(parent)
    , m_page(std::move(pageName))
    , m_active(active)
{
    if (active)
        m_start = corekit::Clock::now();
}

// Reports a stay still open when the page goes away; after setActive(false) there is none left and
// nothing is sent twice.
PageStayTracker::~PageStayTracker() { stopAndReport(); }

void PageStayTracker::setActive(bool active)
{
    // A repeated setActive(true) must not restart the running stay.
    if (active == m_active)
        return;
    m_active = active;
    if (active)
        m_start = corekit::Clock::now();
    else
        stopAndReport();
}

// An empty m_start means no stay is open. It is cleared before the sink runs, so one stay is
// reported at most once, and without a sink the stay is dropped.
void PageStayTracker::stopAndReport()
{
    if (!m_start)
        return;
    // Whole seconds, cut off: 2900 ms counts as 2. If the clock was set back meanwhile, the
    // negative span is reported as 0.
    const qint64 seconds = m_start->msecsTo(corekit::Clock::now()) / 1000;
    m_start.reset();
    if (staySink())
        staySink()(m_page, std::max<qint64>(0, seconds));
}

// ---- CommonLoadingWidget -------------------------------------------------------------

CommonLoadingWidget::CommonLoadingWidget(QString text, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_turn(new QVariantAnimation(this))
{
    // 0 and 360 degrees look the same, so the endless loop shows no jump at the turn.
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(2000);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_turn->start();
    SkinMgr::follow(this, [this] { update(); });
}

QSize CommonLoadingWidget::sizeHint() const
{
    // The parts match paintEvent(): 9 before the icon, 12 for the icon, 8 between, the text, and 9
    // after it, which is the text width plus 38.
    return {QFontMetrics(FontTable::uiFont(12)).horizontalAdvance(m_text) + 12 + 8 + 16 + 2, 26};
}

void CommonLoadingWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSize s = sizeHint();
    // The chip keeps its hinted size and is centred, however large a layout makes the widget.
    const QRectF box(QPointF((width() - s.width()) / 2.0, (height() - s.height()) / 2.0), QSizeF(s));
    paintBox(p, box, boxlooks::loadingChipBase);
    paintBox(p, box, boxlooks::loadingChipTint);
    const QRectF icon(box.left() + 9, box.center().y() - 6, 12, 12);
    p.save();
    // Moving the origin to the icon's centre and back makes it turn in place; restore() then keeps
    // the text upright.
    p.translate(icon.center());
    p.rotate(m_turn->currentValue().toReal());
    p.translate(-icon.center());
    p.drawImage(icon, QImage(QStringLiteral(":/assets/images/ic_kline_loading.png")));
    p.restore();
    p.setFont(FontTable::uiFont(12));
    p.setPen(SkinMgr::primary());
    p.drawText(QRectF(icon.right() + 8, box.top(), box.right() - icon.right() - 8, box.height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

// ---- simple views --------------------------------------------------------------------

namespace {

// Colours the text through the palette with the value the caller read from the skin when building
// the view.
QLabel* textLabel(const QString& text, double px, int weight, QColor color)
{
    auto* l = new QLabel(text);
    l->setFont(FontTable::uiFont(px, weight));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QWidget* emptyView(int gap, double px, int weight, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->setAlignment(Qt::AlignCenter);
    MyImage::Options o;
    o.size = QSize(180, 180);
    col->addWidget(MyImage::asset(SkinMgr::isDark() ? QStringLiteral("assets/image/dark_new_loadmore.png")
                                                    : QStringLiteral("assets/image/new_loadmore.png"), o),
                   0, Qt::AlignHCenter);
    col->addSpacing(gap);
    col->addWidget(textLabel(QStringLiteral("暂无数据"), px, weight, SkinMgr::onSurface()));
    return w;
}

class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent = nullptr) : QWidget(parent)
    {
        // The 28 px arc starts 19 px down and ends at 47, so 19 px also remain below it.
        setFixedSize(36, 36 + 30);
        auto* a = new QVariantAnimation(this);
        a->setStartValue(0);
        a->setEndValue(360);
        a->setDuration(1000);
        a->setLoopCount(-1);
        connect(a, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { m_a = v.toInt(); update(); });
        a->start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(SkinMgr::primary(), 4, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, counterclockwise, so the minus sign turns it
        // clockwise. At m_a = 90 the start is -1440 and the span 4320, which leaves a quarter
        // open.
        p.drawArc(QRectF(4, 15 + 4, 28, 28), -m_a * 16, 270 * 16);
    }

private:
    int m_a = 0;
};

} // namespace

QWidget* LoadBottom::renderBottom(bool loading, QWidget* parent)
{
    if (loading) {
        auto* w = new QWidget(parent);
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new Spinner, 0, Qt::AlignCenter);
        return w;
    }
    return emptyView(8, 15, 600, parent);
}

QWidget* LoadBottom::noDataWidget(QWidget* parent) { return emptyView(16, 14, 400, parent); }

// Without a title the default text stands in; without a detail both its line and its spacing are
// left out.
QWidget* noNetworkUI(std::function<void()> retry, std::optional<QString> title, std::optional<QString> detail, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->setAlignment(Qt::AlignCenter);
    MyImage::Options o;
    o.size = QSize(80, 80);
    col->addWidget(MyImage::asset(QStringLiteral("assets/image/no_net.png"), o), 0, Qt::AlignHCenter);
    col->addSpacing(8);
    col->addWidget(textLabel(title.value_or(QStringLiteral("网络不给力")), 14, 400, SkinMgr::onSurfaceLow()));
    if (detail) {
        col->addSpacing(8);
        QColor c = SkinMgr::onSurfaceLow();
        // Scales the skin's own alpha instead of replacing it: 0.5 becomes 0.4.
        c.setAlphaF(c.alphaF() * 0.8);
        auto* d = textLabel(*detail, 12, 400, c);
        d->setWordWrap(true);
        d->setContentsMargins(32, 0, 32, 0);
        col->addWidget(d);
    }
    col->addSpacing(20);
    auto* text = textLabel(QStringLiteral("刷新重试"), 14, 400, SkinMgr::primary());
    HoverLightContainer::Options bo;
    bo.width = 100;
    bo.height = 34;
    bo.normalColor = SkinMgr::onPrimary();
    QColor hover = SkinMgr::onPrimary();
    hover.setAlphaF(hover.alphaF() * 0.5);
    bo.hoverColor = hover;
    bo.onTap = std::move(retry);
    auto* button = new HoverLightContainer(text, bo);
    button->setObjectName(QStringLiteral("retry"));
    col->addWidget(button, 0, Qt::AlignHCenter);
    return w;
}

QWidget* appLogoWithPlusBadge(int size, bool horizontal, bool showBadge, bool isPlusMember, int spacing, QWidget* parent)
{
    auto* logo = new TintedSvgIcon(QStringLiteral("assets/svg/logo_svg.svg"), Qt::transparent, QSize(size, size));
    logo->setColor(QColor()); // untinted
    auto* w = new QWidget(parent);
    // The two layout classes are siblings, so the conditional needs one side cast to their common
    // base.
    QBoxLayout* l = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(w)) : new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(logo, 0, Qt::AlignCenter);
    // Without the badge the horizontal form also ends here, with the logo alone and no wordmark.
    if (!showBadge)
        return w;
    l->addSpacing(spacing);
    if (horizontal) {
        MyImage::Options o;
        o.size = QSize(91, 21);
        l->addWidget(MyImage::asset(QStringLiteral("assets/image/quvio_logo02.png"), o), 0, Qt::AlignCenter);
        l->addSpacing(4);
    }
    const QString badge = isPlusMember ? QStringLiteral("assets/svg/plus01.svg")
                                       : (SkinMgr::isDark() ? QStringLiteral("assets/svg/dark_plus.svg") : QStringLiteral("assets/svg/plus.svg"));
    // Keeps the badge at 40 to 16 and rounds to the nearest pixel: size 24 gives 9.6, so 10.
    auto* b = new TintedSvgIcon(badge, QColor(), QSize(size, static_cast<int>(size * 16.0 / 40.0 + 0.5)));
    b->setObjectName(QStringLiteral("plusBadge"));
    l->addWidget(b, 0, Qt::AlignCenter);
    return w;
}

} // namespace app
