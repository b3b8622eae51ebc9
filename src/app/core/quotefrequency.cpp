/*
 * Maps quote refresh tiers to intervals and labels through one table, and lowers a preferred
 * interval to what the account's flags allow. Both directions of the mapping read the same rows.
 */
#include "app/core/quotefrequency.h"

namespace app {
namespace {

struct TierRow {
    QuoteFrequencyTier tier;
    int ms;
    const char* label;
    const char* name;
};
// Rows must stay in the enum's order, since row() uses the tier's value as the index.
const TierRow kTiers[] = {
    {QuoteFrequencyTier::guest, 3000, "3秒", "guest"},
    {QuoteFrequencyTier::loggedIn, 1000, "1秒", "loggedIn"},
    {QuoteFrequencyTier::vip, 0, "实时", "vip"},
};

const TierRow& row(QuoteFrequencyTier t) { return kTiers[int(t)]; }

} // namespace

QString quoteFrequencyTierText(QuoteFrequencyTier tier)
{
    return QStringLiteral("QuoteFrequencyTier.") + QLatin1String(row(tier).name);
}

int QuoteFrequencyConfig::of(QuoteFrequencyTier tier) { return row(tier).ms; }

QString QuoteFrequencyConfig::labelOf(QuoteFrequencyTier tier) { return QString::fromUtf8(row(tier).label); }

std::optional<QuoteFrequencyTier> QuoteFrequencyConfig::tierFromMs(int ms)
{
    for (const TierRow& r : kTiers)
        if (r.ms == ms)
            return r.tier;
    return std::nullopt;
}

int QuoteFrequencyConfig::effectiveMs(bool loggedIn, bool isVip, int preferredMs)
{
    // An interval that matches no row, such as 500, is treated as guest and gives 3000 even for a
    // VIP.
    const QuoteFrequencyTier preferred = tierFromMs(preferredMs).value_or(QuoteFrequencyTier::guest);
    QuoteFrequencyTier granted = QuoteFrequencyTier::guest;
    switch (preferred) {
    case QuoteFrequencyTier::vip:
        // With preferredMs 0, a signed-in user without the VIP flag falls to loggedIn and gets
        // 1000.
        granted = isVip ? QuoteFrequencyTier::vip : loggedIn ? QuoteFrequencyTier::loggedIn : QuoteFrequencyTier::guest;
        break;
    case QuoteFrequencyTier::loggedIn:
        granted = loggedIn ? QuoteFrequencyTier::loggedIn : QuoteFrequencyTier::guest;
        break;
    case QuoteFrequencyTier::guest:
        break;
    }
    return of(granted);
}

} // namespace app
