#pragma once

#include "corekit/json.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace app::detail {

// One formula's seven levels; a missing value reads 0.
struct PivotCategoryMo {
    double r3 = 0, r2 = 0, r1 = 0, p = 0, s1 = 0, s2 = 0, s3 = 0;
    // Throws for a text that is not a number.
    [[nodiscard]] static PivotCategoryMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
    [[nodiscard]] static std::optional<double> _parseDouble(const ordered_json& v);
};

struct PivotDataMo {
    std::optional<QString> code;
    std::optional<PivotCategoryMo> fibonacci, camarilla, classicPivotPoint, woodiePivotPoint;
    std::optional<qint64> kType;
    // Throws when a category holds something other than an object.
    [[nodiscard]] static PivotDataMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

// A table row: the level's name and its values for classic, Woodie, Fibonacci, Camarilla.
struct PivotItemMo {
    QString name;
    QString classic, woodie, fibonacci, camarilla;
};

struct PivotPointResponse {
    std::optional<PivotDataMo> data;
    std::optional<QString> error;
};

struct PivotPeriodUtil {
    [[nodiscard]] static QList<int> getDefaultPeriods();
    [[nodiscard]] static QString labelOf(int period);
    [[nodiscard]] static int kTypeOf(int period);
};

class PivotPointRepository {
public:
    // Never fails: every failure becomes the response's error text.
    static void fetchPivotPoint(const QString& fullCode, int kType, QObject* context,
                                std::function<void(PivotPointResponse)> done);
    // The reply body as the service sends it, with or without "data".
    [[nodiscard]] static PivotPointResponse readBody(const std::optional<ordered_json>& body);
};

// The seven rows, or the error text the view shows.
struct PivotTable {
    QList<PivotItemMo> rows;
    std::optional<QString> error;
};
[[nodiscard]] PivotTable pivotTableOf(const PivotPointResponse& response);

} // namespace app::detail
