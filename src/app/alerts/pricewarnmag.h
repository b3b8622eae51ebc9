#pragma once

#include "app/alerts/warnchannel.h"
#include "app/alerts/warnrecords.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <optional>

namespace corekit { class ByteBuffer; }

namespace app {

class IndexWarnMag;
class Session;

// The user's price alerts as the service last listed them, the price requests of the alert
// command, and the one entry point of every 10017 message: price sub-operations (1-5) are
// handled here, all others go to the indicator manager.
class PriceWarnMag : public QObject {
    Q_OBJECT
public:
    static PriceWarnMag& instance();
    explicit PriceWarnMag(IndexWarnMag& indexMag, WarnChannel::Sender sender = WarnChannel::socketSender(),
                          QObject* parent = nullptr);

    // The buffer stands after the message code.
    void handleWarnOperationMessage(corekit::ByteBuffer& r);

    [[nodiscard]] QList<STWarn> getAllWarns() const { return m_warns; }
    [[nodiscard]] std::optional<STWarn> findWarnByID(qint64 warnID) const;
    bool updateWarn(const STWarn& warn);

    // One alert per side that is on, the upper one first. False when nothing was sent: no
    // side on, nobody signed in, or a price too large for the wire.
    bool setPriceWarn(const QString& fullCode, bool upOn, double upPrice, bool downOn, double downPrice);
    // The edited alert takes the new bounds under its own id: the set command changes it in
    // place of adding another. The held record follows at once. False as setPriceWarn.
    bool changePriceWarn(const STWarn& edited, bool upOn, double upPrice, bool downOn, double downPrice);
    void requestAddWarn(const STWarn& warn);
    void requestSetWarn(const STWarn& warn);
    void requestGetWarnList(qint64 userID);
    void requestDeleteWarn(const STWarn& warn);
    void deleteInvalidWarns();
    void clearAllWarns();

    // After each market-socket login: the list of the signed-in user.
    void onMarketOpened();
    // Empties the list when the session's user id changes (sign-out or another user).
    void followSession(Session& session);

    [[nodiscard]] bool batchInProgress() const { return m_batch.inProgress; }
    WarnChannel::Sender setSender(WarnChannel::Sender sender);

private:
    struct Batch {
        bool inProgress = false;
        int replies = 0;
        int asked = 0;
    };
    void handleGetList(corekit::ByteBuffer& r);
    void handleSet(corekit::ByteBuffer& r);
    void handleDel(corekit::ByteBuffer& r);
    void handleDelUser(corekit::ByteBuffer& r);
    void handleTrigger(corekit::ByteBuffer& r);
    void requestListOfCurrentUser();
    void send(const QByteArray& packet);
    void post();
    void onSessionChanged(qint64 userId);
    // The held list's first place of each id, so a trigger finds its alert without a scan.
    void reindex();
    void append(const STWarn& warn);
    [[nodiscard]] int indexOf(qint64 warnID) const { return m_byId.value(warnID, -1); }

    IndexWarnMag& m_index;
    WarnChannel::Sender m_sender;
    QList<STWarn> m_warns;
    QHash<qint64, int> m_byId;
    Batch m_batch;
    qint64 m_followedUser = 0;
};

} // namespace app

Q_DECLARE_METATYPE(QList<app::STWarn>)
