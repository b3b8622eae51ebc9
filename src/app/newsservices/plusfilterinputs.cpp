/*
 * Draws and wires the inputs of the filter panel: keyword chips with their editor, a grid of
 * kinds, an expand toggle and a pair of match mode cards. Taps and typed words go out through
 * callbacks, and the widgets do not adopt the change themselves; the owner hands the new state
 * back by setKeywords, setSelected, setExpanded or setMode. Chips and kind cells are built anew
 * from that state, while the toggle and the cards animate towards it. The sums in sizeHint and the
 * offsets in the paint code describe one layout and have to change together.
 */
#include "app/newsservices/plusfilterinputs.h"

#include "app/newsservices/plusfilterbuttons.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace app {

// --- chip, placeholder, toggle ---

PlusFilterTagChip::PlusFilterTagChip(QString text, std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent), m_text(std::move(text))
{
    setObjectName(QStringLiteral("plusFilterChip"));
    setAccessibleName(m_text);
    m_remove = new PlusFilterIconButton(QStringLiteral("assets/svg/plus_chip_close.svg"),
                                        QStringLiteral("assets/dark/dark_plus_chip_close.svg"), 20, std::move(onRemove), this);
    m_remove->setObjectName(QStringLiteral("plusFilterChipRemove"));
    // Needs m_text to be set already; the button's place on the next line depends on this width.
    setFixedSize(sizeHint());
    // The button is 20 wide with 4 to its right. A text 50 wide gives a chip of 84 by 28, with the
    // button at x 60, y 4.
    m_remove->move(width() - 4 - 20, (height() - 20) / 2);
    SkinMgr::follow(this, [this] { update(); });
}

QSize PlusFilterTagChip::sizeHint() const
{
    // Left margin 8, the text, gap 2, button 20, right margin 4. The font has to match the one in
    // paintEvent, or the text no longer fits its rectangle.
    return {8 + QFontMetrics(FontTable::uiFont(14, 400)).horizontalAdvance(m_text) + 2 + 20 + 4, 28};
}

void PlusFilterTagChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 4, 4);
    p.fillPath(path, plusFilterChipFill());
    p.setPen(SkinMgr::onSurface());
    p.setFont(FontTable::uiFont(14, 400));
    // 26 is gap, button and right margin together, which leaves exactly the measured text width.
    p.drawText(QRect(8, 0, width() - 8 - 26, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

PlusFilterKeywordPlaceholder::PlusFilterKeywordPlaceholder(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("plusFilterPlaceholder"));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(plusFilterLabel(QStringLiteral("未添加关键词"), 14, 400, SkinMgr::onSurfaceLow(), this));
}

PlusFilterExpandToggle::PlusFilterExpandToggle(bool expanded, std::function<void()> onTap, QString collapsedText,
                                               QString expandedText, QWidget* parent)
    : HoverWidget(parent), m_expanded(expanded), m_collapsedText(std::move(collapsedText)),
      m_expandedText(std::move(expandedText)), m_turn(expanded ? 1 : 0), m_anim(new QVariantAnimation(this))
{
    // m_turn already holds its end value here, so a toggle created expanded shows the turned arrow
    // without an animation.
    setObjectName(QStringLiteral("plusFilterExpand"));
    m_anim->setDuration(200);
    m_anim->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_turn = v.toReal();
        update();
    });
    takeTaps(std::move(onTap));
    SkinMgr::follow(this, [this] { update(); });
}

// The animation starts from the current m_turn, so a toggle reversed halfway turns back from there
// instead of jumping. m_expanded changes first because text() depends on it, for the name as well
// as for the size.
void PlusFilterExpandToggle::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    setAccessibleName(text());
    m_anim->stop();
    m_anim->setStartValue(m_turn);
    m_anim->setEndValue(expanded ? 1.0 : 0.0);
    m_anim->start();
    // The two labels can differ in width, so the layout has to ask sizeHint again.
    updateGeometry();
}

QSize PlusFilterExpandToggle::sizeHint() const
{
    return {QFontMetrics(FontTable::uiFont(14, 400)).horizontalAdvance(text()) + 4 + 12 + 8, 28};
}

