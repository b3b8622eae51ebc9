#pragma once

#include "app/alerts/warnchannel.h"
#include "app/alerts/warnrecords.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <optional>

namespace corekit { class ByteBuffer; }

namespace app {

class Session;

// The user's indicator alerts as the service last listed them and the indicator requests of
// the alert command (11-13); the price manager hands it every sub-operation it does not
// handle itself.
class IndexWarnMag : public QObject {
    Q_OBJECT
public:
    static IndexWarnMag& instance();
    explicit IndexWarnMag(WarnChannel::Sender sender = WarnChannel::socketSender(), QObject* parent = nullptr);

    // The buffer stands after the sub-operation.
    void handleWarnOperationMessage(int subOp, corekit::ByteBuffer& r);

    [[nodiscard]] const QList<STIndexWarn>& indexWarnList() const { return m_warns; }
    [[nodiscard]] std::optional<STIndexWarn> findWarnByID(qint64 id) const;
    [[nodiscard]] QList<STIndexWarn> getTriggeredWarns() const;

    // A new alert keeps iWarnID 0: the command reads any other id as "change that alert",
    // and the set reply brings the id the service gave it.
    void requestAddWarnIndex(STIndexWarn& warn);
    void requestSetWarnIndex(const STIndexWarn& warn);
    void requestGetWarnIndexList(qint64 userID);
    void requestDeleteWarnIndex(const STIndexWarn& warn);
    void deleteInvalidWarns();

    // After each market-socket login: the list of the signed-in user.
    void onMarketOpened();
    // Empties the list when the session's user id changes (sign-out or another user).
    void followSession(Session& session);

    [[nodiscard]] const QSet<qint64>& pendingDeletions() const { return m_pending; }
    WarnChannel::Sender setSender(WarnChannel::Sender sender);
    // Forgets the held list and the pending deletions (tests of the app's instance).
    void resetForTests();

private:
    void handleGetList(corekit::ByteBuffer& r);
    void handleSet(corekit::ByteBuffer& r);
    void handleDel(corekit::ByteBuffer& r);
    void handleDelUser(corekit::ByteBuffer& r);
    void handleTrigger(corekit::ByteBuffer& r);
    void requestListOfCurrentUser();
    void send(const QByteArray& packet);
    void post();
    void onSessionChanged(qint64 userId);

    WarnChannel::Sender m_sender;
    QList<STIndexWarn> m_warns;
    QSet<qint64> m_pending;
    qint64 m_followedUser = 0;
};

} // namespace app

Q_DECLARE_METATYPE(QList<app::STIndexWarn>)
