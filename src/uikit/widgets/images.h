#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QPainter;

namespace app {

struct NetworkImageOptions {
    std::optional<QSize> size;
    Qt::AspectRatioMode fit = Qt::IgnoreAspectRatio; // stretch unless told
    bool cover = false;   // fill the box, cropping
    bool circle = false;  // clip to a circle
    std::function<void()> errorCallback;
};

struct AssetImageOptions {
    std::optional<QSize> size;
    std::optional<QColor> color; // tints the image (source-in)
    Qt::AspectRatioMode fit = Qt::KeepAspectRatio;
};

// A network image with the app's placeholder (a spinner) and error image.
// Bytes come through a loader seam so the app's image cache can serve them; by default
// a plain GET through one QNetworkAccessManager.
class MyCachedNetworkImage : public QWidget {
    Q_OBJECT
public:
    // Fetches the bytes of a URL and calls done once (ok false on any failure). The
    // callback must not run after context is destroyed.
    using Loader = std::function<void(const QUrl& url, QObject* context, std::function<void(bool ok, QByteArray bytes)> done)>;
    static void setLoader(Loader loader); // empty: the default loader
    [[nodiscard]] static Loader loader();

    enum class State { Loading, Loaded, Error };
    using Options = NetworkImageOptions;

    explicit MyCachedNetworkImage(QString url, Options options = {}, QWidget* parent = nullptr);

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] QString url() const { return m_url; }
    [[nodiscard]] QString errorAsset() const;
    QSize sizeHint() const override;

signals:
    void stateChanged(app::MyCachedNetworkImage::State state);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setState(State s);
    QString m_url;
    Options m_o;
    State m_state = State::Loading;
    QImage m_image;
    int m_spin = 0;
};

// Asset images with the app's error view (grey box with a broken-image mark).
class MyImage {
public:
    using Options = AssetImageOptions;
    static QWidget* asset(const QString& name, Options options = {}, QWidget* parent = nullptr);
};

// Five 12 x 12 stars for an importance level 0..5.
class IconStar : public QWidget {
    Q_OBJECT
public:
    explicit IconStar(int count, QWidget* parent = nullptr);
    [[nodiscard]] int count() const { return m_count; }
    void setCount(int count);
    // The star at i: lit or not, and its tint (none = the image's own colours).
    [[nodiscard]] bool isLit(int i) const { return i < m_count; }
    [[nodiscard]] std::optional<QColor> tintOf(int i) const;
    [[nodiscard]] static std::optional<QColor> tintOf(int count, int i);
    QSize sizeHint() const override { return {60, 12}; }
    // The same five stars painted at topLeft, for lists that paint their rows.
    static void paintRow(QPainter& p, QPoint topLeft, int count);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_count;
};

// An icon followed by one line of text; icon only when the text is empty.
class IconText : public QWidget {
    Q_OBJECT
public:
    IconText(QString text, QString iconSvg, QMargins iconPadding = {}, std::optional<double> fontSize = std::nullopt,
             std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);
    [[nodiscard]] int iconSize() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text, m_icon;
    QMargins m_iconPadding;
    std::optional<double> m_fontSize;
    std::optional<QColor> m_color;
};

} // namespace app
