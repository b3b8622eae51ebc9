#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <map>

namespace platform {

// One end of a two-ended message pipe: a message sent on a channel from one end reaches the
// handler set for that channel at the other end. Delivery and replies happen later on the
// event loop, never inside send().
class BinaryMessenger {
public:
    // An empty reply: nobody handles the channel (or the call is not implemented).
    using Reply = std::function<void(const QByteArray& reply)>;
    using Handler = std::function<void(const QByteArray& message, Reply reply)>;

    virtual ~BinaryMessenger() = default;
    // The reply is dropped when the context is destroyed first.
    virtual void send(const QString& channel, const QByteArray& message, QObject* context = nullptr,
                      Reply reply = {}) = 0;
    // An empty handler removes the channel's handler.
    virtual void setMessageHandler(const QString& channel, Handler handler) = 0;
    [[nodiscard]] virtual bool hasHandler(const QString& channel) const = 0;
};

// The in-process pipe between the host (app code) and the plug-ins.
class MessagePipe : public QObject {
    Q_OBJECT
public:
    explicit MessagePipe(QObject* parent = nullptr);
    ~MessagePipe() override;

    [[nodiscard]] BinaryMessenger& hostEnd();
    [[nodiscard]] BinaryMessenger& pluginEnd();

private:
    class End;
    std::unique_ptr<End> m_host;
    std::unique_ptr<End> m_plugin;
};

} // namespace platform
