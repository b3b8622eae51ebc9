/*
 * Shows the pinned news slides as a horizontally scrolling strip of coloured chips and, in the
 * mini window, adds an arrow that drops down a three-column grid of the same slides. Slides come
 * from NewsTopSlideMag, first its current list and then its listener and request callbacks, and a
 * change of list goes through showSlides() to rebuild(), which recreates the chips and the menu
 * from scratch. Taps from either view end in _onTapItem(), which resolves the address, records a
 * usage event and opens the web view. The arrow is painted from an event filter using m_angle,
 * which setOpen() animates, so rebuild() has to reset the menu, open flag and angle together.
 */
#include "app/newsview/newstopslidelist.h"

#include "app/account/openwebviewmag.h"
#include "app/core/collectdatamag.h"
#include "app/core/windowutil.h"
#include "app/news/modelutiles.h"
#include "corekit/json.h"
#include "uikit/controls/expandablemenu.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace app {

// The table is built on the first call and lives until the program ends, so references into it
// stay valid.
const std::array<NewsTopSlideColor, 10>& NewsTopSlideColor::table()
{
    static const std::array<NewsTopSlideColor, 10> t{{
        {"#FDF5DD", "#E59900", "#403F38", "#D49B31"},
        {"#F1F5FF", "#5073CC", "#24272F", "#5073CC"},
        {"#FFF4F5", "#D83A4A", "#3B2F31", "#F1193A"},
        {"#FFF7F4", "#FF594D", "#403E3D", "#E55045"},
        {"#FFF8E8", "#815723", "#403E3A", "#CB9048"},
        {"#EBF9F2", "#00A357", "#324039", "#00A357"},
        {"#F1F3FF", "#4C5BDB", "#272637", "#5F6BDB"},
        {"#EBF7FF", "#3591D2", "#2D343A", "#3581B8"},
        {"#E7F8F9", "#0DAD99", "#2D3837", "#109382"},
        {"#FFF3EB", "#D87213", "#403C3A", "#DC7516"},
    }};
    return t;
}

// The colour string is converted on each call. fromRgba keeps the alpha channel, which the QColor
// constructor taking a QRgb would drop.
QColor NewsTopSlideColor::background(bool dark) const
{
    return QColor::fromRgba(NewsTopSlideMag::toColor(dark ? darkBackground : lightBackground));
}

QColor NewsTopSlideColor::text(bool dark) const { return QColor::fromRgba(NewsTopSlideMag::toColor(dark ? darkText : lightText)); }

