/*
 * Draws the flash page's category bar and turns a choice made in it into the current category. In
 * a normal window it shows group heads that open a drop-down, plus a button for a side panel with
 * all categories; in a mini window one menu replaces them. The choices meet in _updateCurCategMol,
 * which stores the category, requests its history and records the event. The selection lives in
 * the bar's own fields, not in its widgets, because rebuild() throws the widgets away and makes
 * them anew. Callers therefore set the selection first and rebuild last.
 */
#include "app/newsview/newsnavbar.h"

#include "app/core/collectdatamag.h"
#include "app/core/windowutil.h"
#include "app/news/newsmag.h"
#include "corekit/clock.h"
#include "corekit/json.h"
#include "corekit/notifycenter.h"
#include "uikit/controls/expandablemenu.h"
#include "uikit/fonttable.h"
#include "uikit/overlayentry.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/selection.h"
#include "uikit/widgets/sidepanels.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {

using corekit::NotifyKey;

namespace {

void recordEvent(const QString& mn, const std::optional<ordered_json>& opp, std::optional<QString> opt = QStringLiteral("按钮"))
{
    UsageEventArgs a;
    a.mn = mn;
    a.opp = opp;
    a.opt = std::move(opt);
    CollectDataMag::instance().addEventData(QStringLiteral("1"), QStringLiteral("快讯页"), a);
}

bool miniWindow() { return WindowUtil::instance().isMiniWindow(); }

// The hook is optional; with none set, choosing a category simply subscribes to nothing.
void subscribe(qint64 id)
{
    if (auto& hook = NewsMag::instance().subscribeClassify)
        hook(id);
}

// One tab head: 14 px text, primary and bold when selected, primary under the pointer.
class NavHead : public HoverWidget {
public:
    NavHead(QString name, bool selected, std::function<void()> onTap, QWidget* parent = nullptr)
        : HoverWidget(parent), m_name(std::move(name)), m_selected(selected)
    {
        takeTaps(std::move(onTap));
        setAttribute(Qt::WA_Hover);
        setObjectName(QStringLiteral("navHead"));
        setAccessibleName(m_name);
    }
    QSize sizeHint() const override
    {
        // Measured at the selected weight of 600 whether or not the head is selected, so selecting
        // a head does not change its width or shift its neighbours.
        QFontMetrics fm(FontTable::uiFont(NewNavbarView::kHeadFontPx, 600));
        return {fm.horizontalAdvance(m_name) + NewNavbarView::kHeadPadding, 40};
    }
    [[nodiscard]] bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(FontTable::uiFont(14, m_selected ? 600 : 400));
        p.setPen(m_selected || m_hovered ? SkinMgr::primary() : SkinMgr::onSurfaceLow());
        p.drawText(rect(), Qt::AlignCenter, m_name);
    }

private:
    QString m_name;
    bool m_selected;
};

// The colour is set inside the follow function, so the label can take the new skin's colour
// without being rebuilt.
QLabel* boldLabel(const QString& text, int px)
{
    auto* l = new QLabel(text);
    l->setFont(FontTable::uiFont(px, 700));
    SkinMgr::follow(l, [l] {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, SkinMgr::onSurface());
        l->setPalette(p);
    });
    return l;
}

} // namespace

// --- which heads fit ---

QStringList NewNavbarView::_calculateVisibleItems(const QStringList& names, int width, bool mini)
{
    // The mini window puts the names in a menu, so width does not limit them.
    if (mini)
        return names;
    if (names.isEmpty())
        return {};
    const QFontMetrics fm(FontTable::uiFont(kHeadFontPx, 400));
    QStringList taken;
    int sum = 0;
    for (const QString& name : names) {
        const int next = sum + fm.horizontalAdvance(name) + kHeadPadding;
        // Stops at the first name that does not fit and never skips to a shorter one later. The
        // result is thus a prefix of the groups, and a head's index is also its group's index,
        // which tapHead relies on.
        if (next + kReserved > width || taken.size() >= kMaxHeads)
            break;
        sum = next;
        taken << name;
    }
    // Even when the first name is too wide it is kept, so the bar is not left without a head.
    return taken.isEmpty() ? QStringList{names.first()} : taken;
}

