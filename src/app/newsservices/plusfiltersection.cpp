/*
 * Draws one section of the plus filter as a card: a title row with a summary of the current
 * choice, and below it an editor that folds away. The card keeps its own copy of the selection in
 * m_o, and both the editor and the summary chips are filled from it. An edit does not touch that
 * copy: the handlers compute the new value and hand it to the owner's callback. The card changes
 * what it shows when the owner answers with setSelection(), which stores the value and refreshes
 * editor and summary together.
 */
#include "app/newsservices/plusfiltersection.h"

#include "app/newsservices/plusfilterbuttons.h"
#include "app/newsservices/plusfilterinputs.h"
#include "uikit/skinmgr.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

// --- section card ---

PlusFilterSectionCard::PlusFilterSectionCard(Options options, QWidget* parent)
    : QWidget(parent), m_o(std::move(options)),
      m_expanded(m_o.initiallyExpanded || !m_o.kinds.isEmpty() || !m_o.keywords.isEmpty())
{
    setObjectName(QStringLiteral("plusFilterSection"));
    setAccessibleName(PlusFilterTexts::sectionTitle(m_o.type));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* title = plusFilterLabel(PlusFilterTexts::sectionTitle(m_o.type), 15, 700, SkinMgr::onSurface(), this);
    title->setObjectName(QStringLiteral("plusFilterSectionTitle"));
    // The fixed width gives the summary a steady start whatever the title says: 12 margin + 82
    // title + 8 spacing puts it at x = 102.
    title->setFixedWidth(82);
    row->addWidget(title, 0, Qt::AlignTop);
    m_summary = new FlowBox(8, 8, this);
    m_summary->setObjectName(QStringLiteral("plusFilterSummary"));
    row->addWidget(m_summary, 1);
    // Without showClear, m_clear stays null, so code that uses it has to test it first.
    if (m_o.showClear) {
        m_clear = new PlusFilterIconButton(QStringLiteral("assets/svg/plus_clear_icon.svg"),
                                           QStringLiteral("assets/dark/dark_plus_clear_icon.svg"), 16, [this] { clear(); }, this);
        m_clear->setObjectName(QStringLiteral("plusFilterClear"));
        row->addWidget(m_clear, 0, Qt::AlignTop);
        auto* divider = new QWidget(this);
        divider->setFixedSize(1, 14);
        divider->setAutoFillBackground(true);
        QPalette dp = divider->palette();
        dp.setColor(QPalette::Window, SkinMgr::outLine());
        divider->setPalette(dp);
        row->addWidget(divider, 0, Qt::AlignTop);
    }
    // The handler reads m_expanded at tap time, so it also flips correctly after setExpanded() was
    // called from elsewhere.
    m_toggle = new PlusFilterExpandToggle(m_expanded, [this] { setExpanded(!m_expanded); }, QStringLiteral("添加"),
                                          QStringLiteral("收起"), this);
    row->addWidget(m_toggle, 0, Qt::AlignTop);
    col->addLayout(row);

    m_editorBox = new QWidget(this);
    auto* ed = new QVBoxLayout(m_editorBox);
    ed->setContentsMargins(0, 0, 0, 0);
    // A section gets either the kind grid or the keyword editor; the other pointer stays null for
    // the card's whole life, which is why setSelection() tests both.
    if (isKinds()) {
        m_grid = new PlusFilterKindGrid([this](qint64 id) {
            // m_o.kinds is left alone here. The owner receives the new set and has to return it
            // through setSelection() before the summary shows it.
            if (m_o.onKindsChanged)
                m_o.onKindsChanged(PlusFilterEdits::toggledKind(m_o.kinds, id));
        }, m_editorBox);
        m_grid->setSelected(m_o.kinds);
        ed->addWidget(m_grid);
    } else {
        m_editor = new PlusFilterKeywordEditor([this](QStringList words) {
            if (m_o.onKeywordsChanged)
                m_o.onKeywordsChanged(std::move(words));
        }, m_editorBox);
        m_editor->setKeywords(m_o.keywords);
        ed->addWidget(m_editor);
    }
    col->addWidget(m_editorBox);
    // A section that starts with a selection starts open even if initiallyExpanded is false,
    // because m_expanded was set from all three options.
    m_editorBox->setVisible(m_expanded);
    // Chips take their text from kindName() when they are built, so a change in the kinds needs
    // new chips, not just a repaint.
    connect(&PlusFilterKinds::instance(), &PlusFilterKinds::changed, this, [this] { rebuildSummary(); });
    SkinMgr::follow(this, [this] {
        rebuildSummary();
        update();
    });
}

