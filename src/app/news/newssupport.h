#pragma once

#include "app/core/session.h"
#include "corekit/localstorageutil.h"

#include <QString>

namespace app::newssupport {

// Membership code 4 is the plus edition.
[[nodiscard]] inline bool isPlusMember() { return Session::current().membershipCode() == 4; }

// A switch of the settings page; unset reads as off.
[[nodiscard]] inline bool setting(const char* key)
{
    return corekit::LocalStorageUtil::getBool(QString::fromLatin1(key)).value_or(false);
}

} // namespace app::newssupport
