#pragma once

#include "platform/multiwindowengine.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QProcess;
class QTimer;

namespace platform::desktop {

// One call on the engines' socket: a 32-bit big-endian length, then StandardMessageCodec of
// [target id, sender id, method, value].
struct MultiWindowFrame {
    qint64 target = 0;
    qint64 sender = 0;
    QString method;
    QVariant value;
};

class MultiWindowFrameReader {
public:
    static constexpr quint32 kMaxFrameBytes = 16u * 1024u * 1024u;
    enum class Status { Frame, NeedMore, Malformed };
    void append(const QByteArray& bytes) { m_buffer.append(bytes); }
    // The next whole frame; Malformed ends the connection.
    Status next(MultiWindowFrame& out);

private:
    QByteArray m_buffer;
};

[[nodiscard]] QByteArray encodeMultiWindowFrame(const MultiWindowFrame& frame);

// The environment variable through which a window's engine learns the main engine's socket.
inline constexpr const char* kMultiWindowServerVar = "QUVIO_MULTI_WINDOW_SERVER";

// The main engine: a local server in the user's runtime folder (only the user can reach it)
// and one child process per window ("multi_window", the id, the argument text). A connection
// counts only when its peer process is the child started for the id it names.
class MainMultiWindowEngine final : public QObject, public MultiWindowEngine {
    Q_OBJECT
public:
    static constexpr int kConnectTimeoutMs = 10000;

    // program: this executable unless a test runs another; leading arguments come first.
    explicit MainMultiWindowEngine(QString program = {}, QStringList leadingArguments = {});
    ~MainMultiWindowEngine() override;

    [[nodiscard]] qint64 windowId() const override { return 0; }
    void setMethodHandler(MethodHandler handler) override { m_handler = std::move(handler); }
    bool invokeMethod(qint64 targetId, const QString& method, const QVariant& arguments) override;
    void createWindow(const QString& arguments, QObject* context, CreateReply reply) override;
    [[nodiscard]] bool isConnected(qint64 windowId) const override;
    bool setTitle(qint64 windowId, const QString& title) override;
    bool setFrame(qint64 windowId, const QRectF& frame) override;
    [[nodiscard]] std::optional<QRectF> frame(qint64) const override { return std::nullopt; }
    bool show(qint64 windowId) override;
    bool close(qint64 windowId) override;
    bool setAlwaysOnTop(qint64 windowId, bool on) override;
    [[nodiscard]] std::optional<bool> isAlwaysOnTop(qint64) const override { return std::nullopt; }
    bool setSkipTaskbar(qint64 windowId, bool skip) override;
    void attachWindow(QWidget*) override {}
    [[nodiscard]] QWidget* attachedWindow() const override { return nullptr; }

    [[nodiscard]] QString serverPath() const;
    // How long a started window has to connect (tests shorten it).
    void setConnectTimeoutMs(int ms) { m_connectTimeoutMs = ms; }
    // The child process of a window (tests), 0 when none.
    [[nodiscard]] qint64 processIdOf(qint64 windowId) const override;

private:
    struct Window;
    struct Peer;
    bool listen();
    void onNewConnection();
    void onPeerBytes(QLocalSocket* socket);
    void dropPeer(QLocalSocket* socket, const QString& reason);
    void windowEnded(qint64 id);
    bool send(qint64 id, const QString& method, const QVariant& value);

    QString m_program;
    QStringList m_leading;
    MethodHandler m_handler;
    QLocalServer* m_server = nullptr;
    QHash<qint64, std::shared_ptr<Window>> m_windows;
    QHash<QLocalSocket*, std::shared_ptr<Peer>> m_peers;
    QSet<QString> m_loggedDrops;
    qint64 m_nextId = 1;
    int m_connectTimeoutMs = kConnectTimeoutMs;
};

// A window's engine: connects to the main engine and stands for its one top-level window.
class SubMultiWindowEngine final : public QObject, public MultiWindowEngine {
    Q_OBJECT
public:
    SubMultiWindowEngine(qint64 windowId, const QString& serverPath);
    ~SubMultiWindowEngine() override;

    [[nodiscard]] qint64 windowId() const override { return m_id; }
    void setMethodHandler(MethodHandler handler) override { m_handler = std::move(handler); }
    bool invokeMethod(qint64 targetId, const QString& method, const QVariant& arguments) override;
    void createWindow(const QString&, QObject* context, CreateReply reply) override;
    [[nodiscard]] bool isConnected(qint64 windowId) const override;
    bool setTitle(qint64 windowId, const QString& title) override;
    bool setFrame(qint64 windowId, const QRectF& frame) override;
    [[nodiscard]] std::optional<QRectF> frame(qint64 windowId) const override;
    bool show(qint64 windowId) override;
    bool close(qint64 windowId) override;
    bool setAlwaysOnTop(qint64 windowId, bool on) override;
    [[nodiscard]] std::optional<bool> isAlwaysOnTop(qint64 windowId) const override;
    bool setSkipTaskbar(qint64 windowId, bool skip) override;
    void attachWindow(QWidget* window) override;
    [[nodiscard]] QWidget* attachedWindow() const override { return m_window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onBytes();
    void deliver(const MultiWindowFrame& frame);
    void writeFrame(const MultiWindowFrame& frame);
    // Changing these flags re-creates the native window on X11; the frame is put back.
    void changeFlag(Qt::WindowType flag, bool on);
    [[nodiscard]] double scale() const;

    qint64 m_id;
    MethodHandler m_handler;
    QLocalSocket* m_socket = nullptr;
    MultiWindowFrameReader m_reader;
    QList<QByteArray> m_queued; // written once connected
    bool m_connected = false;
    QPointer<QWidget> m_window;
    bool m_frameNoticePending = false;
};

} // namespace platform::desktop
