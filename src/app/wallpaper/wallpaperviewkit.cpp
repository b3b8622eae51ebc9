/*
 * Supplies shared pieces for the wallpaper views: access to their managers, a two-button footer,
 * skin-coloured labels and a way to close the panel around a view. A footer button is two nested
 * widgets: the outer hover container takes the clicks, and the inner face only paints, asking its
 * parent whether the pointer is over it. Colours are taken from SkinMgr and renewed through its
 * follow callbacks.
 */
#include "app/wallpaper/wallpaperviewkit.h"

#include "app/wallpaper/wallpapergenerator.h"
#include "app/wallpaper/wallpapersettings.h"
#include "app/wallpaper/wallpaperstyles.h"
#include "uikit/myglobal.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/popuppanel.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QPainter>

namespace app {

// The shared instance is asked for only when no object was supplied, so a view with its own
// managers does not bring the shared ones into being here.
WallPaperSettingMag& WallpaperViewDeps::settingMag() const { return settings ? *settings : WallPaperSettingMag::instance(); }
WallpaperStyleDownloadMag& WallpaperViewDeps::styleMag() const { return styles ? *styles : WallpaperStyleDownloadMag::instance(); }
WallpaperGenerator& WallpaperViewDeps::wallpaperGenerator() const { return generator ? *generator : WallpaperGenerator::instance(); }

void WallpaperViewDeps::toast(const QString& text) const
{
    if (showInfo)
        showInfo(text);
    else
        MyGlobal::showInfo(text);
}

namespace {

// The face of a footer button; the hover surface around it lightens it under the pointer.
class WallpaperButtonFace : public QWidget {
public:
    WallpaperButtonFace(QString text, bool accent) : m_text(std::move(text)), m_accent(accent)
    {
        // Mouse events must pass through to the container, which holds the tap handler and the
        // hover state.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Colours are looked up at each paint, so a skin change needs only a repaint.
        SkinMgr::follow(this, [this] { update(); });
    }
    QSize sizeHint() const override { return {120, 45}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor ground = m_accent ? SkinMgr::primary() : SkinMgr::primaryLight();
        // Under a parent that is not a HoverWidget the cast gives null and the face keeps its
        // plain colour. lighter() takes a percentage: 112 raises the brightness by 12 percent, 104
        // by 4.
        const auto* surface = qobject_cast<const HoverWidget*>(parentWidget());
        if (surface && surface->isHovered())
            ground = ground.lighter(m_accent ? 112 : 104);
        p.setPen(Qt::NoPen);
        p.setBrush(ground);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        p.setPen(m_accent ? SkinMgr::onPrimary() : QColor::fromRgba(0xFF5073CC));
        p.setFont(FontTable::uiFont(15, 600));
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    bool m_accent;
};

QWidget* wallpaperButton(const QString& text, bool accent, std::function<void()> onTap, QWidget* parent)
{
    HoverLightContainer::Options o;
    o.height = 45;
    o.padding = {};
    // The container stays transparent in both states, so the face's rounded corners are not filled
    // in and hover shows only through its own colour.
    o.normalColor = QColor(Qt::transparent);
    o.hoverColor = QColor(Qt::transparent);
    o.onTap = std::move(onTap);
    auto* face = new WallpaperButtonFace(text, accent);
    auto* box = new HoverLightContainer(face, o, parent);
    box->layout()->setAlignment(face, Qt::Alignment()); // the face fills the surface
    // The object name is the visible text, so a lookup by name must use the same wording.
    box->setObjectName(text);
    return box;
}

} // namespace

QWidget* wallpaperFooter(const QString& secondary, std::function<void()> onSecondary, const QString& accent,
                         std::function<void()> onAccent, QWidget* parent)
{
    auto* footer = new QWidget(parent);
    footer->setObjectName(QStringLiteral("wallpaperFooter"));
    footer->setFixedHeight(45);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Equal stretch shares the width left after the gap: a 252 pixel footer gives (252 - 12) / 2 =
    // 120 to each button.
    row->addWidget(wallpaperButton(secondary, false, std::move(onSecondary), footer), 1);
    row->addWidget(wallpaperButton(accent, true, std::move(onAccent), footer), 1);
    return footer;
}

QLabel* wallpaperLabel(const QString& text, double size, int weight, SkinRole role, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(FontTable::uiFont(size, weight));
    // Changes one colour in a copy of the current palette, so the label's other palette colours
    // stay as they were.
    SkinMgr::follow(l, [l, role] {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, SkinMgr::color(role));
        l->setPalette(pal);
    });
    return l;
}

void closeHostingPanel(QWidget* w)
{
    // Starts at the parent, so w itself is not considered, and stops at the nearest panel, leaving
    // outer ones open. A null w or no panel above it does nothing.
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* panel = qobject_cast<CommonPopupPanel*>(p)) {
            panel->hidePanel();
            return;
        }
}

} // namespace app
