/*
 * Provides a text button, an icon button, a label and a chip colour that take their look from the
 * current skin. The buttons store no colours: a skin change or setDimmed just asks for a repaint,
 * and paintEvent then reads the skin and the dimmed flag afresh. The label and the chip colour are
 * fixed when their functions are called, so callers must apply them again after a skin change.
 */
#include "app/newsservices/plusfilterbuttons.h"

#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"

#include <QLabel>
#include <QPainter>

namespace app {

PlusFilterTextButton::PlusFilterTextButton(QString text, double size, int weight, bool accent, std::function<void()> onTap,
                                           QWidget* parent)
    : HoverWidget(parent), m_text(std::move(text)), m_size(size), m_weight(weight), m_accent(accent)
{
    // Reads the member, since the text parameter has already been moved from.
    setAccessibleName(m_text);
    takeTaps(std::move(onTap));
    SkinMgr::follow(this, [this] { update(); });
}

void PlusFilterTextButton::setDimmed(bool dimmed)
{
    // Changes only the opacity used in painting; the tap handler stays attached.
    m_dimmed = dimmed;
    update();
}

QSize PlusFilterTextButton::sizeHint() const
{
    // Measures with the same font that paintEvent uses, so the text fits. Text 40 pixels wide at
    // size 13.5 gives 52 by 27, as the cast drops the fraction.
    return {QFontMetrics(FontTable::uiFont(m_size, m_weight)).horizontalAdvance(m_text) + 12, int(m_size) + 14};
}

void PlusFilterTextButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Painted before the opacity is lowered, so the hover fill keeps its strength on a dimmed
    // button.
    if (isHovered())
        paintHoverFill(p, 4);
    p.setOpacity(m_dimmed ? 0.35 : 1.0);
    p.setFont(FontTable::uiFont(m_size, m_weight));
    p.setPen(m_accent ? SkinMgr::primary() : SkinMgr::onSurface());
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

PlusFilterIconButton::PlusFilterIconButton(QString light, QString dark, int size, std::function<void()> onTap, QWidget* parent)
    : HoverWidget(parent), m_light(std::move(light)), m_dark(std::move(dark))
{
    setFixedSize(size, size);
    takeTaps(std::move(onTap));
    SkinMgr::follow(this, [this] { update(); });
}

void PlusFilterIconButton::setDimmed(bool dimmed)
{
    m_dimmed = dimmed;
    update();
}

void PlusFilterIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_dimmed ? 0.35 : 1.0);
    // Chosen at paint time, so the repaint after a skin change is enough to swap the icon.
    SvgIcon::paint(p, SkinMgr::isDark() ? m_dark : m_light, QRectF(rect()));
}

QLabel* plusFilterLabel(const QString& text, double size, int weight, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    // Stops QLabel from detecting markup and rendering the text as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setFont(FontTable::uiFont(size, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

QColor plusFilterChipFill() { return SkinMgr::isDark() ? QColor(0xFF2E3138) : QColor(0xFFF2F4F7); }

} // namespace app
