/*
 * Draws the float window and keeps its list of news cards in step with SubNewsMag. A change there
 * reaches onNewsChanged(), which decides whether the latest item is highlighted and calls
 * rebuild(); that makes the cards anew for the present viewport, asking fitCard() for a picture
 * scale where no cached fit applies. Changes of size, colour mode or membership lead to the same
 * rebuild(). The page around the list paints the background, places the title bar and the resize
 * layer, and replaces the whole list when the skin turns dark or light.
 */
#include "app/windows/subwindowpage.h"

#include "app/account/userinfomag.h"
#include "app/newsview/newsitem.h"
#include "app/newsview/newsitemviews.h"
#include "app/windows/subnewsmag.h"
#include "app/windows/subtomainchannel.h"
#include "app/windows/subwindowcollapse.h"
#include "app/windows/subwindowgradients.h"
#include "app/windows/subwindowrecords.h"
#include "app/windows/subwindowresizelayer.h"
#include "app/windows/subwindowtitlebar.h"
#include "corekit/console.h"
#include "corekit/logutils.h"
#include "uikit/skinmgr.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace app {
namespace {

namespace grad = subwindowgradients;

constexpr int kCardLeft = 12;
constexpr int kCardTop = 8;
constexpr int kCardRight = 12;

// A picture is never drawn below this share of its own size.
constexpr double kMinPictureScale = 0.15;

// Card colour mode has a one pixel border on each side, and the row moves in by as much.
int cardInset() { return SubWindowAppearance::instance().cardColorMode() ? 1 : 0; }
// A card 300 wide leaves 300 - 12 - 12 = 276 for its row, or 274 in card colour mode; the floor of
// 1 keeps the width positive in a very narrow view.
int rowWidthIn(int cardWidth) { return std::max(1, cardWidth - kCardLeft - kCardRight - 2 * cardInset()); }

// Measuring and showing both take their options from here. An option that changes the height must
// be set here, or the measured height would no longer be that of the card shown.
NewsItem::Options rowOptions(int cardWidth, double pictureScale)
{
    NewsItem::Options o;
    o.itemType = NewsItemType::eFloatNews;
    o.skipAnimation = true;
    o.isVoicing = false;
    o.liveComments = false;
    o.width = rowWidthIn(cardWidth);
    o.pictureScale = pictureScale;
    return o;
}

// The record with its pictures' addresses emptied: a row made only to be measured loads nothing
// and lays out the same.
NewsModelPtr measuringCopy(const NewsModel& item)
{
    auto copy = std::make_shared<NewsModel>(item);
    copy->picUrl.clear();
    copy->advImageUrl.clear();
    if (copy->remarkList)
        for (RemarkModel& r : *copy->remarkList)
            for (QString& pic : r.pics)
                pic.clear();
    return copy;
}

// A NaN opacity comes out as 1.0, so the page is then painted opaque.
double pageOpacity() { return SubWindowDefaultSize::clampBackgroundOpacity(SubWindowAppearance::instance().backgroundOpacity()); }

// One news card: the style's border and fill gradients (card colour mode) around the row.
class SubWindowNewsCard : public QWidget {
public:
    SubWindowNewsCard(const NewsModelPtr& item, bool history, int width, double pictureScale,
                      std::function<void()> onEntered, QWidget* parent)
        : QWidget(parent), m_style(subWindowNewsCardStyleOf(*item)), m_colored(SubWindowAppearance::instance().cardColorMode())
    {
        setObjectName(QStringLiteral("subNewsCard"));
        setAttribute(Qt::WA_StyledBackground, false);
        const int inset = cardInset();
        NewsItem::Options o = rowOptions(width, pictureScale);
        // A history row stands still and gets no callback; a new one slides in and reports the end
        // of its entry through onEntered.
        o.skipAnimation = history;
        if (!history)
            o.onSlideInDone = [onEntered = std::move(onEntered)](bool) {
                if (onEntered)
                    onEntered();
            };
        m_row = new NewsItem(item, o, this);
        m_row->setObjectName(QStringLiteral("subNewsRow"));
        const int rowH = m_row->rowHeight();
        m_row->setGeometry(kCardLeft + inset, kCardTop + inset, o.width, rowH);
        // The same sum as in heightAt(): a row of 100 gives a card of 108, or 110 in card colour
        // mode. If the two differ, the fit is worked out for another height than the one shown.
        setFixedHeight(kCardTop + rowH + 2 * inset);
    }
    [[nodiscard]] SubWindowNewsCardStyle style() const { return m_style; }

