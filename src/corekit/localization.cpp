/*
 * Looks up interface words by key for the locale loaded last. load turns a language and country
 * into one name, registers the table that fits it and stores the name as current; text then
 * matches the current name against the registered ones on each call and falls back to built-in
 * defaults. Registrations and the current name are process-wide state, while S itself holds no
 * data. Until load has run, lookups give the defaults.
 */
#include "corekit/localization.h"

#include <QHash>
#include <QSet>

namespace corekit {
namespace {

// registered holds table names and grows until resetForTests. current holds the full locale name,
// which need not be a table name: after loading "en" with "US" they hold "en" and "en_US".
struct Messages {
    QSet<QString> registered;
    QString current;
};

Messages& messages()
{
    static Messages m;
    return m;
}

using Table = QHash<QString, QString>;

// Built on the first call and only read afterwards. The outer keys must be the names
// isSupportedName accepts, since those are what gets registered and looked up.
const QHash<QString, Table>& tables()
{
    static const QHash<QString, Table> t{
        {QStringLiteral("en"),
         {{QStringLiteral("calendar"), QStringLiteral("日历")}, {QStringLiteral("cart"), QStringLiteral("News")},
          {QStringLiteral("category"), QStringLiteral("HomePage2")}, {QStringLiteral("center"), QStringLiteral("Center")},
          {QStringLiteral("home"), QStringLiteral("Home")}, {QStringLiteral("news"), QStringLiteral("快讯")},
          {QStringLiteral("other"), QStringLiteral("Other")}, {QStringLiteral("setting"), QStringLiteral("setting")},
          {QStringLiteral("traditional"), QStringLiteral("繁体")}}},
        {QStringLiteral("zh_Hans"),
         {{QStringLiteral("calendar"), QStringLiteral("日历")}, {QStringLiteral("cart"), QStringLiteral("News")},
          {QStringLiteral("category"), QStringLiteral("HomePage2")}, {QStringLiteral("center"), QStringLiteral("Center")},
          {QStringLiteral("home"), QStringLiteral("Home")}, {QStringLiteral("news"), QStringLiteral("Quvio快讯")},
          {QStringLiteral("other"), QStringLiteral("Other")}, {QStringLiteral("setting"), QStringLiteral("设置")},
          {QStringLiteral("traditional"), QStringLiteral("繁体")}}},
        {QStringLiteral("zh_Hant"),
         {{QStringLiteral("calendar"), QStringLiteral("日历")}, {QStringLiteral("cart"), QStringLiteral("News")},
          {QStringLiteral("category"), QStringLiteral("HomePage2")}, {QStringLiteral("center"), QStringLiteral("Center")},
          {QStringLiteral("home"), QStringLiteral("Home")}, {QStringLiteral("news"), QStringLiteral("Quvio快訊")},
          {QStringLiteral("other"), QStringLiteral("Other")}, {QStringLiteral("setting"), QStringLiteral("設定")},
          {QStringLiteral("traditional"), QStringLiteral("繁體")}}},
    };
    return t;
}

// Texts used when the current locale has no table or no entry.
QString defaultText(const QString& key)
{
    if (key == QLatin1String("setting")) return QStringLiteral("setting");
    if (key == QLatin1String("calendar")) return QStringLiteral("日历");
    if (key == QLatin1String("news")) return QStringLiteral("快讯");
    return {};
}

// A code that is not in the map comes back unchanged. The match is case-sensitive, and localeName
// runs it before canonicalizedLocale changes any case.
QString replaceDeprecatedLanguage(const QString& code)
{
    static const QHash<QString, QString> map{
        {QStringLiteral("in"), QStringLiteral("id")}, {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")}, {QStringLiteral("tl"), QStringLiteral("fil")},
    };
    return map.value(code, code);
}

QString replaceDeprecatedCountry(const QString& code)
{
    static const QHash<QString, QString> map{
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    return map.value(code, code);
}

bool isSupportedName(const QString& name)
{
    return name == QLatin1String("en") || name == QLatin1String("zh_Hans") || name == QLatin1String("zh_Hant");
}

QString shortLocale(const QString& name) { return name.size() < 2 ? name : name.left(2).toLower(); }

// The name itself, its canonical form or its language-only form, whichever is accepted.
template <class Accept>
QString verified(const QString& name, Accept accept)
{
    // The order prefers the most specific form. "en_US" is refused twice and then accepted as
    // "en"; "zh_CN" shortens to "zh", which names no table, so the result is empty.
    for (const QString& candidate : {name, S::canonicalizedLocale(name), shortLocale(name)}) {
        if (accept(candidate))
            return candidate;
    }
    return {};
}

} // namespace

QString AppLocale::toLanguageTag() const
{
    return countryCode.isEmpty() ? languageCode : languageCode + QLatin1Char('-') + countryCode;
}

QString S::canonicalizedLocale(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('-'), QLatin1Char('_'));
    // Only a two-character language followed by a separator and at least two more characters goes
    // on. "EN" becomes "en", while "fil_PH" has no underscore at index 2 and comes back as it is.
    if (n.size() < 5 || n.at(2) != QLatin1Char('_'))
        return n.size() <= 3 ? n.toLower() : n;
    QString region = n.mid(3);
    // "zh-hk" becomes "zh_HK"; a longer region such as "Hans" keeps its case, so it can match the
    // table names.
    if (region.size() <= 3)
        region = region.toUpper();
    return n.left(2).toLower() + QLatin1Char('_') + region;
}

QString S::localeName(const AppLocale& locale)
{
    const QString language = replaceDeprecatedLanguage(locale.languageCode);
    const QString name = locale.countryCode.isEmpty()
        ? language
        : language + QLatin1Char('_') + replaceDeprecatedCountry(locale.countryCode);
    return canonicalizedLocale(name);
}

bool S::initializeMessages(const QString& localeName)
{
    const QString name = verified(localeName, isSupportedName);
    if (name.isEmpty())
        return false;
    messages().registered.insert(name);
    return true;
}

const S& S::load(const AppLocale& locale)
{
    const QString name = localeName(locale);
    initializeMessages(name);
    messages().current = name;
    return of();
}

// One shared object without data, so a reference taken earlier gives the new words after a later
// load.
const S& S::of()
{
    static const S s;
    return s;
}

QString S::currentLocaleName() { return messages().current; }

QString S::text(const QString& key) const
{
    const Messages& m = messages();
    // Tested against the registered names, not all tables, so a table must be registered before
    // its words are found.
    const QString name = verified(m.current, [&](const QString& c) { return m.registered.contains(c); });
    if (!name.isEmpty()) {
        // A QHash copy shares its data, so this is cheap; the local keeps the iterator valid until
        // the text is returned.
        const Table table = tables().value(name);
        auto it = table.constFind(key);
        if (it != table.constEnd())
            return *it;
    }
    return defaultText(key);
}

QString S::setting() const { return text(QStringLiteral("setting")); }
QString S::calendar() const { return text(QStringLiteral("calendar")); }
QString S::news() const { return text(QStringLiteral("news")); }

void S::resetForTests()
{
    messages().registered.clear();
    messages().current.clear();
}

// Looks at the language alone, so "zh" passes with any country, although only its Hans and Hant
// names have tables; the others get the default texts.
bool AppLocalizationDelegate::isSupported(const AppLocale& locale)
{
    const QString language = replaceDeprecatedLanguage(locale.languageCode);
    return language == QLatin1String("en") || language == QLatin1String("zh");
}

} // namespace corekit
