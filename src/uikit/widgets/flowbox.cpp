/*
 * Arranges child widgets in wrapped lines, much like words in a paragraph. One routine, place(),
 * either moves the items or only measures them, so the reported height and the real positions
 * follow the same rules. New items and resizes apply it; the size queries just measure.
 */
#include "uikit/widgets/flowbox.h"

#include <algorithm>

namespace app {

FlowBox::FlowBox(int hSpacing, int vSpacing, QWidget* parent) : QWidget(parent), m_h(hSpacing), m_v(vSpacing)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy sp = sizePolicy();
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void FlowBox::setItems(const QList<QWidget*>& items)
{
    for (QWidget* w : std::as_const(m_items))
        if (!items.contains(w)) {
            w->hide();
            w->deleteLater();
        }
    m_items = items;
    for (QWidget* w : std::as_const(m_items)) {
        w->setParent(this);
        w->show();
    }
    place(width(), true);
    updateGeometry();
}

int FlowBox::place(int width, bool apply) const
{
    int x = 0, y = 0, line = 0;
    for (QWidget* w : m_items) {
        const QSize s = w->sizeHint();
        // The x > 0 test keeps an item wider than the box on its own line instead of wrapping
        // endlessly. At width 100 and spacing 8, three 40 px items start at 0 and 48, and the
        // third, due at 96, wraps.
        if (x > 0 && x + s.width() > width) {
            x = 0;
            y += line + m_v;
            line = 0;
        }
        if (apply)
            w->setGeometry(x, y, std::min(s.width(), std::max(width, 1)), s.height());
        x += s.width() + m_h;
        line = std::max(line, s.height());
    }
    return m_items.isEmpty() ? 0 : y + line;
}

int FlowBox::heightForWidth(int width) const { return place(width, false); }

QSize FlowBox::sizeHint() const
{
    const int w = width() > 0 ? width() : 300;
    return {w, heightForWidth(w)};
}

void FlowBox::resizeEvent(QResizeEvent*) { place(width(), true); }

} // namespace app
