/*
 * Stands in as the installed app session and lets a test set each answer directly. Setters store a
 * value and emit changed(), so listeners react as they would to a session change. The flash tier
 * isn't stored: it is worked out from the vip and plus flags, and a forced-normal mark overrides
 * both until new flags or a new level arrive.
 */
#pragma once

#include "app/core/session.h"

namespace testsupport {

// A session the test sets field by field; installed for its lifetime.
class FakeSession : public app::Session {
public:
    FakeSession() { app::Session::install(this); }
    // Clears the installed session rather than restoring an earlier one, so overlapping instances
    // would leave none installed once either is destroyed.
    ~FakeSession() override { app::Session::install(nullptr); }

    QString userId() const override { return m_userId; }
    QString token() const override { return m_token; }
    // Follows the token alone; setting a user id doesn't sign the session in.
    bool isSignedIn() const override { return !m_token.isEmpty(); }
    int membershipCode() const override { return m_membershipCode; }
    bool isVip() const override { return m_isVip; }
    app::FlashSocketTier flashTier() const override
    {
        // Checked before the flags, which may still be set: after forceNormalFlashTier() the tier
        // is normal while flashVipFlag() can stay true.
        if (m_forcedNormal)
            return app::FlashSocketTier::normal;
        if (m_vip && m_plus)
            return app::FlashSocketTier::plusVip;
        if (m_plus)
            return app::FlashSocketTier::plus;
        return m_vip ? app::FlashSocketTier::vip : app::FlashSocketTier::normal;
    }
    bool flashVipFlag() const override { return m_vip; }
    bool flashPlusFlag() const override { return m_plus; }
    void downgradeFlashTier() override
    {
        ++downgrades;
        // Unlike forceNormalFlashTier(), a downgrade also drops both flags, and the downgrades
        // counter lets a test see that it was asked for.
        m_vip = m_plus = false;
        m_forcedNormal = true;
        emit changed();
    }
    void forceNormalFlashTier() override
    {
        m_forcedNormal = true;
        emit changed();
    }
    void applyFlashUserLevel(app::FlashUserLevel level) override
    {
        // The level goes through the tier to the two flags: gold maps to vip, giving vip true and
        // plus false, while plusVip sets both. Any earlier forced-normal mark is lifted.
        const app::FlashSocketTier t = tierOf(level);
        m_vip = t == app::FlashSocketTier::vip || t == app::FlashSocketTier::plusVip;
        m_plus = t == app::FlashSocketTier::plus || t == app::FlashSocketTier::plusVip;
        m_forcedNormal = false;
        emit changed();
    }
    int quoteFrequencyMs() const override { return m_quoteMs; }

    void setToken(const QString& t) { m_token = t; emit changed(); }
    void setUserId(const QString& id) { m_userId = id; emit changed(); }
    void setMembershipCode(int c) { m_membershipCode = c; emit changed(); }
    // Sets the flash flags and lifts the forced-normal mark; isVip() has its own field and changes
    // through setVip().
    void setFlags(bool vip, bool plus) { m_vip = vip; m_plus = plus; m_forcedNormal = false; emit changed(); }
    void setQuoteFrequencyMs(int ms) { m_quoteMs = ms; emit changed(); }
    void setVip(bool vip) { m_isVip = vip; emit changed(); }

    int downgrades = 0;

private:
    static app::FlashSocketTier tierOf(app::FlashUserLevel l)
    {
        switch (l) {
        case app::FlashUserLevel::vip:
        case app::FlashUserLevel::gold: return app::FlashSocketTier::vip;
        case app::FlashUserLevel::plus: return app::FlashSocketTier::plus;
        case app::FlashUserLevel::plusVip: return app::FlashSocketTier::plusVip;
        // Levels without a case of their own count as normal, which clears both flags.
        default: return app::FlashSocketTier::normal;
        }
    }
    QString m_userId, m_token;
    int m_membershipCode = 0;
    bool m_vip = false, m_plus = false, m_forcedNormal = false, m_isVip = false;
    int m_quoteMs = 3000;
};

} // namespace testsupport
