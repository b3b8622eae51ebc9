#pragma once

#include "app/core/neighbours.h"

#include <QString>

namespace app::subwindowkind {

// The floating news windows' kind, as the sub window calls take it.
inline const QString kNews = QString::fromLatin1(SubWindowService::kNewsKind);

} // namespace app::subwindowkind
