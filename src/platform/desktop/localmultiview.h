#pragma once

#include "platform/multiviewwindows.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QTimer;

namespace platform {
class Platform;
}

namespace platform::desktop {

// Mini windows as frameless dialog-type top-level widgets of this process (so X11 keeps them
// above the main window), driven through the platform's window manager. X11 reports no end
// of a move, so "windowMoved" and "windowResized" follow the last Move or Resize after
// 200 ms of quiet.
class LocalMultiViewWindows final : public QObject, public MultiViewWindows {
public:
    static constexpr int kSettleMs = 200;

    explicit LocalMultiViewWindows(Platform& platform);
    ~LocalMultiViewWindows() override;

    void createView(const CreateRequest& request, QObject* context, ViewAdded added) override;
    [[nodiscard]] QWidget* view(qint64 viewId) const override;
    bool close(qint64 viewId) override;
    bool bringToTop(qint64 viewId) override;
    bool setAlwaysOnTop(qint64 viewId, bool on) override;
    bool maximize(qint64 viewId) override;
    bool minimize(qint64 viewId) override;
    bool restore(qint64 viewId) override;
    [[nodiscard]] std::optional<bool> isZoomed(qint64 viewId) const override;
    [[nodiscard]] std::optional<WindowInfo> windowInfo(qint64 viewId) const override;
    bool startDragging(qint64 viewId) override;
    bool setTitle(qint64 viewId, const QString& title) override;
    void setEventHandler(EventHandler handler) override { m_handler = std::move(handler); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct View {
        QPointer<QWidget> widget;
        QPointer<QWidget> owner; // the main window the view stays above
        QTimer* moveSettle = nullptr;
        QTimer* resizeSettle = nullptr;
    };
    void emitEvent(qint64 viewId, const QString& name);
    void relink(const View& v) const;
    [[nodiscard]] qint64 idOf(const QObject* widget) const;

    Platform& m_platform;
    QHash<qint64, View> m_views;
    qint64 m_nextId = 1;
    EventHandler m_handler;
};

} // namespace platform::desktop
