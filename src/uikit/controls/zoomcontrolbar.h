#pragma once

#include "uikit/widgets/hoverwidgets.h"

#include <QWidget>
#include <functional>

class QLabel;
class QTimer;

namespace app {

class KitIconButton;
class TintedIconItem;

// The bar at the bottom of the image viewer: zoom out, percentage, zoom in, copy, save.
class ZoomControlBar : public QWidget {
    Q_OBJECT
public:
    ZoomControlBar(double scale, QString imageUrl, QWidget* parent = nullptr);

    void setScale(double scale);
    [[nodiscard]] double scale() const { return m_scale; }
    [[nodiscard]] QString percentText() const;
    [[nodiscard]] bool isCopied() const { return m_copied; }
    [[nodiscard]] QString copyToolTip() const;

    // The bar's actions (also what its buttons run).
    void zoomOut();
    void zoomIn();
    void copyImage();

signals:
    void scaleChangeRequested(double scale);
    void saveRequested();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void setCopied(bool copied);

    double m_scale;
    QString m_imageUrl;
    bool m_copied = false;
    QLabel* m_percent = nullptr;
    KitIconButton* m_out = nullptr;
    KitIconButton* m_in = nullptr;
    TintedIconItem* m_copy = nullptr;
    TintedIconItem* m_save = nullptr;
    QTimer* m_copiedTimer = nullptr;
};

// A tinted SVG item with a tooltip (copy and save on the zoom bar).
class TintedIconItem : public HoverWidget {
    Q_OBJECT
public:
    TintedIconItem(QString icon, QString tooltip, QWidget* parent = nullptr);
    void setDone(bool done, const QString& doneTooltip);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_icon, m_tooltip;
};

} // namespace app
