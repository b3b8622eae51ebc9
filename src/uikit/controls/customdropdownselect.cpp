/*
 * Draws a select box and, on a tap, builds a scrolling list of rows inside a PanelOverlay. The tap
 * runs showMenu, which drops any open list, places the new panel with menurules::dropdownListRect
 * and wires the rows to pickRow. pickRow closes the list and emits `changed` but leaves m_value
 * alone, so the box shows the new choice only once the owner calls setValue. isMenuOpen and
 * menuGeometry both read m_entry, the one record of the open list.
 */
#include "uikit/controls/customdropdownselect.h"

#include "uikit/controls/controlrules.h"
#include "uikit/skinmgr.h"
#include "uikit/controls/paneloverlay.h"
#include "uikit/widgets/card.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {
namespace {

QFont boxFont(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(15);
    return f;
}

class DropdownRow : public HoverWidget {
public:
    DropdownRow(QString text, std::function<void()> onTap, QWidget* parent)
        : HoverWidget(parent), m_text(std::move(text))
    {
        takeTaps(std::move(onTap));
        // The font goes first: the height below is measured from it, with 24 px added around the
        // text.
        setFont(boxFont(font()));
        setFixedHeight(fontMetrics().height() + 24);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (m_hovered)
            p.fillRect(rect(), SkinMgr::hoverColor());
        p.setPen(SkinMgr::onSurface());
        p.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(m_text, Qt::ElideRight, width() - 32));
    }

private:
    QString m_text;
};

} // namespace

CustomDropdownSelect::CustomDropdownSelect(QVariantList items, QVariant value, ItemLabel itemLabel, int width,
                                           int height, double borderWidth, QWidget* parent)
    : HoverWidget(parent), m_items(std::move(items)), m_value(std::move(value)), m_label(std::move(itemLabel)),
      m_borderWidth(borderWidth)
{
    setFixedSize(width, height);
    setFont(boxFont(font()));
    takeTaps([this] { showMenu(); });
}

// The overlay's callbacks capture `this`, so it must not outlive the box. While no list is open
// the pointer is null and the delete does nothing.
CustomDropdownSelect::~CustomDropdownSelect() { delete m_entry.data(); }

void CustomDropdownSelect::setValue(const QVariant& value)
{
    m_value = value;
    update();
}

void CustomDropdownSelect::paintEvent(QPaintEvent*)
{
    const SkinPalette& k = SkinMgr::palette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    BoxStyle look = boxlooks::dropdownBox;
    look.borderWidth = m_borderWidth;
    if (m_hovered)
        look.fill = SkinRole::hoverColor;
    paintBox(p, QRectF(rect()), look);
    // Leaves 12 px at the left and 12 px plus the 18 px arrow at the right: a 120 px box gives the
    // text 78 px.
    const QRect textRect = rect().adjusted(12, 0, -12 - 18, 0);
    p.setPen(k.onSurface);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
    // Drop-down arrow, 18 px, in the low-emphasis colour.
    const QRectF arrow(width() - 12 - 18, (height() - 18) / 2.0, 18, 18);
    QPainterPath tri;
    tri.moveTo(arrow.left() + 5, arrow.top() + 7);
    tri.lineTo(arrow.right() - 5, arrow.top() + 7);
    tri.lineTo(arrow.center().x(), arrow.bottom() - 6);
    tri.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(k.onSurfaceLow);
    p.drawPath(tri);
}

QRect CustomDropdownSelect::menuGeometry() const
{
    return m_entry && m_entry->panel() ? m_entry->panel()->geometry() : QRect();
}

void CustomDropdownSelect::showMenu()
{
    closeMenu();
    auto* entry = new PanelOverlay(this);
    m_entry = entry;
    entry->onOutsidePress = [this] { closeMenu(); };

    QWidget* overlay = entry->parentWidget() ? entry->parentWidget() : entry;
    const QRect box(mapTo(window(), QPoint(0, 0)), size());
    const QRect target = menurules::dropdownListRect(box, overlay->size(), width());

    BoxStyle listLook = boxlooks::dropdownList;
    listLook.borderWidth = m_borderWidth;
    auto* panel = new Card(listLook, entry);
    auto* scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    int contentHeight = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        auto* row = new DropdownRow(m_label(m_items.at(i)), [this, i] { pickRow(i); }, content);
        col->addWidget(row);
        contentHeight += row->height();
    }
    scroll->setWidget(content);
    // The rows lie on the list's own ground (setWidget turns the content's fill on, in the
    // application palette, which does not follow the skin).
    content->setAutoFillBackground(false);
    auto* lay = new QVBoxLayout(panel);
    // Rounded up so that the rows stay clear of a fractional border: 0.5 gives 1.
    const int m = int(std::ceil(m_borderWidth));
    lay->setContentsMargins(m, m, m, m);
    lay->addWidget(scroll);
    // Shrink-wrapped: never taller than the rows, never past the allowed height.
    QRect geo = target;
    // Three 44 px rows with m = 1 need 132 + 2 = 134 px; against a target of 200 the panel gets
    // 134, while ten such rows get 200 and scroll.
    geo.setHeight(std::min(target.height(), contentHeight + 2 * m));
    entry->setPanel(panel, geo);
}

void CustomDropdownSelect::closeMenu()
{
    // Deferred, because the call can come from a row or from the overlay's own callback, and
    // deleting at once would destroy an object whose handler is still running. Clearing the
    // pointer makes isMenuOpen() false right away.
    if (m_entry)
        m_entry->deleteLater();
    m_entry.clear();
}

// An index out of range leaves the list open; an invalid item closes it without a signal. The list
// is already closed when listeners run, so they may open it again.
void CustomDropdownSelect::pickRow(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    const QVariant item = m_items.at(index);
    closeMenu();
    if (item.isValid())
        emit changed(item);
}

} // namespace app
