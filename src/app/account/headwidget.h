#pragma once

#include "uikit/widgets/basestate.h"
#include "uikit/widgets/images.h"

#include <QMargins>
#include <QWidget>
#include <functional>
#include <optional>

namespace app {

class HoverLightContainer;

// The signed-in user's round avatar with the membership frame. A tap opens the profile
// card next to it for a signed-in user, or the login page for anyone else; a
// non-clickable one takes no taps.
class HeadWidget : public QWidget, public BaseState {
    Q_OBJECT
public:
    // What a guest's tap runs, given the avatar as context: the app-wide login request
    // (app::LoginPageRequest), installed here for callers that know only this control.
    using LoginPageRequest = std::function<void(QWidget* context)>;
    static void setLoginPageRequest(LoginPageRequest request);
    // Fills the window overlay's profile card from the account: this avatar at its top, the
    // signed-in user's nickname and id, and the log-out row's request. The composition root
    // installs it for the app's life; uninstall puts the card's defaults back.
    static void installProfileCard();
    static void uninstallProfileCard();

    explicit HeadWidget(bool clickable = true, int width = 28, int height = 28, QWidget* parent = nullptr);

    [[nodiscard]] bool clickable() const { return m_clickable; }
    // The avatar's box (rebuilt on every sign-in).
    [[nodiscard]] HoverLightContainer* box() const { return m_box; }
    // The avatar address and frame asset the box was last built with.
    [[nodiscard]] QString shownAvatar() const { return m_avatar; }
    [[nodiscard]] QString shownFrame() const { return m_frame; }

private:
    void rebuild();
    void onTap();

    bool m_clickable;
    QSize m_size;
    HoverLightContainer* m_box = nullptr;
    QString m_avatar, m_frame;
};

} // namespace app