namespace {

// A badge made only of spaces counts as none, so neither the width calculation nor the painting
// makes room for an empty pill.
bool hasBadge(const NewsTopSlideModel& s) { return !s.badge.trimmed().isEmpty(); }

QFont slideChipFont() { return FontTable::uiFont(13, 500); }
QFont badgeFont() { return FontTable::uiFont(10, 500); }

// A slide chip: the title on its colour, then the badge in a red pill.
class SlideChip : public QWidget {
public:
    // The title is elided once, and the fixed width follows from the shortened text. A title 60
    // wide with badge text 20 wide gives 10 + 60 + 10, plus 20 + 8 + 4 for the pill and its gap,
    // 112 in all. paintEvent() repeats these numbers, so the two must change together.
    SlideChip(NewsTopSlideModel slide, int index, int maxTitleWidth, std::function<void()> onTap, QWidget* parent = nullptr)
        : QWidget(parent), m_slide(std::move(slide)), m_index(index), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("slideChip"));
        setCursor(Qt::PointingHandCursor);
        const QFontMetrics fm(slideChipFont());
        m_title = fm.elidedText(m_slide.title, Qt::ElideRight, maxTitleWidth);
        int w = 10 + fm.horizontalAdvance(m_title) + 10;
        if (hasBadge(m_slide))
            w += QFontMetrics(badgeFont()).horizontalAdvance(m_slide.badge) + 8 + 4;
        setFixedSize(w, 28);
        // The accessible name joins the shortened title and the badge with a bar, for example
        // "Title|New".
        setAccessibleName(m_title + (hasBadge(m_slide) ? QLatin1Char('|') + m_slide.badge : QString()));
    }
    [[nodiscard]] bool showsBadge() const { return hasBadge(m_slide); }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The release must still be inside the chip, so pressing, dragging off and letting go
        // cancels the tap.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap)
            m_onTap();
    }
    void enterEvent(QEnterEvent*) override
    {
        m_hover = true;
        update();
    }
    void leaveEvent(QEvent*) override
    {
        m_hover = false;
        update();
    }
    // The skin is read at paint time, so a theme change needs only a repaint and not a new chip.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = SkinMgr::isDark();
        const NewsTopSlideColor& c = NewsTopSlideColor::at(m_index);
        QColor bg = c.background(dark);
        // A factor of 104 divides the colour's brightness by 1.04, a slight darkening while the
        // pointer is over the chip.
        if (m_hover)
            bg = bg.darker(104);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 4, 4);
        p.fillPath(path, bg);
        p.setFont(slideChipFont());
        p.setPen(c.text(dark));
        const int tw = QFontMetrics(slideChipFont()).horizontalAdvance(m_title);
        // One spare pixel beyond the measured advance keeps the last glyph from being clipped.
        p.drawText(QRect(10, 0, tw + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, m_title);
        if (hasBadge(m_slide)) {
            const int bw = QFontMetrics(badgeFont()).horizontalAdvance(m_slide.badge) + 8;
            // The pill starts 4 after the title. With a title of 60 and a pill of 28 it spans 74
            // to 102, which leaves the same margin of 10 on the right of a chip 112 wide.
            const QRectF pill(10 + tw + 4, (height() - 14) / 2.0, bw, 14);
            QPainterPath pp;
            pp.addRoundedRect(pill, 7, 7);
            p.fillPath(pp, QColor::fromRgba(0xFFE55D61));
            p.setFont(badgeFont());
            p.setPen(Qt::white);
            p.drawText(pill, Qt::AlignCenter, m_slide.badge);
        }
    }

private:
    NewsTopSlideModel m_slide;
    int m_index;
    QString m_title;
    std::function<void()> m_onTap;
    bool m_hover = false;
};

// A grid cell: the chip's background, the title centred, the badge over the top right corner.
class GridCell : public QWidget {
public:
    GridCell(NewsTopSlideModel slide, int index, std::function<void()> onTap, QWidget* parent = nullptr)
        : QWidget(parent), m_slide(std::move(slide)), m_index(index), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("slideCell"));
        setCursor(Qt::PointingHandCursor);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return qRound(w / 2.8); }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && m_onTap)
            m_onTap();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = SkinMgr::isDark();
        const NewsTopSlideColor& c = NewsTopSlideColor::at(m_index);
        // The coloured face leaves 6 free at the top and 4 at the right, so the badge can stick
        // out over the corner while staying inside the widget. A cell of 122 by 50 gets a face of
        // 118 by 44.
        const QRectF cell = QRectF(rect()).adjusted(0, 6, -4, 0);
        QPainterPath path;
        path.addRoundedRect(cell, 6, 6);
        p.fillPath(path, c.background(dark));
        const QFont f = FontTable::uiFont(15, 500);
        p.setFont(f);
        p.setPen(c.text(dark));
        // Elided to the face width less 12, so at least about 6 stays clear on either side of the
        // centred title.
        p.drawText(cell, Qt::AlignCenter, QFontMetrics(f).elidedText(m_slide.title, Qt::ElideRight, int(cell.width()) - 12));
        if (hasBadge(m_slide)) {
            const int bw = QFontMetrics(badgeFont()).horizontalAdvance(m_slide.badge) + 8;
            // Aligned to the widget's right edge and top rather than to the face, so the pill
            // reaches 4 past the face and overlaps its top by 8.
            const QRectF pill(width() - bw, 0, bw, 14);
            QPainterPath pp;
            pp.addRoundedRect(pill, 7, 7);
            p.fillPath(pp, QColor::fromRgba(0xFFE14454));
            p.setFont(badgeFont());
            p.setPen(Qt::white);
            p.drawText(pill, Qt::AlignCenter, m_slide.badge);
        }
    }

