#pragma once

#include <QString>

namespace corekit {

// A locale as the localisation layer sees it: language plus an optional country part
// (the script "Hans"/"Hant" travels in the country part).
struct AppLocale {
    QString languageCode;
    QString countryCode;

    // "zh-Hans"
    [[nodiscard]] QString toLanguageTag() const;
    bool operator==(const AppLocale&) const = default;
};

// The generated navigation words, three tables: "en", "zh_Hans", "zh_Hant".
class S {
public:
    // Registers the locale's table (when there is one) and makes its name the process-wide
    // locale for message lookup (even when nothing was registered).
    static const S& load(const AppLocale& locale);
    // The S of the app (the toolkit's S.of(context)).
    static const S& of();

    // True when a table for a supported form of the name was registered.
    static bool initializeMessages(const QString& localeName);
    // "zh" + "Hans" -> "zh_Hans"; deprecated codes replaced, canonical form.
    [[nodiscard]] static QString localeName(const AppLocale& locale);
    [[nodiscard]] static QString canonicalizedLocale(const QString& name);
    [[nodiscard]] static QString currentLocaleName();

    [[nodiscard]] QString setting() const;
    [[nodiscard]] QString calendar() const;
    [[nodiscard]] QString news() const;
    // Any of the nine keys (calendar, cart, category, center, home, news, other, setting,
    // traditional); an unknown key gives an empty text.
    [[nodiscard]] QString text(const QString& key) const;

    // Test seam: forget registrations and the current locale.
    static void resetForTests();
};

// Plugs S into the root screen's localisation.
class AppLocalizationDelegate {
public:
    // English or Chinese, whatever the script or country.
    [[nodiscard]] static bool isSupported(const AppLocale& locale);
    static const S& load(const AppLocale& locale) { return S::load(locale); }
    [[nodiscard]] static bool shouldReload() { return false; }
};

} // namespace corekit
