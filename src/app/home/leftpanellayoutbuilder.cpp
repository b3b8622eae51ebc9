/*
 * Builds the wide window's left column from widgets made elsewhere and paints the fill behind it.
 * buildWindowsLayout() puts the logo row on top, then the main entries, and a stretch pushes login
 * and settings to the bottom. Adding an entry to the layout makes it a child of the panel, so one
 * builder serves one panel: a second build would pull the same entries out of the first.
 */
#include "app/home/leftpanellayoutbuilder.h"

#include "uikit/sizehelper.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/statusviews.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

LeftPanelBackground::LeftPanelBackground(bool isPlusMember, QWidget* parent)
    : QWidget(parent)
    , m_gradient(isPlusMember)
{
    // Tells Qt not to erase the background before painting. This holds only while paintEvent()
    // fills the whole rect with opaque colours; pixels it left out could show stale content.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor LeftPanelBackground::startColor() const
{
    const QColor base = SkinMgr::leftPanelColor();
    return m_gradient ? SkinMgr::blendOver(SkinMgr::plusGradLightStart(), base) : base;
}

QColor LeftPanelBackground::endColor() const
{
    const QColor base = SkinMgr::leftPanelColor();
    return m_gradient ? SkinMgr::blendOver(SkinMgr::plusGradLightEnd(), base) : base;
}

void LeftPanelBackground::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_gradient) {
        p.fillRect(rect(), startColor());
        return;
    }
    // Start and end share the same y, so the colour changes only from left to right, and the end
    // point follows the current width.
    QLinearGradient g(QPointF(0, 0), QPointF(width(), 0));
    g.setColorAt(0, startColor());
    g.setColorAt(1, endColor());
    p.fillRect(rect(), g);
}

LeftPanelLayoutBuilder::LeftPanelLayoutBuilder(bool expanded, bool isPlusMember, QList<QWidget*> mainItems,
                                               QWidget* loginItem, QWidget* settingsItem)
    : m_expanded(expanded)
    , m_isPlusMember(isPlusMember)
    , m_mainItems(std::move(mainItems))
    , m_loginItem(loginItem)
    , m_settingsItem(settingsItem)
{
}

QWidget* LeftPanelLayoutBuilder::buildLogo() const
{
    // Has no parent yet; the column's layout adopts it in buildWindowsLayout().
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("logoSection"));
    auto* row = new QHBoxLayout(section);
    row->setContentsMargins(0, 0, 0, 30);
    row->setSpacing(0);
    QWidget* logo = appLogoWithPlusBadge(32, m_expanded, true, m_isPlusMember);
    logo->setObjectName(QStringLiteral("appLogo"));
    if (m_expanded) {
        row->addSpacerItem(SizeHelper::gapW(15));
        row->addWidget(logo, 0, Qt::AlignLeft | Qt::AlignVCenter);
        row->addStretch(1);
    } else {
        row->addWidget(logo, 0, Qt::AlignCenter);
    }
    return section;
}

QWidget* LeftPanelLayoutBuilder::buildWindowsLayout() const
{
    auto* panel = new LeftPanelBackground(m_isPlusMember);
    panel->setObjectName(QStringLiteral("leftPanelColumn"));
    panel->setFixedWidth(int(SizeHelper::w(m_expanded ? 189 : 90)));
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addSpacerItem(SizeHelper::gapH(16));
    col->addWidget(buildLogo());
    col->addSpacerItem(SizeHelper::gapH(8));
    for (QWidget* item : m_mainItems)
        col->addWidget(item);
    col->addStretch(1);
    // Login and settings may be null, in which case the column simply ends earlier.
    if (m_loginItem)
        col->addWidget(m_loginItem);
    if (m_settingsItem)
        col->addWidget(m_settingsItem);
    return panel;
}

} // namespace app
