/*
 * Draws a card of numbered event titles that open their pages, and folds it to its first rows when
 * there are too many. reload turns the actions held by NewsMag into m_entries and one child widget
 * per entry, index for index; relayout then has TopPanelLayout::compute work out the grid, places
 * the children and sets the panel's height. The heading, detail link, close icon and arrow are not
 * widgets: paintEvent draws them and mouseReleaseEvent tests clicks against the same rectangles.
 * Placing, painting and clicks share m_layout, so a change of entries, width or m_expanded has to
 * be followed by relayout.
 */
#include "app/newsview/newtoppanel.h"

#include "app/account/openwebviewmag.h"
#include "app/core/collectdatamag.h"
#include "app/core/windowutil.h"
#include "app/news/modelutiles.h"
#include "app/news/newsmag.h"
#include "corekit/json.h"
#include "corekit/notifycenter.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QVariantAnimation>
#include <cmath>

namespace app {

using corekit::NotifyKey;

namespace {

// Applies in full left and right; above and below the card only half of it, 6, is used.
constexpr int kOuter = 12;      // the card's outer margin on each side
constexpr int kInner = 16;      // the card's inner space on each side
constexpr int kTopPad = 12;
constexpr int kBottomPad = 12;
constexpr int kRowGap = 6;
constexpr int kColGap = 24;

QFont headingFont() { return FontTable::uiFont(14, 600); }
QFont entryTitleFont() { return FontTable::uiFont(14, 400); }
QFont numberFont() { return FontTable::digitFont(14, 600); }

// Parses the SVG again on each call and scales it to fill r.
void paintSvg(QPainter& p, const QString& path, const QRectF& r)
{
    QSvgRenderer svg(path);
    svg.render(&p, r);
}

// One entry: its number and its title, which takes the accent colour under the pointer.
class TopEntry : public HoverWidget {
public:
    TopEntry(int index, QString title, std::function<void()> onTap, QWidget* parent)
        : HoverWidget(parent), m_index(index), m_title(std::move(title))
    {
        takeTaps(std::move(onTap));
        setObjectName(QStringLiteral("topEntry"));
        // Reads m_title because the title parameter has already been moved from. The name carries
        // the whole title even where the painted one is elided.
        setAccessibleName(NewTopPanel::numberText(index) + QLatin1Char(' ') + m_title);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(numberFont());
        p.setPen(NewTopPanel::isAccentNumber(m_index) ? SkinMgr::primary() : SkinMgr::onSurfaceLow());
        const QString num = NewTopPanel::numberText(m_index);
        // The number's own width plus a gap of 8, so a wider number pushes its title further
        // right.
        const int nw = QFontMetrics(numberFont()).horizontalAdvance(num) + 8;
        p.drawText(QRect(0, 0, nw, height()), Qt::AlignVCenter | Qt::AlignLeft, num);
        p.setFont(entryTitleFont());
        p.setPen(m_hovered ? SkinMgr::primary() : SkinMgr::onSurface());
        const QRect tr(nw, 0, width() - nw, height());
        p.drawText(tr, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(entryTitleFont()).elidedText(m_title, Qt::ElideRight, tr.width()));
    }

private:
    int m_index;
    QString m_title;
};

} // namespace

// Pure arithmetic on its arguments, with no widget touched. Seven entries in a wide window give
// the column layout with 3 per row and rowsNeeded 3 against collapsedRows 2, so the panel is
// expandable and shows 6 entries until expanded.
TopPanelLayout TopPanelLayout::compute(double width, bool mini, int count, QSizeF heading, double entryHeight,
                                       bool expanded)
{
    TopPanelLayout l;
    l.row = !mini && count <= 6;
    // The row layout also gives up the icon (15), the heading and the divider with their gaps; 32
    // and 24 are the inner and outer margins of both sides. The same figures make up `left` in
    // relayout, so the two must change together.
    l.content = l.row ? width - 15 - 4 - heading.width() - 12 - 0.5 - 12 - 32 - 24 : width - 32 - 24;
    l.perLine = count == 1 || count == 2 ? count : 3;
    double entry = 0;
    if (mini) {
        l.collapsedRows = l.perLine;
        entry = l.content;
        l.entriesPerRow = 1;
    } else {
        l.collapsedRows = 2;
        // Not positive while the panel is narrower than its fixed parts; entries then go one per
        // row.
        entry = l.content / std::max(1, l.perLine);
        // c / (c / k) is k; the division is skipped so that rounding cannot make it k - 1.
        l.entriesPerRow = entry > 0 ? std::max(1, l.perLine) : 1;
    }
    // Division rounded up: 7 entries at 3 per row give (7 + 2) / 3 = 3 rows.
    l.rowsNeeded = count == 0 ? 0 : (count + l.entriesPerRow - 1) / l.entriesPerRow;
    l.expandable = l.rowsNeeded > l.collapsedRows;
    l.shown = !l.expandable || expanded ? count : l.entriesPerRow * l.collapsedRows;
    if (!expanded) {
        double limit = entryHeight * l.collapsedRows + kRowGap * (l.collapsedRows - 1);
        // In the row layout the heading stands beside the entries and adds nothing to the height.
        if (!l.row)
            limit += heading.height() + 4;
        l.heightLimit = limit;
    }
    const int g = l.entriesPerRow;
    // Takes the gaps between columns out first: content 648 with 3 per row gives (648 - 48) / 3 =
    // 200 for each box.
    l.box = g < 2 ? l.content : (l.content - kColGap * (g - 1)) / g;
    return l;
}

NewTopPanel::NewTopPanel(std::function<void()> onClose, QWidget* parent) : QWidget(parent), m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("newTopPanel"));
    const QFontMetricsF hm(headingFont());
    m_headingSize = QSizeF(hm.horizontalAdvance(QStringLiteral("重要事件")), hm.height());
    m_entryHeight = std::ceil(QFontMetricsF(entryTitleFont()).height()) + 6;

    // Runs between 0 and 0.5 turns; paintEvent multiplies by 360, so an expanded panel's arrow
    // ends upside down.
    m_arrowAnim = new QVariantAnimation(this);
    m_arrowAnim->setDuration(kAnimMs);
    connect(m_arrowAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_turns = v.toReal();
        update();
    });
    m_sizeAnim = new QVariantAnimation(this);
    m_sizeAnim->setDuration(kAnimMs);
    m_sizeAnim->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_sizeAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setFixedHeight(v.toInt()); });

    m_state.addNotify(NotifyKey::strSetTopNewsKey, [this](const QVariant&) { reload(); });
    reload();
}

