/*
 * Lets the user choose one variety from two groups. The choice lives in CalendarFilterManager: a
 * tap writes it there at once, and the marks are then read back from it. The view remembers the
 * code it opened with, and m_confirmed decides whether that code is put back when the view goes;
 * an embedded tap, confirm() and cancel() set the flag. One function works out all positions, so
 * the height promised to the layout and the geometry set on resize agree.
 */
#include "app/calendar/calendarabview.h"

#include "app/core/collectdatamag.h"
#include "app/calendar/calendarfiltermanager.h"
#include "corekit/json.h"
#include "corekit/notifycenter.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/selection.h"

#include "uikit/widgets/popuppanel.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

namespace app {

using corekit::NotifyCenter;
using corekit::NotifyKey;

namespace {

// Options of one group from `top`, wrapping at `width`; answers the bottom of the last row.
int placeAbOptions(QList<QRect>& out, int count, int top, int width)
{
    // The extra kGap makes up for the last option of a row, which needs no gap after it: 378 wide
    // gives 390 / 130 = 3 per row, 377 gives 2. At least 1 keeps the divisions below valid at tiny
    // widths.
    const int perRow = std::max(1, (width + CalendarABView::kGap) / (CalendarABView::kOptionWidth + CalendarABView::kGap));
    for (int i = 0; i < count; ++i) {
        const int row = i / perRow, col = i % perRow;
        out << QRect(col * (CalendarABView::kOptionWidth + CalendarABView::kGap),
                     top + row * (CalendarABView::kOptionHeight + CalendarABView::kGap), CalendarABView::kOptionWidth,
                     CalendarABView::kOptionHeight);
    }
    // Rounds up: 7 options at 3 per row take 3 rows, 3 * 45 + 2 * 12 = 159 high. With no options
    // the result is `top` itself.
    const int rows = (count + perRow - 1) / perRow;
    return top + rows * CalendarABView::kOptionHeight + std::max(0, rows - 1) * CalendarABView::kGap;
}

} // namespace

CalendarABView::CalendarABView(bool popup, QWidget* parent) : QWidget(parent), m_popup(popup)
{
    setObjectName(popup ? QStringLiteral("calendarABViewPopup") : QStringLiteral("calendarABView"));
    // With nothing selected the opening code is 1, which restoreOpening() reads as the first entry
    // of class A.
    const qint64 code = CalendarFilterManager::instance().selectedCodes().value(0, 1);
    m_opening = code;
    m_headA = new QLabel(QStringLiteral("A类"), this);
    m_headB = new QLabel(QStringLiteral("B类"), this);
    for (QLabel* h : {m_headA, m_headB})
        h->setFont(FontTable::uiFont(15, 700));
    auto make = [this](const QStringList& names, bool classA, QList<SelectableItem*>& into) {
        for (int i = 0; i < names.size(); ++i) {
            // A tap on the chosen one keeps it chosen: the variety is set, never toggled.
            auto* item = new SelectableItem(names[i], false, [this, classA, i](bool) { tap(classA, i); }, false, {}, true, this);
            // The accessible name is also the key by which option() and syncMarks() match an item
            // to its variety.
            item->setAccessibleName(names[i]);
            item->setFixedSize(kOptionWidth, kOptionHeight);
            into << item;
        }
    };
    make(CalendarFilterManager::kListA, true, m_a);
    make(CalendarFilterManager::kListB, false, m_b);
    // The buttons exist in the popup form only, so code that touches them must check m_popup
    // first.
    if (m_popup) {
        m_cancel = new QPushButton(QStringLiteral("取消"), this);
        m_ok = new QPushButton(QStringLiteral("确定"), this);
        m_cancel->setObjectName(QStringLiteral("abCancel"));
        m_ok->setObjectName(QStringLiteral("abConfirm"));
        for (QPushButton* b : {m_cancel, m_ok}) {
            b->setFont(FontTable::uiFont(15, 700));
            b->setCursor(Qt::PointingHandCursor);
        }
        connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
        connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
    }
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // The items are all created unselected; this marks the stored choice once both groups exist.
    syncMarks();
    SkinMgr::follow(this, [this] { applySkin(); });
}

// Covers a popup that goes away without either button being pressed. After an embedded tap the
// view is already confirmed and nothing is put back.
CalendarABView::~CalendarABView() { restoreOpening(); }

void CalendarABView::restoreOpening()
{
    // Leaving unconfirmed puts back the variety the view opened with.
    if (m_confirmed)
        return;
    // Codes up to 99 belong to class A and start at 1, those of class B start at 101: 3 is index 2
    // of A, 102 is index 1 of B.
    const bool openedA = m_opening <= 99;
    const int index = int(openedA ? m_opening - 1 : m_opening - 101);
    // When the manager still holds the opening code there is nothing to undo, and changeType is
    // not called.
    if (CalendarFilterManager::instance().selectedCodes().value(0, 1) != m_opening)
        CalendarFilterManager::instance().changeType(openedA, index);
}

void CalendarABView::tap(bool classA, int index)
{
    const QStringList& names = classA ? CalendarFilterManager::kListA : CalendarFilterManager::kListB;
    if (index < 0 || index >= names.size())
        return;
    CalendarFilterManager::instance().changeType(classA, index);
    syncMarks();
    // The embedded form has no confirm button, so the tap itself is final. The notices follow
    // changeType so that listeners read the new variety. In the popup the flag stays false and
    // confirm() does the announcing.
    if (!m_popup) {
        m_confirmed = true;
        NotifyCenter::instance().postNotification(NotifyKey::strUpadeCalendarDate);
        NotifyCenter::instance().postNotification(NotifyKey::strChangeNewsSetting);
    }
    // The usage event carries the tapped class and the names selected in it, read back from the
    // manager after the change.
    ordered_json chosen = ordered_json::array();
    for (const QString& n : selectedNames(classA))
        chosen.push_back(n.toStdString());
    UsageEventArgs a;
    a.mn = QStringLiteral("多空");
    a.opo = classA ? QStringLiteral("A类") : QStringLiteral("B类");
    a.opp = corekit::dumpJson(chosen).toStdString();
    CollectDataMag::instance().addEventData(QStringLiteral("1"), QStringLiteral("快讯/日历"), a);
}

// Names come out in the order of the class's list, whatever the order of the selected codes.
QStringList CalendarABView::selectedNames(bool classA) const
{
    const QList<qint64> codes = CalendarFilterManager::instance().selectedCodes();
    const QStringList& names = classA ? CalendarFilterManager::kListA : CalendarFilterManager::kListB;
    QStringList out;
    for (int i = 0; i < names.size(); ++i)
        if (codes.contains(CalendarFilterManager::codeOf(classA, i)))
            out << names[i];
    return out;
}

// Class A is searched first, so a name present in both groups gives the item of A; an unknown name
// gives null.
SelectableItem* CalendarABView::option(const QString& name) const
{
    for (const QList<SelectableItem*>* group : {&m_a, &m_b})
        for (SelectableItem* item : *group)
            if (item->accessibleName() == name)
                return item;
    return nullptr;
}

void CalendarABView::syncMarks()
{
    // Each group is compared with the names of its own class, so a name shared by both groups is
    // marked only on the chosen side.
    const QStringList a = selectedNames(true), b = selectedNames(false);
    for (SelectableItem* item : m_a)
        item->setSelected(a.contains(item->accessibleName()));
    for (SelectableItem* item : m_b)
        item->setSelected(b.contains(item->accessibleName()));
}

void CalendarABView::applySkin()
{
    for (QLabel* h : {m_headA, m_headB}) {
        QPalette p = h->palette();
        p.setColor(QPalette::WindowText, SkinMgr::onSurface());
        h->setPalette(p);
    }
    if (m_popup) {
        QColor hover = SkinMgr::primary();
        hover.setAlphaF(0.9f);
        m_cancel->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:%2;border:none;border-radius:4px;}")
                                    .arg(SkinMgr::primary().name(QColor::HexArgb), SkinMgr::primaryLight().name(QColor::HexArgb)));
        m_ok->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:%2;border:none;border-radius:4px;}"
                                           "QPushButton:hover{background:%3;}")
                                .arg(SkinMgr::onPrimary().name(QColor::HexArgb), SkinMgr::primary().name(QColor::HexArgb),
                                     hover.name(QColor::HexArgb)));
    }
    // The popup's ground is painted in paintEvent, not by a style sheet, so a new skin colour
    // needs a repaint.
    update();
}

