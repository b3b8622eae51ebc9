#pragma once

#include "uikit/widgets/hoverwidgets.h"

#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class QTimer;

namespace app {

class KitIconButton;
class HoverableSvgIcon;
class MyToolTip;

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
    // The copy and save items (rebuilt when the copy's done state changes) and their tooltips.
    [[nodiscard]] HoverableSvgIcon* copyItem() const { return m_copy; }
    [[nodiscard]] HoverableSvgIcon* saveItem() const { return m_save; }
    [[nodiscard]] MyToolTip* copyTip() const { return m_copyTip; }
    [[nodiscard]] MyToolTip* saveTip() const { return m_saveTip; }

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
    void buildCopyItem();

    double m_scale;
    QString m_imageUrl;
    bool m_copied = false;
    QLabel* m_percent = nullptr;
    KitIconButton* m_out = nullptr;
    KitIconButton* m_in = nullptr;
    HoverableSvgIcon* m_copy = nullptr;
    HoverableSvgIcon* m_save = nullptr;
    MyToolTip* m_copyTip = nullptr;
    MyToolTip* m_saveTip = nullptr;
    QHBoxLayout* m_row = nullptr;
    QTimer* m_copiedTimer = nullptr;
};

} // namespace app
