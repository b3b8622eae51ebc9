/*
 * Draws three clickable controls and reports taps through callbacks. They differ in who changes
 * the state: SelectableItem passes the opposite of its selection to the callback and waits for
 * setSelected(), SelectableListColumn stores the tapped row before it reports, and ExpandableTitle
 * turns its arrow only when setExpanded() is called. The first and the last animate with a
 * QVariantAnimation, and a new run starts from what is on screen.
 */
#include "uikit/widgets/selection.h"

#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace app {

// ---- SelectableItem ------------------------------------------------------------------

SelectableItem::SelectableItem(QString text, bool isSelected, std::function<void(bool)> onChanged, bool debounce,
                               QString customIcon, bool bIsRadio, QWidget* parent)
    : HoverWidget(parent)
    , m_text(std::move(text))
    , m_selected(isSelected)
    , m_onChanged(std::move(onChanged))
    , m_debounce(debounce)
    , m_customIcon(std::move(customIcon))
    , m_radio(bIsRadio)
    , m_look(new QVariantAnimation(this))
{
    m_look->setDuration(kLookMs);
    m_look->setStartValue(0.0);
    m_look->setEndValue(1.0);
    connect(m_look, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Without single shot the timer would keep restarting, isActive() would stay true and later
    // taps would be dropped for good.
    m_busy.setSingleShot(true);
    setFixedHeight(45);
    setTapCursor(std::nullopt);
    takeTaps([this] {
        // The first tap goes through and starts the timer; taps during the 300 ms are dropped and
        // do not extend it. With taps at 0, 100 and 350 ms, the first and third are reported.
        if (m_debounce) {
            if (m_busy.isActive())
                return;
            m_busy.start(kDebounceMs);
        }
        if (m_onChanged)
            m_onChanged(!m_selected);
    });
}

// The radio test comes first, so a radio row ignores its custom icon. On a check-box row the
// custom icon stands for both states, and the selection then shows only in the box and the text.
QString SelectableItem::iconAsset() const
{
    const QString unselected = SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_rcel.svg") : QStringLiteral("assets/svg/checkbox01.svg");
    if (m_radio)
        return m_selected ? QStringLiteral("assets/svg/checkbox03.svg") : unselected;
    if (!m_customIcon.isEmpty())
        return m_customIcon;
    return m_selected ? QStringLiteral("assets/svg/checkbox02.svg") : unselected;
}

namespace {

// Moves each channel on its own, alpha included, and rounds: from 255 to 0 at t = 0.5 gives 127.5,
// so 128.
QColor mixLook(const QColor& from, const QColor& to, qreal t)
{
    const auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()),
                  mix(from.alpha(), to.alpha()));
}

} // namespace

// A hovered row gets the selected fill but keeps its border, and for a selected row hovering makes
// no difference. Zeroing only alpha keeps the border's RGB, so a fade does not drift towards
// black.
SelectableItem::Look SelectableItem::lookFor(bool selected, bool hovered)
{
    // Selected, the border fades out in place (the fill keeps its inset).
    QColor border = SkinMgr::outLine();
    if (selected)
        border.setAlpha(0);
    return {(selected || hovered) ? SkinMgr::primaryLight() : SkinMgr::surface(), border};
}

QColor SelectableItem::fillColor() const { return lookFor(m_selected, m_hovered).fill; }

QColor SelectableItem::borderColor() const { return lookFor(m_selected, m_hovered).border; }

SelectableItem::Look SelectableItem::mixedLook() const
{
    const qreal t = m_look->currentValue().toReal();
    return {mixLook(m_from.fill, m_to.fill, t), mixLook(m_from.border, m_to.border, t)};
}

bool SelectableItem::changing() const { return m_look->state() == QAbstractAnimation::Running; }

// At rest the look is read from the skin at each paint, so a skin switch shows at once.
QColor SelectableItem::shownFill() const { return changing() ? mixedLook().fill : fillColor(); }