void PlusFilterExpandToggle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isHovered())
        paintHoverFill(p, 4);
    p.setFont(FontTable::uiFont(14, 400));
    p.setPen(SkinMgr::primary());
    // With a label 40 wide the toggle is 64 wide: the text may use x 4 to 48, the arrow takes 48
    // to 60, and 4 stay free.
    p.drawText(QRect(4, 0, width() - 20, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    // Puts the origin at the arrow's centre, so that the rotation turns it in place; m_turn 0.5
    // means 90 degrees.
    p.translate(width() - 4 - 6, height() / 2.0);
    p.rotate(180 * m_turn);
    SvgIcon::paint(p, QStringLiteral("assets/svg/down_arrow.svg"), QRectF(-6, -6, 12, 12), SkinMgr::primary());
}

// --- kind grid ---

PlusFilterKindGrid::PlusFilterKindGrid(std::function<void(qint64)> onToggle, QWidget* parent)
    : FlowBox(24, 11, parent), m_onToggle(std::move(onToggle))
{
    setObjectName(QStringLiteral("plusFilterKindGrid"));
    // The selection is held apart from the cells, so it outlasts a change of the list of kinds.
    connect(&PlusFilterKinds::instance(), &PlusFilterKinds::changed, this, [this] { rebuild(); });
    SkinMgr::follow(this, [this] { rebuild(); });
}

// Ids without a kind in the list are kept too; they show no cell until a rebuild finds their kind.
void PlusFilterKindGrid::setSelected(const QSet<qint64>& selected)
{
    m_selected = selected;
    rebuild();
}

QStringList PlusFilterKindGrid::names() const
{
    QStringList out;
    for (const PlusFilterKindItem& k : PlusFilterKinds::all())
        out << k.name;
    return out;
}

void PlusFilterKindGrid::tapKind(qint64 id)
{
    if (m_onToggle)
        m_onToggle(id);
}

// Builds new cells instead of changing the old ones, because a PlusFilterTextButton takes its
// weight and accent in the constructor and has no setter for them.
void PlusFilterKindGrid::rebuild()
{
    QList<QWidget*> cells;
    for (const PlusFilterKindItem& k : PlusFilterKinds::all()) {
        const bool on = m_selected.contains(k.id);
        // The id is captured by value, since k ends with its loop pass while the cell's callback
        // lives on.
        auto* cell = new PlusFilterTextButton(k.name, 15, on ? 700 : 400, on, [this, id = k.id] { tapKind(id); }, nullptr);
        cell->setObjectName(on ? QStringLiteral("plusFilterKindOn") : QStringLiteral("plusFilterKind"));
        // Measured in bold even for a plain cell, so choosing a kind does not widen it and push
        // the following cells along.
        cell->setFixedSize(QFontMetrics(FontTable::uiFont(15, 700)).horizontalAdvance(k.name) + 2, 22);
        cells << cell;
    }
    setItems(cells);
}

// --- keyword editor ---

PlusFilterKeywordEditor::PlusFilterKeywordEditor(std::function<void(QStringList)> onChanged, QWidget* parent)
    : QWidget(parent), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("plusFilterKeywordEditor"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("plusFilterKeywordInput"));
    m_input->setPlaceholderText(QStringLiteral("输入关键词后回车添加"));
    m_input->setFont(FontTable::uiFont(14, 400));
    m_input->setFixedHeight(32);
    // Line breaks never make it into a keyword, typed or pasted.
    connect(m_input, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r'))) {
            QString clean = t;
            clean.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
            // setText emits textChanged again, this time with the clean text, so the handler runs
            // once more and goes no deeper.
            m_input->setText(clean);
        }
    });
    connect(m_input, &QLineEdit::returnPressed, this, [this] { submit(m_input->text()); });
    row->addWidget(m_input, 1);
    m_add = new PlusFilterTextButton(QStringLiteral("添加"), 14, 500, true, [this] { submit(m_input->text()); }, this);
    m_add->setObjectName(QStringLiteral("plusFilterKeywordAdd"));
    row->addWidget(m_add);
    col->addLayout(row);
    m_chips = new FlowBox(8, 8, this);
    col->addWidget(m_chips);
    m_chips->hide();
    SkinMgr::follow(this, [this] {
        const SkinPalette& p = SkinMgr::palette();
        m_input->setStyleSheet(QStringLiteral("QLineEdit{border:0.5px solid %1;border-radius:4px;padding:0 8px;"
                                              "background:%2;color:%3;}")
                                   .arg(p.outLine.name(QColor::HexArgb), p.surfaceLight.name(QColor::HexArgb),
                                        p.onSurface.name(QColor::HexArgb)));
    });
}

// m_words is set for the chips' callbacks, which read it at the moment of the tap. With a, b, c
// shown, closing b hands on a, c; the chip itself goes when the owner calls back here with that
// list.
void PlusFilterKeywordEditor::setKeywords(const QStringList& words)
{
    m_words = words;
    QList<QWidget*> chips;
    for (const QString& w : words)
        chips << new PlusFilterTagChip(w, [this, w] {
            if (m_onChanged)
                m_onChanged(PlusFilterEdits::removedKeyword(m_words, w));
        });
    m_chips->setItems(chips);
    // A hidden widget takes no part in the column, so an empty list leaves no 8 pixel gap under
    // the input.
    m_chips->setVisible(!words.isEmpty());
}

// Three outcomes: a blank changes nothing, a duplicate clears the input without a callback, and a
// new word clears it and hands on the longer list. With a, b present, " a " is cleared silently
// and "c" reports a, b, c. m_words stays as it is until setKeywords brings the accepted list.
void PlusFilterKeywordEditor::submit(const QString& text)
{
    const auto next = PlusFilterEdits::addedKeyword(m_words, text);
    if (!next)
        return; // a blank stays in the input
    m_input->clear();
    if (*next != m_words && m_onChanged)
        m_onChanged(*next);
}