// --- NewNavbarView ---

NewNavbarView::NewNavbarView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NewNavbarView"));
    requestHistory = [](const QDateTime& from, NewsCategoryPtr c, bool clean) {
        NewsMag::instance().reqNewshistory(from, std::move(c), clean);
    };
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    NewsMag& mag = NewsMag::instance();
    // With no categories loaded yet _curCategory stays null and rebuild() leaves the bar empty;
    // the strNewsNaBarKey notification fills it later.
    if (!mag.categoryList().isEmpty())
        _curCategory = mag.curCategory();
    m_state.addNotify(NotifyKey::strNewsNaBarKey, [this](const QVariant&) {
        _curCategory = NewsMag::instance().curCategory();
        rebuild();
    });
    m_state.addNotify(NotifyKey::strWindowBlur, [this](const QVariant&) { _removeOverlay(); });
    m_state.addNotify(NotifyKey::strRemoveOverlay, [this](const QVariant&) { _removeOverlay(); });
    m_state.addNotify(NotifyKey::strChangeWindows, [this](const QVariant&) {
        NewsMag& m = NewsMag::instance();
        if (m.categoryList().isEmpty())
            return;
        // A change of window goes back to the first category, with the same history request and
        // usage event as a choice by hand.
        _updateCurCategMol(m.categoryList().first());
        rebuild();
    });
    rebuild();
}

NewNavbarView::~NewNavbarView()
{
    // The drop-down is a child of the host, not of this bar, and its callback holds this bar's
    // pointer, so it must go first.
    _removeOverlay();
    m_state.dispose();
}

// The common end of the choices from heads, drop-down, side panel and mini menu. A null category
// is ignored, so callers may pass on a failed lookup. It does not rebuild the bar; callers that
// change the highlight do that afterwards.
void NewNavbarView::_updateCurCategMol(const NewsCategoryPtr& category)
{
    if (!category)
        return;
    NewsMag& mag = NewsMag::instance();
    _curCategory = category;
    mag.setCurCategory(category);
    // The main category with news already in its list is asked for with clean false. An empty main
    // list, or another category, gives clean true.
    const bool keep = category->id == mag.mainId() && !category->newsList.isEmpty();
    requestHistory(corekit::Clock::now(), category, !keep);
    ordered_json opp = ordered_json::object();
    opp["main"] = category->strFatherName.toStdString();
    opp["sub"] = category->name.toStdString();
    // The object is dumped to text first, so the event carries it as one JSON string and not as a
    // nested object.
    recordEvent(QStringLiteral("快讯分类"), ordered_json(corekit::dumpJson(opp).toStdString()), QStringLiteral("分类"));
}

void NewNavbarView::_removeOverlay()
{
    // The drop-down can also delete itself after a press outside its panel; the guarded pointer is
    // then null and there is nothing left to delete here.
    if (_overlayEntry)
        delete _overlayEntry.data();
    _overlayEntry.clear();
}

// Gives -1 for a group without a chosen sub-category, so its drop-down opens with no option
// marked.
int NewNavbarView::_getSelectedSubItem(int group) const { return _selectedSubNotifier.value(group, -1); }

void NewNavbarView::_updateSelectedSubItem(int group, int sub)
{
    // Cleared first, so at most one group holds a mark. A group of -1 only clears.
    _selectedSubNotifier.clear();
    if (group >= 0)
        _selectedSubNotifier.insert(group, sub);
}

void NewNavbarView::tapHead(int index)
{
    _removeOverlay();
    const QList<NewsClassifyModel>& groups = NewsMag::instance().classifyList();
    if (index < 0 || index >= groups.size())
        return;
    // Group 0 is a category in itself: its group id is looked up as a category id and chosen at
    // once. The other groups only open their drop-down, and the current category stays until
    // chooseSub runs.
    if (index != 0) {
        _createOverlayEntry(index);
    } else {
        m_highlightedGroup = 0;
        _selectedSubNotifier.clear();
        _selectedGroup = 0;
        _updateCurCategMol(NewsMag::instance().getCategoryModelById(groups.first().id));
        rebuild();
    }
    recordEvent(QStringLiteral("导航块"), ordered_json(groups.at(index).name.toStdString()));
}

