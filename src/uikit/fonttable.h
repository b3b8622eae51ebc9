#pragma once

#include <QFont>
#include <QFuture>
#include <QString>

namespace app {

// The text's font families map to free fonts installed with the app's packages:
// "HarmonyOS Sans SC" (UI text) -> WenQuanYi Micro Hei, with DejaVu Sans behind it;
// "DDINPro" (figures) -> DejaVu Sans, with WenQuanYi Micro Hei for any CJK glyph.
class FontTable {
public:
    static constexpr const char* kUiFamily = "HarmonyOS Sans SC";
    static constexpr const char* kDigitFamily = "DDINPro";

    // Registers the substitutions process-wide; safe to call more than once.
    static void install();
    // Loads the font database on the thread pool while the window is being built, so that
    // its first text does not wait for it on the UI thread. The caller waits for the result
    // before the application goes.
    [[nodiscard]] static QFuture<void> warmUp();
    [[nodiscard]] static QStringList substitutesOf(const QString& family);

    // A font of the UI family at a pixel size and weight (Flutter-style 100..900).
    [[nodiscard]] static QFont uiFont(double pixelSize, int weight = 400);
    [[nodiscard]] static QFont digitFont(double pixelSize, int weight = 400);
};

} // namespace app
