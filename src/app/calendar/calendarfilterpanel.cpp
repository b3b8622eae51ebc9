/*
 * Builds the calendar's filter drop-down and turns taps into stored choices. The rules for
 * importance and area sit in two plain structs without widgets. Each view owns one, hands it the
 * tap, writes the outcome to the settings store or the shared manager, sets its marks from it and
 * then announces the change through the manager's save; the panel handles the publication state
 * itself. The stored choices are read only in the constructors, so a living panel does not follow
 * changes made elsewhere.
 */
#include "app/calendar/calendarfilterpanel.h"

#include "app/calendar/calendarfiltermanager.h"
#include "app/core/collectdatamag.h"
#include "corekit/json.h"
#include "corekit/localstorageutil.h"
#include "corekit/notifycenter.h"
#include "uikit/controls/customswitchadvanced.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/images.h"
#include "uikit/widgets/popuppanel.h"
#include "uikit/widgets/selection.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace app {

namespace {

// Three options and two gaps take 3 * 118 + 2 * 12 = 378; with the panel's side margins of 16 that
// makes 410, which fits the 414 wide menu the home page opens.
constexpr int kOptionW = 118;
constexpr int kOptionH = 45;
constexpr int kOptionGap = 12;

QLabel* filterHeading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(FontTable::uiFont(15, 700));
    // HexArgb keeps the colour's alpha, which QColor::name() drops by default.
    SkinMgr::follow(l, [l] { l->setStyleSheet(QStringLiteral("color:%1;").arg(SkinMgr::onSurface().name(QColor::HexArgb))); });
    return l;
}

SelectableItem* filterOption(const QString& text, bool selected, std::function<void(bool)> tap, bool debounce,
                             QWidget* parent)
{
    auto* item = new SelectableItem(text, selected, std::move(tap), debounce, {}, false, parent);
    item->setFixedSize(kOptionW, kOptionH);
    return item;
}

// Options in rows of three, 12 apart.
QGridLayout* optionGrid(const QList<SelectableItem*>& items)
{
    auto* g = new QGridLayout;
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(kOptionGap);
    g->setVerticalSpacing(kOptionGap);
    // Item i goes to row i / 3 and column i % 3, so item 4 lands in row 1, column 1.
    for (int i = 0; i < items.size(); ++i)
        g->addWidget(items[i], i / 3, i % 3, Qt::AlignLeft);
    // Column 3 holds no item; as the only stretching column it takes the spare width and keeps the
    // options together on the left.
    g->setColumnStretch(3, 1);
    return g;
}

// Serves the importance view too, whose values the manager does not hold: the save then writes
// state and countries again as they were, and its notification is what counts.
void saveAndAnnounce() { CalendarFilterManager::instance().saveFilterCountry(); }

} // namespace

// --- choices ---

ImportantChoice ImportantChoice::opening(bool storedMajor, QList<qint64> storedLevels)
{
    ImportantChoice c;
    c.levels = std::move(storedLevels);
    c.major = storedMajor;
    // No stored level means "全部"; an empty set is not kept as a choice of its own.
    c.mode = c.levels.isEmpty() ? 0 : -1;
    // The stored flag outweighs the stored levels and adds whichever of the three are missing: a
    // stored {4} opens as {4, 3, 5}.
    if (c.major) {
        for (qint64 l : {3, 4, 5})
            if (!c.levels.contains(l))
                c.levels << l;
        c.mode = -1;
    }
    return c;
}

void ImportantChoice::tapAll()
{
    // The three fields are reset together, because mode 0 goes with an empty set and the switch
    // off.
    mode = 0;
    levels.clear();
    major = false;
}

void ImportantChoice::tapStar(qint64 level)
{
    mode = -1;
    if (levels.contains(level))
        levels.removeAll(level);
    else
        levels << level;
    // Taking away the last star falls back to "全部", so the user never ends up with a filter that
    // names no level.
    if (levels.isEmpty()) {
        mode = 0;
        major = false;
        return;
    }
    // The size test rules out further levels: 3, 4 and 5 in any order turn the flag on, while {3,
    // 4} or {2, 3, 4, 5} turn it off.
    major = levels.size() == 3 && levels.contains(3) && levels.contains(4) && levels.contains(5);
}

