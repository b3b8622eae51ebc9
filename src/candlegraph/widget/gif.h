#pragma once

#include "corekit/debouncer.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace candlegraph {

enum class Autostart { no, once, loop };
[[nodiscard]] QString toString(Autostart value); // "Autostart.loop"

// The animation that selects a GIF's frame: a value from 0 to 1 over the image's total frame
// time. Its owner creates and disposes it; the Gif that plays it sets the duration.
class GifController : public QVariantAnimation {
    Q_OBJECT
public:
    explicit GifController(QObject* parent = nullptr);
    [[nodiscard]] double value() const { return currentValue().toDouble(); }
    // Runs once from 0, or repeats until stopped.
    void forward();
    void repeat();
    void reset();
    // Runs once from the value `from` to 1.
    void forwardFrom(double from);
    // A run that reaches `until` goes on forward from `from`, so after one full run the
    // frames between the two repeat. Setting it again with the same span changes nothing.
    void setReplay(double from, double until);
    void clearReplay() { m_replay.reset(); }

private:
    struct Replay {
        double from;
        double until;
    };
    void checkReplay(bool wrapped);

    std::optional<Replay> m_replay;
    bool m_replaying = false;
};

// How a frame fills the element's box.
enum class GifFit { fill, contain, cover };

struct GifInfo {
    std::vector<QImage> frames;
    int duration = 0; // ms, all frames together
    QString assetName;
};

// What a Gif shows: an asset by key or an in-memory encoded file.
struct GifImage {
    QString assetKey;
    QByteArray bytes;
    [[nodiscard]] bool operator==(const GifImage& o) const = default;
};

// A multi-frame image played under an external controller: frame = floor((n - 1) x value),
// so the frames spread evenly over the controller's value. Loads 100 ms after a change of
// image or tag; a load finished for an image no longer shown is dropped. The run it starts
// pauses while the element is hidden and stops when the element goes, so an animation off
// screen costs nothing.
class Gif : public QWidget {
    Q_OBJECT
public:
    Gif(Autostart autostart, GifController* controller, QString tag, GifImage image, QWidget* parent = nullptr);
    ~Gif() override;

    void setController(GifController* controller);
    void setImage(const GifImage& image, const QString& tag);
    void setAutostart(Autostart autostart);
    void setOnFetchCompleted(std::function<void()> fn) { m_onFetchCompleted = std::move(fn); }
    void setFit(GifFit fit);
    // A box painted under the frame, read at each paint so that it follows the look. An
    // opaque box lets a new frame repaint only this element, never the chart beneath it.
    void setBackground(std::function<QColor()> colour);
    void setOpacity(double opacity);
    [[nodiscard]] double opacity() const { return m_opacity; }
    // Degrees about the centre.
    void setRotation(double degrees)
    {
        m_rotation = degrees;
        update();
    }

    [[nodiscard]] GifController* controller() const { return m_controller; }
    [[nodiscard]] int frameIndex() const { return m_frameIndex; }
    [[nodiscard]] int frameCount() const { return int(m_frames.size()); }
    [[nodiscard]] int loadCount() const { return m_loads; }

    [[nodiscard]] static GifInfo fetchFrames(const GifImage& image);
    [[nodiscard]] static int frameFor(int frameCount, double value);
    // Where a frame of this size goes in the box.
    [[nodiscard]] static QRectF frameRect(QSizeF box, QSizeF frame, GifFit fit);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void scheduleLoad(bool autostartAfter);
    bool loadFrames();
    void autostart();
    void onTick();
    void updateOpaque();
    [[nodiscard]] const QImage& scaledFrame(size_t index, QSizeF drawn);

    Autostart m_autostart;
    QPointer<GifController> m_controller;
    QMetaObject::Connection m_listener;
    QString m_tag;
    GifImage m_image;
    std::vector<QImage> m_frames;
    std::vector<QImage> m_scaled; // the frames at the size they are drawn, made as they show
    QSize m_scaledPixels;
    int m_frameIndex = 0;
    int m_loads = 0;
    double m_rotation = 0;
    double m_opacity = 1.0;
    GifFit m_fit = GifFit::fill;
    std::function<QColor()> m_background;
    // This element started the controller's run; a start asked for while it was hidden
    // waits for it to show; a run it paused on hiding resumes when it shows again.
    bool m_driving = false;
    bool m_startOnShow = false;
    bool m_pausedOnHide = false;
    corekit::Debouncer m_loadDebouncer{std::chrono::milliseconds(100)};
    std::function<void()> m_onFetchCompleted;
};

} // namespace candlegraph
