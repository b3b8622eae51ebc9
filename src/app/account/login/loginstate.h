#pragma once

#include <QString>

namespace app {

// Which sub-screen a login card shows.
enum class LoginState { accountLogin, phoneLogin, resetPassword, registerView };

// "LoginState.<name>".
[[nodiscard]] QString toString(LoginState state);

} // namespace app