    // The height a card of `row` takes, its pictures at `scale`.
    static int heightAt(const NewsModelPtr& row, int width, double scale)
    {
        // The probe has no parent and lives for this call alone; nothing of it is shown.
        const NewsItem probe(row, rowOptions(width, scale));
        return kCardTop + 2 * cardInset() + probe.rowHeight();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_colored)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = SkinMgr::isDark();
        const double m = grad::borderOpacityMultiplierFromBgOpacity(SubWindowAppearance::instance().backgroundOpacity());
        // The box reaches the widget's lower edge, so the gap between two cards is just the top
        // margin of the lower one.
        const QRectF outer(kCardLeft, kCardTop, width() - kCardLeft - kCardRight, height() - kCardTop);
        QPainterPath border;
        border.addRoundedRect(outer, 12, 12);
        p.fillPath(border, grad::cardBorder(dark, m_style, m).over(outer));
        // The border is a filled shape, not a stroke: the fill goes over it one pixel further in,
        // with the radius reduced from 12 to 11 so that the ring keeps its width in the corners.
        const QRectF inner = outer.adjusted(1, 1, -1, -1);
        QPainterPath fill;
        fill.addRoundedRect(inner, 11, 11);
        p.fillPath(fill, grad::cardFill(dark, m_style, m).over(inner));
    }

private:
    SubWindowNewsCardStyle m_style;
    bool m_colored;
    NewsItem* m_row = nullptr;
};

} // namespace

// Finds the largest picture scale at which the card is no taller than room, by measuring real rows
// and halving the range between a scale that fits and one that does not. This relies on the height
// not shrinking as the scale grows.
SubWindowNewsView::Fit SubWindowNewsView::fitCard(const NewsModel& item, int width, int room)
{
    Fit fit;
    const NewsModelPtr probe = measuringCopy(item);
    fit.natural = SubWindowNewsCard::heightAt(probe, width, 1.0);
    // A card that fits as it is costs one measurement; least stays at -1, which fitsChangeAt()
    // reads as not worked out.
    if (fit.natural <= room)
        return fit;
    fit.least = SubWindowNewsCard::heightAt(probe, width, kMinPictureScale);
    // A card that cannot be whole even with the least pictures (its text is taller than the
    // room) keeps them at their own size: the list scrolls through it.
    if (fit.least > room)
        return fit;
    // fits is a scale already measured as fitting and over one measured as too tall. The first try
    // is (0.15 + 1.0) / 2 = 0.575; after seven halvings the range is 0.85 / 128, under 0.01.
    // Returning fits and not the middle ensures that the result was itself measured to fit.
    double fits = kMinPictureScale;
    double over = 1.0;
    for (int i = 0; i < 7; ++i) {
        const double mid = (fits + over) / 2;
        (SubWindowNewsCard::heightAt(probe, width, mid) <= room ? fits : over) = mid;
    }
    fit.scale = fits;
    return fit;
}

QString SubWindowNewsView::fitKey(const NewsModel& item)
{
    // What sets a card's height besides the width and the room.
    const size_t texts = qHashMulti(0, item.title, item.content, item.articl.value_or(QString()),
                                    item.groupArticl.value_or(QString()), item.tag, item.hot, item.vipTitle, item.vipDesc);
    // -1 sets an item without a remark list apart from one with an empty list.
    const qsizetype remarks = item.remarkList ? item.remarkList->size() : -1;
    return QStringLiteral("%1|%2|%3|%4").arg(calcNewsId(item)).arg(int(item.newsType)).arg(remarks).arg(texts);
}

