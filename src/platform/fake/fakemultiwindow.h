#pragma once

#include "platform/multiwindowengine.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

namespace platform::fake {

class FakeMultiWindowEngine;

// The engines of one test process: the main engine and a window engine per created window,
// all in process. Calls between them arrive on the next turn of the event loop, as over the
// socket. Records what was asked of each window.
class FakeMultiWindowHub : public QObject {
    Q_OBJECT
public:
    struct WindowRecord {
        QString arguments;
        QString title;
        std::optional<QRectF> frame;
        bool shown = false;
        bool closed = false;
        bool alwaysOnTop = false;
        std::optional<bool> skipTaskbar;
    };
    struct Call {
        qint64 from = 0;
        qint64 to = 0;
        QString method;
        QVariant arguments;
    };

    FakeMultiWindowHub();
    ~FakeMultiWindowHub() override;

    // The main engine (owned by the caller, e.g. installed into a Platform).
    [[nodiscard]] std::unique_ptr<MultiWindowEngine> makeMainEngine();
    // A created window's engine, while the window is open.
    [[nodiscard]] FakeMultiWindowEngine* engine(qint64 windowId) const;
    [[nodiscard]] WindowRecord* window(qint64 windowId);
    // Ends a window's engine as a crash would: only the engine's own close notice follows.
    void endWindow(qint64 windowId);

    // Knobs: the next creations fail; a step that fails for every window ("setTitle",
    // "setFrame", "show").
    bool failCreate = false;
    QString failingStep;
    QList<Call> calls;

private:
    friend class FakeMultiWindowEngine;
    void deliver(qint64 from, qint64 to, const QString& method, const QVariant& arguments);

    FakeMultiWindowEngine* m_main = nullptr;
    QHash<qint64, FakeMultiWindowEngine*> m_subs; // owned
    QHash<qint64, WindowRecord> m_records;
    qint64 m_nextId = 1;
};

class FakeMultiWindowEngine final : public QObject, public MultiWindowEngine {
    Q_OBJECT
public:
    FakeMultiWindowEngine(FakeMultiWindowHub* hub, qint64 id);
    ~FakeMultiWindowEngine() override;

    [[nodiscard]] qint64 windowId() const override { return m_id; }
    void setMethodHandler(MethodHandler handler) override { m_handler = std::move(handler); }
    [[nodiscard]] const MethodHandler& handler() const { return m_handler; }
    bool invokeMethod(qint64 targetId, const QString& method, const QVariant& arguments) override;
    void createWindow(const QString& arguments, QObject* context, CreateReply reply) override;
    [[nodiscard]] bool isConnected(qint64 windowId) const override;
    bool setTitle(qint64 windowId, const QString& title) override;
    bool setFrame(qint64 windowId, const QRectF& frame) override;
    [[nodiscard]] std::optional<QRectF> frame(qint64 windowId) const override;
    bool show(qint64 windowId) override;
    bool close(qint64 windowId) override;
    bool setAlwaysOnTop(qint64 windowId, bool on) override;
    [[nodiscard]] std::optional<bool> isAlwaysOnTop(qint64 windowId) const override;
    bool setSkipTaskbar(qint64 windowId, bool skip) override;
    void attachWindow(QWidget* window) override { m_window = window; }
    [[nodiscard]] QWidget* attachedWindow() const override { return m_window; }

private:
    // The record this engine may act on: any window from the main engine, its own otherwise.
    FakeMultiWindowHub::WindowRecord* reach(qint64 windowId, const char* step) const;

    QPointer<FakeMultiWindowHub> m_hub;
    qint64 m_id;
    MethodHandler m_handler;
    QWidget* m_window = nullptr;
};

} // namespace platform::fake
