#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace app {

// The bookmarked-key set ("flash:<id>") the feed's rows follow. In memory until the bookmark
// service lands; it records the keys of each batch check.
class BookmarkCacheMag : public QObject {
    Q_OBJECT
public:
    static BookmarkCacheMag& instance();
    // The trimmed type, ":" and the trimmed id.
    [[nodiscard]] static QString buildKey(const QString& id, const QString& type);
    void syncBatchCheck(const QStringList& keys, std::function<void(QString error)> done);
    [[nodiscard]] bool isBookmarked(const QString& key) const { return m_marked.contains(key); }
    // Adds or removes one key; `changed` only when the set changes.
    void setBookmarked(const QString& key, bool marked);
    void clearForTests();

    QList<QStringList> batches; // the keys of each check, for tests
    QSet<QString> m_marked;

signals:
    void changed();
};

// What a tap on an item's bookmark button does. Until the bookmark service lands the toggle
// only updates the key set, and every call is recorded.
class BookmarkActions {
public:
    BookmarkActions(QWidget* context, QString pageName, QString itemId, std::function<void(bool busy)> onBusy);

    // Signed out: the login page. Otherwise one usage event, then the key is removed or added.
    void handleToggleTap(bool isBookmarked);
    static void openBookmarkPanel(QWidget* context);

    struct Call {
        QString what; // "toggle" or "panel"
        QString pageName, itemId;
        bool wasBookmarked = false;
    };
    [[nodiscard]] static QList<Call>& calls();
    // Tests: the toggle reports busy and finishes only when this is called (none = at once).
    static void setHoldRequests(bool hold);
    static void finishHeld();

private:
    QPointer<QWidget> m_context;
    QString m_page, m_id;
    std::function<void(bool)> m_onBusy;
};

[[nodiscard]] BookmarkActions flashBookmarkActions(QWidget* context, const QString& pageName, const QString& itemId,
                                                   std::function<void(bool busy)> onBusy);

} // namespace app
