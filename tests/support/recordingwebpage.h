/*
 * Replaces a web page with a label and a log, so tests can see what was asked of the page and in
 * which order. Each operation adds its name to one list, and most also keep their arguments in
 * fields the test reads. Nothing is raised by itself: initialize only stores the events and the
 * channel handlers are only kept, so a test calls them directly to play the page's part.
 */
#pragma once

#include "app/detail/proview.h"
#include "uikit/skinmgr.h"

#include <QLabel>
#include <QPointer>

namespace testsupport {

// A PRO page without a browser: records every call and shows the address; ready once
// initialised. A script's result comes from `scriptResults` by exact text, else an invalid value.
class RecordingWebPage : public app::detail::ProWebPage {
public:
    explicit RecordingWebPage(QWidget* parent)
    {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setObjectName(QStringLiteral("proPageAddress"));
        m_label = label;
        // The colour is read inside the callback, so each run takes the value the skin has at that
        // moment.
        app::SkinMgr::follow(label, [label] {
            label->setStyleSheet(QStringLiteral("color: %1;").arg(app::SkinMgr::onSurfaceLow().name()));
        });
    }
    // Null once the label has been destroyed, for example along with its parent, because the
    // pointer is a guarded one.
    QWidget* widget() override { return m_label; }
    void initialize(const QString& u, Events e) override
    {
        calls << QStringLiteral("initialize");
        url = u;
        events = std::move(e);
        m_ready = true;
        if (auto* label = qobject_cast<QLabel*>(m_label.data()))
            label->setText(u);
    }
    bool isReady() const override { return m_ready; }
    void setJavaScriptChannels(const QMap<QString, ChannelHandler>& c) override
    {
        calls << QStringLiteral("setJavaScriptChannels");
        // Replaces the whole map, so handlers from an earlier call are gone.
        channels = c;
    }
    void executeJavaScript(const QString& script, ScriptResult result = {}) override
    {
        calls << QStringLiteral("executeJavaScript");
        scripts << script;
        // The result is delivered before this call returns, so a test must fill in scriptResults
        // beforehand. Readiness is not checked here.
        if (result)
            result(scriptResults.value(script));
    }
    void sendJavaScriptChannelCallBack(bool error, const QString& result, const QString& callbackId,
                                       const QString& frameId) override
    {
        calls << QStringLiteral("sendJavaScriptChannelCallBack");
        replies.push_back({error, result, callbackId, frameId});
    }
    void reload() override { calls << QStringLiteral("reload"); }
    void dispose() override
    {
        calls << QStringLiteral("dispose");
        // Only readiness ends here: the label, the log and the stored handlers stay available for
        // checks afterwards.
        m_ready = false;
    }

    struct Reply {
        bool error;
        QString result, callbackId, frameId;
    };
    QStringList calls; // operation names, in order
    QStringList scripts;
    QList<Reply> replies;
    QMap<QString, ChannelHandler> channels;
    QMap<QString, QVariant> scriptResults;
    Events events;
    QString url;

private:
    QPointer<QWidget> m_label;
    bool m_ready = false;
};

} // namespace testsupport
