/*
 * Holds one observer in a function-local static; post() calls it directly with the key, and
 * setObserver() replaces the previous one.
 */
#include "app/account/accountnotify.h"

namespace app::AccountNotify {
namespace {
std::function<void(const QString&)>& observer() { static std::function<void(const QString&)> f; return f; }
} // namespace

void post(const QString& key)
{
    if (observer())
        observer()(key);
}

void setObserver(std::function<void(const QString& key)> f) { observer() = std::move(f); }

} // namespace app::AccountNotify
