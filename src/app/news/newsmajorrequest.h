#pragma once

#include "app/news/newscategory.h"
#include "corekit/json.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace app {

struct FlashReply;

// Filtered history pages (important only, articles only) and the latest important items,
// straight from the flash data service without the shared client's toasts.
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
    // The reply, or the text of a transfer that ended without one.
    void get(const ordered_json& params, std::function<void(FlashReply, const QString& error)> done);
};

} // namespace app
