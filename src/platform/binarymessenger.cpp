/*
 * Joins two ends so that a message sent at one is handled at the other, with delivery and reply
 * both posted to the event loop. send() wraps the reply in a check of its context, then a zero
 * timer looks up the peer's handler; with none set, an empty reply goes back.
 */
#include "platform/binarymessenger.h"

#include <QPointer>
#include <QTimer>

namespace platform {

class MessagePipe::End final : public BinaryMessenger {
public:
    explicit End(MessagePipe* pipe) : m_pipe(pipe) {}
    void connectTo(End* peer) { m_peer = peer; }

    void send(const QString& channel, const QByteArray& message, QObject* context, Reply reply) override
    {
        const bool guarded = context != nullptr;
        QPointer<QObject> guard(context);
        // guarded tells a missing context from a destroyed one, since both leave the QPointer
        // null; only the destroyed one drops the reply.
        Reply safeReply = [guard, guarded, reply = std::move(reply)](const QByteArray& bytes) {
            if (!reply || (guarded && !guard))
                return;
            reply(bytes);
        };
        End* peer = m_peer;
        // Delivered from the event loop so a handler never runs inside the sender's call.
        QTimer::singleShot(0, m_pipe, [peer, pipe = m_pipe, channel, message, safeReply]() {
            // Looked up at delivery, not in send(), so a handler set in between still gets the
            // message.
            const auto it = peer->m_handlers.find(channel);
            if (it == peer->m_handlers.end() || !it->second) {
                safeReply({});
                return;
            }
            const Handler handler = it->second; // a handler may replace itself while running
            handler(message, [pipe, safeReply](const QByteArray& bytes) {
                QTimer::singleShot(0, pipe, [safeReply, bytes]() { safeReply(bytes); });
            });
        });
    }

    void setMessageHandler(const QString& channel, Handler handler) override
    {
        if (handler)
            m_handlers[channel] = std::move(handler);
        else
            m_handlers.erase(channel);
    }

    [[nodiscard]] bool hasHandler(const QString& channel) const override
    {
        return m_handlers.count(channel) != 0;
    }

private:
    MessagePipe* m_pipe;
    End* m_peer = nullptr;
    std::map<QString, Handler> m_handlers;
};

MessagePipe::MessagePipe(QObject* parent)
    : QObject(parent), m_host(std::make_unique<End>(this)), m_plugin(std::make_unique<End>(this))
{
    m_host->connectTo(m_plugin.get());
    m_plugin->connectTo(m_host.get());
}

// Defaulted here, where End is complete, as the unique_ptr members need in order to delete it.
MessagePipe::~MessagePipe() = default;

BinaryMessenger& MessagePipe::hostEnd() { return *m_host; }
BinaryMessenger& MessagePipe::pluginEnd() { return *m_plugin; }

} // namespace platform
