/*
 * Builds the filter panel and keeps it in step with the shared draft in PlusFilterMag. An edit on
 * a page goes to updateDraft as a whole new configuration; when the manager signals changed,
 * rebuild passes the draft to setConfig, which refreshes the page in place. Choosing a tab builds
 * a new page from the same draft, so edits carry over between tabs. beginEditing has to run before
 * a page reads the draft. The header's buttons act on the draft directly, and saving also closes
 * the panel.
 */
#include "app/newsservices/plusfilterpanel.h"

#include "app/newsservices/plusfilterbuttons.h"
#include "app/newsservices/plusfilterinputs.h"
#include "app/newsservices/plusfiltersection.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/sidepanels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace app {

// --- tab bar ---

PlusFilterTabBar::PlusFilterTabBar(PlusFilterPanelTab current, std::function<void(PlusFilterPanelTab)> onChanged,
                                   QWidget* parent)
    : QWidget(parent), m_current(current), m_onChanged(std::move(onChanged)),
      m_progress(current == PlusFilterPanelTab::advanced ? 1 : 0), m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("plusFilterTabBar"));
    setFixedHeight(40);
    setCursor(Qt::PointingHandCursor);
    m_anim->setDuration(180);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toReal();
        update();
    });
    SkinMgr::follow(this, [this] { update(); });
}

// The label's font and colour go by m_current and switch at once, while the underline travels for
// 180 ms from wherever it stands.
void PlusFilterTabBar::setCurrent(PlusFilterPanelTab tab)
{
    if (tab == m_current)
        return;
    m_current = tab;
    m_anim->stop();
    m_anim->setStartValue(m_progress);
    m_anim->setEndValue(tab == PlusFilterPanelTab::advanced ? 1.0 : 0.0);
    m_anim->start();
}

// Reports the current tab too; the bar itself changes when the owner calls setCurrent.
void PlusFilterTabBar::tapTab(PlusFilterPanelTab tab)
{
    if (m_onChanged)
        m_onChanged(tab);
}

// Both widths are measured at 16 bold although the unchosen label is painted at 14, so the labels
// keep their places when the choice changes. If the quick label is 64 wide, the advanced one
// begins at x 79.
QRect PlusFilterTabBar::labelRect(PlusFilterPanelTab tab) const
{
    const QFontMetrics big(FontTable::uiFont(16, 700));
    const int quickW = big.horizontalAdvance(PlusFilterTexts::tabLabel(PlusFilterPanelTab::quick));
    const int advW = big.horizontalAdvance(PlusFilterTexts::tabLabel(PlusFilterPanelTab::advanced));
    return tab == PlusFilterPanelTab::quick ? QRect(0, 0, quickW, 34) : QRect(quickW + 15, 0, advW, 34);
}

void PlusFilterTabBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (PlusFilterPanelTab t : {PlusFilterPanelTab::quick, PlusFilterPanelTab::advanced}) {
        const bool on = t == m_current;
        p.setFont(FontTable::uiFont(on ? 16 : 14, on ? 700 : 400));
        p.setPen(on ? SkinMgr::primary() : SkinMgr::onSurface());
        p.drawText(labelRect(t), Qt::AlignLeft | Qt::AlignBottom, PlusFilterTexts::tabLabel(t));
    }
    // The 16 x 2 underline slides between the labels and shrinks in between.
    const QRect a = labelRect(PlusFilterPanelTab::quick), b = labelRect(PlusFilterPanelTab::advanced);
    // The centre lies 8 to the right of a label's left edge, so the 16 wide underline starts flush
    // with the text. With labels at 0 and 79, progress 0.5 puts the centre at 47.5.
    const qreal cx = a.left() + 8 + (b.left() + 8 - a.left() - 8) * m_progress;
    // The sine is 0 at both ends and 1 in the middle: 16 wide at rest, 8 halfway.
    const qreal w = 16 * (1 - 0.5 * std::sin(M_PI * m_progress));
    p.fillRect(QRectF(cx - w / 2 + 0, 36, w, 2), SkinMgr::primary());
}

void PlusFilterTabBar::mouseReleaseEvent(QMouseEvent* e)
{
    for (PlusFilterPanelTab t : {PlusFilterPanelTab::quick, PlusFilterPanelTab::advanced})
        if (labelRect(t).adjusted(-4, 0, 4, 6).contains(e->position().toPoint()))
            tapTab(t);
}


// --- tabs ---

