#include "uikit/widgets/placeholderpage.h"

#include "uikit/skinmgr.h"

#include <QPainter>

namespace app {

PlaceholderPage::PlaceholderPage(QString key, QWidget* parent)
    : QWidget(parent)
    , m_key(std::move(key))
{
    setObjectName(m_key);
    SkinMgr::follow(this, [this] { update(); });
}

void PlaceholderPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), SkinMgr::surface());
}

PlaceholderBar::PlaceholderBar(QString key, QWidget* parent)
    : QWidget(parent)
    , m_key(std::move(key))
{
    setObjectName(m_key);
}

} // namespace app
