#pragma once

#include "app/core/neighbours.h"
#include "app/windows/subwindowrecords.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <memory>

namespace platform {
class MultiWindowEngine;
}

namespace app {

class MainToSubChannel;

// The main window's registry of its floating news windows over the multi-window engine, and
// their one saved state "sub_windows_state". Frames are physical pixels.
class MultiWindowMag : public QObject, public SubWindowService {
    Q_OBJECT
public:
    static constexpr int kPlusBroadcastDelayMs = 800;
    static constexpr int kAlwaysOnTopDelayMs = 1000;

    // The engine of the main window (the platform's unless a test passes one).
    explicit MultiWindowMag(platform::MultiWindowEngine* engine = nullptr, QObject* parent = nullptr);
    ~MultiWindowMag() override;
    // The registry the running main window uses, or null.
    [[nodiscard]] static MultiWindowMag* current();

    [[nodiscard]] platform::MultiWindowEngine& engine() const { return *m_engine; }
    [[nodiscard]] MainToSubChannel& channel() const { return *m_channel; }

    void createSubWindowWithState(const std::optional<ordered_json>& news, QPointF position, QSizeF size,
                                  const std::optional<ordered_json>& windowStateJson, QObject* context,
                                  WindowIdReply reply);

    // SubWindowService
    [[nodiscard]] bool hasWindowOfKind(const QString& kind) const override;
    [[nodiscard]] bool reachesWindowsOfKind(const QString& kind) const override;
    void broadcastMessageToKind(const QString& kind, const QString& method, const ordered_json& args) override;
    [[nodiscard]] QList<qint64> windowIdsOfKind(const QString& kind) const override;
    [[nodiscard]] QList<qint64> getAllWindowIds() const override { return m_order; }
    void bringSubWindowToFront(qint64 id) override;
    void closeAllWindows() override;
    void setSubWindowSkipTaskbar(qint64 id) override;
    void restoreSubWindow(const std::optional<ordered_json>& news, QObject* context, WindowIdReply reply) override;
    void calculateTopRightWindowPosition(QObject* context, FrameReply reply) override;
    void createSubWindow(const std::optional<ordered_json>& news, QPointF position, QSizeF size, QObject* context,
                         WindowIdReply reply) override;

    [[nodiscard]] bool isRegistered(qint64 id) const { return m_kinds.contains(id) && m_order.contains(id); }
    [[nodiscard]] std::optional<SubWindowKind> kindOf(qint64 id) const;
    void closeWindow(qint64 id);
    void removeWindow(qint64 id);
    [[nodiscard]] std::optional<qint64> consumeStayDurationMs(qint64 id);

    bool saveSubWindowState(const ordered_json& state);
    void updateSubWindowPosition(const ordered_json& state);
    [[nodiscard]] static std::optional<ordered_json> getSavedSubWindowState();
    static std::optional<ordered_json> mergeAndPersistWindowStateForKey(const ordered_json& state);

    // The frame a restore opens at: the saved size limited to the primary work area less 16
    // (never below 380 × 160), at a position the guard keeps visible.
    [[nodiscard]] static subwindowrecords::SavedFrame guardedRestoreFrame(const subwindowrecords::SavedFrame& saved);

signals:
    void windowRemoved(qint64 id);

private:
    void forget(qint64 id);

    platform::MultiWindowEngine* m_engine;
    std::unique_ptr<MainToSubChannel> m_channel;
    QList<qint64> m_order; // the window map's ids, in registration order
    QHash<qint64, SubWindowKind> m_kinds;
    QHash<qint64, qint64> m_openTimes;
};

} // namespace app