QColor SelectableItem::shownBorder() const { return changing() ? mixedLook().border : borderColor(); }

// Call it after m_selected and m_hovered hold their new values, since the target is read from
// them, but with the shown look taken for the old ones.
void SelectableItem::changeLook(const Look& shown)
{
    // From what is on screen now, so a change during a change does not jump.
    m_from = shown;
    m_to = lookFor(m_selected, m_hovered);
    // start() does nothing on a running animation, so it is stopped first to begin again at 0.
    m_look->stop();
    m_look->start();
    update();
}

// Does not call m_onChanged, so the owner can call this from that callback without a loop.
void SelectableItem::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    // Taken before m_selected changes; afterwards lookFor() would return the target and there
    // would be nothing to fade from.
    const Look shown = changing() ? mixedLook() : lookFor(m_selected, m_hovered);
    m_selected = selected;
    changeLook(shown);
}

void SelectableItem::hoverChanged(bool hovered)
{
    // The hovered flag is already the new one: the look on screen is the other one's.
    changeLook(changing() ? mixedLook() : lookFor(m_selected, !hovered));
}

void SelectableItem::setTextSize(int pixels)
{
    m_textSize = pixels;
    updateGeometry();
    update();
}

// Measured at weight 600, the selected weight, so selecting the row does not change its hint. A
// text 60 wide gives 112: 24 for the insets, 12 for the icon and 16 to spare, 8 of which
// paintEvent keeps free before the icon.
QSize SelectableItem::sizeHint() const
{
    return {QFontMetrics(FontTable::uiFont(m_textSize, 600)).horizontalAdvance(m_text) + 24 + 12 + 16, 45};
}

void SelectableItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    BoxStyle look = boxlooks::optionRow;
    look.fill = shownFill();
    look.border = shownBorder();
    paintBox(p, QRectF(rect()), look);
    const QRect content = rect().adjusted(12, 12, -12, -12);
    const QFont f = FontTable::uiFont(m_textSize, m_selected ? 600 : 400);
    p.setFont(f);
    p.setPen(m_selected ? QColor(0x50, 0x73, 0xCC) : SkinMgr::onSurface());
    p.drawText(content.adjusted(0, 0, -20, 0), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    // QRect::right() is the last pixel inside, so minus 11 makes the 12 pixel icon end exactly
    // there: in a row 112 wide it covers x 88 to 99.
    const QRect icon(content.right() - 11, content.center().y() - 6, 12, 12);
    SvgIcon::paint(p, iconAsset(), icon);
}

// ---- SelectableListColumn ------------------------------------------------------------

SelectableListColumn::SelectableListColumn(QStringList items, int selectedIndex, std::function<void(int)> onSelected,
                                           bool stretch, QWidget* parent)
    : QWidget(parent)
    , m_items(std::move(items))
    , m_selected(selectedIndex)
    , m_onSelected(std::move(onSelected))
    , m_stretch(stretch)
{
    // Without tracking, Qt sends moves only while a button is held, and hovering would go unseen.
    setMouseTracking(true);
    SkinMgr::follow(this, [this] { update(); });
}

int SelectableListColumn::rowWidth(int i) const
{
    return QFontMetrics(FontTable::uiFont(15)).horizontalAdvance(m_items.value(i)) + 32;
}

QSize SelectableListColumn::sizeHint() const
{
    int w = 0;
    for (int i = 0; i < m_items.size(); ++i)
        w = std::max(w, rowWidth(i));
    return {w, 42 * static_cast<int>(m_items.size())};
}

// Rows meet without overlap: row 3 covers y 126 to 167, and y = 168 belongs to row 4. Without
// stretch the rectangle, and so the hit area, ends 16 pixels after the text.
QRect SelectableListColumn::rowRect(int i) const
{
    return QRect(0, 42 * i, m_stretch ? width() : rowWidth(i), 42);
}

