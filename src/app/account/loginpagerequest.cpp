#include "app/account/loginpagerequest.h"

namespace app {
namespace {
LoginPageRequest::Handler& handler()
{
    static LoginPageRequest::Handler h;
    return h;
}
} // namespace

void LoginPageRequest::setHandler(Handler h) { handler() = std::move(h); }

bool LoginPageRequest::show(QWidget* context)
{
    // A copy, so a handler that replaces itself does not run from a destroyed object.
    const Handler h = handler();
    if (!h)
        return false;
    h(context);
    return true;
}

} // namespace app
