#pragma once

// Qt faces over the Qt-free cores: the same backend serves the Qt app and the Qt-free
// programs, and the Linux tests run the adapters over in-memory cores.

#include "platform/autostart.h"
#include "platform/registry.h"
#include "platform/secretprotector.h"
#include "platform/shellfolders.h"
#include "platform/wallpaper.h"
#include "platform/native/registrystore.h"

namespace native {
class SecretCore;
class FolderCore;
class WallpaperCore;
} // namespace native

namespace platform {

[[nodiscard]] RegValue fromNative(const native::RegValue& v);
[[nodiscard]] native::RegValue toNative(const RegValue& v);

class NativeRegistry final : public Registry {
public:
    explicit NativeRegistry(native::RegistryStore& core) : m_core(core) {}
    [[nodiscard]] std::optional<RegValue> value(const QString& key, const QString& name) const override;
    bool setValue(const QString& key, const QString& name, const RegValue& value) override;
    bool removeValue(const QString& key, const QString& name) override;
    bool removeKey(const QString& key) override;
    [[nodiscard]] QStringList valueNames(const QString& key) const override;

private:
    native::RegistryStore& m_core;
};

// The other way round: a Qt registry as the cores see one, so the Qt-free rules run over
// whichever backend the app has.
class QtRegistryStore final : public native::RegistryStore {
public:
    explicit QtRegistryStore(Registry& registry) : m_registry(registry) {}
    [[nodiscard]] std::optional<native::RegValue> value(std::u16string_view key, std::u16string_view name) const override;
    bool setValue(std::u16string_view key, std::u16string_view name, const native::RegValue& value) override;
    bool removeValue(std::u16string_view key, std::u16string_view name) override;
    bool removeKey(std::u16string_view key) override;
    [[nodiscard]] std::vector<std::u16string> valueNames(std::u16string_view key) const override;

private:
    Registry& m_registry;
};

class NativeSecretProtector final : public SecretProtector {
public:
    explicit NativeSecretProtector(native::SecretCore& core) : m_core(core) {}
    std::optional<QByteArray> seal(const QByteArray& plain) override;
    std::optional<QByteArray> unseal(const QByteArray& sealed) override;

private:
    native::SecretCore& m_core;
};

class NativeShellFolders final : public ShellFolders {
public:
    explicit NativeShellFolders(native::FolderCore& core) : m_core(core) {}
    [[nodiscard]] QString roamingAppData() const override;
    [[nodiscard]] QString temp() const override;
    [[nodiscard]] QString cache() const override;

private:
    native::FolderCore& m_core;
};

// The wallpaper over its core. The state per monitor is read from the registry, where the
// system records it; following changes is the watcher's, so watch() has nothing to offer.
class NativeWallpaper final : public Wallpaper {
public:
    NativeWallpaper(native::WallpaperCore& core, Registry& registry) : m_core(core), m_registry(registry) {}
    void setWallpaper(const QString& imagePath, QObject* context, SetDone done) override;
    [[nodiscard]] QString currentWallpaper() const override;
    void clearWallpaper() override;
    [[nodiscard]] WallpaperPlaces searchPlaces() const override;
    [[nodiscard]] std::vector<WallpaperMonitor> monitors() const override;
    bool watch(QObject* context, std::function<void()> changed) override;
    // The core's calls are synchronous: nothing is ever under way.
    void whenSettled(QObject* context, std::function<void()> done) override;

private:
    native::WallpaperCore& m_core;
    Registry& m_registry;
};

} // namespace platform
