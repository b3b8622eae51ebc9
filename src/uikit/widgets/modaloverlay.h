#pragma once

#include "uikit/overlayentry.h"

#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <functional>

namespace app {

class Card;

// Full-window modal content in the window's overlay, without a route, in three
// independent slots (general: the login page; profile: the profile card; verify: the
// login verification page). Showing into a slot replaces what it held.
class ModalOverlay {
public:
    struct ProfileInfo {
        QString nickname;
        QString userId;
    };
    // Where the profile card reads the user and what its log-out row does; the account
    // subsystem installs both.
    static void setProfileSource(std::function<ProfileInfo()> source);
    static void setLogOutAction(std::function<void()> action);
    // The avatar at the card's top left (the account's head picture); a guest head by default.
    static void setProfileHeadFactory(std::function<QWidget*()> factory);
    // Whether the main window is in its mini mode (the card's pointer then sits on top); the
    // app installs it, none reads as the normal window.
    static void setMiniWindowQuery(std::function<bool()> query);

    static void show(QWidget* content, QWidget* context, std::function<void()> closeAction);
    static void hide();
    static void showProfile(QWidget* context, QPoint anchorGlobalTopLeft, QSize anchorSize);
    static void hideProfile();
    static void showVerify(QWidget* page, QWidget* context, int height);
    static void hideVerify();
    static void hideAll();

    [[nodiscard]] static OverlayEntry* general();
    [[nodiscard]] static OverlayEntry* profile();
    [[nodiscard]] static OverlayEntry* verify();
    // The profile card's rectangle in overlay coordinates (empty without one).
    [[nodiscard]] static QRect profileCardRect();
    // The card's 8 x 14 pointer triangle for a card at `card`: on its left edge pointing left,
    // or in mini mode turned a quarter and centred above its top edge, pointing up.
    [[nodiscard]] static QRectF profilePointerRect(const QRect& card, bool miniWindow);
};

// The outside-tap catcher of the profile slot: the click that opened the card cannot
// close it; it arms after 500 ms or on the first pointer-up, then a press closes the card.
// The whole press belongs to the barrier, release included, so nothing under it reacts.
// Escape closes the card, and so does any menu opening elsewhere (the tray's, say).
class ProfileDismissBarrier : public OverlayEntry {
    Q_OBJECT
public:
    explicit ProfileDismissBarrier(QWidget* host);
    [[nodiscard]] bool armed() const { return m_armed; }
    [[nodiscard]] Card* card() const { return m_card; }
    [[nodiscard]] QWidget* pointer() const { return m_pointer; }
    // The card's box and its pointer, in overlay coordinates.
    void setCard(Card* card, QRect box, QWidget* pointer, QRectF pointerRect);
    void relayout() override;

    // Pressed while armed: the card is gone from sight, the barrier waits for the release.
    [[nodiscard]] bool closing() const { return m_closing; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_armed = false;
    bool m_closing = false;
    Card* m_card = nullptr;
    QRect m_cardRect;
    QWidget* m_pointer = nullptr;
    QRectF m_pointerRect;
};

} // namespace app
