#pragma once

#include "uikit/widgets/basestate.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace app {

class CustomSwitchAdvanced;
class ExpandableMenu;

// The voice broadcast switch's rules: what the store says, keeping the shown switch in step
// with it and the login, and applying a flip with its checks.
class VoiceBroadcastActions {
public:
    using Setter = std::function<void(bool)>;

    // "voiceBroadcast", false when absent.
    [[nodiscard]] static bool readEnabled();
    static void syncSwitchUi(const Setter& setShown, CustomSwitchAdvanced* sw);
    // A token shows the stored value; none (signed out) empties the queues and shows off
    // without touching the store, so the next sign-in shows it again.
    static void handleTokenChanged(const Setter& setShown, CustomSwitchAdvanced* sw, const QString& token);
    // Calls done(true) when the flip was applied, done(false) when it was refused (signed out,
    // or a news filter is on); a refusal puts the switch back to off and stores nothing.
    static void applyToggle(QWidget* context, CustomSwitchAdvanced* sw, bool value, std::function<void(bool)> done);
};

// The top bar's voice control: icon, the "语音播报" drop-down with the voice panel, the switch
// and a divider.
class VoiceWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMenuWidth = 434;
    static constexpr int kMenuShift = 394;
    static constexpr int kMiniMenuShift = 264;
    static constexpr double kMaxMenuShare = 0.7;

    explicit VoiceWidget(QWidget* parent = nullptr);
    ~VoiceWidget() override;

    [[nodiscard]] bool enabled() const { return m_enabled; }
    [[nodiscard]] CustomSwitchAdvanced* voiceSwitch() const { return m_switch; }
    [[nodiscard]] ExpandableMenu* menu() const { return m_menu; }
    [[nodiscard]] QWidget* icon() const { return m_icon; }
    // A tap on the switch, as the user makes it.
    void flip(bool value);

private:
    BaseState m_state;
    bool m_enabled = false;
    CustomSwitchAdvanced* m_switch = nullptr;
    ExpandableMenu* m_menu = nullptr;
    QWidget* m_icon = nullptr;
    QMetaObject::Connection m_tokenListener;
};

} // namespace app
