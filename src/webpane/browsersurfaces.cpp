/*
 * Registers browser surfaces under ids that count up from 1 and are not reused, so a removed id
 * finds null.
 */
#include "webpane/browsersurfaces.h"

namespace webpane {

BrowserSurfaces& BrowserSurfaces::instance()
{
    static BrowserSurfaces surfaces;
    return surfaces;
}

qint64 BrowserSurfaces::add(BrowserSurface* surface)
{
    const qint64 id = m_next++;
    m_surfaces.insert(id, surface);
    return id;
}

void BrowserSurfaces::remove(qint64 id) { m_surfaces.remove(id); }

} // namespace webpane