int SelectableListColumn::rowAt(QPoint p) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (rowRect(i).contains(p))
            return i;
    return -1;
}

void SelectableListColumn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(FontTable::uiFont(15));
    for (int i = 0; i < m_items.size(); ++i) {
        const QRect r = rowRect(i);
        if (i == m_hovered)
            paintBox(p, QRectF(r), boxlooks::optionHover);
        p.setPen((i == m_selected || i == m_hovered) ? SkinMgr::primary() : SkinMgr::onSurface());
        p.drawText(r.adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, m_items[i]);
    }
}

void SelectableListColumn::mouseMoveEvent(QMouseEvent* event)
{
    const int row = rowAt(event->position().toPoint());
    if (row != m_hovered) {
        m_hovered = row;
        update();
    }
}

void SelectableListColumn::leaveEvent(QEvent*)
{
    m_hovered = -1;
    update();
}

// The row under the release counts, not the one under the press. Tapping the selected row reports
// it again.
void SelectableListColumn::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int row = rowAt(event->position().toPoint());
    if (row < 0)
        return;
    m_selected = row;
    update();
    if (m_onSelected)
        m_onSelected(row);
}

// ---- ExpandableTitle -----------------------------------------------------------------

class ExpandableTitle::Row : public QWidget {
public:
    Row(ExpandableTitle* owner, QString title, int iconSize, int spacing)
        : m_owner(owner), m_title(std::move(title)), m_icon(iconSize), m_spacing(spacing)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override
    {
        const QFont f = FontTable::uiFont(16, 600);
        return {m_icon + m_spacing + QFontMetrics(f).horizontalAdvance(m_title), std::max(m_icon, QFontMetrics(f).height())};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF arrow(0, (height() - m_icon) / 2.0, m_icon, m_icon);
        p.save();
        // Turns the arrow about its own centre; a plain rotate() would swing it round the row's
        // top left corner. -0.25 turns is -90 degrees, counter-clockwise on screen, which takes
        // down to right.
        p.translate(arrow.center());
        p.rotate(m_owner->arrowTurns() * 360.0);
        p.translate(-arrow.center());
        const QString svg = SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_svg_down_arrow02.svg")
                                              : QStringLiteral("assets/svg/svg_down_arrow02.svg");
        SvgIcon::paint(p, svg, arrow);
        p.restore();
        const QFont f = FontTable::uiFont(16, 600);
        p.setFont(f);
        p.setPen(SkinMgr::onSurface());
        p.drawText(QRect(m_icon + m_spacing, 0, width() - m_icon - m_spacing, height()), Qt::AlignVCenter | Qt::AlignLeft, m_title);
    }

private:
    ExpandableTitle* m_owner;
    QString m_title;
    int m_icon;
    int m_spacing;
};

ExpandableTitle::ExpandableTitle(QString title, bool expanded, std::function<void()> onTap, int iconSize, int spacing,
                                 int durationMs, QColor hoverColor, QWidget* parent)
    : QWidget(parent)
    , m_expanded(expanded)
    , m_turns(expanded ? 0.0 : -0.25)
    , m_anim(new QVariantAnimation(this))
{
    auto* row = new Row(this, std::move(title), iconSize, spacing);
    HoverLightContainer::Options o;
    o.onTap = std::move(onTap);
    o.hoverColor = hoverColor;
    o.padding = QMargins(0, 4, 0, 4);
    o.bShowHover = true;
    auto* box = new HoverLightContainer(row, std::move(o), this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    m_anim->setDuration(durationMs);
    m_anim->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this, row](const QVariant& v) {
        m_turns = v.toReal();
        row->update();
    });
}

void ExpandableTitle::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_anim->stop();
    // Starts from the angle shown now: reversed at -0.1 while opening, the arrow goes back from
    // -0.1 to -0.25, over the full duration.
    m_anim->setStartValue(m_turns);
    m_anim->setEndValue(expanded ? 0.0 : -0.25);
    m_anim->start();
}

} // namespace app
