#pragma once

#include <QObject>
#include <QString>

namespace webengine {

class WebEngineHost;

// One script channel as the page sees it through the web channel: `post` hands the page's
// text to the app and returns the call's id; `answered` settles the page's promise.
class ChannelObject : public QObject {
    Q_OBJECT
public:
    ChannelObject(WebEngineHost* host, qint64 browserId, QString name, QObject* parent = nullptr)
        : QObject(parent), m_host(host), m_browserId(browserId), m_name(std::move(name))
    {
    }
    Q_INVOKABLE QString post(const QString& text);

signals:
    void answered(const QString& callbackId, bool flag, const QString& result);

private:
    WebEngineHost* m_host;
    qint64 m_browserId;
    QString m_name;
};

} // namespace webengine
