#pragma once

#include <QtGlobal>

#include <optional>
#include <utility>

namespace app {

// One list's paging: where the next page starts, whether there is one, whether one is under
// way, and the generation that drops a page asked for before the list was started again.
// `Cursor` is what the service pages by (an offset, the last id, a max id text).
template <class Cursor>
class Pager {
public:
    // Which list a page was asked for.
    struct Ticket {
        quint64 generation = 0;
    };

    // Starts the list again from `first`; a page still under way is dropped when it arrives.
    void restart(Cursor first = Cursor{})
    {
        ++m_generation;
        m_next = std::move(first);
        m_hasMore = true;
        m_loading = false;
    }

    // The ticket for the next page, or none while one is under way or the list has no more.
    [[nodiscard]] std::optional<Ticket> begin()
    {
        if (m_loading || !m_hasMore)
            return std::nullopt;
        m_loading = true;
        return Ticket{m_generation};
    }

    // Whether a page asked with this ticket still belongs to the list.
    [[nodiscard]] bool holds(const Ticket& ticket) const { return ticket.generation == m_generation; }

    // The page arrived; the next one starts at `next`. None, or the cursor it was asked at
    // (the service gave nothing new), ends the list, as `more` false does.
    void arrived(std::optional<Cursor> next, bool more = true)
    {
        m_loading = false;
        const bool moved = next && !(*next == m_next);
        if (moved)
            m_next = std::move(*next);
        m_hasMore = more && moved;
    }

    // The page arrived and was the last.
    void arrivedLast()
    {
        m_loading = false;
        m_hasMore = false;
    }

    // The page failed: the list keeps its place and may be asked again.
    void failed() { m_loading = false; }

    // There is nothing to page (no symbol, no item): a page still under way is dropped and
    // none is asked until the next restart.
    void stop()
    {
        ++m_generation;
        m_loading = false;
        m_hasMore = false;
    }

    [[nodiscard]] const Cursor& next() const { return m_next; }
    [[nodiscard]] bool hasMore() const { return m_hasMore; }
    [[nodiscard]] bool loading() const { return m_loading; }

private:
    Cursor m_next{};
    bool m_hasMore = true;
    bool m_loading = false;
    quint64 m_generation = 0;
};

} // namespace app
