#pragma once

#include <QImage>
#include <QPointer>
#include <QTransform>
#include <QWidget>

namespace app {

class ZoomControlBar;
class KitIconButton;

// The full-window image viewer: pan by dragging, zoom with the wheel or the bar, copy and
// save from the bar. Closes on a tap on the image area or the close button.
class ImageViewer : public QWidget {
    Q_OBJECT
public:
    // `thumbnailUrl` may end in "/mini"; the viewer shows the full-size address.
    ImageViewer(QString thumbnailUrl, QWidget* window);

    [[nodiscard]] double scale() const { return m_scale; }
    [[nodiscard]] QTransform transform() const { return m_transform; }
    [[nodiscard]] QString fullSizeUrl() const { return m_fullUrl; }
    [[nodiscard]] ZoomControlBar* zoomBar() const { return m_bar; }
    [[nodiscard]] KitIconButton* closeButton() const { return m_close; }
    [[nodiscard]] bool hasImage() const { return !m_image.isNull(); }

    void applyScale(double s);
    void wheelZoom(int verticalDelta);

    static ImageViewer* open(const QString& thumbnailUrl, QWidget* anyWidgetOfWindow);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] QRectF imageRect() const;
    void layoutChildren();

    QString m_thumbUrl, m_fullUrl;
    QImage m_image;
    double m_scale = 0.8;
    QTransform m_transform;
    QSize m_viewport;
    bool m_initialApplied = false;
    QPointF m_pressPos;
    QTransform m_pressTransform;
    bool m_dragged = false;
    bool m_pressed = false;
    ZoomControlBar* m_bar = nullptr;
    KitIconButton* m_close = nullptr;
};

// A network image thumbnail; a tap opens the full-window viewer.
class ImageScalingWidget : public QWidget {
    Q_OBJECT
public:
    ImageScalingWidget(QString imageUrl, int width, int height, QWidget* parent = nullptr);
    [[nodiscard]] QPointer<ImageViewer> viewer() const { return m_viewer; }
    void openViewer();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QString m_url;
    QImage m_image;
    QPointer<ImageViewer> m_viewer;
};

} // namespace app