// --- match mode ---

namespace {
// One choice of the match mode. m_selected is the state asked for, while m_on runs between 0 and 1
// and drives what is painted: border, title colour and check mark.
class PlusMatchCard : public HoverWidget {
public:
    PlusMatchCard(PlusFilterMatchMode mode, std::function<void()> onTap, QWidget* parent)
        : HoverWidget(parent), m_mode(mode), m_anim(new QVariantAnimation(this))
    {
        setObjectName(mode == PlusFilterMatchMode::all ? QStringLiteral("plusMatchAll") : QStringLiteral("plusMatchAny"));
        setAccessibleName(PlusFilterTexts::matchTitle(mode));
        setFixedHeight(64);
        m_anim->setDuration(180);
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_on = v.toReal();
            update();
        });
        takeTaps(std::move(onTap));
        SkinMgr::follow(this, [this] { update(); });
    }
    // Without animation m_on is set directly, which the first display needs; a running animation
    // is stopped first so that it cannot overwrite the value.
    void setSelected(bool selected, bool animate)
    {
        m_selected = selected;
        m_anim->stop();
        if (!animate) {
            m_on = selected ? 1 : 0;
            update();
            return;
        }
        m_anim->setStartValue(m_on);
        m_anim->setEndValue(selected ? 1.0 : 0.0);
        m_anim->start();
    }
    [[nodiscard]] bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const SkinPalette& pal = SkinMgr::palette();
        QPainterPath path;
        // Inset by half a pixel, so that the 1 wide outline lies inside the widget and is not cut
        // off at its edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.fillPath(path, pal.surfaceLight);
        // Blends each channel linearly, alpha included: at m_on 0.25 a red going from 0.2 to 0.6
        // is 0.3.
        const auto mix = [this](const QColor& a, const QColor& b) {
            return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * m_on, a.greenF() + (b.greenF() - a.greenF()) * m_on,
                                    a.blueF() + (b.blueF() - a.blueF()) * m_on, a.alphaF() + (b.alphaF() - a.alphaF()) * m_on);
        };
        p.setPen(QPen(mix(pal.outLine, pal.primary), 1));
        p.drawPath(path);
        p.setFont(FontTable::uiFont(15, 600));
        p.setPen(mix(pal.onSurface, pal.primary));
        // 40 is the left margin of 12 plus 28 for the check mark and its margin. In a card 200
        // wide the text ends at 172, where the icon begins.
        p.drawText(QRect(12, 10, width() - 40, 22), Qt::AlignLeft | Qt::AlignVCenter, PlusFilterTexts::matchTitle(m_mode));
        p.setFont(FontTable::uiFont(12, 400));
        p.setPen(pal.onSurfaceLow);
        const QFontMetrics fm(p.font());
        p.drawText(QRect(12, 34, width() - 40, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(PlusFilterTexts::matchExplanation(m_mode), Qt::ElideRight, width() - 40));
        if (m_on > 0) {
            // The opacity stays on the painter, so anything drawn after this would fade as well.
            p.setOpacity(m_on);
            SvgIcon::paint(p, QStringLiteral("assets/svg/plus_check_icon.svg"), QRectF(width() - 12 - 16, (height() - 16) / 2.0, 16, 16));
        }
    }

private:
    PlusFilterMatchMode m_mode;
    QVariantAnimation* m_anim;
    bool m_selected = false;
    qreal m_on = 0;
};
} // namespace

PlusFilterMatchModeSelector::PlusFilterMatchModeSelector(PlusFilterMatchMode mode,
                                                         std::function<void(PlusFilterMatchMode)> onChanged, QWidget* parent)
    : QWidget(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("plusFilterMatchMode"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    for (PlusFilterMatchMode m : {PlusFilterMatchMode::all, PlusFilterMatchMode::any}) {
        // A tap reports the mode, even the one already chosen, and leaves the cards alone; they
        // change when the owner calls setMode. m is captured by value because it belongs to the
        // loop.
        auto* c = new PlusMatchCard(m, [onChanged, m] {
            if (onChanged)
                onChanged(m);
        }, this);
        c->setSelected(m == mode, false);
        m_cards[m == PlusFilterMatchMode::any] = c;
        row->addWidget(c, 1);
    }
}

// The early return matters because PlusFilterTab::setConfig calls this for every refresh,
// including those that leave the mode alone; the cards then keep their state and any running
// animation.
void PlusFilterMatchModeSelector::setMode(PlusFilterMatchMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    // The cast holds because the constructor stores nothing but PlusMatchCard in m_cards; that
    // class is local to this source file, so the header can name only QWidget.
    for (PlusFilterMatchMode m : {PlusFilterMatchMode::all, PlusFilterMatchMode::any})
        static_cast<PlusMatchCard*>(card(m))->setSelected(m == mode, true);
}

} // namespace app