CalendarABView::Placement CalendarABView::placementFor(int width) const
{
    Placement out;
    const int inset = m_popup ? kPopupInset : 0;
    // Everything is first placed from the origin within the inner width; the popup branch then
    // shifts it by the inset and adds the inset twice to the height. A 414 wide popup has 414 - 32
    // = 382 inside, enough for three options per row.
    const int inner = width - 2 * inset;
    out.headA = QRect(0, 0, inner, kHeadingHeight);
    int y = placeAbOptions(out.a, int(m_a.size()), kHeadingHeight + kHeadingGap, inner);
    out.headB = QRect(0, y + kGroupGap, inner, kHeadingHeight);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 to get the edge below
    // it.
    out.height = placeAbOptions(out.b, int(m_b.size()), out.headB.bottom() + 1 + kHeadingGap, inner);
    if (m_popup) {
        // The confirm button takes what the halving leaves over: at 382 both are 185 wide, at 383
        // they are 185 and 186.
        const int half = (inner - kGap) / 2;
        out.cancel = QRect(0, out.height + kButtonGap, half, kButtonHeight);
        out.ok = QRect(half + kGap, out.height + kButtonGap, inner - half - kGap, kButtonHeight);
        out.height = out.ok.bottom() + 1;
        const QPoint shift(inset, inset);
        for (QRect* r : {&out.headA, &out.headB, &out.cancel, &out.ok})
            r->translate(shift);
        for (QList<QRect>* l : {&out.a, &out.b})
            for (QRect& r : *l)
                r.translate(shift);
        out.height += 2 * inset;
    }
    return out;
}

