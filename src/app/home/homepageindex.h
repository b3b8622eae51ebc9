#pragma once

#include <QString>
#include <array>
#include <optional>

namespace app {

// The home page's tabs in declaration order. The values travel in strHomeSwitch and HomeMag;
// vip (1) and database (3) are fixed because the VIP page and the data page test for them.
enum class HomeTab { news, vip, quotation, database, calendar, settings, login };

struct HomePageIndex {
    [[nodiscard]] static const std::array<HomeTab, 7>& values();
    [[nodiscard]] static int value(HomeTab tab);
    // Short display label: the log line and the usage-event object.
    [[nodiscard]] static QString label(HomeTab tab);
    // The first tab whose value equals v, or none.
    [[nodiscard]] static std::optional<HomeTab> fromValue(int v);
    [[nodiscard]] static HomeTab fromValueOrDefault(int v);
};

// The current tab's value for the whole main engine (0 = news at start).
class HomeMag {
public:
    static HomeMag& instance();
    HomeMag() = default;
    [[nodiscard]] int value() const { return m_value; }
    void setValue(int v) { m_value = v; }

private:
    int m_value = 0;
};

} // namespace app
