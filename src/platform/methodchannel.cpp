/*
 * Carries named method calls over a binary messenger, turning calls and results into bytes and
 * back with StandardMethodCodec. An outgoing call wraps the caller's callback in a decoder. An
 * incoming message is decoded and passed to the handler with a MethodReply, whose copies share one
 * State, so the first answer through whichever copy wins.
 */
#include "platform/methodchannel.h"

#include "corekit/console.h"

#include <QDebug>

namespace platform {

struct MethodReply::State {
    BinaryMessenger::Reply reply;
    bool done = false;

    void answer(const QByteArray& bytes)
    {
        if (done)
            return;
        // Set before the reply runs, so an answer made from inside that reply is ignored too.
        done = true;
        if (reply)
            reply(bytes);
    }
    // Runs when the last MethodReply copy goes. The empty bytes are the codec's "not implemented"
    // reply; after a real answer, done makes this a no-op.
    ~State() { answer({}); }
};

MethodReply::MethodReply(BinaryMessenger::Reply reply) : m_state(std::make_shared<State>())
{
    m_state->reply = std::move(reply);
}

void MethodReply::send(const MethodResult& result) const
{
    m_state->answer(StandardMethodCodec::encodeResult(result));
}

void MethodReply::success(const QVariant& value) const { send(MethodResult::success(value)); }

void MethodReply::error(const QString& code, const QString& message, const QVariant& details) const
{
    send(MethodResult::error(code, message, details));
}

void MethodReply::notImplemented() const { send(MethodResult::notImplemented()); }

MethodChannel::MethodChannel(BinaryMessenger& messenger, QString name)
    : m_messenger(&messenger), m_name(std::move(name))
{
}

void MethodChannel::invokeMethod(const QString& method, const QVariant& arguments, QObject* context,
                                 ResultCallback callback) const
{
    // Stays empty without a callback, so the messenger gets no reply function.
    BinaryMessenger::Reply reply;
    if (callback) {
        reply = [callback = std::move(callback)](const QByteArray& bytes) {
            callback(StandardMethodCodec::decodeResult(bytes));
        };
    }
    m_messenger->send(m_name, StandardMethodCodec::encodeCall({method, arguments}), context, std::move(reply));
}

void MethodChannel::setMethodCallHandler(CallHandler handler) const
{
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    // The lambda holds its own copy of the name and not this, so it doesn't depend on the channel
    // object's lifetime.
    const QString name = m_name;
    m_messenger->setMessageHandler(m_name, [name, handler = std::move(handler)](const QByteArray& message,
                                                                              BinaryMessenger::Reply reply) {
        const auto call = StandardMethodCodec::decodeCall(message);
        // Made before the decode check so that both paths answer through it. A handler may copy it
        // and answer later.
        MethodReply answer(std::move(reply));
        if (!call) {
            corekit::Console::warning(QStringLiteral("channel ") + name + QStringLiteral(" : undecodable method call"));
            answer.error(QStringLiteral("bad-call"), QStringLiteral("undecodable method call"));
            return;
        }
        handler(*call, answer);
    });
}

} // namespace platform
