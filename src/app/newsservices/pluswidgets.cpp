/*
 * Implements four small plus widgets: the top bar teaser, the inline badge, the link remark button
 * and the filter button. They paint their own backgrounds and icons, so the sizes worked out in
 * constructors, size hints and rebuild() have to agree with the offsets used in paintEvent(). The
 * teaser and the filter button listen for outside changes and funnel them into rebuild(), which
 * caches state for painting. The membership dialog is where the teaser leads, and where the filter
 * button leads for readers who are not members.
 */
#include "app/newsservices/pluswidgets.h"

#include <algorithm>

#include "app/account/userinfomag.h"
#include "app/news/newssupport.h"
#include "app/news/plusedition.h"
#include "app/news/plusfilter.h"
#include "app/newsservices/plusfilterpanel.h"
#include "app/newsservices/plusmemberdialog.h"
#include "uikit/controls/marqueetext.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace app {

namespace {

constexpr int kSegmentHeight = 28;
const QString kPlusIcon = QStringLiteral("assets/svg/plus_mark_icon.svg");

QFont segmentFont() { return FontTable::uiFont(13, 400); }

// The gradient runs from left to right and is shared by the teaser and the filter pill; the radius
// is what differs between them.
void fillPlusGradient(QPainter& p, const QRectF& r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, SkinMgr::plusGradLightStart());
    g.setColorAt(1, SkinMgr::plusGradLightEnd());
    p.fillPath(path, g);
}

} // namespace

// --- top flash segment ---

PlusTopFlashSegment::PlusTopFlashSegment(QWidget* parent) : HoverWidget(parent)
{
    setObjectName(QStringLiteral("plusTopFlashSegment"));
    setFixedHeight(kSegmentHeight);
    setMaximumWidth(kMaxWidth);
    auto* row = new QHBoxLayout(this);
    // The left margin reserves the place of the icon that paintEvent() draws: 8 before it, 16 for
    // it and 6 after it, so the text starts at x = 30. Change both together.
    row->setContentsMargins(8 + 16 + 6, 0, 8, 0);
    row->setSpacing(8);
    m_marquee = new MarqueeText(QString(), {segmentFont(), SkinMgr::onSurface()}, 28, 12, this);
    m_marquee->setObjectName(QStringLiteral("plusTopFlashText"));
    // At its full 150 the text leaves 240 - 30 - 150 - 8 - 8 = 44 for the time label within
    // kMaxWidth.
    m_marquee->setMaximumWidth(kMarqueeMaxWidth);
    // Lets the pointer through to the segment, which is the widget that handles taps; the time
    // label does the same.
    m_marquee->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_marquee, 1);
    m_when = new QLabel(QStringLiteral("刚刚"), this);
    m_when->setObjectName(QStringLiteral("plusTopFlashWhen"));
    m_when->setTextFormat(Qt::PlainText);
    m_when->setFont(FontTable::uiFont(12, 400));
    m_when->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_when);
    takeTaps([this] { PlusMemberDialog::show(this, QStringLiteral("PLUS快讯")); });

    // The flash text, the membership and the session can each change what is shown or whether it
    // is shown, so all three lead to the same full rebuild.
    m_state.addNotify(corekit::NotifyKey::strSetTopNewsKey, [this](const QVariant&) { rebuild(); });
    connect(&UserInfoMag::instance(), &UserInfoMag::membershipChanged, this, [this](int) { rebuild(); });
    connect(&Session::current(), &Session::changed, this, [this] { rebuild(); });
    SkinMgr::follow(this, [this] { rebuild(); });
}

bool PlusTopFlashSegment::isVisibleForUser()
{
    // The text is trimmed first, so one made of blanks counts as empty and keeps the segment
    // hidden.
    return !newssupport::isPlusMember() && !PlusTopFlashMag::instance().text().trimmed().isEmpty();
}

// Refreshes text, colours and visibility in one go. The text is stored even while the segment is
// hidden, so text() may be non-empty for a plus member.
void PlusTopFlashSegment::rebuild()
{
    m_text = PlusTopFlashMag::instance().text().trimmed();
    const bool shown = isVisibleForUser();
    m_marquee->setConfig(m_text, {segmentFont(), SkinMgr::onSurface()}, 12);
    QPalette wp = m_when->palette();
    wp.setColor(QPalette::WindowText, SkinMgr::onSurfaceLow());
    m_when->setPalette(wp);
    setVisible(shown);
    updateGeometry();
    update();
}

