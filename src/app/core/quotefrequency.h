#pragma once

#include <QString>
#include <optional>

namespace app {

// The quote refresh tiers a subscription can ask for. The order matters: a user never gets
// a tier above the one preferred.
enum class QuoteFrequencyTier { guest, loggedIn, vip };

[[nodiscard]] QString quoteFrequencyTierText(QuoteFrequencyTier tier); // "QuoteFrequencyTier.vip"

// The tiers' intervals (3000, 1000, 0 ms; 0 is every quote as it happens) and labels, and
// the rule that caps the preferred interval by the account. Lives beside the session:
// the account applies it and the market feed sends its result.
class QuoteFrequencyConfig {
public:
    [[nodiscard]] static int of(QuoteFrequencyTier tier);
    [[nodiscard]] static QString labelOf(QuoteFrequencyTier tier);
    // The tier whose interval is exactly ms; none for any other value.
    [[nodiscard]] static std::optional<QuoteFrequencyTier> tierFromMs(int ms);
    // The preferred tier (guest when ms is no tier's), granted only as far as the account
    // allows: the VIP flag alone grants vip, the signed-in flag grants loggedIn.
    [[nodiscard]] static int effectiveMs(bool loggedIn, bool isVip, int preferredMs);
};

} // namespace app
