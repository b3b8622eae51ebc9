#pragma once

#include "platform/registry.h"
#include "platform/registrydocument.h"

#include <functional>

namespace platform::desktop {

// The per-user registry emulated in one JSON file. Every change re-reads the file under a
// lock file, applies itself and replaces the file atomically (temporary file, flush, rename),
// so concurrent writers of different values all land and a torn write never damages the
// stored file. Reads take no lock: the file is only ever replaced whole.
class JsonFileRegistry final : public Registry {
public:
    explicit JsonFileRegistry(QString filePath = defaultFilePath());

    // "$XDG_CONFIG_HOME/orvanta/registry.json" (~/.config when unset).
    [[nodiscard]] static QString defaultFilePath();
    [[nodiscard]] QString filePath() const { return m_path; }

    [[nodiscard]] std::optional<RegValue> value(const QString& key, const QString& name) const override;
    bool setValue(const QString& key, const QString& name, const RegValue& value) override;
    bool removeValue(const QString& key, const QString& name) override;
    bool removeKey(const QString& key) override;
    [[nodiscard]] QStringList valueNames(const QString& key) const override;

private:
    QString m_path;

    [[nodiscard]] RegistryDocument load() const;
    bool mutate(const std::function<bool(RegistryDocument&)>& change);
    bool writeAtomically(const QByteArray& bytes);
};

} // namespace platform::desktop
