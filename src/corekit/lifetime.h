#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace corekit {

// What a screen, a panel or any owner has set up and must undo when it goes: subscriptions,
// observers, state that lives exactly as long as the owner. Ends in reverse order (the last
// thing added goes first), so a later piece that leans on an earlier one never outlives it.
class Lifetime {
public:
    Lifetime() = default;
    ~Lifetime() { destroy(); }
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    Lifetime(Lifetime&& other) noexcept : m_teardowns(std::exchange(other.m_teardowns, {})) {}
    Lifetime& operator=(Lifetime&& other) noexcept
    {
        if (this != &other) {
            destroy();
            m_teardowns = std::exchange(other.m_teardowns, {});
        }
        return *this;
    }

    // Runs when the lifetime ends.
    void add(std::function<void()> teardown)
    {
        if (teardown)
            m_teardowns.push_back(std::move(teardown));
    }

    // State owned by the lifetime: built now, destroyed in turn with the teardowns.
    template <class T, class... Args>
    T* make_state(Args&&... args)
    {
        auto state = std::make_shared<T>(std::forward<Args>(args)...);
        T* raw = state.get();
        m_teardowns.push_back([state = std::move(state)]() mutable { state.reset(); });
        return raw;
    }

    // Ends everything added so far, last first; the lifetime can be used again afterwards.
    // A teardown that adds to this lifetime has its addition ended in the same call.
    void destroy()
    {
        while (!m_teardowns.empty()) {
            std::function<void()> teardown = std::move(m_teardowns.back());
            m_teardowns.pop_back();
            teardown();
        }
    }

    [[nodiscard]] bool empty() const { return m_teardowns.empty(); }
    [[nodiscard]] int size() const { return int(m_teardowns.size()); }

private:
    std::vector<std::function<void()>> m_teardowns;
};

} // namespace corekit
