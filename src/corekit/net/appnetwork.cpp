#include "corekit/net/appnetwork.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <utility>
#include <vector>

namespace corekit {
namespace {

// Every reply a manager makes starts as its child, so it is seen here even when its caller
// moves it elsewhere.
class AppNetworkWatch : public QObject {
public:
    explicit AppNetworkWatch(QNetworkAccessManager* nam) : QObject(nam) { nam->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded && watched == parent()) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (m_children.size() >= m_pruneAt) {
                std::erase_if(m_children, [](const QPointer<QObject>& c) { return c.isNull(); });
                m_pruneAt = std::max<size_t>(64, 2 * m_children.size());
            }
            m_children.emplace_back(child);
        }
        return false;
    }

    void end()
    {
        // An open reply can hold the network thread in a blocking call to this thread
        // (certificate errors), so the manager could not stop it. Nobody gets an answer:
        // the application is ending.
        for (const QPointer<QObject>& child : std::exchange(m_children, {}))
            if (qobject_cast<QNetworkReply*>(child.data()))
                delete child.data();
        delete parent(); // and this with it
    }

private:
    std::vector<QPointer<QObject>> m_children;
    size_t m_pruneAt = 64;
};

struct AppNetworkEnd {
    std::vector<QPointer<AppNetworkWatch>> watches;
    QCoreApplication* armedFor = nullptr; // the application whose end runs the routine
    QCoreApplication* ending = nullptr;
};

AppNetworkEnd& appNetworkEnd()
{
    static AppNetworkEnd s;
    return s;
}

void endAppNetworks()
{
    AppNetworkEnd& e = appNetworkEnd();
    e.ending = QCoreApplication::instance();
    e.armedFor = nullptr;
    for (const QPointer<AppNetworkWatch>& w : std::exchange(e.watches, {}))
        if (w)
            w->end();
}

} // namespace

bool appNetworkEnded()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || app == appNetworkEnd().ending;
}

void endWithApplication(QNetworkAccessManager* nam)
{
    if (!nam)
        return;
    AppNetworkEnd& e = appNetworkEnd();
    QCoreApplication* app = QCoreApplication::instance();
    if (app && e.armedFor != app && e.ending != app) {
        qAddPostRoutine(endAppNetworks);
        e.armedFor = app;
    }
    std::erase_if(e.watches, [](const QPointer<AppNetworkWatch>& w) { return w.isNull(); });
    e.watches.emplace_back(new AppNetworkWatch(nam));
}

AppNetworkManager::~AppNetworkManager() { delete m_nam.data(); }

QNetworkAccessManager* AppNetworkManager::get()
{
    if (!m_nam && !appNetworkEnded()) {
        m_nam = new QNetworkAccessManager;
        endWithApplication(m_nam);
    }
    return m_nam;
}

} // namespace corekit
