#pragma once

#include "corekit/localization.h"

#include <QObject>

namespace corekit {

// AppLanguageInitial (zh/Hans) until the language is loaded, then AppLanguageUpdate.
struct AppLanguageState {
    enum class Kind { Initial, Update };
    Kind kind = Kind::Initial;
    AppLocale locale{QStringLiteral("zh"), QStringLiteral("Hans")};
    bool operator==(const AppLanguageState&) const = default;
};

// Chooses the locale from the settings key "strLangKey": "zh_Hant" gives zh/Hant, every other
// value (or none) zh/Hans. The root screen rebuilds with the locale of the state.
class AppLanguageCubit : public QObject {
    Q_OBJECT
public:
    explicit AppLanguageCubit(QObject* parent = nullptr);

    [[nodiscard]] const AppLanguageState& state() const { return m_state; }
    void loadLanguage();

signals:
    void stateChanged(const corekit::AppLanguageState& state);

private:
    void changeLanguage(const AppLocale& locale);
    void emitState(const AppLanguageState& state); // an equal state is skipped

    AppLanguageState m_state;
};

} // namespace corekit
