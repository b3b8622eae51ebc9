#pragma once

#include "candlegraph/widget/gif.h"

#include <QByteArray>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

namespace candlegraph {

class DataHolder;
class StyleHolder;

// The capital-bomb pane's animated overlays, built by the overlay layer from the requests the
// pane makes while painting (the layer is the parent; its controllers drive the red bomb and
// the lock animation). Each paints an opaque box in the pane's background under its frames,
// so a new frame repaints only the overlay, never the chart beneath.
namespace bombanimations {

inline constexpr double kRedReplayFrom = 0.75;
inline constexpr double kLockReplayFrom = 0.8;
inline constexpr double kLockReplayUntil = 0.98;

// The yellow bomb: its own looping run.
[[nodiscard]] Gif* buildYellowBomb(const QString& tag, const StyleHolder* style, QWidget* parent);
// The red bomb: one run on the layer's red controller, then its last quarter again and again.
[[nodiscard]] Gif* buildRedBomb(const QString& tag, const StyleHolder* style, QWidget* parent);

} // namespace bombanimations

// The locked pane: "加载中" on the panel background until the lock animation has decoded,
// then the animation fading in over it. The fade follows the data holder's lock opacity, as
// the overlay outlives the frame that asked for it.
class BombLockOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 100;

    // A new key (width, look or pane count) starts the fade again from nothing.
    [[nodiscard]] static BombLockOverlay* build(DataHolder* holder, const QString& key, const QByteArray& image,
                                                const QString& tag, QWidget* parent);

    BombLockOverlay(DataHolder* holder, const QByteArray& image, GifController* controller, const QString& tag,
                    QWidget* parent = nullptr);

    [[nodiscard]] Gif* content() const { return m_content; }
    [[nodiscard]] double contentOpacity() const { return m_content->opacity(); }
    [[nodiscard]] QVariantAnimation& fade() { return m_fade; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow(double opacity);

    DataHolder* m_holder;
    Gif* m_content;
    QVariantAnimation m_fade;
};

} // namespace candlegraph
