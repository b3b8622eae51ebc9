#pragma once

namespace app {

// Hands the bookmark cards the flash screens' calendar view, folded text and share card.
void installBookmarkCardViews();

} // namespace app