void NewNavbarView::_createOverlayEntry(int group)
{
    const QList<NewsClassifyModel>& groups = NewsMag::instance().classifyList();
    QWidget* host = OverlayEntry::hostFor(this);
    if (!host || group < 0 || group >= groups.size())
        return;
    QStringList names;
    for (const NewsCategoryPtr& c : groups.at(group).categories)
        names << c->name;
    QRect anchor;
    // The anchor is in the host's coordinates, because the drop-down is laid over the host. A head
    // that is missing or hidden leaves it an empty rectangle.
    if (QWidget* h = _headKeys.value(group); h && h->isVisible())
        anchor = QRect(h->mapTo(host, QPoint(0, 0)), h->size());
    _overlayEntry = new NavGroupDropDown(host, anchor, names, _getSelectedSubItem(group),
                                         [this, group](int sub) { chooseSub(group, sub); });
}

void NewNavbarView::chooseSub(int group, int sub)
{
    _removeOverlay();
    const QList<NewsClassifyModel>& groups = NewsMag::instance().classifyList();
    // The drop-down keeps only names and indices, and the groups may have changed since it opened,
    // so both indices are checked against the present list.
    if (group < 0 || group >= groups.size() || sub < 0 || sub >= groups.at(group).categories.size())
        return;
    const qint64 id = groups.at(group).categories.at(sub)->id;
    _updateSelectedSubItem(group, sub);
    m_highlightedGroup = group;
    _selectedGroup = group;
    _selectedSub = sub;
    _updateCurCategMol(NewsMag::instance().getCategoryModelById(id));
    subscribe(id);
    rebuild();
}

void NewNavbarView::tapMore()
{
    // There is no button in the mini window, below kMoreMinWidth or while no category is set.
    if (!m_more)
        return;
    m_more->setExpanded(!m_more->isExpanded());
    moreToggled(m_more->isExpanded());
}

void NewNavbarView::moreToggled(bool expanded)
{
    _removeOverlay();
    // Collapsing ends here; only the expanded state goes on to record the event and show the
    // panel.
    if (!_curCategory || !expanded)
        return;
    recordEvent(QStringLiteral("导航块"), ordered_json("更多"));
    QWidget* host = OverlayEntry::hostFor(this);
    if (!host)
        return;
    auto* panel = new MoreSectionView(_curCategory, [this](NewsCategoryPtr c) { chooseFromMore(c); });
    SidePanel::Options o;
    o.animationDurationMs = 100;
    o.fBeginH = 60;
    // The panel's open and close callbacks may run after this bar is gone, so they hold a guarded
    // pointer and do nothing then.
    QPointer<NewNavbarView> self = this;
    auto setLook = [self](bool open) {
        if (!self)
            return;
        // Kept in the bar as well as in the button, because a rebuild while the panel is open
        // makes a new button that must start in the same state.
        self->m_moreOpen = open;
        if (self->m_more)
            self->m_more->setExpanded(open);
    };
    o.onOpen = [setLook] { setLook(true); };
    o.onClose = [setLook] { setLook(false); };
    // The last argument is the host width less 180, and not below 0: a host of 1000 gives 820, one
    // of 150 gives 0.
    SidePanel::show(panel, this, 90, 55, 320, std::max(0, host->width() - 180), std::move(o));
}