// The notify callback held by m_state captures this, so it is disposed of before the members it
// works on are destroyed.
NewTopPanel::~NewTopPanel() { m_state.dispose(); }

// Reverses the incoming order and drops entries without a title, so an index here is not an index
// into NewsMag's list.
QList<FlashActionModel> NewTopPanel::_getItemData(const QList<FlashActionModel>& actions)
{
    QList<FlashActionModel> out;
    for (auto it = actions.crbegin(); it != actions.crend(); ++it)
        if (!it->title.isEmpty())
            out << *it;
    return out;
}

QString NewTopPanel::entryUrl(const QString& flashId) { return NewsUrls::flashSite() + QStringLiteral("/detail/") + flashId; }

QString NewTopPanel::topicUrl()
{
    return NewsUrls::webBase() + QStringLiteral("/topic/quvio_important_news.html?from=web_homepage");
}

// The views are rebuilt with the entries because each captures its index for tapEntry. m_expanded
// is kept, so an open panel stays open with the new entries.
void NewTopPanel::reload()
{
    m_entries = _getItemData(NewsMag::instance().flashActions());
    qDeleteAll(m_entryViews);
    m_entryViews.clear();
    for (int i = 0; i < m_entries.size(); ++i) {
        auto* e = new TopEntry(i, m_entries.at(i).title, [this, i] { tapEntry(i); }, this);
        m_entryViews << e;
    }
    relayout(false);
}

void NewTopPanel::_toggleExpand()
{
    m_expanded = !m_expanded;
    m_arrowAnim->stop();
    // Starts from the present angle, so a second tap midway turns the arrow back without a jump.
    m_arrowAnim->setStartValue(m_turns);
    m_arrowAnim->setEndValue(m_expanded ? 0.5 : 0.0);
    m_arrowAnim->start();
    relayout(true);
}

