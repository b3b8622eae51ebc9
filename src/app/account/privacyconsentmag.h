#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

namespace app {

class UpdateChecker;
class UserInfoMag;

// Makes sure the user answered the current privacy-policy version of the version file.
// The answer is kept in the settings store and reported to the service; the report's
// outcome never changes the stored answer.
class PrivacyConsentMag {
public:
    enum class Choice { Agree, BasicVersion };
    // What the dialog calls with the user's choice; handled runs once the choice has been
    // dealt with (the presenter closes the dialog then). A choice made while an earlier one
    // is still being reported replaces it: only the latest is stored and handled.
    struct Answer {
        std::function<void(Choice, std::function<void()>)> fn;
        void operator()(Choice c, std::function<void()> handled = {}) const { fn(c, std::move(handled)); }
    };
    // Shows the policy-update dialog over the context and calls answer with the choice.
    using DialogPresenter = std::function<void(QObject* context, const QString& policyId, const QStringList& changes,
                                               Answer answer)>;
    static void setDialogPresenter(DialogPresenter presenter);
    // Seams: the version record source and the user manager (tests give fresh ones).
    static void setSources(UpdateChecker* checker, UserInfoMag* users);

    static void checkAndShowIfNeeded(QObject* context, std::function<void()> done);
    static void ensurePrivacyBeforeLogin(QObject* context, std::function<void(bool)> done);
    [[nodiscard]] static bool isFullVersion();
    static void withdrawConsent(QObject* context, std::function<void(bool)> done);
    static void reportConsent(const QString& action, const QString& policyId, QObject* context,
                              std::function<void(bool)> done);

    [[nodiscard]] static bool hasAgreedForPolicy(const QString& p);
    [[nodiscard]] static bool hasBasicModeForPolicy(const QString& p);
    [[nodiscard]] static QStringList parsePolicyChanges(const QString& text);
    [[nodiscard]] static QString resolveUdid();

private:
    static void showDialog(QObject* context, const QString& p, const QString& data, std::function<void(bool)> done);
    // current: whether this choice is still the user's latest when its report has ended; a
    // choice overtaken by a later one changes nothing.
    static void handleAgree(QObject* context, const QString& p, std::function<bool()> current, std::function<void(bool)> done);
    static void handleBasicVersion(QObject* context, const QString& p, std::function<bool()> current,
                                   std::function<void(bool)> done);
    static void enterBasicMode(const QString& p);
};

} // namespace app
