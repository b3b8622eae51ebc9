#pragma once

#include "corekit/crashlogger.h"

#include <QString>

#include <exception>
#include <functional>

namespace candlegraph {

// One caught failure of the chart package: the error, its stack (empty = the stack where it
// is recorded), the library it belongs to and a one-line context.
struct ErrorRecord {
    corekit::CrashError error;
    QString stack;
    QString library;
    QString context;
};

// The chart's error recorder. Paint, layout and data code catch their own exceptions and hand
// them here, so nothing of the chart reaches the toolkit. Records go to the app's crash log;
// tests replace the sink.
class ErrorUtil {
public:
    using Sink = std::function<void(const ErrorRecord&)>;

    static ErrorUtil& instance();

    // Passes the record on and returns it; never throws.
    ErrorRecord record(const ErrorRecord& r);
    // Inside a catch block: records the exception being handled.
    ErrorRecord recordCurrent(const QString& library = {}, const QString& context = {});

    // An empty sink restores the crash log.
    void setSink(Sink sink);

    [[nodiscard]] static ErrorRecord fromException(const std::exception& e, const QString& library = {},
                                                   const QString& context = {});
    // The text the crash log receives for a record.
    [[nodiscard]] static corekit::CrashError crashErrorOf(const ErrorRecord& r);

private:
    Sink m_sink;
};

// Runs fn; any exception it lets out is recorded with the given library and context.
// Returns false when fn failed.
template <class Fn>
bool guarded(Fn&& fn, const QString& library = {}, const QString& context = {})
{
    try {
        fn();
        return true;
    } catch (...) {
        ErrorUtil::instance().recordCurrent(library, context);
    }
    return false;
}

} // namespace candlegraph