void NewNavbarView::chooseFromMore(const NewsCategoryPtr& category)
{
    SidePanel::close();
    if (!category)
        return;
    const QList<NewsClassifyModel>& groups = NewsMag::instance().classifyList();
    int found = -1;
    // The panel hands over a category without its position, so group and sub are searched by id.
    // The search does not stop at a hit: a category listed in groups 1 and 3 ends up under 3.
    for (int g = 0; g < groups.size(); ++g)
        for (int s = 0; s < groups.at(g).categories.size(); ++s)
            if (groups.at(g).categories.at(s)->id == category->id) {
                found = g;
                _selectedGroup = g;
                _selectedSub = s;
            }
    // Stays -1 when the id is in no group: no head is highlighted and the drop-down marks are
    // cleared, yet the category still becomes the current one.
    m_highlightedGroup = found;
    _updateSelectedSubItem(found, _selectedSub);
    _updateCurCategMol(category);
    subscribe(category->id);
    rebuild();
}

void NewNavbarView::resizeEvent(QResizeEvent*)
{
    // Only the width decides which heads fit, so a change of height alone does not rebuild.
    if (width() != m_builtWidth)
        rebuild();
}

void NewNavbarView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), SkinMgr::surface());
}

// Makes the bar anew from the current category, the group list, the window mode and the width. It
// must run after each change of the highlight, since a head gets its selected state only when
// made.
void NewNavbarView::rebuild()
{
    m_builtWidth = width();
    while (QLayoutItem* item = m_row->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The old widgets are on their way out, so no pointer to them may be left for tapMore or an
    // anchor lookup to find.
    m_heads = nullptr;
    m_more = nullptr;
    m_mini = nullptr;
    _headKeys.clear();
    m_visible.clear();
    if (!_curCategory)
        return;
    const QList<NewsClassifyModel>& groups = NewsMag::instance().classifyList();
    if (_groupNames.size() != groups.size()) {
        _groupNames.clear();
        for (const NewsClassifyModel& g : groups)
            _groupNames << g.name;
    }
    const bool mini = miniWindow();
    m_visible = _calculateVisibleItems(_groupNames, width(), mini);
    if (m_visible.isEmpty())
        return;
    if (mini) {
        // The menu shows its own choice, so this callback only changes the category and needs no
        // rebuild.
        m_mini = new NewMiniWindowBar(m_visible, [this](NewsCategoryPtr c) { _updateCurCategMol(c); });
        m_row->addWidget(m_mini);
        m_row->addStretch(1);
        return;
    }
    m_heads = new QWidget;
    auto* heads = new QHBoxLayout(m_heads);
    heads->setContentsMargins(0, 0, 0, 0);
    heads->setSpacing(0);
    for (int i = 0; i < m_visible.size(); ++i) {
        // A highlighted group beyond the last head that fits matches no index here, so no head is
        // drawn as selected.
        auto* h = new NavHead(m_visible.at(i), i == m_highlightedGroup, [this, i] { tapHead(i); });
        _headKeys.insert(i, h);
        heads->addWidget(h);
    }
    m_row->addWidget(m_heads);
    m_row->addSpacing(7);
    if (width() >= kMoreMinWidth) {
        m_more = new HoverBtn(QStringLiteral("更多"));
        m_more->setObjectName(QStringLiteral("navMore"));
        m_more->setFixedWidth(60);
        m_more->setExpanded(m_moreOpen);
        // The button flips itself on a tap and reports the new state.
        m_more->onExpandChanged = [this](bool expanded) { moreToggled(expanded); };
        m_row->addWidget(m_more);
    }
    m_row->addSpacing(24);
    m_row->addStretch(1);
}

// --- NavGroupDropDown ---

NavGroupDropDown::NavGroupDropDown(QWidget* host, QRect anchor, QStringList names, int selected,
                                   std::function<void(int)> onChosen)
    : QWidget(host), m_names(std::move(names)), m_anchor(anchor), m_onChosen(std::move(onChosen))
{
    setObjectName(QStringLiteral("navGroupDropDown"));
    // Covers the host from kTopBand down, not just the panel, so that a press beside the panel
    // arrives here and can close it. The band above stays free for its own clicks.
    setGeometry(0, kTopBand, host->width(), std::max(0, host->height() - kTopBand));
    // The host does not lay out this child, so its resizes have to be watched to keep it covered.
    host->installEventFilter(this);

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("navGroupPanel"));
    SkinMgr::follow(m_panel, [panel = m_panel] {
        panel->setStyleSheet(QStringLiteral("#navGroupPanel{background:%1;border-radius:8px;}")
                                 .arg(SkinMgr::popUpColor().name(QColor::HexArgb)));
    });
    auto* col = new QVBoxLayout(m_panel);
    col->setContentsMargins(0, 6, 0, 6);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new SelectableListColumn(m_names, selected, [this](int i) { choose(i); }, false);
    scroll->setWidget(list);
    // setWidget fills the list in the application's palette, which knows no skin: the
    // options lie on the panel's colour.
    list->setAutoFillBackground(false);
    col->addWidget(scroll);
    const QSize hint = list->sizeHint();
    int widest = 0;
    const QFontMetrics fm(FontTable::uiFont(14, 600));
    for (const QString& n : m_names)
        widest = std::max(widest, fm.horizontalAdvance(n));
    // The widest name plus 40 competes with the list's own hint. With a widest name of 80 and a
    // hint of 100 the width is 120 + 4 = 124. The 12 in the height are the column's two margins of
    // 6; a list hint above 368 is cut to 380 and scrolls.
    m_panel->resize(std::max(hint.width(), widest + 40) + 4, std::min(380, hint.height() + 12));

    auto* anim = new QVariantAnimation(this);
    anim->setDuration(200);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { place(v.toReal()); });
    // Puts the panel at its start position before show(), so it does not flash up elsewhere ahead
    // of the first animation step.
    place(0);
    show();
    raise();
    anim->start();
}

