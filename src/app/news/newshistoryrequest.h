#pragma once

#include "app/news/newscategory.h"
#include "corekit/json.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace app {

struct FlashReply;

// Pages a category back through history and owns the feed's one request limit (15 in any
// 60 s, with a warning beyond it).
class NewsHistoryRequest : public QObject {
    Q_OBJECT
public:
    static constexpr int kLimit = 15;
    static constexpr qint64 kWindowMs = 60000;
    static constexpr qint64 kFloorSecs = 311040000; // 3600 days

    // Shows the rate warning and calls closed when the user closed it; tests replace it.
    // The default opens the info dialog over the root window, or shows nothing without one.
    using WarningPresenter = std::function<void(std::function<void()> closed)>;

    NewsHistoryRequest(std::function<QStringList()> hotSelectedProvider, std::function<qint64()> mainIdProvider,
                       QObject* parent = nullptr);

    void reqNewshistory(const QDateTime& time, NewsCategoryPtr category, bool bIsClean);
    // A clean page asked at `askedAt` (an instant) keeps the category's items of later times:
    // they came live while the page was on its way.
    void analyzeHistoryDate(const QList<ordered_json>& rows, const QDateTime& floor, const NewsCategoryPtr& category,
                            bool bIsClean, bool bIsHotJudge = false, bool notifyUi = true,
                            const QDateTime& askedAt = QDateTime());
    // Admits (and records) the caller's request or refuses it; a refusal may first show the warning.
    void checkAndRecordFlashRequest(std::function<void(bool admitted)> done);

    // The Beijing wall-clock reading of now minus 3600 days, as a UTC date-time.
    [[nodiscard]] static QDateTime historyFloor();
    // The Beijing wall-clock reading of an instant, as a UTC date-time.
    [[nodiscard]] static QDateTime beijingReading(const QDateTime& instant);
    [[nodiscard]] static QString maxTimeText(const QDateTime& beijingReading);

    [[nodiscard]] const QList<ordered_json>& hotIdList() const { return m_hotIdList; }
    [[nodiscard]] const QList<ordered_json>& vipDetails() const { return m_vipDetails; }
    [[nodiscard]] bool warnShowing() const { return m_warnShowing; }

    WarningPresenter warningPresenter;
    // Called with the main category after its history was merged (the voice bootstrap).
    std::function<void(const NewsCategoryPtr&)> afterMainMerged;

    void resetForTests();

private:
    void requestOther(const QString& key, const QDateTime& reqTime, const QDateTime& floor, NewsCategoryPtr category,
                      bool bIsClean);
    void requestHot(const QString& key, const QDateTime& reqTime, const QDateTime& floor, NewsCategoryPtr category,
                    bool bIsClean);
    void handlePage(FlashReply reply, const QDateTime& floor, NewsCategoryPtr category, bool bIsClean,
                    bool isMain, bool plus, const QDateTime& askedAt);

    std::function<QStringList()> m_hotSelected;
    std::function<qint64()> m_mainId;
    QList<qint64> m_requestTimes; // ms since the epoch
    std::optional<qint64> m_warnOpenedAt;
    std::optional<qint64> m_warnClosedAt;
    bool m_warnShowing = false;
    QList<ordered_json> m_hotIdList;
    QList<ordered_json> m_vipDetails;
};

} // namespace app
