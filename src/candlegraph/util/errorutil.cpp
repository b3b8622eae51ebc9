/*
 * Turns caught exceptions into records and passes them to the sink, or to the crash logger when no
 * sink is set.
 */
#include "candlegraph/util/errorutil.h"

namespace candlegraph {

ErrorUtil& ErrorUtil::instance()
{
    static ErrorUtil util;
    return util;
}

// The context is put in front first and the library before it, so library "a", context "b" and
// message "c" give "[a] b: c".
corekit::CrashError ErrorUtil::crashErrorOf(const ErrorRecord& r)
{
    corekit::CrashError e = r.error;
    if (!r.context.isEmpty())
        e.message = r.context + QStringLiteral(": ") + e.message;
    if (!r.library.isEmpty())
        e.message = QLatin1Char('[') + r.library + QStringLiteral("] ") + e.message;
    return e;
}

ErrorRecord ErrorUtil::record(const ErrorRecord& r)
{
    try {
        if (m_sink)
            m_sink(r);
        else
            corekit::CrashLogger::instance().logException(crashErrorOf(r), r.stack);
    } catch (...) {
        // The recorder is the last stop: a failing sink must not turn into a new error.
    }
    return r;
}

ErrorRecord ErrorUtil::recordCurrent(const QString& library, const QString& context)
{
    ErrorRecord r;
    r.library = library;
    r.context = context;
    try {
        // Rethrows the exception being handled to learn its type. With none in flight this would
        // call std::terminate, so the method must be called from a catch block.
        throw;
    } catch (const std::exception& e) {
        r.error = corekit::CrashError::fromException(e);
    } catch (...) {
        r.error = {QStringLiteral("unknown"), QStringLiteral("non-standard exception"), false};
    }
    return record(r);
}

void ErrorUtil::setSink(Sink sink) { m_sink = std::move(sink); }

ErrorRecord ErrorUtil::fromException(const std::exception& e, const QString& library, const QString& context)
{
    return {corekit::CrashError::fromException(e), {}, library, context};
}

} // namespace candlegraph