void NewTopPanel::tapEntry(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    const FlashActionModel& a = m_entries.at(index);
    const QString url = entryUrl(a.flashId);
    UsageEventArgs args;
    args.mn = QStringLiteral("快讯置顶");
    args.opo = QStringLiteral("重要事件");
    ordered_json opp = ordered_json::object();
    opp["id"] = a.flashId.toStdString();
    opp["url"] = url.toStdString();
    // The object is dumped to text and wrapped again, so opp holds a JSON string and not a nested
    // object.
    args.opp = ordered_json(corekit::dumpJson(opp).toStdString());
    CollectDataMag::instance().addEventData(QStringLiteral("1"), QStringLiteral("快讯页"), args);
    OpenWebViewMag::instance().launchQuvioWebView(a.flashId, url, a.title);
}

void NewTopPanel::tapDetail()
{
    OpenWebViewMag::instance().launchQuvioWebView(QStringLiteral("topic"), topicUrl(), QStringLiteral("重要事件"));
}

// The panel does not hide itself; that is left to the callback, and without one the click does
// nothing.
void NewTopPanel::tapClose()
{
    if (m_onClose)
        m_onClose();
}

// expandable does not depend on m_expanded, so the arrow stays while the panel is open and can
// fold it again.
bool NewTopPanel::arrowShown() const { return m_layout.expandable && m_layout.shown > 0; }

QList<QWidget*> NewTopPanel::shownEntries() const
{
    QList<QWidget*> out;
    // isHidden, unlike isVisible, does not look at the parents, so entries count even while the
    // panel itself is off screen.
    for (QWidget* w : m_entryViews)
        if (!w->isHidden())
            out << w;
    return out;
}

// relayout records m_laidWidth first, so the height steps of m_sizeAnim arrive here with an
// unchanged width and do not stop the animation.
void NewTopPanel::resizeEvent(QResizeEvent*)
{
    // Height changes are the panel's own; only a new width lays it out again.
    if (width() != m_laidWidth)
        relayout(false);
}

void NewTopPanel::relayout(bool animate)
{
    m_laidWidth = width();
    const int n = m_entries.size();
    // Without entries the panel folds to no height, and the cleared layout also turns the arrow
    // off.
    if (n == 0) {
        m_layout = {};
        m_targetHeight = 0;
        m_sizeAnim->stop();
        setFixedHeight(0);
        return;
    }
    m_layout = TopPanelLayout::compute(width(), WindowUtil::instance().isMiniWindow(), n, m_headingSize, m_entryHeight,
                                       m_expanded);
    // compute returns at least 1 here, so the divisions by g hold.
    const int g = m_layout.entriesPerRow;
    const double left = m_layout.row ? kOuter + kInner + 15 + 4 + m_headingSize.width() + 12 + 0.5 + 12 : kOuter + kInner;
    const double top = kOuter / 2 + kTopPad + (m_layout.row ? 0 : m_headingSize.height() + 4);
    for (int i = 0; i < n; ++i) {
        QWidget* e = m_entryViews.at(i);
        if (i >= m_layout.shown) {
            e->hide();
            continue;
        }
        const int row = i / g;
        const int col = i % g;
        const double x = left + col * (m_layout.box + kColGap);
        const double y = top + row * (m_entryHeight + kRowGap);
        e->setGeometry(qRound(x), qRound(y), std::max(0, qRound(m_layout.box)), qRound(m_entryHeight));
        // Children made after the panel was shown stay hidden until shown explicitly.
        e->show();
    }
    const int rows = (m_layout.shown + g - 1) / g;
    double entries = rows * m_entryHeight + kRowGap * std::max(0, rows - 1);
    // Takes off the heading and gap that compute added, leaving the limit for the entries alone.
    if (m_layout.heightLimit && !m_layout.row)
        entries = std::min(entries, *m_layout.heightLimit - m_headingSize.height() - 4);
    double body = m_layout.row ? std::max(entries, m_headingSize.height()) : m_headingSize.height() + 4 + entries;
    const int arrowSpace = arrowShown() ? 10 : 0;
    // With a heading of 20 and entries of 26, seven folded entries make two rows of 58 in all: 6 +
    // 12 + (20 + 4 + 58) + 12 + 10 + 6 = 128.
    m_targetHeight = qRound(kOuter / 2 + kTopPad + body + kBottomPad + arrowSpace + kOuter / 2);
    // Starts from the current height, so an interrupted animation continues smoothly. Entries are
    // already shown or hidden by now; only the panel's edge moves.
    if (animate && isVisible()) {
        m_sizeAnim->stop();
        m_sizeAnim->setStartValue(height());
        m_sizeAnim->setEndValue(m_targetHeight);
        m_sizeAnim->start();
    } else {
        m_sizeAnim->stop();
        setFixedHeight(m_targetHeight);
    }
    update();
}