void ImportantChoice::setSwitch(bool on)
{
    if (on) {
        major = true;
        for (qint64 l : {3, 4, 5})
            if (!levels.contains(l))
                levels << l;
        mode = -1;
    } else {
        // Switching off drops the whole set, stars tapped one by one included, and not just 3, 4
        // and 5.
        tapAll();
    }
}

AreaChoice AreaChoice::opening(const QList<bool>& countries)
{
    AreaChoice c;
    c.selected = countries;
    // No country selected and "全部" are the same choice, so an empty list opens as "全部" too.
    c.all = !countries.contains(true);
    return c;
}

void AreaChoice::tapAll()
{
    // A second tap takes the mark off "全部" without selecting a country. The view saves that as no
    // selection, which opening() reads as "全部" the next time.
    if (all) {
        all = false;
        return;
    }
    all = true;
    std::fill(selected.begin(), selected.end(), false);
}

void AreaChoice::tapCountry(int index)
{
    if (index < 0 || index >= selected.size())
        return;
    // No country is marked while all is set, so leaving "全部" selects just the tapped one.
    if (all) {
        all = false;
        selected[index] = true;
        return;
    }
    selected[index] = !selected[index];
    // A full set folds into "全部", and so does an empty one. With three countries of which two are
    // selected, tapping the third sets all and clears every mark.
    if (!selected.contains(false)) {
        all = true;
        std::fill(selected.begin(), selected.end(), false);
    } else if (!selected.contains(true)) {
        all = true;
    }
}

// --- ImportantView ---

ImportantView::ImportantView(QWidget* parent) : QWidget(parent)
{
    m_choice = ImportantChoice::opening(CalendarFilterManager::storedMajorOnly(), CalendarFilterManager::storedStarLevels());
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->addWidget(filterHeading(QStringLiteral("重要程度"), this));
    head->addStretch(1);
    auto* majorText = new QLabel(QStringLiteral("只看重要"), this);
    majorText->setFont(FontTable::uiFont(14));
    SkinMgr::follow(majorText, [majorText] {
        majorText->setStyleSheet(QStringLiteral("color:%1;").arg(SkinMgr::onSurfaceLow().name(QColor::HexArgb)));
    });
    head->addWidget(majorText);
    m_switch = new CustomSwitchAdvanced(m_choice.major, this);
    m_switch->setObjectName(QStringLiteral("majorSwitch"));
    connect(m_switch, &CustomSwitchAdvanced::changed, this, [this](bool on) { setSwitch(on); });
    head->addWidget(m_switch);
    v->addLayout(head);

    m_items << filterOption(QStringLiteral("全部"), m_choice.mode == 0, [this](bool) { tapAll(); }, false, this);
    for (int k = 1; k <= 5; ++k) {
        // k is captured by value, since the loop variable is gone by the time the option is
        // tapped.
        auto* item = filterOption(QString(), m_choice.levels.contains(k), [this, k](bool) { tapStar(k); }, false, this);
        item->setObjectName(QStringLiteral("star%1").arg(k));
        auto* stars = new IconStar(k, item);
        // Lets the mouse reach the option beneath, so the stars act as part of the button.
        stars->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Centres the 12 high stars in the 45 high option: (45 - 12) / 2 is 16 in integers.
        stars->setGeometry(12, (kOptionH - 12) / 2, 60, 12);
        m_items << item;
    }
    v->addLayout(optionGrid(m_items));
}

void ImportantView::tapAll()
{
    m_choice.tapAll();
    save();
}

void ImportantView::tapStar(qint64 level)
{
    m_choice.tapStar(level);
    save();
}

void ImportantView::setSwitch(bool on)
{
    m_choice.setSwitch(on);
    save();
}

void ImportantView::save()
{
    ordered_json levels = ordered_json::array();
    for (qint64 l : m_choice.levels)
        levels.push_back(l);
    // Both values are written before saveAndAnnounce(), because readers of the importance filter
    // look them up in the store and would otherwise find the old ones.
    corekit::LocalStorageUtil::setData(QStringLiteral("bCalendarMajor"), m_choice.major);
    corekit::LocalStorageUtil::setData(QStringLiteral("calendarSelectedStarLevels"), levels);
    refresh();
    saveAndAnnounce();
}

