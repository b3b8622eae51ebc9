#pragma once

#include <QString>
#include <functional>

namespace corekit {

// Lower layers raise toasts through this hook; the UI installs the real toast overlay,
// tests install a recorder. Without a sink a toast is only logged.
enum class ToastKind { Info, Success, Error, Warning, Action };

class ToastSink {
public:
    using Handler = std::function<void(ToastKind, const QString&)>;
    static void install(Handler handler);
    static void show(ToastKind kind, const QString& text);
    static void show(const QString& text) { show(ToastKind::Info, text); }
};

} // namespace corekit
