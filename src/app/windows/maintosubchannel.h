#pragma once

#include "corekit/json.h"

#include <QObject>
#include <QSet>
#include <QTimer>
#include <functional>
#include <optional>

namespace app {

class MultiWindowMag;

// The main window's end of the calls between it and its floating windows: what they (and
// the engine) send here, single sends and broadcasts to them, and each window's close,
// handled once.
class MainToSubChannel : public QObject {
    Q_OBJECT
public:
    static constexpr int kHandoffRetryMs = 1000;
    static constexpr int kShutdownDelayMs = 1000;

    explicit MainToSubChannel(MultiWindowMag& mag);
    ~MainToSubChannel() override;
    // The running main window's channel, or null.
    [[nodiscard]] static MainToSubChannel* instance();

    // What the engine delivers: method, argument, sender window id.
    void handleMessage(const QString& method, const ordered_json& args, qint64 senderId);
    void sendMessageToWindow(qint64 id, const QString& method, const ordered_json& args);
    void broadcastMessageToKind(const QString& kind, const QString& method, const ordered_json& args);
    void broadcastPlusMembershipToNewsFloat();
    // The app's skin index, so open float windows switch with the main window.
    void broadcastSkinToNewsFloat();
    void refreshNewsHandoffAndNotifySubWindows();
    void handleSubWindowClosed(qint64 id, const std::optional<ordered_json>& windowState);
    // A request that came in over the local IPC server from window id.
    void handleMessageFromMultiIpc(const QString& method, const ordered_json& payload, qint64 id);
    [[nodiscard]] static ordered_json parseWindowState(const ordered_json& value);

    // The program's full shutdown after the last float window of a hidden main window closed
    // (the tray's exit unless a test sets another).
    void setShutdownAction(std::function<void()> action) { m_shutdown = std::move(action); }
    // What is still to come: the shutdown, and a handoff waiting for the first items.
    [[nodiscard]] bool shutdownPending() const { return m_shutdownTimer.isActive(); }
    [[nodiscard]] bool handoffRetryPending() const { return m_handoffRetry.isActive(); }

private:
    void initObservers();

    MultiWindowMag& m_mag;
    QSet<qint64> m_handledCloses;
    QTimer m_handoffRetry;
    QTimer m_shutdownTimer;
    std::function<void()> m_shutdown;
    int m_loginObserver = -1;
    int m_firstPageObserver = -1;
    quint64 m_skinListener = 0;
};

} // namespace app
