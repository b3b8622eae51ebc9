#pragma once

#include <QString>

#include <functional>

namespace candlegraph {

// The chart's console lines, in the form the other packages use: "tag: candlegraph-<tag> <message>".
class LogUtil {
public:
    static void e(const QString& message, const QString& tag = {});
    [[nodiscard]] static QString compose(const QString& message, const QString& tag = {});

    // Tests read the lines through a sink, which gets them in every build; an empty one
    // restores the console.
    using Sink = std::function<void(const QString& line)>;
    static void setSink(Sink sink);
};

} // namespace candlegraph