void PlusTopFlashSegment::paintEvent(QPaintEvent*)
{
    // Paints beneath the child widgets, which draw the text and the time over the gradient.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    fillPlusGradient(p, QRectF(rect()), 2);
    SvgIcon::paint(p, kPlusIcon, QRectF(8, (height() - 16) / 2.0, 16, 16));
}

// --- inline mark ---

NewsPlusWidget::NewsPlusWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("newsPlusBadge"));
    setAccessibleName(QStringLiteral("PLUS"));
    // Measured once at construction; the size is not worked out again later.
    setFixedSize(sizeHint());
    SkinMgr::follow(this, [this] { update(); });
}

QSize NewsPlusWidget::sizeHint() const
{
    // The box, then 6 free to its right; never narrower than the 40 the rows keep for it, so a
    // face with narrower capitals does not lay the text beside it out wider than it was measured.
    const int text = QFontMetrics(FontTable::uiFont(10, 700)).horizontalAdvance(QStringLiteral("PLUS"));
    // A text 30 wide gives 30 + 8 + 6 = 44, while one 24 wide gives 38 and is raised to 40.
    return {std::max(text + 8 + 6, kRowLead), 16};
}

void NewsPlusWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int text = QFontMetrics(FontTable::uiFont(10, 700)).horizontalAdvance(QStringLiteral("PLUS"));
    // The box hugs the text and does not grow with the minimum width: with a text of 24 in a
    // widget of 40 it is 32 wide, and the rest stays free on the right.
    const QRectF box(0, 0, std::min(text + 8, width() - 6), height());
    QPainterPath path;
    path.addRoundedRect(box, 2, 2);
    p.fillPath(path, SkinMgr::pluslight());
    p.setPen(SkinMgr::onpluslight());
    p.setFont(FontTable::uiFont(10, 700));
    p.drawText(box, Qt::AlignCenter, QStringLiteral("PLUS"));
}

// --- plus link remark ---

NewsPlusLinkRemarkBtnWidget::NewsPlusLinkRemarkBtnWidget(QString text, std::function<void()> onTap, QWidget* parent)
    : HoverWidget(parent), m_text(std::move(text)), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("plusLinkRemark"));
    setAccessibleName(m_text);
    setFixedHeight(25);
    // The button may shrink below its size hint but not grow beyond it; paintEvent() then elides
    // the text.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Taps go through click(), so a call from code takes the same path, including its test for an
    // empty callback.
    takeTaps([this] { click(); });
    SkinMgr::follow(this, [this] { update(); });
}

QSize NewsPlusLinkRemarkBtnWidget::sizeHint() const
{
    const int text = QFontMetrics(FontTable::uiFont(12, 700)).horizontalAdvance(m_text);
    // Left padding, icon, gap, text, gap, chevron, right padding: 48 plus the text. paintEvent()
    // repeats these numbers.
    return {6 + 16 + 4 + text + 2 + 16 + 4, 25};
}

// Keeps 24 for the text, 72 in all, so both icons still fit when the text is cut.
QSize NewsPlusLinkRemarkBtnWidget::minimumSizeHint() const { return {6 + 16 + 4 + 24 + 2 + 16 + 4, 25}; }

void NewsPlusLinkRemarkBtnWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 2, 2);
    p.fillPath(path, SkinMgr::surfaceLight());
    SvgIcon::paint(p, kPlusIcon, QRectF(6, (height() - 16) / 2.0, 16, 16));
    const QColor fg = SkinMgr::onpluslight();
    const QFont f = FontTable::uiFont(12, 700);
    // What remains between the icons: the width less 26 on the left and 22 on the right. At the
    // size hint that is exactly the text width, so nothing is elided.
    const QRect textRect(6 + 16 + 4, 0, width() - (6 + 16 + 4) - (2 + 16 + 4), height());
    p.setFont(f);
    p.setPen(fg);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(f).elidedText(m_text, Qt::ElideRight, textRect.width()));
    SvgIcon::paint(p, QStringLiteral("assets/svg/arrowRight.svg"), QRectF(width() - 4 - 16, (height() - 16) / 2.0, 16, 16), fg);
}

// --- filter button ---

