#pragma once

#include "app/news/newsmodel.h"

#include <optional>

namespace app::newsrow {

// The height a row of `model` takes at `width`, worked out from the record: each text is
// measured by a label kept for measuring (the rows' own labels measure the same way), and the
// fixed parts of the row are added as the row lays them out. None for the kinds whose row
// is measured by making it (calendar values, locks, date headers).
[[nodiscard]] std::optional<int> computeHeight(const NewsModel& model, NewsItemType place, int width);

} // namespace app::newsrow
