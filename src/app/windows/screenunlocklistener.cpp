#include "app/windows/screenunlocklistener.h"
namespace app {
ScreenUnlockListener& ScreenUnlockListener::instance() { static ScreenUnlockListener l; return l; }
}
