/*
 * Wraps an SVG icon in a hover box of fixed size and sends the box's click through tap(), the same
 * path a caller can use directly; an empty callback makes the tap do nothing.
 */
#include "app/home/iconbtnwidget.h"

#include "uikit/widgets/hoverwidgets.h"

#include <QHBoxLayout>

namespace app {
namespace {
constexpr int kBox = 24;
}

IconBtnWidget::IconBtnWidget(QString svg, std::function<void()> onTap, std::optional<QString> tooltip,
                             int rightMargin, QWidget* parent)
    : QWidget(parent)
    , m_svg(std::move(svg))
    , m_onTap(std::move(onTap))
    , m_rightMargin(std::max(0, rightMargin))
{
    // An invalid colour draws the asset in its own colours.
    m_icon = new TintedSvgIcon(m_svg, QColor(), QSize(kBox, kBox));
    HoverLightContainer::Options o;
    o.padding = {};
    o.width = kBox;
    o.height = kBox;
    o.message = tooltip.value_or(QString());
    o.onTap = [this] { tap(); };
    m_box = new HoverLightContainer(m_icon, std::move(o), this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, m_rightMargin, 0);
    layout->setSpacing(0);
    layout->addWidget(m_box);
    // The right margin is part of the widget's own width: a margin of 10 gives 34 x 24, of which
    // the box fills the left 24. A negative margin was already raised to 0.
    setFixedSize(kBox + m_rightMargin, kBox);
}

void IconBtnWidget::setSvg(const QString& svg)
{
    m_svg = svg;
    m_icon->setSvg(svg);
}

void IconBtnWidget::tap() const
{
    if (m_onTap)
        m_onTap();
}

} // namespace app
