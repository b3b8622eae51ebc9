/*
 * Lets the user choose the chart grid layout from a drop-down that only logged-in VIP users can
 * open. The menu puts a painted trigger into an ExpandableMenu, whose canToggle callback runs the
 * access check, and builds a panel of one tile per layout type on request. A tapped tile reports
 * its type to the menu, which closes the drop-down and then tells the owner. A pick does not move
 * the check mark: that follows setCurrentType(), which the owner calls.
 */
#include "app/chart/controls/chartlayoutmenu.h"

#include "app/account/accounthttp.h"
#include "app/account/loginpagerequest.h"
#include "app/account/openwebviewmag.h"
#include "app/account/userinfomag.h"
#include "app/chart/centerdialog.h"
#include "app/chart/chartcontrolkit.h"
#include "uikit/controls/expandablemenu.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <iterator>

namespace app::chart {

namespace {
constexpr int kTileHeight = 40;
const QString kTriggerIcon = QStringLiteral("assets/mono_svg/four_column.svg");
const QString kArrow = QStringLiteral("assets/mono_svg/down_03.svg");
} // namespace

bool ChartLayoutSelector::hasLayoutVipAccess() { return UserInfoMag::instance().isVipUser(); }

// Login is checked first, so a guest gets the login page and not the VIP dialog. False means a
// page or dialog was requested instead; nothing here opens the menu afterwards, so the user has to
// tap again.
bool ChartLayoutSelector::ensureLayoutVipAccess(QWidget* context)
{
    if (UserInfoMag::instance().isLoggedIn()) {
        if (hasLayoutVipAccess())
            return true;
        showVipRequiredDialog(context);
        return false;
    }
    LoginPageRequest::show(context);
    return false;
}

CenterTipsDialog* ChartLayoutSelector::showVipRequiredDialog(QWidget* context)
{
    CenterTipsOptions o;
    o.positive = QString::fromUtf8(kSubscribe);
    o.hideNegativeButton = true;
    o.vipStyle = true;
    // The page address is put together when the button is pressed, not when the dialog opens.
    o.onPositiveCall = [] {
        OpenWebViewMag::instance().launchQuvioWebView(QStringLiteral("quviovip"),
                                                     AccountHosts::url(AccountHost::Web, QString::fromUtf8(kVipPaymentPath)));
    };
    return CenterTipsDialog::open(context, QString::fromUtf8(kVipRequired), std::move(o));
}

QString chartLayoutIcon(ChartGridLayoutType type)
{
    switch (type) {
    case ChartGridLayoutType::single:
        return QStringLiteral("assets/mono_svg/single_column.svg");
    case ChartGridLayoutType::double_:
        return QStringLiteral("assets/mono_svg/double_column.svg");
    case ChartGridLayoutType::four:
        return QStringLiteral("assets/mono_svg/four_column.svg");
    case ChartGridLayoutType::multi:
        // Leaves the switch for the return below, which also covers values outside the enum.
        // Having no default lets compilers warn when a new layout type is not handled.
        break;
    }
    return QStringLiteral("assets/mono_svg/multi_column.svg");
}

QList<ChartGridLayoutType> allChartLayoutTypes()
{
    return {std::begin(ChartGridLayoutTypeX::all), std::end(ChartGridLayoutTypeX::all)};
}

// --- trigger

ChartLayoutTriggerButton::ChartLayoutTriggerButton(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chartLayoutTrigger"));
    setFixedHeight(kHeight);
    // Mouse events pass through to the menu that holds this as its title, so the menu gets the
    // click and the hover.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    SkinMgr::follow(this, [this] { update(); });
}

ChartLayoutTriggerButton* ChartLayoutTriggerButton::buildTitleRow() { return new ChartLayoutTriggerButton; }

// Static, so a caller can ask for either form's width without switching the trigger. The sums
// follow the positions used in paintEvent() and must change with them.
int ChartLayoutTriggerButton::widthFor(bool compact)
{
    // Compact, the icon alone, as the settings menu's gear stands.
    if (compact)
        return 4 + 24 + 4;
    // With a label 28 wide this gives 4 + 24 + 2 + 28 + 2 + 12 + 4 = 76, against 32 for the
    // compact form.
    return 4 + 24 + 2 + QFontMetrics(uiFont(14)).horizontalAdvance(QStringLiteral("布局")) + 2 + 12 + 4;
}

QSize ChartLayoutTriggerButton::sizeHint() const { return {widthFor(m_compact), kHeight}; }

void ChartLayoutTriggerButton::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    // sizeHint() depends on the flag, so the enclosing layout has to be told; update() alone would
    // repaint at the old width.
    updateGeometry();
    update();
}

void ChartLayoutTriggerButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = SkinMgr::onSurfaceLow();
    const qreal midY = height() / 2.0;
    paintIcon(p, kTriggerIcon, QRectF(4, midY - 8, 24, 16), c);
    if (m_compact)
        return;
    p.setFont(uiFont(14));
    p.setPen(c);
    const int textW = p.fontMetrics().horizontalAdvance(QStringLiteral("布局"));
    p.drawText(QRectF(30, 0, textW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("布局"));
    paintIcon(p, kArrow, QRectF(30 + textW + 2, midY - 6, 12, 12), c);
}

// --- option tile

ChartLayoutOptionTile::ChartLayoutOptionTile(ChartGridLayoutType type, ChartGridLayoutType current, ChartLayoutSelected onTap,
                                             QWidget* parent)
    : HoverWidget(parent), m_type(type), m_current(current), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("layoutTile_") + ChartGridLayoutTypeX::storageValue(type));
    setFixedHeight(kTileHeight);
    takeTaps([this] { tap(); });
    SkinMgr::follow(this, [this] { update(); });
}

QString ChartLayoutOptionTile::label() const { return ChartGridLayoutTypeX::label(m_type); }

// The current tile's mark is the same in both skins; the others follow the skin. It is chosen at
// paint time, so the repaint on a skin change is enough.
QString ChartLayoutOptionTile::markAsset() const
{
    if (isCurrent())
        return QStringLiteral("assets/svg/checkbox03.svg");
    return SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_rcel.svg") : QStringLiteral("assets/svg/checkbox01.svg");
}

void ChartLayoutOptionTile::setCurrent(ChartGridLayoutType current)
{
    m_current = current;
    update();
}

// Reports the type even when it is already the current one; there is no filter for that here.
void ChartLayoutOptionTile::tap()
{
    if (m_onTap)
        m_onTap(m_type);
}

// The 16 taken off is the menu's padding of 8 on each side, so the tile fills the drop-down
// exactly.
QSize ChartLayoutOptionTile::sizeHint() const { return {ChartLayoutMenu::kMenuWidth - 16, kTileHeight}; }

void ChartLayoutOptionTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isHovered()) {
        p.setPen(Qt::NoPen);
        p.setBrush(SkinMgr::hoverColor());
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    const qreal midY = height() / 2.0;
    const QColor text = SkinMgr::onSurface();
    paintIcon(p, chartLayoutIcon(m_type), QRectF(8, midY - 16, 48, 32), SkinMgr::onSurfaceLow());
    const QRectF mark(width() - 8 - 16, midY - 8, 16, 16);
    p.setFont(uiFont(14, 500));
    p.setPen(text);
    // The label runs from 68 to 8 short of the mark. In a tile 200 wide the mark starts at 176,
    // which leaves the label 176 - 68 - 8 = 100.
    p.drawText(QRectF(8 + 48 + 12, 0, mark.left() - 8 - 48 - 12 - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, label());
    paintIcon(p, markAsset(), mark);
}

// --- panel

ChartLayoutSelectorPanel::ChartLayoutSelectorPanel(ChartGridLayoutType current, ChartLayoutSelected onSelected,
                                                   QList<ChartGridLayoutType> types, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("chartLayoutSelectorPanel"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    for (ChartGridLayoutType t : types) {
        // Each tile keeps its own copy of the callback and belongs to the panel.
        auto* tile = new ChartLayoutOptionTile(t, current, onSelected, this);
        m_tiles << tile;
        col->addWidget(tile);
    }
}

// Null when the panel was built without that type.
ChartLayoutOptionTile* ChartLayoutSelectorPanel::tile(ChartGridLayoutType type) const
{
    for (ChartLayoutOptionTile* t : m_tiles)
        if (t->type() == type)
            return t;
    return nullptr;
}

void ChartLayoutSelectorPanel::setCurrentType(ChartGridLayoutType current)
{
    // Every tile is told, so the old mark goes as the new one appears.
    for (ChartLayoutOptionTile* t : m_tiles)
        t->setCurrent(current);
}

// --- menu

ChartLayoutMenu::ChartLayoutMenu(ChartGridLayoutType current, ChartLayoutSelected onSelected, QList<ChartGridLayoutType> types,
                                 QWidget* parent)
    : QWidget(parent), m_current(current), m_onSelected(std::move(onSelected)),
      m_types(types.isEmpty() ? allChartLayoutTypes() : std::move(types)),
      m_controller(std::make_unique<ExpandableMenuController>())
{
    // An empty type list has by now been replaced with all layout types, so the panel always has
    // tiles.
    setObjectName(QStringLiteral("chartLayoutMenu"));
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    ExpandableMenu::Options o;
    m_trigger = ChartLayoutTriggerButton::buildTitleRow();
    o.titleWidget = m_trigger;
    o.showArrow = false;
    o.showHoverBackground = true;
    o.menuWidth = kMenuWidth;
    o.maxMenuHeight = kMaxMenuHeight;
    o.menuOffsetX = kMenuOffsetX;
    o.menuPadding = QMargins(8, 4, 8, 4);
    o.controller = m_controller.get();
    // The gate runs only for opening; closing an open drop-down needs no right.
    o.canToggle = [this] { return isOpen() || ChartLayoutSelector::ensureLayoutVipAccess(this); };
    m_menu = new ExpandableMenu(
        QString(),
        [this](ExpandableMenu::SelectItem) -> QWidget* {
            // Reads m_current when the panel is built, so a type set while no panel existed still
            // shows. m_panel remembers the newest panel for setCurrentType() to update in place.
            auto* panel = new ChartLayoutSelectorPanel(
                m_current, [this](ChartGridLayoutType t) { _selectAndClose(t); }, m_types);
            m_panel = panel;
            return panel;
        },
        o, this);
    lay->addWidget(m_menu);
}

// Defaulted here, where ExpandableMenuController is a complete type, as deleting it through the
// unique_ptr requires.
ChartLayoutMenu::~ChartLayoutMenu() = default;

void ChartLayoutMenu::setCurrentType(ChartGridLayoutType current)
{
    if (m_current == current)
        return;
    m_current = current;
    if (m_panel)
        m_panel->setCurrentType(current);
}

void ChartLayoutMenu::setCompact(bool compact)
{
    // The trigger changes first, since the size hints refreshed below depend on it. With a 28-wide
    // label it shrinks from 76 to 32, so the menu offset drops by 44; in the full form the
    // difference is 0.
    m_trigger->setCompact(compact);
    setToolTip(compact ? QStringLiteral("布局") : QString());
    // The drop-down keeps its place against the trigger's right end, inside the window.
    m_menu->setMenuOffsetX(kMenuOffsetX - (ChartLayoutTriggerButton::widthFor(false) - ChartLayoutTriggerButton::widthFor(compact)));
    // Each level's layout keeps the size it measured until told: say so all the way up.
    m_menu->updateGeometry();
    updateGeometry();
}

// Swaps the trigger's share of the total without changing the menu. A hint of 90 around a full
// trigger of 76 gives 90 - 76 + 32 = 46 for compact, and the same sum works from either form.
int ChartLayoutMenu::widthFor(bool compact) const
{
    return sizeHint().width() - m_trigger->sizeHint().width() + ChartLayoutTriggerButton::widthFor(compact);
}

bool ChartLayoutMenu::isOpen() const { return m_menu->isOpen(); }

// Null while closed, even if the last panel object still exists.
ChartLayoutSelectorPanel* ChartLayoutMenu::panel() const { return isOpen() ? m_panel.data() : nullptr; }

void ChartLayoutMenu::tapTrigger() { m_menu->tapTitle(); }

// The timer is bound to this menu, so a pick is dropped if the menu is destroyed before it fires.
void ChartLayoutMenu::_selectAndClose(ChartGridLayoutType type)
{
    m_controller->close();
    // The pick lands after the drop-down has gone, and only while this menu is on screen.
    QTimer::singleShot(0, this, [this, type] {
        if (isVisible() && m_onSelected)
            m_onSelected(type);
    });
}

} // namespace app::chart