PlusFilterTab::PlusFilterTab(bool advanced, const PlusFlashFilterConfig& config, Changed onChanged, QWidget* parent)
    : QWidget(parent), m_advanced(advanced), m_config(config), m_onChanged(std::move(onChanged))
{
    setObjectName(advanced ? QStringLiteral("plusFilterAdvancedTab") : QStringLiteral("plusFilterQuickTab"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 12, 0, 16);
    col->setSpacing(12);
    if (advanced) {
        m_match = new PlusFilterMatchModeSelector(config.matchMode, [this](PlusFilterMatchMode m) {
            // Copies m_config at the time of the tap, not the configuration given to the
            // constructor, so edits made since then are kept.
            PlusFlashFilterConfig c = m_config;
            c.matchMode = m;
            if (m_onChanged)
                m_onChanged(c);
        }, this);
        col->addWidget(m_match);
    }
    // The quick tab leaves out the include lists and the match mode, yet its edits preserve them,
    // because each starts from the full m_config.
    QList<PlusFilterSectionType> types{PlusFilterSectionType::excludeKinds, PlusFilterSectionType::excludeKeywords};
    if (advanced)
        types = {PlusFilterSectionType::excludeKinds, PlusFilterSectionType::includeKinds,
                 PlusFilterSectionType::excludeKeywords, PlusFilterSectionType::includeKeywords};
    for (PlusFilterSectionType t : types) {
        PlusFilterSectionCard::Options o;
        o.type = t;
        // For a keyword type this refers to excludeKinds and goes unread; only the kinds branch
        // below uses it.
        const QList<qint64>& kinds = t == PlusFilterSectionType::includeKinds ? config.includeKinds : config.excludeKinds;
        if (isPlusFilterKindsSection(t)) {
            o.kinds = QSet<qint64>(kinds.begin(), kinds.end());
            // A kinds section that already has a choice starts open, so the choice is visible.
            o.initiallyExpanded = !kinds.isEmpty();
        } else {
            o.keywords = t == PlusFilterSectionType::includeKeywords ? config.includeKeywords : config.excludeKeywords;
        }
        o.showClear = advanced;
        // The callback gets the section's whole new set, which replaces the old list. Capturing
        // this is sound because the cards are children of the tab and go with it; t is copied
        // since the loop moves on.
        o.onKindsChanged = [this, t](QSet<qint64> k) {
            if (m_onChanged)
                m_onChanged(PlusFilterEdits::withKinds(m_config, t, k));
        };
        o.onKeywordsChanged = [this, t](QStringList w) {
            if (m_onChanged)
                m_onChanged(PlusFilterEdits::withKeywords(m_config, t, w));
        };
        auto* card = new PlusFilterSectionCard(std::move(o), this);
        m_sections << card;
        col->addWidget(card);
    }
    col->addStretch(1);
}

// Relies on a card's accessible name being its section title. Gives null for a section this tab
// does not have, such as includeKinds on the quick tab.
PlusFilterSectionCard* PlusFilterTab::section(PlusFilterSectionType type) const
{
    for (PlusFilterSectionCard* c : m_sections)
        if (c->accessibleName() == PlusFilterTexts::sectionTitle(type))
            return c;
    return nullptr;
}

// m_config has to be replaced along with the display, because the next edit is built on it; with
// an old copy that edit would undo the changes made in between.
void PlusFilterTab::setConfig(const PlusFlashFilterConfig& config)
{
    m_config = config;
    if (m_match)
        m_match->setMode(config.matchMode);
    for (PlusFilterSectionType t : {PlusFilterSectionType::excludeKinds, PlusFilterSectionType::includeKinds,
                                    PlusFilterSectionType::excludeKeywords, PlusFilterSectionType::includeKeywords}) {
        // Goes through all four types for both tabs; the quick tab has no include cards, hence the
        // null check.
        PlusFilterSectionCard* c = section(t);
        if (!c)
            continue;
        const QList<qint64>& kinds = t == PlusFilterSectionType::includeKinds ? config.includeKinds : config.excludeKinds;
        if (isPlusFilterKindsSection(t))
            c->setSelection(QSet<qint64>(kinds.begin(), kinds.end()), {});
        else
            c->setSelection({}, t == PlusFilterSectionType::includeKeywords ? config.includeKeywords : config.excludeKeywords);
    }
}

// --- panel ---

PlusFilterPopupPanel::PlusFilterPopupPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("plusFilterPanel"));
    PlusFilterMag& mag = PlusFilterMag::instance();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 4, 16, 0);
    col->setSpacing(0);
    m_tabs = new PlusFilterTabBar(mag.lastTab, [this](PlusFilterPanelTab t) { selectTab(t); }, this);
    col->addWidget(m_tabs);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    col->addWidget(m_scroll, 1);
    // Comes before selectTab below, whose page is filled from mag.draft().
    mag.beginEditing();
    connect(&mag, &PlusFilterMag::changed, this, [this] { rebuild(); });
    PlusFilterKinds::ensureLoaded();
    // Last, because it needs both m_tabs and m_scroll.
    selectTab(mag.lastTab);
}