private:
    NewsTopSlideModel m_slide;
    int m_index;
    std::function<void()> m_onTap;
};

} // namespace

// Lays the slides out in rows of three inside a scroll area whose height is fixed up front: the
// full content if it fits, otherwise the space that maxHeight allows.
_HotSlideGridPanel::_HotSlideGridPanel(QList<NewsTopSlideModel> slides, std::function<void(const NewsTopSlideModel&)> onTap,
                                       int maxHeight, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("hotSlideGrid"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* body = new QWidget;
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    // The panel width of 414 loses 24 to the outer margins and 24 to the two gaps, leaving 366, or
    // 122 per cell. The height is 122 / 2.8 rounded to 44, plus the 6 that GridCell leaves above
    // its face.
    const int cellW = (414 - 24 - 24) / 3;
    const int cellH = qRound(cellW / 2.8) + 6;
    for (int i = 0; i < slides.size(); ++i) {
        const NewsTopSlideModel s = slides.at(i);
        // The slide is captured by value, so the cell does not depend on the list that was passed
        // in.
        auto* cell = new GridCell(s, i, [onTap, s] { onTap(s); });
        cell->setFixedSize(cellW, cellH);
        grid->addWidget(cell, i / 3, i % 3);
    }
    scroll->setWidget(body);
    outer->addWidget(scroll);
    // Rounds up to whole rows: 7 slides give 3 rows, needing 3 * 50 + 2 * 12 = 174. With a
    // maxHeight of 150 the area is held to 126, the other 24 being the margins, and the rest
    // scrolls.
    const int rows = (slides.size() + 2) / 3;
    const int need = rows * cellH + std::max(0, rows - 1) * 12;
    scroll->setFixedHeight(std::min(need, std::max(0, maxHeight - 24)));
    setFixedWidth(414);
}

// The scroll area, the animation and the layout must exist before the slide callbacks are
// registered, since rebuild() uses all three.
NewsTopSlideList::NewsTopSlideList(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("newsTopSlideList"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Qt runs the filter installed last first, so this one sees wheel events before the scroll
    // area's own filter on the viewport.
    m_scroll->viewport()->installEventFilter(this);
    row->addWidget(m_scroll, 1);
    m_turn = new QVariantAnimation(this);
    m_turn->setDuration(kArrowTurnMs);
    // Each step stores the angle that the arrow's paint filter reads, then asks the menu to
    // repaint.
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_angle = v.toDouble();
        if (m_menu)
            m_menu->update();
        update();
    });

    NewsTopSlideMag& mag = NewsTopSlideMag::instance();
    // Starts from the list already held, so the strip can be filled before the request answers.
    m_slides = mag.slides();
    mag.addSlideListener(this, [this](const QList<NewsTopSlideModel>& l) { showSlides(l); });
    mag.requestTopSlides(this, [this](const QList<NewsTopSlideModel>& l) { showSlides(l); });
    rebuild();
}

// The listener captures this and is held by a singleton, so it must be removed before the list is
// gone.
NewsTopSlideList::~NewsTopSlideList() { NewsTopSlideMag::instance().removeSlideListener(this); }

void NewsTopSlideList::showSlides(const QList<NewsTopSlideModel>& slides)
{
    m_slides = slides;
    rebuild();
}

QList<QWidget*> NewsTopSlideList::chips() const
{
    return m_row ? m_row->findChildren<QWidget*>(QStringLiteral("slideChip")) : QList<QWidget*>{};
}

