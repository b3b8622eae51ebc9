#pragma once

#include "platform/binarymessenger.h"
#include "platform/messagecodec.h"

#include <memory>

namespace platform {

// Sends the events of one listening; valid until the stream is cancelled.
class EventSink {
public:
    EventSink(BinaryMessenger* messenger, QString channel, std::shared_ptr<bool> active);
    void success(const QVariant& event) const;
    void error(const QString& code, const QString& message = {}, const QVariant& details = {}) const;
    void endOfStream() const;
    [[nodiscard]] bool isActive() const { return *m_active; }

private:
    BinaryMessenger* m_messenger;
    QString m_channel;
    std::shared_ptr<bool> m_active;
};

// A stream of events over a messenger. The producing side sets a stream handler; the
// consuming side listens. Listen and cancel travel as method calls "listen" / "cancel",
// events as success or error replies, and an empty message ends the stream.
class EventChannel {
public:
    EventChannel(BinaryMessenger& messenger, QString name);

    [[nodiscard]] QString name() const { return m_name; }

    struct StreamHandler {
        // Returns an error to refuse the listening.
        std::function<std::optional<MethodResult>(const QVariant& arguments, const EventSink& sink)> onListen;
        std::function<void(const QVariant& arguments)> onCancel;
    };
    // Producing side. An empty handler (both members empty) removes it.
    void setStreamHandler(StreamHandler handler) const;

    struct Listener {
        std::function<void(const QVariant& event)> onEvent;
        std::function<void(const MethodResult& error)> onError;
        std::function<void()> onDone;
    };
    // Consuming side: one listening per channel and messenger; events stop once the
    // context is destroyed. cancel() ends it.
    void listen(const QVariant& arguments, QObject* context, Listener listener) const;
    void cancel(const QVariant& arguments = {}) const;

private:
    BinaryMessenger* m_messenger;
    QString m_name;
};

} // namespace platform
