/*
 * Builds a flag image at a size scaled through SizeHelper, and a box that lays out one child and
 * fills its background from a set of options.
 */
#include "uikit/widgets/mycontainer.h"

#include "uikit/sizehelper.h"

#include <QHBoxLayout>
#include <QPainter>

namespace app {

// ---- FlagWidget -------------------------------------------------------------------------

FlagWidget::FlagWidget(QString url, QWidget* parent)
    : MyCachedNetworkImage(std::move(url),
                           MyCachedNetworkImage::Options{QSize(int(SizeHelper::w(22)), int(SizeHelper::h(14))),
                                                         Qt::IgnoreAspectRatio, false, false, {}},
                           parent)
{
}

// ---- MyContainer ------------------------------------------------------------------------

MyContainer::MyContainer(QWidget* child, Options options, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_o(std::move(options))
{
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(m_o.padding);
    l->setSpacing(0);
    // An absent dimension is left to the layout, so the box follows its child and padding there.
    if (m_o.width)
        setFixedWidth(*m_o.width);
    if (m_o.height)
        setFixedHeight(*m_o.height);
    // An aligned child keeps its hinted size inside the box; without alignment it is stretched to
    // fill it. A null child leaves a plain coloured box.
    if (m_child) {
        if (m_o.alignment)
            l->addWidget(m_child, 0, *m_o.alignment);
        else
            l->addWidget(m_child);
    }
}

void MyContainer::paintEvent(QPaintEvent*)
{
    // Without a visible colour nothing is painted and the parent shows through.
    if (!m_o.color || m_o.color->alpha() == 0)
        return;
    QPainter p(this);
    p.fillRect(rect(), *m_o.color);
}

} // namespace app
