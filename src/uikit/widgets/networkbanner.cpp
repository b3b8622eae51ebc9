/*
 * Builds two small pieces of interface from coloured labels and tappable containers: a bar that
 * takes up room only while offline, and a page with a back arrow. The bar's state changes solely
 * through setOnline, which sets its height, its children's visibility and whether it paints.
 */
#include "uikit/widgets/networkbanner.h"

#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace app {
namespace {

// QLabel draws its text with the WindowText role. The colour is fixed at this call, so a label
// that should follow the skin must be updated by its owner. The label has no parent until a layout
// or container takes it.
QLabel* colored(const QString& t, double px, QColor c)
{
    auto* l = new QLabel(t);
    l->setFont(FontTable::uiFont(px));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, c);
    l->setPalette(pal);
    return l;
}

} // namespace

NetworkStatusBanner::NetworkStatusBanner(std::function<void()> reconnect, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    QLabel* text = colored(QStringLiteral("网络断开,正在重连..."), 15, SkinMgr::onImportantLight());
    row->addWidget(text, 1);
    HoverLightContainer::Options o;
    o.padding = {8, 4, 8, 4};
    o.borderRadius = 2;
    o.normalColor = SkinMgr::important();
    o.hoverColor = SkinMgr::important();
    o.onTap = std::move(reconnect);
    m_chip = new HoverLightContainer(colored(QStringLiteral("点击重连"), 14, Qt::white), o);
    m_chip->setObjectName(QStringLiteral("reconnect"));
    row->addWidget(m_chip);
    // Must follow the creation of the children, since it hides those that exist at that moment.
    // The banner starts online, at height 0.
    setOnline(true);
    SkinMgr::follow(this, [this, text] {
        QPalette pal = text->palette();
        pal.setColor(QPalette::WindowText, SkinMgr::onImportantLight());
        text->setPalette(pal);
        update();
    });
}

// Online collapses the bar to height 0, offline gives it 36.
void NetworkStatusBanner::setOnline(bool online)
{
    m_online = online;
    setFixedHeight(online ? 0 : 36);
    // Direct children are enough, as hiding the chip also hides the label within it.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->setVisible(!online);
    update();
}

QSize NetworkStatusBanner::sizeHint() const { return {400, m_online ? 0 : 36}; }

void NetworkStatusBanner::paintEvent(QPaintEvent*)
{
    if (m_online)
        return;
    QPainter p(this);
    p.fillRect(rect(), SkinMgr::importantLight());
}

NotFoundPage::NotFoundPage(std::function<void()> back, QWidget* parent)
    : QWidget(parent)
{
    auto* col = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    HoverLightContainer::Options o;
    o.padding = {4, 4, 4, 4};
    o.onTap = std::move(back);
    auto* arrow = new TintedSvgIcon(QStringLiteral("assets/svg/svg_down_arrow02.svg"), Qt::black, QSize(22, 22));
    bar->addWidget(new HoverLightContainer(arrow, o));
    // The title takes the stretch and is centred in the space right of the arrow, not across the
    // full page.
    bar->addWidget(colored(QStringLiteral("Page Not Found"), 18, Qt::black), 1, Qt::AlignCenter);
    col->addLayout(bar);
    auto* body = colored(QStringLiteral("The page you are looking for does not exist."), 18, SkinMgr::onSurface());
    body->setAlignment(Qt::AlignCenter);
    col->addWidget(body, 1);
}

} // namespace app
