#pragma once

#include "app/core/flashtier.h"

#include <QObject>
#include <QString>

namespace app {

// Who is signed in, as requests and live feeds need it: they read and change the session
// only through here, never the account singleton. The account subsystem implements it and
// the composition root installs it; until then a guest session answers.
class Session : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The installed session (a guest one when none is). Not owned.
    [[nodiscard]] static Session& current();
    static void install(Session* session);

    [[nodiscard]] virtual QString userId() const = 0;
    [[nodiscard]] virtual QString token() const = 0;
    // A token is held (possibly not yet confirmed by the user centre).
    [[nodiscard]] virtual bool isSignedIn() const = 0;
    // The membership code the socket logins send (4 plus, 1 VIP, 3 elite, 0 otherwise).
    [[nodiscard]] virtual int membershipCode() const = 0;
    // The user's VIP record marks a VIP (false when signed out).
    [[nodiscard]] virtual bool isVip() const = 0;

    // The flash feed's endpoint tier and the two flags it is chosen from.
    [[nodiscard]] virtual FlashSocketTier flashTier() const = 0;
    [[nodiscard]] virtual bool flashVipFlag() const = 0;
    [[nodiscard]] virtual bool flashPlusFlag() const = 0;
    // What the flash login reply tells the session.
    virtual void downgradeFlashTier() = 0;   // membership gone: vip and plus off, normal endpoint
    virtual void forceNormalFlashTier() = 0; // login refused: normal endpoint, flags kept
    virtual void applyFlashUserLevel(FlashUserLevel level) = 0;

    // The quote refresh tier of the market feed, in ms (0 is live).
    [[nodiscard]] virtual int quoteFrequencyMs() const = 0;

signals:
    // Any of the values above changed.
    void changed();
};

} // namespace app
