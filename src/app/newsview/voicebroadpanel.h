#pragma once

#include <QList>
#include <QStringList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace app {

class CustomSlider;
class CustomSwitchAdvanced;
class SelectableItem;
class VoiceMag;

// What the voice panel and the top-bar control reach: the voice queue's manager and the way
// a chosen speaker reaches the flash socket. Tests install their own; empty members mean the
// app's own (VoiceMag::instance(), NewWebSocket1::instance()).
struct VoiceBroadcastDeps {
    VoiceMag* voice = nullptr;
    std::function<void(const QString& role)> sendSpeaker;

    static void install(VoiceBroadcastDeps deps);
    [[nodiscard]] static VoiceMag& voiceMag();
    static void sendSetSpeaker(const QString& role);
};

// The help card of the play order: a transparent backdrop over the whole panel that closes
// it when tapped, and a card of at most 400 px with a body of at most 55 % of the window.
class VoiceOrderHelpLayer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxCardWidth = 400;
    static constexpr double kMaxBodyShare = 0.55;

    VoiceOrderHelpLayer(std::function<void()> onClose, QWidget* parent);
    [[nodiscard]] QWidget* card() const { return m_card; }
    // The card's box without its shadow, in the layer's coordinates.
    [[nodiscard]] QRect cardBox() const;
    [[nodiscard]] QWidget* body() const { return m_body; }
    [[nodiscard]] QWidget* closeButton() const { return m_close; }
    void place();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onClose;
    QWidget* m_card = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_close = nullptr;
};

// The voice broadcast's settings: play order, what is read, important-only and background
// reading, speed and speaker. Made anew at every opening; every change is stored at once
// under the keys the voice queue reads.
class VoiceBroadPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 434;
    static constexpr int kContentItemWidth = 100;
    static inline const QStringList kOrders{QStringLiteral("实时播报"), QStringLiteral("历史播报")};
    static inline const QStringList kContents{QStringLiteral("播全文"), QStringLiteral("只播标题"), QStringLiteral("只播正文")};
    static inline const QStringList kSpeeds{QStringLiteral("慢"), QStringLiteral("正常"), QStringLiteral("快")};

    explicit VoiceBroadPanel(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {kWidth, QWidget::sizeHint().height()}; }

    // 0 → 0.9, 1 → 1.0, 2 → 1.1; any other index sets no rate.
    [[nodiscard]] static std::optional<double> rateOfSpeed(int index);

    // What the controls do.
    void selectOrder(int index);
    void selectContent(int index);
    void setImportantOnly(bool on);
    void setBackground(bool on);
    void setSpeed(int index);
    void selectSpeaker(int index);
    void listen(int index);
    void _showOrderHelp();
    void hideOrderHelp();

    [[nodiscard]] int orderIndex() const { return m_order; }
    [[nodiscard]] int contentIndex() const { return m_content; }
    [[nodiscard]] bool importantOnly() const { return m_important; }
    [[nodiscard]] bool background() const { return m_background; }
    [[nodiscard]] int speedIndex() const { return m_speed; }
    // The speaker shown selected (the stored one when it is in the catalogue, else 0).
    [[nodiscard]] int shownSpeaker() const { return m_speaker; }
    [[nodiscard]] bool orderHelpVisible() const { return m_help; }

    [[nodiscard]] const QList<SelectableItem*>& orderItems() const { return m_orderItems; }
    [[nodiscard]] const QList<SelectableItem*>& contentItems() const { return m_contentItems; }
    [[nodiscard]] CustomSwitchAdvanced* importantSwitch() const { return m_importantSwitch; }
    [[nodiscard]] CustomSwitchAdvanced* backgroundSwitch() const { return m_backgroundSwitch; }
    [[nodiscard]] CustomSlider* speedSlider() const { return m_slider; }
    [[nodiscard]] const QList<QWidget*>& speakerCards() const { return m_cards; }
    [[nodiscard]] const QList<QWidget*>& listenButtons() const { return m_listen; }
    [[nodiscard]] QWidget* helpIcon() const { return m_helpIcon; }
    [[nodiscard]] VoiceOrderHelpLayer* helpLayer() const { return m_helpLayer; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadSettings();
    void rebuild();

    QVBoxLayout* m_col = nullptr;
    int m_order = 0, m_content = 0, m_speed = 1, m_speaker = 0;
    bool m_important = false, m_background = false, m_help = false;
    QList<SelectableItem*> m_orderItems, m_contentItems;
    CustomSwitchAdvanced* m_importantSwitch = nullptr;
    CustomSwitchAdvanced* m_backgroundSwitch = nullptr;
    CustomSlider* m_slider = nullptr;
    QList<QWidget*> m_cards, m_listen;
    QWidget* m_helpIcon = nullptr;
    QPointer<VoiceOrderHelpLayer> m_helpLayer;
};

} // namespace app
