#pragma once

#include "app/market/voltickmetainfomo.h"
#include "candlegraph/model/bomb/bombmo.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace candlegraph {
class KLineChartController;
}

namespace app {
class UserInfoMag;
}

namespace app::chart {

// What the capital-bomb feed drives on a cell's chart: the pane itself and its two lists.
// The chart view implements it (its bomb operations run the bucket set-up first);
// ControllerBombSink drives a bare chart controller.
class PanelBombSink {
public:
    virtual ~PanelBombSink() = default;
    // Adds (true) or removes (false) the capital-bomb pane.
    virtual void setSecondaryIndicator(bool on) = 0;
    virtual void setBombData(const candlegraph::BombList& bombs) = 0;
    virtual void setTransactionData(const candlegraph::TransactionListDataMo& data) = 0;
    virtual void setTransactionList(const candlegraph::BombList& transactions) = 0;
};

// The sink over a chart controller; does nothing once the controller is gone.
class ControllerBombSink : public PanelBombSink {
public:
    explicit ControllerBombSink(candlegraph::KLineChartController* controller);
    void setSecondaryIndicator(bool on) override;
    void setBombData(const candlegraph::BombList& bombs) override;
    void setTransactionData(const candlegraph::TransactionListDataMo& data) override;
    void setTransactionList(const candlegraph::BombList& transactions) override;

private:
    QPointer<candlegraph::KLineChartController> m_controller;
};

// One chart cell's capital-bomb and transaction lists for gold, silver and crude oil: both
// fetched over REST, kept current from the market socket's capital-bomb broadcasts (5005)
// and the volume ticks of the matching futures contract, and handed to the cell's chart.
// Everything is per cell; socket inputs pass only while the cell shows a bomb symbol with
// "资金炸弹" selected for a VIP or plus member.
class PanelBombFeed : public QObject {
    Q_OBJECT
public:
    static constexpr int kBombBroadcastType = 1;
    static constexpr int kFirstSnapshotKeep = 5;
    // A tick stands for the minute before its timestamp.
    static constexpr qint64 kTickRecordOffset = 60;
    static constexpr qint64 kWindowMargin = 900;

    // The socket callbacks are registered here and stay until dispose().
    PanelBombFeed(QString sessionId, PanelBombSink& sink, QObject* parent = nullptr);
    PanelBombFeed(QString sessionId, PanelBombSink& sink, UserInfoMag& users, QObject* parent = nullptr);
    ~PanelBombFeed() override;

    // What the panel tells the feed. A changed symbol or indicator list schedules a sync;
    // a period tab change always does.
    void setSymbol(const QString& fullCode);
    void setSecondaryIndicators(const QStringList& names);
    void setPeriod(int period);
    // Sign-in, sign-out and membership changes (also heard from the user record itself).
    void onUserChanged();
    // After the next frame, while not disposed, syncBombDataHost(); repeated calls before
    // then run it once. The panel calls it after a symbol refresh and a session reload.
    void scheduleSyncBombDataHost();
    // Shows or removes the pane and, for a member on a bomb symbol, refetches both lists.
    void syncBombDataHost();
    // Merges bomb records (a broadcast, or the chart's one-record trigger) into the list.
    void handleBombList(const candlegraph::BombList& incoming);
    // Unregisters the socket callbacks; afterwards nothing reaches the sink, late replies
    // included.
    void dispose();

    [[nodiscard]] const candlegraph::BombList& bombList() const { return m_bombList; }
    [[nodiscard]] const candlegraph::BombList& transactionList() const { return m_transactionList; }
    [[nodiscard]] const QString& socketKey() const { return m_socketKey; }
    [[nodiscard]] const QString& symbol() const { return m_symbol; }
    [[nodiscard]] bool isDisposed() const { return m_disposed; }
    [[nodiscard]] bool shouldReceiveBombPush() const;

    [[nodiscard]] static bool isBombSymbol(const QString& fullCode);
    // "XAUUSD.GOODS" -> "GC.FFE", "XAGUSD.GOODS" -> "SI.FFE", "USOIL.GOODS" -> "CL.FFE"; else empty.
    [[nodiscard]] static QString volTickCodeOf(const QString& fullCode);
    // The way back; empty for any other code.
    [[nodiscard]] static QString symbolOfVolTick(const QString& tickCode);
    // The part before the first ".".
    [[nodiscard]] static QString bombCodeOf(const QString& fullCode);
    // The record of a tick: the minute before its timestamp; shares 0 when neither side traded.
    [[nodiscard]] static candlegraph::BombPtr tickRecord(const VolTickMetaInfoMo& tick);

private:
    void registerSocketCallbacks();
    void unregisterSocketCallbacks();
    [[nodiscard]] bool isMember() const;
    [[nodiscard]] bool isBombIndicatorSelected() const;
    void getBombList();
    void getTransactionList();
    void handleBombEvent(const QString& text);
    void onVolTickFirst(const QString& code, const QList<VolTickMetaInfoMo>& newestFirst);
    void onVolTickUpdate(const QString& code, const VolTickMetaInfoMo& tick);

    QString m_sessionId;
    QString m_socketKey;
    PanelBombSink& m_sink;
    UserInfoMag& m_users;
    QString m_symbol;
    QStringList m_secondaryIndicators;
    int m_period = 0;
    candlegraph::BombList m_bombList;
    candlegraph::BombList m_transactionList;
    bool m_syncPending = false;
    bool m_disposed = false;
    // Another live cell already held the volume-tick key: its callback is not ours to remove.
    bool m_ownsVolTickKey = false;
};

} // namespace app::chart
