/*
 * Small helpers for the preference code: one reaches the store, one builds a log record in place,
 * and one reduces a stored indicator list to the names switched on.
 */
#pragma once

#include "app/market/chartperiodswitchlog.h"
#include "app/chartdata/chartpreferencestore.h"

#include <QList>
#include <QStringList>

// Shorthands of the chart preference code.
namespace app::chartprefs {

[[nodiscard]] inline ChartPreferenceStore& prefs() { return ChartPreferenceStore::instance(); }

// Diagnostic fields, set by name.
template <class F>
[[nodiscard]] ChartPeriodSwitchLog::PrefFields prefFields(F&& set)
{
    ChartPeriodSwitchLog::PrefFields f;
    set(f);
    return f;
}

// Keeps the stored order and applies no membership gating.
[[nodiscard]] inline QStringList selectedNames(const QList<PriIndMo>& list)
{
    QStringList out;
    for (const PriIndMo& e : list)
        if (e.isSelected)
            out << e.name;
    return out;
}

} // namespace app::chartprefs
