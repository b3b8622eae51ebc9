#pragma once

#include "app/news/newscategory.h"
#include "corekit/json.h"
#include "corekit/net/appnetwork.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace app {

// Filtered history pages (important only, articles only) and the latest important items,
// straight from the flash data service on a client of their own (no toasts of the shared one).
class NewsMajorRequestMag : public QObject {
    Q_OBJECT
public:
    static NewsMajorRequestMag& instance();
    NewsMajorRequestMag();
    ~NewsMajorRequestMag() override;

    // done runs when the page was merged (or the call ended without one).
    void reqFilteredHistory(const QDateTime& time, NewsCategoryPtr category, bool clean, bool important,
                            std::optional<int> type, std::function<void()> done = {});
    void reqImportantQuvioNow(std::function<void(QList<NewsModelPtr>)> done);

    // The params object of a filtered page.
    [[nodiscard]] static ordered_json filteredParams(const QDateTime& beijingReading, const NewsCategoryPtr& category,
                                                     bool isMain, bool important, std::optional<int> type);

private:
    void get(const ordered_json& params, std::function<void(std::optional<ordered_json>, const QString& error)> done);
    corekit::AppNetworkManager m_nam; // ends with the application
};

} // namespace app
