/*
 * Supplies the country list for phone forms, from memory once a load has succeeded and over HTTP
 * before that. A reply body goes through parse, which reads each element into a model and reduces
 * it to the picker's entry. The caller's callback gets the list later from the event loop or the
 * reply, and an empty list stands for a failed load.
 */
#include "app/account/countrycodeservice.h"

#include "app/account/accounthttp.h"
#include "corekit/console.h"
#include "corekit/jsonfields.h"

#include <QPointer>
#include <QTimer>

namespace app {

CountryCodeModel CountryCodeModel::fromJson(const ordered_json& j)
{
    namespace f = corekit::jsonfield;
    if (!j.is_object())
        throw f::FormatError("a country entry is not an object");
    CountryCodeModel m;
    // Missing fields fall back to an empty text or 0; a field of the wrong type throws and ends up
    // in parse's catch.
    m.en = f::strictText(j, "en").value_or(QString());
    m.zh = f::strictText(j, "zh").value_or(QString());
    m.p_code = f::strictInt(j, "p_code").value_or(0);
    m.code = f::strictText(j, "code").value_or(QString());
    return m;
}

ordered_json CountryCodeModel::toJson() const
{
    return ordered_json{{"en", en.toStdString()}, {"zh", zh.toStdString()}, {"p_code", p_code}, {"code", code.toStdString()}};
}

CountryCode CountryCodeModel::toCountryCode() const
{
    // A p_code of 86 becomes "+86". The English name is dropped here.
    return CountryCode{zh, code, QLatin1Char('+') + QString::number(p_code)};
}

CountryCodeService& CountryCodeService::instance()
{
    static CountryCodeService s;
    return s;
}

std::optional<QList<CountryCode>> CountryCodeService::parse(const ordered_json& body, QString* error)
{
    if (!body.is_array()) {
        if (error) *error = QStringLiteral("the reply is not a list");
        return std::nullopt;
    }
    QList<CountryCode> out;
    // An exception discards the entries already collected, so callers get the whole list or
    // nothing.
    try {
        for (const auto& element : body)
            out << CountryCodeModel::fromJson(element).toCountryCode();
    } catch (const corekit::jsonfield::FormatError& e) {
        if (error) *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    return out;
}

void CountryCodeService::getCountryCodes(QObject* context, Done done)
{
    // A null QPointer can't tell "no context given" from "context destroyed", so hadContext is
    // captured beside it: without a context done still runs, with a dead one it is skipped.
    QPointer<QObject> ctx(context);
    if (m_cached) {
        // The zero timer defers done to the event loop, so callers see the same asynchronous order
        // with or without a cache. The list is captured by value and survives a cache reset in
        // between.
        QTimer::singleShot(0, context ? context : this, [ctx, hadContext = context != nullptr, done, list = *m_cached] {
            if (!hadContext || ctx)
                done(list);
        });
        return;
    }
    QPointer<CountryCodeService> self(this);
    // Both outcomes end here; a null body means the request failed and keeps the "no reply" text.
    // An empty array parses successfully and is therefore cached.
    auto finish = [self, ctx, hadContext = context != nullptr, done](const ordered_json* body) {
        QString error = QStringLiteral("no reply");
        std::optional<QList<CountryCode>> list = body ? parse(*body, &error) : std::nullopt;
        if (!list)
            corekit::Console::out(QStringLiteral("Error loading country codes: ") + error);
        else if (self)
            self->m_cached = list;
        if (!hadContext || ctx)
            done(list.value_or(QList<CountryCode>{}));
    };
    AccountHttp::send(
        ServiceRequest{ServiceFamily::CountryCodes, "GET", QStringLiteral("/sms_country.json")}, this,
        [finish](const ordered_json& body) { finish(&body); }, [finish](const std::exception_ptr&) { finish(nullptr); });
}

} // namespace app