PlusFilterButton::PlusFilterButton(QWidget* parent) : HoverWidget(parent)
{
    setObjectName(QStringLiteral("plusFilterButton"));
    setToolTip(QStringLiteral("PLUS过滤"));
    takeTaps([this] { tap(); });
    connect(&PlusFilterMag::instance(), &PlusFilterMag::changed, this, [this] { rebuild(); });
    m_state.addNotify(corekit::NotifyKey::strPlusFilterChanged, [this](const QVariant&) { rebuild(); });
    SkinMgr::follow(this, [this] { update(); });
    // Needed here because the skin handler only repaints, while the first size comes from
    // rebuild().
    rebuild();
}

// Caches the filter state and the count line, then fits the fixed size to the look that
// paintEvent() will draw.
void PlusFilterButton::rebuild()
{
    const PlusFilterMag& mag = PlusFilterMag::instance();
    m_filtering = mag.isFiltering();
    m_counts.clear();
    // The test asks whether each count is known, not whether it is above zero, so a known count of
    // 0 is still shown.
    if (m_filtering && mag.shownCount() && mag.filteredCount())
        m_counts = QStringLiteral("显示%1条 / 过滤%2条").arg(*mag.shownCount()).arg(*mag.filteredCount());
    if (!m_filtering) {
        setFixedSize(36, 28);
    } else {
        // Has to match pillW in paintEvent(): 34 plus the text width.
        const int pill = 8 + 14 + 4 + QFontMetrics(FontTable::uiFont(12, 600)).horizontalAdvance(QStringLiteral("PLUS 过滤中")) + 8;
        const int line = m_counts.isEmpty() ? 0 : QFontMetrics(FontTable::uiFont(10, 400)).horizontalAdvance(m_counts);
        // The wider of pill and count line wins. With a pill of 100 and a line of 120 the button
        // is 120 wide. The count line raises the height to 36, since it is drawn from y = 23 and
        // is 13 high.
        setFixedSize(std::max(pill, line), m_counts.isEmpty() ? 24 : 36);
    }
    update();
}

// Membership is read at the moment of the tap, so the button need not listen for membership
// changes.
void PlusFilterButton::tap()
{
    if (newssupport::isPlusMember())
        PlusFilterActions::openPlusFilterPanel(this);
    else
        PlusMemberDialog::show(this, QStringLiteral("PLUS过滤"));
}

void PlusFilterButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_filtering) {
        if (isHovered())
            paintHoverFill(p, 4);
        // In the compact height of 28 the icon's top is (28 - 24) / 2 + 2 = 4, so it sits on the
        // bottom edge and leaves room above for the badge.
        const QRectF icon(4, (height() - 24) / 2.0 + 2, 24, 24);
        SvgIcon::paint(p, SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_plus_filter_icon.svg")
                                            : QStringLiteral("assets/svg/plus_filter_icon.svg"),
                       icon);
        // The badge over the icon's top-right corner.
        const QFont f = FontTable::uiFont(8, 700);
        const int w = QFontMetrics(f).horizontalAdvance(QStringLiteral("PLUS")) + 4;
        const QRectF badge(width() - w, 1, w, 11);
        QPainterPath path;
        path.addRoundedRect(badge, 3, 3);
        p.fillPath(path, SkinMgr::onpluslight());
        p.setPen(Qt::white);
        p.setFont(f);
        p.drawText(badge, Qt::AlignCenter, QStringLiteral("PLUS"));
        return;
    }
    const QFont f = FontTable::uiFont(12, 600);
    const int pillW = 8 + 14 + 4 + QFontMetrics(f).horizontalAdvance(QStringLiteral("PLUS 过滤中")) + 8;
    // Aligned to the right: when the count line is wider, the pill starts further in, at x = 20
    // for a width of 120 and a pill of 100.
    const QRectF pill(width() - pillW, 0, pillW, 22);
    fillPlusGradient(p, pill, 11);
    SvgIcon::paint(p, kPlusIcon, QRectF(pill.left() + 8, pill.top() + 4, 14, 14));
    p.setPen(SkinMgr::onpluslight());
    p.setFont(f);
    p.drawText(pill.adjusted(8 + 14 + 4, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("PLUS 过滤中"));
    if (!m_counts.isEmpty()) {
        p.setPen(SkinMgr::onSurfaceLow());
        p.setFont(FontTable::uiFont(10, 400));
        // The strip below the 22 high pill, aligned to the right so that both end at the same
        // edge.
        p.drawText(QRectF(0, 23, width(), 13), Qt::AlignRight | Qt::AlignVCenter, m_counts);
    }
}

} // namespace app
