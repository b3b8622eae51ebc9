/*
 * Collects the widgets that renderers want floated over the chart and delivers them to the bound
 * overlay layer after a short delay. Requests pile up in call order, repeated keys included, until
 * the list is cleared.
 */
#include "candlegraph/holder/topholder.h"

#include "candlegraph/holder/dataholder.h"
#include "candlegraph/util/logutil.h"

#include <QTimer>

namespace candlegraph {

void TopHolder::draw(Qt::Alignment alignment, double x, double y, double height, const QString& key,
                     std::function<QWidget*(QWidget* parent)> builder, double width)
{
    TopWidgetMo mo;
    mo.key = key;
    mo.builder = std::move(builder);
    mo.width = width;
    mo.height = height;
    mo.dx = x + (m_dataHolder ? m_dataHolder->translateX : 0);
    mo.dy = y + (m_dataHolder ? m_dataHolder->translateY : 0);
    mo.alignment = alignment;
    // Copies of the request share this notifier, so a move made through one reaches them all.
    mo.position = std::make_shared<PositionNotifier>(QPointF(mo.dx, mo.dy));
    m_requests.append(std::move(mo));
}

void TopHolder::bind(QObject* state, RebuildCallback callback)
{
    m_state = state;
    m_callback = std::move(callback);
}

// The layer is the timer's context object, so if it dies within the delay the callback does not
// run.
void TopHolder::rebuild()
{
    if (!m_state || !m_callback) {
        LogUtil::e(QStringLiteral("overlay rebuild without a bound overlay layer"), QStringLiteral("TopHolder"));
        return;
    }
    // The list as it stands now: the next paint starts a new one.
    QTimer::singleShot(10, m_state.data(), [cb = m_callback, list = m_requests] { cb(list); });
}

} // namespace candlegraph
