/*
 * Turns a menu entry's data into a clickable control. MenuItemBuilder::build() settles the
 * optional overrides against the expanded flag, fills the icon's options and passes them to a
 * MenuItemView, which places an icon made from them inside its margin. The view's selected state
 * is set at that moment, so marking another tab as selected through this path takes a new build.
 */
#include "app/home/menuitembuilder.h"

#include "uikit/sizehelper.h"
#include "uikit/skinmgr.h"

#include <QMouseEvent>
#include <QVBoxLayout>

namespace app {

MenuItemView::MenuItemView(MenuItemConfig config, HoverableSvgIcon::Options iconOptions, QMargins margin,
                           std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
    , m_iconOptions(std::move(iconOptions))
    , m_margin(margin)
    , m_onTap(std::move(onTap))
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(m_margin);
    l->setSpacing(0);
    // Only this copy gets the tap action; m_iconOptions stays as it was passed in, and that is
    // what iconOptions() returns.
    HoverableSvgIcon::Options o = m_iconOptions;
    o.onTap = m_onTap;
    // The icon fills the box, so the whole entry hovers and a row's leading gap is
    // measured from the panel's edge (labels line up).
    m_icon = new HoverableSvgIcon(std::move(o), this);
    m_icon->setObjectName(QStringLiteral("menuIcon"));
    m_icon->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    l->addWidget(m_icon);
    // The margin is added on top of the scaled height: if that is 54, the default margin of 12
    // below makes the entry 66 high.
    setFixedHeight(int(SizeHelper::h(54)) + m_margin.top() + m_margin.bottom());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The margin does not count as part of the entry: with the default margin, a release in the 12
// pixels below the box does nothing.
void MenuItemView::mouseReleaseEvent(QMouseEvent* event)
{
    // Reached only for releases the icon did not take (a click delivered to the box).
    if (event->button() == Qt::LeftButton && rect().marginsRemoved(m_margin).contains(event->position().toPoint())
        && m_onTap)
        m_onTap();
}

MenuItemBuilder::MenuItemBuilder(MenuItemConfig config, bool selected, bool expanded, std::function<void()> onTap)
    : m_config(std::move(config))
    , m_selected(selected)
    , m_expanded(expanded)
    , m_onTap(std::move(onTap))
{
}

MyTextStyle MenuItemBuilder::labelStyle() const
{
    const double size = m_expanded ? 16 : 12;
    // An unselected VIP entry looks like the others; its own colour appears only on selection or
    // hover.
    if (!m_selected)
        return {size, 400, SkinMgr::onSurfaceLow()};
    return {size, 600, m_config.isVip ? SkinMgr::zvip() : SkinMgr::primary()};
}

// Size and weight match the unselected label, so hovering such an entry changes only the text's
// colour.
MyTextStyle MenuItemBuilder::hoverLabelStyle() const
{
    return {m_expanded ? 16.0 : 12.0, 400, m_config.isVip ? SkinMgr::zvip() : SkinMgr::primary()};
}

MenuItemView* MenuItemBuilder::build(const MenuItemOptions& options) const
{
    // An override replaces the expanded flag for its own setting only. A collapsed builder told to
    // lay out horizontally still uses the 12 px label and the label gap of 8.
    const bool showText = options.showTextOverride.value_or(m_expanded);
    const Qt::Orientation direction = options.directionOverride.value_or(m_expanded ? Qt::Horizontal : Qt::Vertical);
    const QMargins margin = options.margin.value_or(QMargins(0, 0, 0, 12));

    HoverableSvgIcon::Options o;
    o.normalImage = m_config.icon;
    o.hoverImage = m_config.activeIcon;
    o.isSelected = m_selected;
    o.size = QSize(int(SizeHelper::w(28)), int(SizeHelper::h(28)));
    o.labelGap = m_expanded ? 10 : 8;
    o.leadingGap = options.leftPadding;
    if (showText)
        o.label = m_config.label;
    o.labelStyle = labelStyle();
    o.hoverLabelStyle = hoverLabelStyle();
    o.direction = direction;
    // A missing and an empty avatar are treated alike: both keep the SVG icon, and any other value
    // switches to the network image.
    const QString avatar = m_config.avatar.value_or(QString());
    o.imageType = avatar.isEmpty() ? ImageType::svg : ImageType::network;
    o.networkUrl = avatar;
    o.networkOverlay = m_config.badge.value_or(QString());
    return new MenuItemView(m_config, std::move(o), margin, m_onTap);
}

} // namespace app
