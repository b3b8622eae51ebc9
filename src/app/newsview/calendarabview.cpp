/*
 * Shows two groups of options, with CalendarFilterManager holding the selection and the view only
 * mirroring it. Each tap writes to the manager, redraws the marks from what was stored, then
 * notifies listeners and logs the choice. Closing the view without a valid tap restores the code
 * read at construction. There is no layout object: one placement calculation gives both the height
 * asked for a width and the geometry set on resize.
 */
#include "app/newsview/calendarabview.h"

#include "app/core/collectdatamag.h"
#include "app/calendar/calendarfiltermanager.h"
#include "corekit/json.h"
#include "corekit/notifycenter.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/selection.h"

#include <QLabel>

namespace app {

using corekit::NotifyCenter;
using corekit::NotifyKey;

namespace {

// Options of one group from `top`, wrapping at `width`; answers the bottom of the last row.
int placeAbOptions(QList<QRect>& out, int count, int top, int width)
{
    // The extra gap in the dividend stands for the one the last column doesn't need: at width 378,
    // (378 + 12) / 130 gives 3 columns. The floor of 1 keeps a too narrow view from dividing by
    // zero below.
    const int perRow = std::max(1, (width + CalendarABView::kGap) / (CalendarABView::kOptionWidth + CalendarABView::kGap));
    for (int i = 0; i < count; ++i) {
        const int row = i / perRow, col = i % perRow;
        out << QRect(col * (CalendarABView::kOptionWidth + CalendarABView::kGap),
                     top + row * (CalendarABView::kOptionHeight + CalendarABView::kGap), CalendarABView::kOptionWidth,
                     CalendarABView::kOptionHeight);
    }
    // Rounds up: 7 options in 3 columns make (7 + 2) / 3 = 3 rows, 3 * 45 + 2 * 12 = 159 high.
    // With no options the result is `top` itself.
    const int rows = (count + perRow - 1) / perRow;
    return top + rows * CalendarABView::kOptionHeight + std::max(0, rows - 1) * CalendarABView::kGap;
}

} // namespace

CalendarABView::CalendarABView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("calendarABView"));
    // An empty selection counts as code 1, the first variety of class A. The destructor uses the
    // same fallback, so the two readings can be compared.
    const qint64 code = CalendarFilterManager::instance().selectedCodes().value(0, 1);
    m_opening = code;
    m_headA = new QLabel(QStringLiteral("A类"), this);
    m_headB = new QLabel(QStringLiteral("B类"), this);
    for (QLabel* h : {m_headA, m_headB})
        h->setFont(FontTable::uiFont(15, 700));
    // Items are appended in the order of the names, so a position in m_a or m_b is also the index
    // that tap and codeOf expect. The accessible name is the key by which option and syncMarks
    // find an item.
    auto make = [this](const QStringList& names, bool classA, QList<SelectableItem*>& into) {
        for (int i = 0; i < names.size(); ++i) {
            // A tap on the chosen one keeps it chosen: the variety is set, never toggled.
            auto* item = new SelectableItem(names[i], false, [this, classA, i](bool) { tap(classA, i); }, false, {}, true, this);
            item->setAccessibleName(names[i]);
            item->setFixedSize(kOptionWidth, kOptionHeight);
            into << item;
        }
    };
    make(CalendarFilterManager::kListA, true, m_a);
    make(CalendarFilterManager::kListB, false, m_b);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Makes a parent layout ask heightForWidth, as the number of rows depends on the width.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    syncMarks();
    SkinMgr::follow(this, [this] { applySkin(); });
}

CalendarABView::~CalendarABView()
{
    // Leaving without a tap puts back the variety the view opened with.
    if (m_confirmed)
        return;
    // Turns the code back into class and index: 3 becomes class A, index 2, and 103 becomes class
    // B, index 2. This must stay the inverse of the manager's numbering.
    const bool openedA = m_opening <= 99;
    const int index = int(openedA ? m_opening - 1 : m_opening - 101);
    // Writes only if the selection differs from the opening one, and posts no notification here.
    if (CalendarFilterManager::instance().selectedCodes().value(0, 1) != m_opening)
        CalendarFilterManager::instance().changeType(openedA, index);
}

void CalendarABView::tap(bool classA, int index)
{
    const QStringList& names = classA ? CalendarFilterManager::kListA : CalendarFilterManager::kListB;
    // An index outside the list leaves m_confirmed unset, so such a call doesn't stop the
    // destructor from restoring.
    if (index < 0 || index >= names.size())
        return;
    // The store comes first because syncMarks and selectedNames read the selection back from the
    // manager, and listeners should find the new variety there when the notifications arrive.
    CalendarFilterManager::instance().changeType(classA, index);
    syncMarks();
    m_confirmed = true;
    NotifyCenter::instance().postNotification(NotifyKey::strUpadeCalendarDate);
    NotifyCenter::instance().postNotification(NotifyKey::strChangeNewsSetting);
    ordered_json chosen = ordered_json::array();
    for (const QString& n : selectedNames(classA))
        chosen.push_back(n.toStdString());
    UsageEventArgs a;
    a.mn = QStringLiteral("多空");
    a.opo = classA ? QStringLiteral("A类") : QStringLiteral("B类");
    a.opp = corekit::dumpJson(chosen).toStdString();
    CollectDataMag::instance().addEventData(QStringLiteral("1"), QStringLiteral("快讯/日历"), a);
}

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

SelectableItem* CalendarABView::option(const QString& name) const
{
    // Class A is searched first, so it wins if both groups hold the name; null if neither does.
    for (const QList<SelectableItem*>* group : {&m_a, &m_b})
        for (SelectableItem* item : *group)
            if (item->accessibleName() == name)
                return item;
    return nullptr;
}

void CalendarABView::syncMarks()
{
    // Each group is compared with its own class's names, so a name present in both lists is marked
    // only where its code is selected.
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
    update();
}

CalendarABView::Placement CalendarABView::placementFor(int width) const
{
    Placement out;
    out.headA = QRect(0, 0, width, kHeadingHeight);
    int y = placeAbOptions(out.a, int(m_a.size()), kHeadingHeight + kHeadingGap, width);
    out.headB = QRect(0, y + kGroupGap, width, kHeadingHeight);
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, hence
    // the + 1.
    out.height = placeAbOptions(out.b, int(m_b.size()), out.headB.bottom() + 1 + kHeadingGap, width);
    return out;
}

int CalendarABView::heightForWidth(int width) const { return placementFor(width).height; }

QSize CalendarABView::sizeHint() const
{
    // The preferred width is exactly three columns: 3 * 118 + 2 * 12 = 378.
    const int w = 3 * kOptionWidth + 2 * kGap;
    return {w, heightForWidth(w)};
}

void CalendarABView::resizeEvent(QResizeEvent*)
{
    // The placement has one rectangle per item, in item order, so indexing by i stays in range.
    const Placement p = placementFor(width());
    m_headA->setGeometry(p.headA);
    m_headB->setGeometry(p.headB);
    for (int i = 0; i < m_a.size(); ++i)
        m_a[i]->setGeometry(p.a[i]);
    for (int i = 0; i < m_b.size(); ++i)
        m_b[i]->setGeometry(p.b[i]);
}

} // namespace app