// Gives 1.0 for a row that is not shown, and also for one without a stored fit, since a default
// Fit has that scale.
double SubWindowNewsView::pictureScaleOf(const QString& rowId) const
{
    for (int i = 0; i < m_items.size() && i < m_cards.size(); ++i)
        if (m_items.at(i) && calcNewsId(*m_items.at(i)) == rowId)
            return m_fits.value(fitKey(*m_items.at(i))).scale;
    return 1.0;
}

// Tells whether another height can alter a card, to spare a rebuild when it cannot. A reduced card
// may always grow or shrink. A card at its own size matters only if it is taller than the new room
// and smaller pictures would help: with natural 500 and least 500 nothing is gained at room 400,
// while with natural 300 a change from 400 to 350 leaves it whole.
bool SubWindowNewsView::fitsChangeAt(int room) const
{
    for (const Fit& f : m_fits)
        if (f.scale < 1.0 || (f.natural > room && (f.least < 0 || f.least < f.natural)))
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------

SubWindowNewsView::SubWindowNewsView(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("subNewsView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The wheel scrolls; a bar would cover the cards' right margin.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body follows the viewport's width, so there is nothing to scroll sideways.
    setWidgetResizable(true);
    m_body = new QWidget;
    m_body->setAutoFillBackground(false);
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(0, 0, 0, 5);
    m_column->setSpacing(0);
    // The stretch stays last, as rebuild() inserts the cards before it; it takes up the spare
    // height and keeps a short list at the top.
    m_column->addStretch(1);
    setWidget(m_body);
    // setWidget turns filling on; the cards lie on the page's gradient.
    m_body->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);

    // Everything cached at this point counts as seen and will not slide in. No cards are made yet:
    // m_builtWidth is still -1, so the first resize event finds a mismatch and schedules the
    // rebuild.
    m_items = SubNewsMag::instance().newsCache();
    for (const NewsModelPtr& n : std::as_const(m_items))
        m_seen.insert(calcNewsId(*n));
    corekit::Console::info(QStringLiteral("子窗口新闻视图初始化快讯数量: %1").arg(m_items.size()));
    QPointer<SubWindowNewsView> self(this);
    m_listener = SubNewsMag::instance().addListener([self](const NewsModelPtr& latest) {
        if (self)
            self->onNewsChanged(latest);
    });
    // The mode changes the inset and with it row widths and heights, so the cards must be made
    // again; a new opacity changes colours alone and needs just a repaint.
    connect(&SubWindowAppearance::instance(), &SubWindowAppearance::cardColorModeChanged, this, [this] { rebuild(); });
    connect(&SubWindowAppearance::instance(), &SubWindowAppearance::backgroundOpacityChanged, this,
            [this] { m_body->update(); for (QWidget* c : std::as_const(m_cards)) c->update(); });
    connect(&UserInfoMag::instance(), &UserInfoMag::membershipChanged, this, [this] {
        // Membership is not part of fitKey(), and rebuild() drops the fits only for a new width,
        // room or inset, so without this the old heights would be used again.
        m_fits.clear(); // a lock opens or closes
        rebuild();
    });
}

SubWindowNewsView::~SubWindowNewsView() { SubNewsMag::instance().removeListener(m_listener); }

QString SubWindowNewsView::calcNewsId(const NewsModel& item)
{
    if (!item.id.isEmpty())
        return item.id;
    return item.sourceTime.toString(Qt::ISODateWithMs);
}

// A new width always counts, because rows are laid out for one width. A new height counts only
// when it could change some card's fit.
bool SubWindowNewsView::needsRebuild() const
{
    if (viewport()->width() != m_builtWidth)
        return true;
    const int room = viewport()->height();
    return room != m_builtRoom && fitsChangeAt(room);
}

// A row slides in only if it is the highlighted one and has not been seen; all others are history.
bool SubWindowNewsView::isHistoryRow(const QString& rowId) const
{
    return m_seen.contains(rowId) || !m_highlighted || *m_highlighted != rowId;
}

// Takes the whole list from the cache again; latest only decides the highlight. Null means a
// refresh without a new item: the highlight ends and the scroll position is not reset.
void SubWindowNewsView::onNewsChanged(const NewsModelPtr& latest)
{
    m_items = SubNewsMag::instance().newsCache();
    if (!latest) {
        m_highlighted.reset();
    } else {
        const QString id = calcNewsId(*latest);
        // The highlighted id stays out of m_seen until its card reports the end of the entry, or a
        // resize cuts it short. An item with another action, or one seen before, is shown without
        // sliding.
        if (latest->action == 1 && !m_seen.contains(id)) {
            m_highlighted = id;
            m_seen.remove(id);
        } else {
            m_highlighted.reset();
            m_seen.insert(id);
        }
    }
    rebuild();
    if (latest) {
        QPointer<SubWindowNewsView> self(this);
        // A reader who had scrolled down is brought back to the newest item, one turn later, when
        // the cards have been replaced.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->verticalScrollBar()->setValue(0);
        });
    }
}

