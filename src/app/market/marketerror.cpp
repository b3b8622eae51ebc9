/*
 * Turns a captured exception into one line of text by rethrowing it and letting the first matching
 * handler choose the wording.
 */
#include "app/market/marketerror.h"

#include "corekit/net/neterror.h"

namespace app {

QString describeError(const std::exception_ptr& error)
{
    if (!error)
        return {};
    try {
        // Rethrowing needs a non-null pointer, which the check above ensures.
        std::rethrow_exception(error);
    } catch (const corekit::NetError& e) {
        return QStringLiteral("NetError{code: %1, message: %2}").arg(e.code()).arg(e.message());
    } catch (const corekit::ApiError& e) {
        return e.toString();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace app
