/*
 * Two plain route pages fill themselves with the skin's surface colour, and one adds a centred
 * message; colours are read at each paint, so the update() given to SkinMgr::follow is enough to
 * restyle them.
 */
#include "app/root/placeholderpage.h"

#include "app/common/fonttable.h"
#include "app/common/skinmgr.h"

#include <QPainter>

namespace app {

PlaceholderPage::PlaceholderPage(QString key, QWidget* parent)
    : QWidget(parent)
    , m_key(std::move(key))
{
    SkinMgr::follow(this, [this] { update(); });
}

void PlaceholderPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), SkinMgr::surface());
}

NotFoundRoutePage::NotFoundRoutePage(QWidget* parent)
    : QWidget(parent)
{
    SkinMgr::follow(this, [this] { update(); });
}

void NotFoundRoutePage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The fill goes first, as it would cover text drawn before it.
    p.fillRect(rect(), SkinMgr::surface());
    p.setPen(SkinMgr::onSurfaceLow());
    p.setFont(FontTable::uiFont(18));
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("The page you are looking for does not exist."));
}

} // namespace app