void SubWindowNewsView::rebuild()
{
    for (QWidget* c : std::as_const(m_cards)) {
        m_column->removeWidget(c);
        // Leaving the layout does not hide a widget, and deletion waits for the event loop;
        // without hide() the old card could still be painted among the new ones.
        c->hide();
        c->deleteLater();
    }
    m_cards.clear();
    // Before the viewport has a size the view's own is used. The size noted below then differs
    // from the viewport's, and needsRebuild() notices it at the next resize.
    const int width = viewport()->width() > 0 ? viewport()->width() : this->width();
    const int room = viewport()->height() > 0 ? viewport()->height() : this->height();
    // A fit holds for one width, room and inset; when any of them differs, all are worked out
    // anew.
    if (width != m_builtWidth || room != m_builtRoom || cardInset() != m_builtInset)
        m_fits.clear();
    m_builtWidth = width;
    m_builtRoom = room;
    m_builtInset = cardInset();
    QHash<QString, Fit> shown;
    int at = 0;
    for (const NewsModelPtr& item : std::as_const(m_items)) {
        if (!item)
            continue;
        const QString rowId = calcNewsId(*item);
        // A card too tall for the room gets smaller pictures, so that it can be seen whole.
        const QString key = fitKey(*item);
        // The cached fit spares up to nine trial layouts per item: one at full size, one at the
        // least scale and seven in the search.
        auto fit = m_fits.constFind(key);
        if (fit == m_fits.constEnd())
            fit = m_fits.insert(key, fitCard(*item, width, room));
        QPointer<SubWindowNewsView> self(this);
        auto* card = new SubWindowNewsCard(item, isHistoryRow(rowId), width, fit->scale, [self, rowId] {
            if (!self)
                return;
            self->m_seen.insert(rowId);
            // Another item may have taken the highlight meanwhile, so it is cleared only if it
            // still belongs to this row.
            if (self->m_highlighted == rowId)
                self->m_highlighted.reset();
        }, m_body);
        m_column->insertWidget(at++, card);
        m_cards << card;
        shown.insert(key, *fit);
    }
    // Only the rows shown keep their fit.
    m_fits = std::move(shown);
}

void SubWindowNewsView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    if (needsRebuild()) {
        // Rows are made for one width and one room; a change makes them again, as history.
        QPointer<SubWindowNewsView> self(this);
        // The rebuild waits for the next turn and checks again there: of several resizes in one
        // turn the first does the work and the others find nothing left to do.
        QTimer::singleShot(0, this, [self] {
            if (self && self->needsRebuild()) {
                // Marked as seen, so that a row caught in the middle of its entry does not slide
                // in a second time.
                if (self->m_highlighted)
                    self->m_seen.insert(*self->m_highlighted);
                self->m_highlighted.reset();
                self->rebuild();
            }
        });
    }
}

