#pragma once

#include <functional>

class QWidget;

namespace app {

// How a guest's "sign in" tap anywhere in the app reaches the login page. The account
// subsystem installs the handler (it checks the privacy consent and that the context is
// still on screen); until then a request does nothing.
class LoginPageRequest {
public:
    using Handler = std::function<void(QWidget* context)>;
    static void setHandler(Handler handler);
    // Asks for the login page for this context; false when no handler is installed.
    static bool show(QWidget* context);
};

} // namespace app
