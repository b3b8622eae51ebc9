#pragma once

#include "corekit/lifetime.h"
#include "corekit/notifycenter.h"

#include <vector>

namespace app {

// Base of screens and panels that follow NotifyCenter keys: subscriptions made with
// addNotify, and whatever else is tied to lifetime(), end when the object is destroyed
// (or dispose() runs), so a post after that reaches none of its callbacks.
class BaseState {
public:
    explicit BaseState(corekit::NotifyCenter& center = corekit::NotifyCenter::instance());
    virtual ~BaseState();
    BaseState(const BaseState&) = delete;
    BaseState& operator=(const BaseState&) = delete;

    int addNotify(corekit::NotifyKey key, corekit::NotifyCallback callback);
    // Ends everything tied to the state, the last added first.
    void dispose();
    [[nodiscard]] const std::vector<int>& notifyIds() const { return m_ids; }
    [[nodiscard]] corekit::Lifetime& lifetime() { return m_lifetime; }

private:
    corekit::NotifyCenter& m_center;
    std::vector<int> m_ids;
    corekit::Lifetime m_lifetime;
};

} // namespace app
