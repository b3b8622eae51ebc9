#pragma once

#include <QString>
#include <QStringList>

class QObject;

namespace platform {
class BinaryMessenger;
struct MethodCall;
class MethodReply;
} // namespace platform

namespace webpane {

class BrowserSurfaces;

// The browser engine is a shared library of its own, loaded by the first page that asks for
// it, so a start that shows no page never maps the engine and what it brings.
//
// The module has its own copy of the static libraries, so it reaches the app's channel end
// and surface table only through what it is handed here, never through a singleton.
struct EngineModuleHost {
    platform::BinaryMessenger* pluginEnd = nullptr;
    BrowserSurfaces* surfaces = nullptr;
    // Owns the backend the module makes; the backend goes with it.
    QObject* owner = nullptr;
};

// Bumped whenever EngineModuleHost, BrowserSurface(s) or the channel classes change shape.
inline constexpr int kEngineModuleAbiVersion = 1;
// "libwebengine_module.so", looked up in the plug-in folders.
inline constexpr const char* kEngineModuleName = "webengine_module";

// The two functions the module exports (unmangled):
//   int  orvanta_webengine_abi_version(void);          returns kEngineModuleAbiVersion
//   bool orvanta_webengine_start(const EngineModuleHost*, const platform::MethodCall*,
//                                const platform::MethodReply*);
//        makes the backend, which answers the channel from then on, and answers the call.
using EngineModuleAbiFn = int (*)();
using EngineModuleStartFn = bool (*)(const EngineModuleHost*, const platform::MethodCall*, const platform::MethodReply*);

class EngineModule {
public:
    // Answers the "webpane" channel on the plug-in end without loading anything; the first
    // call loads the module from `searchDirs` (empty: the plug-in folders) and hands it that
    // call. While the module cannot be loaded, or once `owner` is gone, every call fails
    // with "no-backend".
    static void installLazily(QObject* owner, const QStringList& searchDirs = {});
    [[nodiscard]] static bool isLoaded();
    // Why the last load failed; empty when it did not.
    [[nodiscard]] static QString lastError();
};

} // namespace webpane