bool PlusFilterSectionCard::isKinds() const { return isPlusFilterKindsSection(m_o.type); }

void PlusFilterSectionCard::setSelection(const QSet<qint64>& kinds, const QStringList& keywords)
{
    // Store first, since rebuildSummary() and the chip handlers read m_o.
    m_o.kinds = kinds;
    m_o.keywords = keywords;
    if (m_grid)
        m_grid->setSelected(kinds);
    if (m_editor)
        m_editor->setKeywords(keywords);
    rebuildSummary();
}

void PlusFilterSectionCard::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_toggle->setExpanded(expanded);
    m_editorBox->setVisible(expanded);
    updateGeometry();
}

// Empties the section through the same callbacks as an edit, then folds the editor. With nothing
// selected it returns early, so no callback runs and an open editor stays open.
void PlusFilterSectionCard::clear()
{
    if (!hasSelection())
        return;
    if (isKinds()) {
        if (m_o.onKindsChanged)
            m_o.onKindsChanged({});
    } else if (m_o.onKeywordsChanged) {
        m_o.onKeywordsChanged({});
    }
    setExpanded(false);
}

QList<PlusFilterTagChip*> PlusFilterSectionCard::summaryChips() const
{
    QList<PlusFilterTagChip*> out;
    for (QWidget* w : m_summary->items())
        if (auto* c = qobject_cast<PlusFilterTagChip*>(w))
            out << c;
    return out;
}

// Reports what the summary row really holds. A kinds section gives an empty string even with no
// kinds, since rebuildSummary() adds the placeholder for keywords alone.
QString PlusFilterSectionCard::summaryPlaceholder() const
{
    for (QWidget* w : m_summary->items())
        if (qobject_cast<PlusFilterKeywordPlaceholder*>(w))
            return QStringLiteral("未添加关键词");
    return {};
}

// Builds the whole summary row anew from m_o and dims the clear button when there is nothing to
// clear.
void PlusFilterSectionCard::rebuildSummary()
{
    QList<QWidget*> items;
    if (isKinds()) {
        // A QSet has no stable order, so the ids are sorted to keep the chips from changing places
        // between rebuilds.
        for (qint64 id : PlusFilterEdits::sortedKinds(m_o.kinds))
            items << new PlusFilterTagChip(PlusFilterTexts::kindName(id), [this, id] {
                if (m_o.onKindsChanged)
                    m_o.onKindsChanged(PlusFilterEdits::toggledKind(m_o.kinds, id));
            });
    } else if (m_o.keywords.isEmpty()) {
        items << new PlusFilterKeywordPlaceholder;
    } else {
        // The chip handler captures the keyword by value, because the list it came from is
        // replaced by the next setSelection(). as_const keeps the loop from detaching the shared
        // list.
        for (const QString& w : std::as_const(m_o.keywords))
            items << new PlusFilterTagChip(w, [this, w] {
                if (m_o.onKeywordsChanged)
                    m_o.onKeywordsChanged(PlusFilterEdits::removedKeyword(m_o.keywords, w));
            });
    }
    m_summary->setItems(items);
    // The cast holds because the constructor assigns nothing but a PlusFilterIconButton to
    // m_clear.
    if (m_clear)
        static_cast<PlusFilterIconButton*>(m_clear)->setDimmed(!hasSelection());
}

void PlusFilterSectionCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The inset is half of the 0.5 pen. On a card 300 wide the path runs from 0.25 to 299.75, so
    // the stroke's outer edge lands on 0 and 300 and is not clipped.
    path.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 8, 8);
    p.fillPath(path, SkinMgr::popUpColor());
    p.setPen(QPen(SkinMgr::outLine(), 0.5));
    p.drawPath(path);
}

} // namespace app
