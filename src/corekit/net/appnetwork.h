#pragma once

#include <QPointer>

class QNetworkAccessManager;

namespace corekit {

// Has nam, a manager held past the application object (by a static or a singleton), deleted
// when that object goes: first the replies it made that are still open, wherever they were
// moved, then nam and its network thread. Left to the process exit, that thread would still
// hold a TLS connection while the exit handlers clean up OpenSSL. Owners keep nam in a
// QPointer, which is null from then on.
void endWithApplication(QNetworkAccessManager* nam);
// True when there is no application object, or it is going: a manager made now would
// outlive it, so the request is dropped instead.
[[nodiscard]] bool appNetworkEnded();

// The manager of an owner that outlives the application object: made on first use and
// ended with the application.
class AppNetworkManager {
public:
    AppNetworkManager() = default;
    AppNetworkManager(const AppNetworkManager&) = delete;
    AppNetworkManager& operator=(const AppNetworkManager&) = delete;
    ~AppNetworkManager();

    // Null once the application has ended (or before it began): the caller drops its request.
    [[nodiscard]] QNetworkAccessManager* get();

private:
    QPointer<QNetworkAccessManager> m_nam;
};

} // namespace corekit
