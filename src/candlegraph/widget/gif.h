#pragma once

#include "corekit/debouncer.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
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
};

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
// image or tag; a load finished for an image no longer shown is dropped.
class Gif : public QWidget {
    Q_OBJECT
public:
    Gif(Autostart autostart, GifController* controller, QString tag, GifImage image, QWidget* parent = nullptr);
    ~Gif() override;

    void setController(GifController* controller);
    void setImage(const GifImage& image, const QString& tag);
    void setAutostart(Autostart autostart);
    void setOnFetchCompleted(std::function<void()> fn) { m_onFetchCompleted = std::move(fn); }
    // Degrees about the centre.
    void setRotation(double degrees)
    {
        m_rotation = degrees;
        update();
    }

    [[nodiscard]] int frameIndex() const { return m_frameIndex; }
    [[nodiscard]] int frameCount() const { return int(m_frames.size()); }
    [[nodiscard]] int loadCount() const { return m_loads; }

    [[nodiscard]] static GifInfo fetchFrames(const GifImage& image);
    [[nodiscard]] static int frameFor(int frameCount, double value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void scheduleLoad(bool autostartAfter);
    bool loadFrames();
    void autostart();
    void onTick();

    Autostart m_autostart;
    QPointer<GifController> m_controller;
    QMetaObject::Connection m_listener;
    QString m_tag;
    GifImage m_image;
    std::vector<QImage> m_frames;
    int m_frameIndex = 0;
    int m_loads = 0;
    double m_rotation = 0;
    corekit::Debouncer m_loadDebouncer{std::chrono::milliseconds(100)};
    std::function<void()> m_onFetchCompleted;
};

} // namespace candlegraph
