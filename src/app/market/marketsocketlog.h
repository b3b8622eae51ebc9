#pragma once

#include <QString>

namespace app {

// The market feed's diagnostic lines in the app log, "[MarketSocket] " and the text.
// Conditions that can repeat are written once per key for the life of the process (the keys
// of one connection, "conn<number>|...", are forgotten when it is destroyed) or at most once
// per key every 60 s.
class MarketSocketLog {
public:
    static constexpr qint64 kDebounceMs = 60000;

    static void lifecycle(const QString& text);
    static void once(const QString& key, const QString& text);
    static void debounced(const QString& key, const QString& text);
    static void error(const QString& text);
    // Forgets the once and debounce keys of that connection.
    static void clearConnectionKeys(int connectionNumber);

    [[nodiscard]] static QString prefix() { return QStringLiteral("[MarketSocket] "); }
    // Tests: forget every key.
    static void resetForTests();
};

} // namespace app