// ---------------------------------------------------------------------------------------

SubWindowPage::SubWindowPage(std::optional<qint64> windowId, QWidget* parent) : QWidget(parent), m_windowId(windowId)
{
    setObjectName(QStringLiteral("subWindowPage"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    m_dark = SkinMgr::isDark();
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    // Without a window id there is neither a title bar nor a resize layer; both pointers stay
    // null, and later code checks m_resize before use.
    if (m_windowId) {
        m_titleBar = new SubWindowTitleBar(*m_windowId, this);
        m_layout->addWidget(m_titleBar);
    }
    remakeNewsView();
    if (m_windowId) {
        m_resize = new SubWindowResizeLayer(*m_windowId, SubWindowDefaultSize::width, SubWindowDefaultSize::height, this);
        m_resize->raise();
    }
    applyInsets();
    connect(&SubWindowAppearance::instance(), &SubWindowAppearance::backgroundOpacityChanged, this, [this] {
        applyInsets();
        update();
    });
    QPointer<SubWindowPage> self(this);
    m_darkListener = SkinMgr::addDarkModeListener([self](bool dark) {
        // A call that repeats the present mode is ignored, as remaking the view would lose the
        // highlight and the scroll position.
        if (!self || self->m_dark == dark)
            return;
        self->m_dark = dark;
        self->remakeNewsView();
        self->update();
    });
}

SubWindowPage::~SubWindowPage()
{
    if (m_darkListener)
        SkinMgr::removeDarkModeListener(*m_darkListener);
}

bool SubWindowPage::showsHairline() const { return pageOpacity() <= kHairlineOpacity; }

void SubWindowPage::applyInsets()
{
    // A nearly transparent window keeps an outline; its box is drawn inset.
    m_layout->setContentsMargins(0, 0, showsHairline() ? 1 : 0, 0);
}

void SubWindowPage::remakeNewsView()
{
    // A new skin makes a new view: every row history, at the top.
    if (m_news) {
        m_layout->removeWidget(m_news);
        m_news->deleteLater();
    }
    // The new view reads the cache itself in its constructor. It is stacked above its siblings as
    // the latest child, so the resize layer has to be raised again below.
    m_news = new SubWindowNewsView(this);
    m_layout->addWidget(m_news, 1);
    if (m_resize)
        m_resize->raise();
}

void SubWindowPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double opacity = pageOpacity();
    const QRectF all = QRectF(rect());
    // Source mode replaces the old pixels with transparent ones; blending a translucent gradient
    // over the previous frame would make the window denser with each repaint.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(all, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillRect(all, subwindowgradients::pageBackground(m_dark, opacity).over(all));
    if (showsHairline()) {
        // The 0.25 is half the pen's width, which keeps the whole stroke within the box. In a page
        // of 300 by 400 the line runs from 0.25 to 298.75 across and from 0.75 to 399.25 down,
        // clear of the column that applyInsets() leaves free at the right.
        const QRectF box = all.adjusted(0.25, 0.5 + 0.25, -1.0 - 0.25, -0.5 - 0.25);
        QColor line = m_dark ? QColor(255, 255, 255, 51) : QColor(0, 0, 0, 31);
        p.setPen(QPen(line, 0.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 8, 8);
    }
}

void SubWindowPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_resize) {
        // The resize layer lies over the page outside the layout, so its geometry has to be set by
        // hand.
        m_resize->setGeometry(rect());
        m_resize->raise();
    }
}

void SubWindowPage::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (auto* c = SubWindowCollapseController::active())
        c->handleMouseEnter();
}

void SubWindowPage::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (auto* c = SubWindowCollapseController::active())
        c->handleMouseExit();
}

void SubWindowPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show starts the log; hiding and showing the window again does not.
    if (m_started)
        return;
    m_started = true;
    // The engine's own app log starts after its first frame.
    QTimer::singleShot(0, this, [] { corekit::LogUtils::init(); });
}

} // namespace app