void NavGroupDropDown::place(qreal t)
{
    m_t = t;
    const int x = m_anchor.left();
    // QRect::bottom() is one less than top plus height, hence the + 1; 8 is the gap below the
    // head. A head at 60 with height 40 gives 99 + 1 + 8 = 108 in the host, less kTopBand since
    // this widget starts there.
    const int y = m_anchor.bottom() + 1 + 8 - kTopBand;
    // Slides down into place: 36 px above the final position at t = 0, 18 px at 0.5 and none at 1.
    m_panel->move(x, y + qRound(-36 * (1 - t)));
}

void NavGroupDropDown::choose(int index)
{
    if (index < 0 || index >= m_names.size())
        return;
    auto chosen = m_onChosen; // the owner deletes this drop-down
    if (chosen)
        chosen(index);
}

void NavGroupDropDown::mousePressEvent(QMouseEvent* e)
{
    // Deleted later, as this is the widget's own event handler. The category does not change.
    if (!m_panel->geometry().contains(e->position().toPoint()))
        deleteLater();
}

bool NavGroupDropDown::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        auto* host = static_cast<QWidget*>(parent());
        setGeometry(0, kTopBand, host->width(), std::max(0, host->height() - kTopBand));
    }
    // The host still has to handle its own resize, so the event is only observed, never consumed.
    return false;
}

// --- MoreSectionView ---