// Remembers the tab in the manager, so the next panel opens on it. A new page is built even if the
// tab is already current. m_tab points to the new page before setWidget deletes the old one, so it
// does not dangle.
void PlusFilterPopupPanel::selectTab(PlusFilterPanelTab tab)
{
    PlusFilterMag& mag = PlusFilterMag::instance();
    mag.lastTab = tab;
    m_tabs->setCurrent(tab);
    // Captures nothing and fetches the manager when called, so it does not depend on this panel.
    auto changed = [](PlusFlashFilterConfig c) { PlusFilterMag::instance().updateDraft(c); };
    if (tab == PlusFilterPanelTab::quick)
        m_tab = new PlusFilterQuickTab(mag.draft(), changed);
    else
        m_tab = new PlusFilterAdvancedTab(mag.draft(), changed);
    m_tab->setAutoFillBackground(false);
    m_scroll->setWidget(m_tab); // the old tab goes
    // setWidget switches the background fill on, so it has to be switched off again afterwards.
    m_tab->setAutoFillBackground(false);
}

void PlusFilterPopupPanel::rebuild()
{
    // Null until the first selectTab has made a page.
    if (m_tab)
        m_tab->setConfig(PlusFilterMag::instance().draft());
}

PlusFilterHeaderActions::PlusFilterHeaderActions(std::function<void()> onReset, std::function<void()> onSave, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("plusFilterHeaderActions"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_reset = new PlusFilterTextButton(QStringLiteral("重置"), 14, 400, false, std::move(onReset), this);
    m_reset->setObjectName(QStringLiteral("plusFilterReset"));
    m_save = new PlusFilterTextButton(QStringLiteral("保存"), 14, 600, true, std::move(onSave), this);
    m_save->setObjectName(QStringLiteral("plusFilterSave"));
    row->addWidget(m_reset);
    row->addWidget(m_save);
}

// Title, buttons and body are created without a parent and handed to push together. Returns null
// if there is no window to show them in, so callers must check the result.
RightSlidePopupPanel* PlusFilterActions::openPlusFilterPanel(QWidget* context)
{
    PlusFilterMag::instance().beginEditing();
    auto* title = new QWidget;
    title->setObjectName(QStringLiteral("plusFilterTitle"));
    auto* row = new QHBoxLayout(title);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(RightSlidePopupPanel::title(QStringLiteral("高级过滤")));
    auto* badge = plusFilterLabel(QStringLiteral("PLUS专属"), 11, 600, SkinMgr::onpluslight(), title);
    badge->setObjectName(QStringLiteral("plusFilterBadge"));
    badge->setContentsMargins(6, 1, 6, 1);
    // The fill uses the palette's Window colour, set just below; the contents margins make the
    // filled area larger than the text.
    badge->setAutoFillBackground(true);
    QPalette bp = badge->palette();
    bp.setColor(QPalette::Window, SkinMgr::pluslight());
    badge->setPalette(bp);
    row->addWidget(badge, 0, Qt::AlignVCenter);
    row->addStretch(1);

    // The save callback is made before the panel exists, so both sides share this slot, which push
    // fills below. The QPointer in it turns null when the panel is destroyed.
    auto panel = std::make_shared<QPointer<RightSlidePopupPanel>>();
    auto* actions = new PlusFilterHeaderActions([] { PlusFilterMag::instance().resetDraft(); },
                                                [panel] {
                                                    PlusFilterMag::instance().saveDraft();
                                                    // A second tap while the panel slides out saves
                                                    // again but does not close it twice.
                                                    if (*panel && !(*panel)->isClosing())
                                                        (*panel)->close();
                                                });
    auto* body = new PlusFilterPopupPanel;
    *panel = RightSlidePopupPanel::push(context, body, title, kPanelWidth, actions, false, QStringLiteral("plusFilterSlide"));
    if (!*panel) { // no window to slide into
        // Nothing has taken these widgets over, so they are freed here; the badge is a child of
        // title and goes with it.
        delete body;
        delete title;
        delete actions;
    }
    return *panel;
}


} // namespace app
