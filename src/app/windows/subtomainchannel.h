#pragma once

#include "corekit/json.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QTimer>
#include <optional>

namespace platform {
class MultiWindowEngine;
}

namespace app {

// A float window's end of the calls with the main window (window 0): what the main window
// and the engine send here, and the reports and requests this window sends.
class SubToMainChannel : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameReportDebounceMs = 500;

    // Over this engine's multi-window engine (the platform's unless a test passes one).
    explicit SubToMainChannel(qint64 windowId, platform::MultiWindowEngine* engine = nullptr);
    ~SubToMainChannel() override;
    // This engine's channel, or null before the page made it.
    [[nodiscard]] static SubToMainChannel* instance();

    [[nodiscard]] qint64 windowId() const { return m_windowId; }
    void handleMessage(const QString& method, const ordered_json& args, qint64 senderId);

    void sendMessageToMain(const QString& method, const ordered_json& args);
    void notifySubWindowPositionUpdate(qint64 windowId, std::optional<QPointF> position, std::optional<QSizeF> size,
                                       std::optional<bool> isAlwaysOnTop,
                                       const ordered_json& windowStateJson = ordered_json::object());
    void notifySubWindowClose(qint64 windowId, std::optional<bool> isAlwaysOnTop, std::optional<QPointF> position,
                              std::optional<QSizeF> size);
    void showMainWindow();
    void requestLaunchQuvioWebView(const QString& strId, const QString& strTitle, const QString& strUrl);

private:
    void scheduleDebouncedFrameReport(bool onTop, QPointF position, QSizeF size, qint64 windowId);

    qint64 m_windowId;
    platform::MultiWindowEngine* m_engine;
    QTimer m_frameTimer;
    struct Pending {
        qint64 id = 0;
        QPointF position;
        QSizeF size;
        bool onTop = false;
    };
    std::optional<Pending> m_pending;
};

} // namespace app
