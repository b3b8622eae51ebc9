#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace app {

// The numbers of earlier sign-ins under the settings key "phone_history" (newest first).
// The account code writes the list; the phone field only reads it and removes entries.
class PhoneHistory {
public:
    static constexpr const char* kKey = "phone_history";

    // The stored list with every element as text; nothing when absent or not a list.
    [[nodiscard]] static std::optional<QStringList> load();
    // Removes the first entry equal to `number` and stores the list. Returns the stored
    // list, or the error text when the stored value cannot be edited.
    struct RemoveResult {
        QStringList list;
        QString error;
        [[nodiscard]] bool ok() const { return error.isEmpty(); }
    };
    [[nodiscard]] static RemoveResult remove(const QString& number);
};

} // namespace app
