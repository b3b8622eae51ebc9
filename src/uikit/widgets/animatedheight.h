#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QVariantAnimation;
class QWidget;

namespace app {

// Moves a widget's fixed height to a new value over a short animation. With the top anchor
// the top edge stays where it is and the bottom edge travels (what the layout holds below the
// moving edge is clipped until it arrives); with the centre anchor both edges travel by half.
// A widget not yet shown takes the height at once.
class AnimatedHeight : public QObject {
    Q_OBJECT
public:
    enum class Anchor { top, center };
    static constexpr int kDefaultMs = 200;

    AnimatedHeight(QWidget* target, int durationMs = kDefaultMs, Anchor anchor = Anchor::top);
    ~AnimatedHeight() override;

    // Runs after every step, e.g. for the owner to lay out the box around the target.
    void setOnStep(std::function<void()> onStep) { m_onStep = std::move(onStep); }
    void animateTo(int height);
    [[nodiscard]] int targetHeight() const { return m_target; }
    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] Anchor anchor() const { return m_anchor; }

private:
    void apply(int height);

    QPointer<QWidget> m_widget;
    int m_durationMs;
    Anchor m_anchor;
    int m_target = -1;
    // The centre anchor: where the top stood when the animation started, and the height then.
    int m_fromTop = 0;
    int m_fromHeight = 0;
    QVariantAnimation* m_anim = nullptr;
    std::function<void()> m_onStep;
};

} // namespace app