void ImportantView::refresh()
{
    // Every mark is set anew, as one tap can change several: star 5 on top of 3 and 4 also turns
    // the switch on, and a star tapped under "全部" takes that mark away.
    m_items[0]->setSelected(m_choice.mode == 0);
    for (int k = 1; k <= 5; ++k)
        m_items[k]->setSelected(m_choice.levels.contains(k));
    m_switch->setValue(m_choice.major);
}

// --- AreaView ---

AreaView::AreaView(QWidget* parent) : QWidget(parent)
{
    auto& mgr = CalendarFilterManager::instance();
    QList<bool> sel;
    // The choice knows countries only by position: flag i belongs to ltState[i] and to m_items[i +
    // 1], so the order of the manager's list must stay as it is while the view lives.
    for (const Country& c : mgr.ltState)
        sel << c.select;
    m_choice = AreaChoice::opening(sel);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    v->addWidget(filterHeading(QStringLiteral("地区"), this));
    m_items << filterOption(QStringLiteral("全部"), m_choice.all, [this](bool) { tapAll(); }, false, this);
    for (int i = 0; i < mgr.ltState.size(); ++i)
        m_items << filterOption(mgr.ltState[i].title, m_choice.selected[i], [this, i](bool) { tapCountry(i); }, false, this);
    v->addLayout(optionGrid(m_items));
}

void AreaView::tapAll()
{
    m_choice.tapAll();
    save();
}

void AreaView::tapCountry(int index)
{
    m_choice.tapCountry(index);
    save();
}

void AreaView::save()
{
    auto& mgr = CalendarFilterManager::instance();
    // Under "全部" no country is flagged in the manager, so getSelectedCountries() returns an empty
    // list.
    if (m_choice.all)
        mgr.clearLtSelectState();
    else
        for (int i = 0; i < mgr.ltState.size() && i < m_choice.selected.size(); ++i)
            mgr.ltState[i].select = m_choice.selected[i];
    refresh();
    saveAndAnnounce();
}

void AreaView::refresh()
{
    m_items[0]->setSelected(m_choice.all);
    for (int i = 0; i < m_choice.selected.size(); ++i)
        m_items[i + 1]->setSelected(m_choice.selected[i]);
}

// --- CalendarFilterPanel ---

const QStringList& CalendarFilterPanel::stateOptions()
{
    static const QStringList s = {QStringLiteral("全部"), QStringLiteral("未公布"), QStringLiteral("已公布")};
    return s;
}

CalendarFilterPanel::CalendarFilterPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CalendarFilterPanel"));
    // indexOf() gives -1 for a stored state that is none of the options, and max turns that into
    // 0, "全部".
    m_stateIndex = std::max<int>(0, int(stateOptions().indexOf(CalendarFilterManager::instance().filterState)));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(16, 0, 16, 16);
    v->setSpacing(16);
    v->addWidget(filterHeading(QStringLiteral("筛选"), this));
    v->addWidget(filterHeading(QStringLiteral("状态"), this));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (int i = 0; i < stateOptions().size(); ++i) {
        auto* item = new SelectableItem(stateOptions()[i], i == m_stateIndex, [this, i](bool) { chooseState(i); }, true,
                                        {}, false, this);
        item->setFixedHeight(kOptionH);
        m_states << item;
        row->addWidget(item, 1);
    }
    v->addLayout(row);
    v->addWidget(m_important = new ImportantView(this));
    v->addWidget(m_area = new AreaView(this));
    v->addStretch(1);
}

void CalendarFilterPanel::chooseState(int index)
{
    // One accepted tap per 300 ms across the row, whichever option is hit.
    if (m_lastStateTap.isValid() && m_lastStateTap.elapsed() < SelectableItem::kDebounceMs) {
        // The refused tap must leave no trace, so the option's mark is set again from the choice
        // that still holds.
        m_states[index]->setSelected(index == m_stateIndex);
        return;
    }
    // Restarted by accepted taps only, so a quick run of taps cannot block the row for good: of
    // taps at 0, 200 and 350 ms the first and third count.
    m_lastStateTap.start();
    m_stateIndex = index;
    for (int i = 0; i < m_states.size(); ++i)
        m_states[i]->setSelected(i == index);
    auto& mgr = CalendarFilterManager::instance();
    mgr.filterState = stateOptions()[index];
    mgr.saveFilterCountry();
}

void CalendarFilterPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), SkinMgr::popUpColor());
}

} // namespace app
