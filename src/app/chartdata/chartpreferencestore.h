#pragma once

#include "app/market/chartconfigmo.h"
#include "corekit/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace app {

// Where a chart setting lives: shared by every chart without its own copy, or one column's.
enum class PreferenceScope { global, column };
[[nodiscard]] QString preferenceScopeName(PreferenceScope s); // "global", "column"

// One entry of an indicator picker's stored list.
struct PriIndMo {
    QString name;  // the indicator's identity in every list
    QString alias; // the picker's label; the name when empty
    bool isVip = false;
    bool isYearVip = false;
    bool isSelected = false;
    bool showIntroduce = false;
    bool showSetting = false;

    // Throws corekit::jsonfield::FieldError on a value of another kind.
    [[nodiscard]] static PriIndMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
    bool operator==(const PriIndMo&) const = default;
};

struct SpKey {
    // The key, then "_col_" and the id when the id is not empty.
    [[nodiscard]] static QString chartPreferenceKey(const QString& key, const QString& sessionId);
};

// The chart settings in the preference store, globally or per layout column. Reads never
// fail: an unreadable or blank stored text reads as the absent form. Keeps no state.
class ChartPreferenceStore {
public:
    static constexpr const char* kDefaultPeriod = "spMarketDefaultPeriod";
    static constexpr const char* kChartConfig = "spMarketChartConfig";
    static constexpr const char* kPrimaryIndicators = "spPrimaryIndicatorConfigs";
    static constexpr const char* kSecondaryIndicators = "spSecondaryIndicatorConfigs";
    static constexpr const char* kKLineIndicatorConfigs = "spKLineIndicatorConfigs";
    static constexpr const char* kDrawLinesMap = "spDrawLinesMap";
    static constexpr int kDefaultPeriodValue = 22;

    static ChartPreferenceStore& instance();

    // Global ignores the id; a column without an id is the global entry.
    [[nodiscard]] static QString storageKey(const QString& key, PreferenceScope scope, const QString& sessionId);

    [[nodiscard]] int loadDefaultPeriod(PreferenceScope scope = PreferenceScope::global, const QString& sessionId = {}) const;
    void saveDefaultPeriod(int period, PreferenceScope scope = PreferenceScope::global, const QString& sessionId = {});
    [[nodiscard]] bool hasDefaultPeriod(const QString& sessionId) const;

    [[nodiscard]] std::optional<ChartConfigMo> loadChartConfig(PreferenceScope scope, const QString& sessionId = {}) const;
    void saveChartConfig(const ChartConfigMo& config, PreferenceScope scope = PreferenceScope::global,
                         const QString& sessionId = {});
    [[nodiscard]] bool hasChartConfig(const QString& sessionId) const;

    [[nodiscard]] QList<PriIndMo> loadPrimaryIndicators(PreferenceScope scope, const QString& sessionId = {}) const;
    [[nodiscard]] QList<PriIndMo> loadSecondaryIndicators(PreferenceScope scope, const QString& sessionId = {}) const;
    void savePrimaryIndicators(const QList<PriIndMo>& list, PreferenceScope scope, const QString& sessionId = {});
    void saveSecondaryIndicators(const QList<PriIndMo>& list, PreferenceScope scope, const QString& sessionId = {});
    [[nodiscard]] bool hasPrimaryIndicators(const QString& sessionId) const;
    [[nodiscard]] bool hasSecondaryIndicators(const QString& sessionId) const;

    // A JSON object: parameter key -> the indicator record's JSON.
    [[nodiscard]] ordered_json loadKLineIndicatorConfigs(PreferenceScope scope, const QString& sessionId = {}) const;
    void saveKLineIndicatorConfigs(const ordered_json& map, PreferenceScope scope, const QString& sessionId = {});

    // A JSON object: "fullCode-period" -> array of drawn lines; other values are dropped.
    [[nodiscard]] ordered_json loadDrawLinesMap(PreferenceScope scope = PreferenceScope::global, const QString& sessionId = {}) const;
    void saveDrawLinesMap(const ordered_json& map, PreferenceScope scope = PreferenceScope::global, const QString& sessionId = {});

private:
    [[nodiscard]] QList<PriIndMo> loadList(const char* key, PreferenceScope scope, const QString& sessionId) const;
    void saveList(const char* key, const QList<PriIndMo>& list, PreferenceScope scope, const QString& sessionId);
    [[nodiscard]] bool has(const char* key, const QString& sessionId) const;
};

} // namespace app
