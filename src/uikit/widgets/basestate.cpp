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
    return id;
}

void BaseState::dispose()
{
    for (int id : m_ids)
        m_center.removeCallback(id);
    m_ids.clear();
}

} // namespace app
