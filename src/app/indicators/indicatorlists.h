#pragma once

#include "app/chartdata/chartpreferencestore.h"

#include <QList>
#include <QString>

namespace app::indicators {

// Who the picker offers its membership entries to, read when the default lists are made.
struct PickerMembership {
    bool signedIn = false;
    bool vip = false;
    bool yearVip = false;
    bool plus = false;
};

// The entries the picker offers for a symbol and a user, before any stored choice.
[[nodiscard]] QList<PriIndMo> defaultMainList(const QString& symbol, bool showVipIndicators, const PickerMembership& who);
[[nodiscard]] QList<PriIndMo> defaultSecondaryList(const QString& symbol);
// The first entry that needs no membership, else the end.
[[nodiscard]] int findFirstNotVipIndex(const QList<PriIndMo>& list);

// The defaults with the stored selection copied in by name (the last stored entry of a name
// wins); stored entries without a default are not shown.
[[nodiscard]] QList<PriIndMo> mergeDefaultList(const QList<PriIndMo>& stored, QList<PriIndMo> defaults);
// The stored list with each shown entry put in place of the first of its name, or appended:
// entries this picker does not show keep their state and their place.
[[nodiscard]] QList<PriIndMo> mergeLists(QList<PriIndMo> stored, const QList<PriIndMo>& shown);

// A membership entry the user may not use.
[[nodiscard]] bool isLocked(const PriIndMo& entry, const PickerMembership& who);
// The three entries any user may switch.
[[nodiscard]] bool alwaysSwitchable(const QString& name);

// The help of an entry: a short text shown at its icon, or a tutorial page path.
[[nodiscard]] QString introText(const QString& name);
[[nodiscard]] QString tutorialPath(const QString& name);

// The tip a newly selected entry shows on this period, if any ("" for none).
[[nodiscard]] QString periodTipFor(const QString& name, int period);

} // namespace app::indicators
