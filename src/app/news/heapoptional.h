#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace app {

// An optional whose value lives on the heap: for large parts that few records have, so a
// record without them stays small (a flash record is allocated per push). Reads like
// std::optional; copies copy the value.
template <class T>
class HeapOptional {
public:
    HeapOptional() = default;
    HeapOptional(std::nullopt_t) {}
    HeapOptional(const T& v) : m_p(std::make_unique<T>(v)) {}
    HeapOptional(T&& v) : m_p(std::make_unique<T>(std::move(v))) {}
    HeapOptional(const HeapOptional& o) : m_p(o.m_p ? std::make_unique<T>(*o.m_p) : nullptr) {}
    HeapOptional(HeapOptional&&) noexcept = default;
    HeapOptional& operator=(const HeapOptional& o)
    {
        if (this != &o)
            m_p = o.m_p ? std::make_unique<T>(*o.m_p) : nullptr;
        return *this;
    }
    HeapOptional& operator=(HeapOptional&&) noexcept = default;
    HeapOptional& operator=(std::nullopt_t)
    {
        m_p.reset();
        return *this;
    }
    HeapOptional& operator=(const T& v)
    {
        if (m_p)
            *m_p = v;
        else
            m_p = std::make_unique<T>(v);
        return *this;
    }
    HeapOptional& operator=(T&& v)
    {
        if (m_p)
            *m_p = std::move(v);
        else
            m_p = std::make_unique<T>(std::move(v));
        return *this;
    }

    [[nodiscard]] bool has_value() const noexcept { return m_p != nullptr; }
    explicit operator bool() const noexcept { return m_p != nullptr; }
    void reset() noexcept { m_p.reset(); }

    T& operator*() { return *m_p; }
    const T& operator*() const { return *m_p; }
    T* operator->() { return m_p.get(); }
    const T* operator->() const { return m_p.get(); }
    T& value()
    {
        if (!m_p)
            throw std::bad_optional_access();
        return *m_p;
    }
    const T& value() const
    {
        if (!m_p)
            throw std::bad_optional_access();
        return *m_p;
    }

private:
    std::unique_ptr<T> m_p;
};

} // namespace app