// Centred on the card's bottom edge, half inside and half below it.
QRect NewTopPanel::arrowRect() const
{
    const int bottom = height() - kOuter / 2;
    return {width() / 2 - 8, bottom - 8, 16, 16};
}

namespace {
// For a width of 700 the icon spans 660 to 680, 8 inside the card's right edge at 688; detailRect
// ends 4 to its left, at 656.
QRect closeRect(int w) { return {w - kOuter - 8 - 20, kOuter / 2 + 4, 20, 20}; }
QRect detailRect(int w)
{
    const int tw = QFontMetrics(FontTable::uiFont(13, 400)).horizontalAdvance(QStringLiteral("查看更多")) + 8;
    return {w - kOuter - 8 - 20 - 4 - tw, kOuter / 2 + 1, tw, 25};
}
} // namespace

// Handles only what the panel paints itself; the entries take their own taps. The arrow's target
// is widened by 6 on each side, to 28 by 28.
void NewTopPanel::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint p = e->position().toPoint();
    if (closeRect(width()).contains(p))
        tapClose();
    else if (detailRect(width()).contains(p))
        tapDetail();
    else if (arrowShown() && arrowRect().adjusted(-6, -6, 6, 6).contains(p))
        _toggleExpand();
}

void NewTopPanel::paintEvent(QPaintEvent*)
{
    if (m_entries.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kOuter, kOuter / 2.0, -kOuter, -kOuter / 2.0);
    QPainterPath path;
    path.addRoundedRect(card, 8, 8);
    p.fillPath(path, SkinMgr::topPanelColor());

    // Heading: beside the entries in the row layout, above them in the column layout.
    const double hx = card.left() + kInner;
    const double hy = card.top() + kTopPad;
    paintSvg(p, QStringLiteral(":/assets/svg/new_top_item.svg"), QRectF(hx, hy + (m_headingSize.height() - 14) / 2, 15, 14));
    p.setFont(headingFont());
    p.setPen(SkinMgr::onSurface());
    p.drawText(QRectF(hx + 15 + 4, hy, m_headingSize.width() + 2, m_headingSize.height()), Qt::AlignVCenter,
               QStringLiteral("重要事件"));
    if (m_layout.row) {
        const double dx = hx + 15 + 4 + m_headingSize.width() + 12;
        QColor line = SkinMgr::onSurfaceLow();
        line.setAlphaF(0.3);
        // Follows the live height, so the divider stretches along with a size animation.
        p.fillRect(QRectF(dx, hy, 0.5, std::max<double>(m_headingSize.height(), height() - kOuter - kTopPad - kBottomPad)), line);
    }

    // Top right: "查看更多" and the close icon.
    p.setFont(FontTable::uiFont(13, 400));
    p.setPen(SkinMgr::primary());
    p.drawText(detailRect(width()), Qt::AlignCenter, QStringLiteral("查看更多"));
    paintSvg(p, SkinMgr::isDark() ? QStringLiteral(":/assets/dark/dark_top_close.svg") : QStringLiteral(":/assets/svg/top_close.svg"),
             closeRect(width()));

    if (arrowShown()) {
        const QRectF a = arrowRect();
        p.save();
        // Moves the origin to the arrow's centre so that it turns in place.
        p.translate(a.center());
        p.rotate(m_turns * 360);
        paintSvg(p, QStringLiteral(":/assets/svg/svg_down_arrow.svg"), QRectF(-8, -8, 16, 16));
        p.restore();
    }
}

} // namespace app
