/*
 * Pairs each observer registered through addNotify() with a removal in m_lifetime, which dispose()
 * and the destructor run.
 */
#include "uikit/widgets/basestate.h"

namespace app {

BaseState::BaseState(corekit::NotifyCenter& center)
    : m_center(center)
{
}

BaseState::~BaseState() { dispose(); }

int BaseState::addNotify(corekit::NotifyKey key, corekit::NotifyCallback callback)
{
    const int id = m_center.addObserver(key, std::move(callback));
    m_ids.push_back(id);
    // Needs the centre to outlive this object.
    m_lifetime.add([center = &m_center, id] { center->removeCallback(id); });
    return id;
}

void BaseState::dispose()
{
    m_lifetime.destroy();
    m_ids.clear();
}

} // namespace app
