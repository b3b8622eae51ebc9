#pragma once

#include "app/quotes/quoterows.h"

namespace app {

class FavoriteMag;

// The symbols whose detail was opened last, newest first, at most 50, kept under
// "market.recent_browse" for every account alike. Without a history the hot stocks stand in.
class RecentMag {
public:
    static constexpr int kMax = 50;
    static constexpr const char* kStoreKey = "market.recent_browse";

    static RecentMag& instance();
    // The hot stocks come from this favourites manager (the app's when none is given).
    explicit RecentMag(FavoriteMag* favorites = nullptr) : m_favorites(favorites) {}

    // Fills an empty list first (stored history, else the hot stocks, not stored).
    [[nodiscard]] MineChooseList recentBrowse();
    void addRecentBrowse(const MineChooseRef& row);

private:
    void fillIfEmpty();
    FavoriteMag& favorites() const;

    FavoriteMag* m_favorites;
    MineChooseList m_rows;
};

} // namespace app