// Recreates everything from m_slides, the window mode and the current width. The old menu goes
// first, with the animation stopped and the angle at 0, so a new arrow starts closed instead of
// inheriting a half-finished turn.
void NewsTopSlideList::rebuild()
{
    const bool mini = WindowUtil::instance().isMiniWindow();
    if (m_menu) {
        delete m_menu;
        m_menu = nullptr;
        m_open = false;
        m_turn->stop();
        m_angle = 0;
    }
    if (m_slides.isEmpty()) {
        // takeWidget() hands ownership back to the caller, so the old row has to be deleted here.
        // m_row is cleared with it, which makes chips() return an empty list.
        delete m_scroll->takeWidget();
        m_row = nullptr;
        setFixedHeight(0);
        return;
    }
    setFixedHeight(mini ? kMiniHeight : kWideHeight);
    const int windowWidth = window() ? window()->width() : width();
    // A title may take 42 percent of the window width but is never limited below 40: a window of
    // 1000 allows 420.
    const int maxTitle = std::max(40, int(windowWidth * 0.42));
    auto* rowWidget = new QWidget;
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->setAlignment(Qt::AlignVCenter);
    for (int i = 0; i < m_slides.size(); ++i) {
        const NewsTopSlideModel s = m_slides.at(i);
        row->addWidget(new SlideChip(s, i, maxTitle, [this, s] { _onTapItem(s); }));
    }
    row->addStretch(1);
    rowWidget->setFixedHeight(mini ? kMiniHeight : kWideHeight);
    delete m_scroll->takeWidget();
    m_scroll->setWidget(rowWidget);
    // The row keeps the width of its own content, so a long strip can run past the viewport and be
    // scrolled.
    m_scroll->setWidgetResizable(false);
    rowWidget->adjustSize();
    m_row = rowWidget;

    if (mini) {
        static_cast<QHBoxLayout*>(layout())->setContentsMargins(0, 0, 0, 0);
        ExpandableMenu::Options o;
        o.showArrow = false;
        o.keepTitleHighlighted = false;
        o.menuWidth = 414;
        // 414 to the left of the trigger, kept inside the window.
        o.menuOffsetX = -std::min(414, std::max(0, width() - 30));
        o.onExpandChanged = [this](bool open) { setOpen(open); };
        auto* arrow = new QWidget;
        arrow->setFixedSize(24, 24);
        // The arrow is only a picture; clicks fall through it to the menu that holds it.
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        o.titleWidget = arrow;
        // The grid may use up to 70 percent of the window height, so 900 allows 630. The menu and
        // the panel get the same limit.
        const int maxH = int((window() ? window()->height() : 600) * 0.7);
        o.maxMenuHeight = maxH;
        m_menu = new ExpandableMenu(
            QString(),
            [this, maxH](ExpandableMenu::SelectItem) -> QWidget* {
                return new _HotSlideGridPanel(m_slides, [this](const NewsTopSlideModel& s) { _onTapItem(s); }, maxH);
            },
            o, this);
        m_menu->setObjectName(QStringLiteral("slideGridMenu"));
        m_menu->setFixedSize(24, 24);
        // The menu is positioned by hand, outside the layout: 24 wide and 6 from the right edge.
        // The right margin of 36 set below keeps the chips out from under it, with a further gap
        // of 6.
        m_menu->move(width() - 30, 8);
        m_menu->show();
        static_cast<QHBoxLayout*>(layout())->setContentsMargins(0, 0, 36, 0);
        arrow->installEventFilter(this);
        // The event filter recognises the arrow by this property, so no pointer to it has to be
        // kept and reset on each rebuild.
        arrow->setProperty("slideArrow", true);
    } else {
        static_cast<QHBoxLayout*>(layout())->setContentsMargins(0, 0, 0, 0);
    }
}

// Starts from the current angle, so reversing halfway does not make the arrow jump: closing at 120
// degrees turns from 120 back to 0. A repeated call with the same state returns early and leaves a
// running turn alone.
void NewsTopSlideList::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    m_turn->stop();
    m_turn->setStartValue(m_angle);
    m_turn->setEndValue(open ? 180.0 : 0.0);
    m_turn->start();
}

