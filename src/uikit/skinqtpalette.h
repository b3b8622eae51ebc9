#pragma once

#include <QMetaObject>
#include <QPalette>

class QObject;

namespace app {

// The active skin as a Qt palette, for what Qt's style paints from it: scroll bars, check
// boxes, inputs, menus, tooltips. Colours are composed over the surface, so the style's own
// shades of them stay in the skin.
[[nodiscard]] QPalette skinQtPalette();
// Keeps the application's palette on the active skin while context lives; the first call
// also puts the skin's own scroll bars into the application's style.
QMetaObject::Connection followSkinInApplication(QObject* context);

} // namespace app
