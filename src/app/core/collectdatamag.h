#pragma once

#include "corekit/json.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace app {

// What the usage records need of the signed-in user. The account subsystem installs
// the real provider; without one the user counts as signed out.
struct UsageUser {
    QString userId;           // decimal text; empty when signed out
    bool normalUser = false;  // signed in without any membership
    int vipTypePosition = 0;  // declaration position of the membership kind
    QString vipNameZh;
    QString vipNameEn;
    int vipLevel = 0;
};

struct UsageEventArgs {
    QString mn;
    QString opo;
    std::optional<ordered_json> opp;
    std::optional<QString> opt = QStringLiteral("按钮");
    double pt = 0;
};

// Usage statistics: records wait in "collect_storage.json" until a post that carried
// them succeeded; the whole queue is posted to "/v1/log" in one request.
class CollectDataMag : public QObject {
    Q_OBJECT
public:
    static constexpr int kFlushThreshold = 20;

    static CollectDataMag& instance();
    CollectDataMag() = default;

    void addEventData(const QString& opn, const QString& pn, const UsageEventArgs& args = {});
    void addEventDataForNewsItem(const QString& mn, bool floatWindowItem, const QString& opn,
                                 const std::optional<ordered_json>& opp, const QString& opo = {});
    void addEvent(const ordered_json& record);
    // Drains the whole queue; done(ok) runs after it, bound to context.
    void forceFlush(QObject* context = nullptr, std::function<void(bool)> done = {});

    [[nodiscard]] ordered_json queue() const;
    [[nodiscard]] bool isDraining() const { return m_draining; }

    [[nodiscard]] static QString hexUid(const QString& userId);
    [[nodiscard]] static QString buildCvString(const UsageUser& user);

    void setUserProvider(std::function<UsageUser()> provider) { m_user = std::move(provider); }
    // "upgradeVersionTo": the version record's "version_ex"; "1.3.17" while there is none.
    void setVersionTextProvider(std::function<QString()> provider) { m_version = std::move(provider); }
    // A floating news window engine records nothing.
    void setSubWindowEngine(bool sub) { m_subWindow = sub; }

signals:
    void drained(bool ok);

private:
    void scheduleFlush(std::function<void(bool)> done = {});
    void drainStep();
    void finishDrain(bool ok);

    std::function<UsageUser()> m_user;
    std::function<QString()> m_version;
    bool m_subWindow = false;
    bool m_draining = false;
    bool m_again = false;
    std::vector<std::function<void(bool)>> m_waiters;
};

} // namespace app
