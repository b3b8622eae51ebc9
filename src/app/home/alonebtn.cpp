/*
 * Each method has an empty body, so no callback is called.
 */
#include "app/home/alonebtn.h"
namespace app {
void AloneBtn::openOrRestoreNewsFloatWindow(Done) {}
void AloneBtn::tryRestoreSubWindowOnStartup(std::function<void()>) {}
void AloneBtn::withSubWindowOpLock(Op, Done) {}
void AloneBtn::resetForTests() {}
}
