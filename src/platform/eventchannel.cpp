/*
 * Carries an event stream over one channel name in both directions: method calls start and stop
 * it, and plain messages bring the events back. Each accepted listening has its own shared flag,
 * held by the stream handler and by every copy of its sink, so clearing it silences them all at
 * once. The consumer installs its message handler before asking for the stream and removes it when
 * the stream ends, is refused or is cancelled.
 */
#include "platform/eventchannel.h"

#include "platform/methodchannel.h"

#include <QPointer>

namespace platform {

EventSink::EventSink(BinaryMessenger* messenger, QString channel, std::shared_ptr<bool> active)
    : m_messenger(messenger), m_channel(std::move(channel)), m_active(std::move(active))
{
}

void EventSink::success(const QVariant& event) const
{
    if (*m_active)
        m_messenger->send(m_channel, StandardMethodCodec::encodeResult(MethodResult::success(event)));
}

void EventSink::error(const QString& code, const QString& message, const QVariant& details) const
{
    if (*m_active)
        m_messenger->send(m_channel, StandardMethodCodec::encodeResult(MethodResult::error(code, message, details)));
}

void EventSink::endOfStream() const
{
    // Clearing the flag before sending makes a second call, or a later event, do nothing.
    if (*m_active) {
        *m_active = false;
        m_messenger->send(m_channel, {});
    }
}

EventChannel::EventChannel(BinaryMessenger& messenger, QString name)
    : m_messenger(&messenger), m_name(std::move(name))
{
}

void EventChannel::setStreamHandler(StreamHandler handler) const
{
    MethodChannel calls(*m_messenger, m_name);
    if (!handler.onListen && !handler.onCancel) {
        calls.setMethodCallHandler({});
        return;
    }
    // The outer pointer lets copies of the handler share the current listening; the inner flag
    // belongs to one listening. Replacing the inner one leaves an old sink holding its own cleared
    // flag, so it can't come back to life with the new stream.
    auto active = std::make_shared<std::shared_ptr<bool>>(std::make_shared<bool>(false));
    BinaryMessenger* messenger = m_messenger;
    const QString name = m_name;
    calls.setMethodCallHandler([=](const MethodCall& call, const MethodReply& reply) {
        if (call.method == QLatin1String("listen")) {
            // A new listening replaces the old one: its sink goes quiet.
            if (**active && handler.onCancel)
                handler.onCancel(QVariant());
            **active = false;
            *active = std::make_shared<bool>(true);
            if (handler.onListen) {
                const EventSink sink(messenger, name, *active);
                // The sink is already active here, so events sent inside onListen go out before
                // the success reply.
                if (auto refused = handler.onListen(call.arguments, sink)) {
                    **active = false;
                    reply.send(*refused);
                    return;
                }
            }
            reply.success();
        } else if (call.method == QLatin1String("cancel")) {
            // Also reached after endOfStream(), which clears this same flag.
            if (!**active) {
                reply.error(QStringLiteral("error"), QStringLiteral("no active stream to cancel"));
                return;
            }
            **active = false;
            if (handler.onCancel)
                handler.onCancel(call.arguments);
            reply.success();
        } else {
            reply.notImplemented();
        }
    });
}

void EventChannel::listen(const QVariant& arguments, QObject* context, Listener listener) const
{
    // A null QPointer alone can't tell "no context given" from "context destroyed", so the first
    // is remembered separately.
    const bool guarded = context != nullptr;
    QPointer<QObject> guard(context);
    BinaryMessenger* messenger = m_messenger;
    const QString name = m_name;
    m_messenger->setMessageHandler(m_name, [=](const QByteArray& message, BinaryMessenger::Reply reply) {
        reply({});
        if (guarded && !guard) {
            messenger->setMessageHandler(name, {});
            return;
        }
        if (message.isEmpty()) {
            // Removed before onDone runs, so a callback that listens again keeps its new handler.
            messenger->setMessageHandler(name, {});
            if (listener.onDone)
                listener.onDone();
            return;
        }
        const MethodResult event = StandardMethodCodec::decodeResult(message);
        if (event.isSuccess()) {
            if (listener.onEvent)
                listener.onEvent(event.value);
        } else if (listener.onError) {
            listener.onError(event);
        }
    });
    MethodChannel(*m_messenger, m_name)
        .invokeMethod(QStringLiteral("listen"), arguments, context, [=](const MethodResult& r) {
            if (!r.isSuccess()) {
                messenger->setMessageHandler(name, {});
                if (listener.onError)
                    listener.onError(r);
            }
        });
}

void EventChannel::cancel(const QVariant& arguments) const
{
    // With the handler gone first, late events and the end message no longer reach the listener;
    // onDone is not called.
    m_messenger->setMessageHandler(m_name, {});
    MethodChannel(*m_messenger, m_name).invokeMethod(QStringLiteral("cancel"), arguments);
}

} // namespace platform