// Turns a slide's raw link into an address the web view can open, or nothing when it is blank. For
// a mini program link, "?path=pages/a&id=3" after the prefix becomes "pages/a?id=3", which is then
// placed behind the mini program page as its "#" fragment. Links that already start with "https"
// and lack the prefix pass through unchanged.
std::optional<QString> NewsTopSlideList::redirectAddress(const QString& raw)
{
    QString url = raw.trimmed();
    if (url.isEmpty())
        return std::nullopt;
    const QString prefix = NewsUrls::miniProgramLinkPrefix();
    if (url.startsWith(prefix)) {
        const QString marker = prefix + QStringLiteral("?path=");
        if (const qsizetype at = url.indexOf(marker); at >= 0)
            url.remove(at, marker.size());
        // Only the first "&" becomes "?": once the marker is gone, it is the one that separates
        // the path from its parameters. Later ones still separate parameters.
        if (const qsizetype amp = url.indexOf(QLatin1Char('&')); amp >= 0)
            url[amp] = QLatin1Char('?');
    }
    if (!url.startsWith(QStringLiteral("https")))
        url = NewsUrls::miniProgramPage() + QLatin1Char('#') + url;
    return url;
}

// Slides without a usable address do nothing and record nothing. The usage event carries the
// resolved address, not the raw one.
void NewsTopSlideList::_onTapItem(const NewsTopSlideModel& slide)
{
    if (!slide.hasRedirectUrl())
        return;
    const std::optional<QString> url = redirectAddress(slide.webRedirectUrl);
    if (!url)
        return;
    UsageEventArgs a;
    a.mn = QStringLiteral("快讯置顶");
    a.opo = QStringLiteral("小彩块");
    ordered_json opp = ordered_json::object();
    opp["id"] = slide.id;
    opp["url"] = url->toStdString();
    // The details are sent as a JSON string holding serialized JSON, not as a nested object.
    a.opp = ordered_json(corekit::dumpJson(opp).toStdString());
    CollectDataMag::instance().addEventData(QStringLiteral("1"), QStringLiteral("快讯页"), a);
    OpenWebViewMag::instance().launchQuvioWebView(slide.title, *url);
}

void NewsTopSlideList::resizeEvent(QResizeEvent* e)
{
    // The drop-down's offset depends on where the trigger stands.
    if (m_menu && e->oldSize().width() != width())
        rebuild();
}

// Handles two watched objects: wheel events on the strip's viewport and paint events on the arrow.
// Returning true stops Qt from passing the event on to the object itself.
bool NewsTopSlideList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        const auto* w = static_cast<QWheelEvent*>(event);
        // Qt counts a turn away from the user as positive; the strip moves on, to its later
        // slides, when the wheel turns towards the user, as a page moves down.
        const int dy = -(w->pixelDelta().y() != 0 ? w->pixelDelta().y() : w->angleDelta().y());
        if (dy == 0)
            return false;
        QScrollBar* bar = m_scroll->horizontalScrollBar();
        bar->setValue(std::clamp(bar->value() + 2 * dy, bar->minimum(), bar->maximum()));
        return true;
    }
    if (event->type() == QEvent::Paint && watched->property("slideArrow").toBool()) {
        auto* arrow = static_cast<QWidget*>(watched);
        QPainter p(arrow);
        p.setRenderHint(QPainter::Antialiasing);
        // Moving the origin to the centre of the 24 by 24 widget makes the arrow turn in place;
        // the image is then drawn from -12 to 12 around it.
        p.translate(12, 12);
        p.rotate(m_angle);
        QSvgRenderer svg(SkinMgr::isDark() ? QStringLiteral(":/assets/dark/dark_svg_24_arrow01.svg")
                                           : QStringLiteral(":/assets/svg/svg_24_arrow01.svg"));
        svg.render(&p, QRectF(-12, -12, 24, 24));
        return true;
    }
    return false;
}

} // namespace app