MoreSectionView::MoreSectionView(NewsCategoryPtr current, std::function<void(NewsCategoryPtr)> onSelected, QWidget* parent)
    : QWidget(parent), m_classify(NewsMag::instance().navClassifyList()), m_highlighted(std::move(current)),
      m_onSelected(std::move(onSelected))
{
    setObjectName(QStringLiteral("moreSectionView"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(0);
    col->addWidget(boldLabel(QStringLiteral("所有分类(%1)").arg(m_classify.size()), 16));
    col->addSpacing(20);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(300);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_body = new QWidget;
    m_body->setAutoFillBackground(false);
    scroll->setWidget(m_body);
    col->addWidget(scroll, 1);
    // Must exist before the follow call below, because rebuild() takes this layout from m_body and
    // uses it without a check.
    new QVBoxLayout(m_body);
    // The sub-category texts take their colours when made.
    SkinMgr::follow(this, [this] { rebuild(); });
}

void MoreSectionView::rebuild()
{
    auto* col = static_cast<QVBoxLayout*>(m_body->layout());
    while (QLayoutItem* item = col->takeAt(0)) {
        // A tap on one of these texts leads here through choose(), so the texts may go only after
        // that call has returned.
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    const int perRow = 8;
    for (int g = 0; g < m_classify.size(); ++g) {
        const NewsClassifyModel& group = m_classify.at(g);
        auto* block = new QWidget;
        auto* row = new QHBoxLayout(block);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        QLabel* name = boldLabel(QString(), 16);
        name->setFixedWidth(80);
        // The label is made empty so that the text can be cut with the label's own bold font; a
        // name wider than 80 px ends in an ellipsis.
        name->setText(QFontMetrics(name->font()).elidedText(group.name, Qt::ElideRight, 80));
        row->addWidget(name, 0, Qt::AlignTop);
        auto* wrap = new QWidget;
        auto* grid = new QGridLayout(wrap);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(12);
        for (int s = 0; s < group.categories.size(); ++s) {
            const NewsCategoryPtr& c = group.categories.at(s);
            // Compared by id, not by pointer, so another object for the same category is still
            // marked.
            const bool on = m_highlighted && m_highlighted->id == c->id;
            MyTextStyle normal{15, on ? 700 : 400, on ? SkinMgr::primary() : SkinMgr::onSurfaceLow()};
            MyTextStyle hover{15, on ? 700 : 400, SkinMgr::primary()};
            auto* t = new HoverText(normal, hover, c->name, false, [this, g, s] { choose(g, s); }, QMargins(0, 0, 0, 0));
            t->setObjectName(on ? QStringLiteral("moreSubOn") : QStringLiteral("moreSub"));
            // Eight to a row: sub-category 10 lands in row 1, column 2.
            grid->addWidget(t, s / perRow, s % perRow, Qt::AlignLeft);
        }
        // The extra column after the eight takes the spare width, which keeps the texts packed to
        // the left.
        grid->setColumnStretch(perRow, 1);
        row->addWidget(wrap, 1);
        col->addWidget(block);
    }
    col->addStretch(1);
}

void MoreSectionView::choose(int group, int sub)
{
    if (group < 0 || group >= m_classify.size() || sub < 0 || sub >= m_classify.at(group).categories.size())
        return;
    NewsCategoryPtr c = m_classify.at(group).categories.at(sub);
    // Written to the shared category object before the callback, because _updateCurCategMol reads
    // it as the main part of the usage event.
    c->strFatherName = m_classify.at(group).name;
    m_highlighted = c;
    rebuild();
    // Comes last, since the owner's callback closes the side panel that holds this view.
    if (m_onSelected)
        m_onSelected(c);
}

// --- NewMiniWindowBar ---

NewMiniWindowBar::NewMiniWindowBar(QStringList names, std::function<void(NewsCategoryPtr)> onSelected, QWidget* parent)
    : QWidget(parent), m_names(std::move(names)), m_onSelected(std::move(onSelected))
{
    setObjectName(QStringLiteral("newMiniWindowBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    if (m_names.isEmpty())
        return;
    ExpandableMenu::Options o;
    o.maxMenuHeight = 380;
    m_menu = new ExpandableMenu(
        m_names.first(),
        [this](ExpandableMenu::SelectItem select) -> QWidget* {
            // Built with the m_chosen of the moment the menu asks for its content, so the list
            // marks the latest choice and not the one from construction.
            return new SelectableListColumn(m_names, m_chosen, [this, select](int i) {
                select(m_names.value(i));
                choose(i);
            }, false);
        },
        o);
    row->addWidget(m_menu);
}

void NewMiniWindowBar::choose(int index)
{
    const QList<NewsClassifyModel>& groups = NewsMag::instance().classifyList();
    // The names were copied when the bar was made, while the groups are read now, so the index has
    // to fit both.
    if (index < 0 || index >= m_names.size() || index >= groups.size())
        return;
    m_chosen = index;
    // The mini menu offers groups only: the group's id is looked up as a category id, as tapHead
    // does for group 0.
    const qint64 id = groups.at(index).id;
    if (m_onSelected)
        m_onSelected(NewsMag::instance().getCategoryModelById(id));
    if (index != 0)
        subscribe(id);
}

} // namespace app
