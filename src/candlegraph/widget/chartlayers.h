#pragma once

#include "candlegraph/holder/topholder.h"
#include "candlegraph/widget/gif.h"

#include <QList>
#include <QPointer>
#include <QSize>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace candlegraph {

class DataHolder;
class KLineChartController;

// The layer of floated elements the renderers ask for while painting; pointer events pass
// through it to the chart body.
class TopLayoutWidget : public QWidget {
    Q_OBJECT
public:
    TopLayoutWidget(DataHolder* dataHolder, KLineChartController* controller, QWidget* parent = nullptr);
    ~TopLayoutWidget() override;

    // Called by the overlay holder 10 ms after each paint.
    void onRequests(const QList<TopWidgetMo>& requests);
    // Where a request's box goes for its alignment.
    [[nodiscard]] static QRectF boxFor(const TopWidgetMo& request);

    [[nodiscard]] const QList<TopWidgetMo>& items() const { return m_items; }
    [[nodiscard]] int rebuildCount() const { return m_rebuilds; }
    [[nodiscard]] GifController* bombRedGifCtrl() const { return m_bombRedGifCtrl; }
    [[nodiscard]] GifController* bombLockGifCtrl() const { return m_bombLockGifCtrl; }
    // The width changed: the owner drops the crosshair and rebuilds the panel.
    std::function<void()> onWidthChanged;

private:
    [[nodiscard]] bool isBoomLockNeedRender(const QList<TopWidgetMo>& requests) const;
    void rebuildChildren();

    DataHolder* m_dataHolder;
    KLineChartController* m_controller;
    QList<TopWidgetMo> m_items;
    std::vector<QPointer<QWidget>> m_children;
    GifController* m_bombRedGifCtrl;
    GifController* m_bombLockGifCtrl;
    QString m_lastWidthText;
    int m_lastSecondaryCount = 0;
    int m_rebuilds = 0;
};

// The loading notice: a turning icon and "加载中..." in a bordered box.
class LoadingWidget : public QWidget {
    Q_OBJECT
public:
    explicit LoadingWidget(DataHolder* dataHolder, QWidget* parent = nullptr);
    [[nodiscard]] QRectF boxRect() const;
    [[nodiscard]] double angle() const { return m_turn.currentValue().toDouble() * 360.0; }
    [[nodiscard]] const QImage& icon() const { return m_icon; }
    void reloadIcon();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    DataHolder* m_dataHolder;
    QImage m_icon;
    QVariantAnimation m_turn;
};

// Reports its child's size after each layout when it changed.
class MeasureSizeWidget : public QWidget {
    Q_OBJECT
public:
    MeasureSizeWidget(std::function<void(QSize)> onChange, QWidget* child = nullptr, QWidget* parent = nullptr);
    void setChild(QWidget* child);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void report();
    std::function<void(QSize)> m_onChange;
    QPointer<QWidget> m_child;
    std::optional<QSize> m_oldSize;
};

// The one-second flight of a bullet picture from the newest signal's bar, up or down the
// main pane. The layer shows only during a flight.
class BulletAnimWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFlightMs = 1000;
    static constexpr double kSize = 20;

    explicit BulletAnimWidget(DataHolder* dataHolder, QWidget* parent = nullptr);

    void execUpAnim();
    void execDownAnim();
    [[nodiscard]] double indexToLocStaticX(int index) const;
    [[nodiscard]] bool isFlying() const { return m_flying; }
    [[nodiscard]] double bulletX() const { return m_bulletX; }
    [[nodiscard]] bool isUp() const { return m_isUp; }
    [[nodiscard]] double offset() const;
    [[nodiscard]] const Gif& gif() const { return *m_gif; }

private:
    void start(bool up);

    DataHolder* m_dataHolder;
    QVariantAnimation m_flight;
    GifController m_gifCtrl;
    Gif* m_gif;
    double m_bulletX = 0;
    bool m_isUp = true;
    bool m_flying = false;
};

// The link from a chart to the element whose timers drive its animations.
class GifDrawUtil {
public:
    void init(QObject* state)
    {
        dispose();
        m_state = state;
    }
    void dispose() { m_state = nullptr; }
    [[nodiscard]] QObject* state() const { return m_state; }

private:
    QPointer<QObject> m_state;
};

} // namespace candlegraph
