#pragma once

#include <QString>

namespace candlegraph {

// The chart's console lines, in the form the other packages use: "tag: candlegraph-<tag> <message>".
class LogUtil {
public:
    static void e(const QString& message, const QString& tag = {});
    [[nodiscard]] static QString compose(const QString& message, const QString& tag = {});
};

} // namespace candlegraph
