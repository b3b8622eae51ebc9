#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace app {

// The screen lock event stream: "unlocked" after the user unlocks the screen, "locked" when
// the session is locked. On Linux it is fed from logind's session over the system bus once
// startLogindFeed() ran; post() puts any text on the stream.
class ScreenUnlockListener : public QObject {
    Q_OBJECT
public:
    static inline const QString kUnlocked = QStringLiteral("unlocked");
    static inline const QString kLocked = QStringLiteral("locked");

    static ScreenUnlockListener& instance();
    explicit ScreenUnlockListener(QObject* parent = nullptr);

    void post(const QString& text);

    // Subscribes to the current logind session's Lock / Unlock signals and its LockedHint;
    // without a system bus or a session nothing happens. Once per listener.
    void startLogindFeed();

    // What the feed reports. The explicit signals always post; the hint posts only when it
    // changes the known state, so a locker that sends both gives one event.
    void onLockedHint(bool locked);

public slots:
    void onSessionLock();
    void onSessionUnlock();

signals:
    void events(const QString& text);

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void subscribe(const QString& sessionPath);

    bool m_locked = false; // the session starts unlocked as far as we know
    bool m_feedStarted = false;
};

} // namespace app
