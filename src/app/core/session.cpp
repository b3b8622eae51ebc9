/*
 * Keeps one process-wide session pointer and answers with a signed-out guest object while that
 * pointer is null.
 */
#include "app/core/session.h"

#include <QPointer>

namespace app {
namespace {

class GuestSession final : public Session {
public:
    QString userId() const override { return {}; }
    QString token() const override { return {}; }
    bool isSignedIn() const override { return false; }
    int membershipCode() const override { return 0; }
    bool isVip() const override { return false; }
    FlashSocketTier flashTier() const override { return FlashSocketTier::normal; }
    bool flashVipFlag() const override { return false; }
    bool flashPlusFlag() const override { return false; }
    void downgradeFlashTier() override {}
    void forceNormalFlashTier() override {}
    void applyFlashUserLevel(FlashUserLevel) override {}
    int quoteFrequencyMs() const override { return 3000; }
};

// QPointer becomes null when the session object is destroyed, so current() falls back to the guest
// instead of returning a dangling reference.
QPointer<Session>& installed()
{
    static QPointer<Session> s;
    return s;
}

} // namespace

Session& Session::current()
{
    if (Session* s = installed())
        return *s;
    // Built on first need and shared afterwards; its setters do nothing, so it stays signed out.
    static GuestSession guest;
    return guest;
}

void Session::install(Session* session) { installed() = session; }

} // namespace app
