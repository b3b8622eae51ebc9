#pragma once

#include "corekit/json.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace app {

// The picker's entry: Chinese name, two-letter code, "+" and the dialling number.
struct CountryCode {
    QString name;
    QString code;
    QString dialCode;
    bool operator==(const CountryCode&) const = default;
};

// One element of "/sms_country.json". A present, non-null value of another type fails
// the read (FieldError), so one bad element fails the whole list.
struct CountryCodeModel {
    QString en;
    QString zh;
    qint64 p_code = 0;
    QString code;

    static CountryCodeModel fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
    [[nodiscard]] CountryCode toCountryCode() const;
};

// The country list of the phone forms, fetched once per run from the app server host and
// kept only after a successful load, so a failure is asked again next time.
class CountryCodeService : public QObject {
    Q_OBJECT
public:
    static CountryCodeService& instance();
    CountryCodeService() = default;

    using Done = std::function<void(const QList<CountryCode>&)>;
    // done runs once, bound to context (also at once from the cache, never synchronously).
    void getCountryCodes(QObject* context, Done done);

    [[nodiscard]] bool isCached() const { return m_cached.has_value(); }
    void clearCacheForTests() { m_cached.reset(); }

    // The reply body as a list, or nothing with the reason.
    [[nodiscard]] static std::optional<QList<CountryCode>> parse(const ordered_json& body, QString* error);

private:
    std::optional<QList<CountryCode>> m_cached;
};

} // namespace app