void CalendarABView::confirm()
{
    // Set before onClose runs, since closing may destroy the view and the destructor would
    // otherwise put the old variety back.
    m_confirmed = true;
    if (!CalendarFilterManager::instance().selectedCodes().isEmpty())
        NotifyCenter::instance().postNotification(NotifyKey::strUpadeCalendarDate);
    if (onClose)
        onClose();
}

void CalendarABView::cancel()
{
    // Must come before the flag is set: restoreOpening() returns at once when m_confirmed is true.
    restoreOpening();
    m_confirmed = true; // restored once; leaving now keeps it
    if (onClose)
        onClose();
}

void CalendarABView::paintEvent(QPaintEvent*)
{
    // The embedded form lies on the news filter panel's own ground.
    if (m_popup) {
        QPainter p(this);
        p.fillRect(rect(), SkinMgr::popUpColor());
    }
}

void CalendarABView::pop(QWidget* context)
{
    auto* view = new CalendarABView(true, nullptr);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of the view, which is why the view is created without a
    // parent.
    scroll->setWidget(view);
    scroll->setMinimumHeight(view->heightForWidth(414));
    CommonPopupPanel::Options o;
    o.title = QStringLiteral("利多利空品种");
    o.fWidth = 414;
    // The view's callback holds the panel weakly, so a call after the panel is gone does nothing.
    QPointer<CommonPopupPanel> panel = CommonPopupPanel::push(context, scroll, o);
    view->onClose = [panel] {
        if (panel)
            panel->hidePanel();
    };
}

int CalendarABView::heightForWidth(int width) const { return placementFor(width).height; }

QSize CalendarABView::sizeHint() const
{
    // Exactly three options and their gaps: 3 * 118 + 2 * 12 = 378.
    const int w = 3 * kOptionWidth + 2 * kGap;
    // Layouts cap a fixed height at the hint: once laid out, the hint is the height at the
    // width given, so a narrower host that wraps into more rows still shows the last ones.
    return {w, heightForWidth(m_laidWidth > 0 ? m_laidWidth : w)};
}

void CalendarABView::resizeEvent(QResizeEvent*)
{
    // Taken before m_laidWidth changes, because sizeHint() depends on it. The layout is asked
    // again only if the new width changes the height, so a resize that keeps the same rows causes
    // no further pass.
    const int hinted = sizeHint().height();
    m_laidWidth = width();
    if (heightForWidth(m_laidWidth) != hinted)
        updateGeometry();
    const Placement p = placementFor(width());
    m_headA->setGeometry(p.headA);
    m_headB->setGeometry(p.headB);
    for (int i = 0; i < m_a.size(); ++i)
        m_a[i]->setGeometry(p.a[i]);
    for (int i = 0; i < m_b.size(); ++i)
        m_b[i]->setGeometry(p.b[i]);
    if (m_popup) {
        m_cancel->setGeometry(p.cancel);
        m_ok->setGeometry(p.ok);
    }
}

} // namespace app
