#pragma once

#include "webpane/webauth.h"

namespace app {

// The signed-in user's token as hosted pages see it.
class UserWebAuth : public webpane::WebAuthSource {
    Q_OBJECT
public:
    explicit UserWebAuth(QObject* parent = nullptr);
    [[nodiscard]] QString token() const override;
};

} // namespace app
