#pragma once

#include "platform/methodchannel.h"
#include "platform/platform.h"
#include "webpane/webauth.h"
#include "webpane/webviewmanager.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QVariant>
#include <optional>

namespace testsupport {

// Stands in for the browser backend on the "webpane" channel: records every call, answers
// "create" with [n, n] (n counting from 1) unless told otherwise, and raises events on
// demand. While it lives the manager starts fresh and no browser process is started.
class RecordingWebBackend : public QObject {
public:
    struct Call {
        QString method;
        QVariant args;
    };

    RecordingWebBackend()
    {
        webpane::WebviewManager::instance().resetForTests();
        channel().setMethodCallHandler([this](const platform::MethodCall& c, const platform::MethodReply& r) { answer(c, r); });
    }
    ~RecordingWebBackend() override
    {
        // Calls still on their way belong to this test, not to the next backend.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        channel().setMethodCallHandler({});
        webpane::WebviewManager::instance().resetForTests();
    }

    [[nodiscard]] static platform::MethodChannel channel()
    {
        return platform::MethodChannel(platform::Platform::instance().channels().pluginEnd(), QStringLiteral("webpane"));
    }

    // The calls of one method, oldest first.
    [[nodiscard]] QList<QVariant> argsOf(const QString& method) const
    {
        QList<QVariant> out;
        for (const Call& c : calls) {
            if (c.method == method)
                out << c.args;
        }
        return out;
    }
    [[nodiscard]] int count(const QString& method) const { return int(argsOf(method).size()); }
    [[nodiscard]] QStringList methods() const
    {
        QStringList out;
        for (const Call& c : calls)
            out << c.method;
        return out;
    }

    // Raises an event on the app and keeps its answer.
    void raise(const QString& event, const QVariantMap& args)
    {
        channel().invokeMethod(event, args, this, [this](const platform::MethodResult& r) { eventResults << r; });
    }

    // The next "create" replies with this value (null: failure); unset gives [n, n].
    std::optional<QVariant> nextCreateReply;
    // Holds "create" replies until releaseCreate().
    bool holdCreate = false;
    void releaseCreate()
    {
        auto held = std::move(m_held);
        m_held.clear();
        for (auto& [reply, value] : held)
            reply.success(value);
    }
    QVariant evaluateResult;

    QList<Call> calls;
    QList<platform::MethodResult> eventResults;
    int created = 0;

private:
    void answer(const platform::MethodCall& c, const platform::MethodReply& r)
    {
        calls << Call{c.method, c.arguments};
        if (c.method == QLatin1String("create")) {
            QVariant value;
            if (nextCreateReply) {
                value = *nextCreateReply;
                nextCreateReply.reset();
            } else {
                ++created;
                value = QVariantList{qint64(created), qint64(created)};
            }
            if (holdCreate) {
                m_held.emplace_back(r, value);
                return;
            }
            r.success(value);
            return;
        }
        if (c.method == QLatin1String("evaluateJavascript")) {
            r.success(evaluateResult);
            return;
        }
        r.success();
    }
    std::vector<std::pair<platform::MethodReply, QVariant>> m_held;
};

// A login token the test sets; installed for its lifetime.
class FakeWebAuth : public webpane::WebAuthSource {
public:
    FakeWebAuth() { webpane::WebAuth::install(this); }
    ~FakeWebAuth() override { webpane::WebAuth::install(nullptr); }
    [[nodiscard]] QString token() const override { return m_token; }
    void setToken(const QString& token)
    {
        m_token = token;
        emit tokenChanged(token);
    }

private:
    QString m_token;
};

} // namespace testsupport
