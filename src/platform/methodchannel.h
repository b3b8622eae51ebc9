#pragma once

#include "platform/binarymessenger.h"
#include "platform/messagecodec.h"

#include <memory>

namespace platform {

// Answers one method call exactly once; later answers are ignored. Dropping it unanswered
// answers "not implemented".
class MethodReply {
public:
    explicit MethodReply(BinaryMessenger::Reply reply);
    void success(const QVariant& value = {}) const;
    void error(const QString& code, const QString& message = {}, const QVariant& details = {}) const;
    void notImplemented() const;
    void send(const MethodResult& result) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// Named method calls over a messenger, encoded with the standard method codec.
class MethodChannel {
public:
    MethodChannel(BinaryMessenger& messenger, QString name);

    [[nodiscard]] QString name() const { return m_name; }

    using ResultCallback = std::function<void(const MethodResult&)>;
    // The callback runs on the event loop unless the context is gone by then.
    void invokeMethod(const QString& method, const QVariant& arguments = {}, QObject* context = nullptr,
                      ResultCallback callback = {}) const;

    using CallHandler = std::function<void(const MethodCall& call, const MethodReply& reply)>;
    // An empty handler stops answering; the owner removes its handler before it dies.
    void setMethodCallHandler(CallHandler handler) const;

private:
    BinaryMessenger* m_messenger;
    QString m_name;
};

} // namespace platform
