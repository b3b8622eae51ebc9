#pragma once

#include "corekit/json.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRgb>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace app {

// One slide of the news page's top row.
struct NewsTopSlideModel {
    qint64 id = 0;
    QString title;
    QString webRedirectUrl;
    QString badge;

    [[nodiscard]] bool hasRedirectUrl() const { return !webRedirectUrl.trimmed().isEmpty(); }
    [[nodiscard]] static NewsTopSlideModel fromJson(const ordered_json& j);
};

// The slide list: loaded once from the files host, then kept up to date by hot events.
class NewsTopSlideMag : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(const QList<NewsTopSlideModel>&)>;
    using Reply = std::function<void(const QList<NewsTopSlideModel>&)>;

    static NewsTopSlideMag& instance();
    NewsTopSlideMag() = default;

    // The slides once loaded; callers during a load share its one request.
    void requestTopSlides(QObject* context, Reply reply);
    [[nodiscard]] const QList<NewsTopSlideModel>& slides() const { return m_slides; }
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    // One listener per owner: adding again for the same owner keeps the first.
    void addSlideListener(const void* owner, Listener listener);
    void removeSlideListener(const void* owner);
    // A market hot event (message 5001) as its JSON text.
    void handleHotEvent(const QString& text);
    // "#RRGGBB" or "AARRGGBB"; a six-digit text gets full alpha.
    [[nodiscard]] static QRgb toColor(const QString& hex);

    void resetForTests();

private:
    void fetch();
    void upsertSlide(const NewsTopSlideModel& slide);
    void notifySlidesChanged();

    QList<NewsTopSlideModel> m_slides;
    QList<std::pair<const void*, Listener>> m_listeners;
    bool m_loaded = false;
    bool m_loading = false;
    struct Waiter {
        QPointer<QObject> context;
        Reply reply;
    };
    QList<Waiter> m_waiters;
};

} // namespace app
