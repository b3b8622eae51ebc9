#pragma once

#include "app/news/newsmodel.h"

#include <QObject>

class QWidget;

namespace app {

// A floating window's appearance (one per float engine): background opacity (1.0, kept
// within 0..1), card colours (on), important items only (off) and text shadow (off).
class SubWindowAppearance : public QObject {
    Q_OBJECT
public:
    static SubWindowAppearance& instance();
    [[nodiscard]] bool fontShadow() const { return m_fontShadow; }
    void setFontShadow(bool on);
    [[nodiscard]] double backgroundOpacity() const { return m_backgroundOpacity; }
    void setBackgroundOpacity(double v);
    [[nodiscard]] bool cardColorMode() const { return m_cardColorMode; }
    void setCardColorMode(bool on);
    [[nodiscard]] bool onlyPushImportant() const { return m_onlyPushImportant; }
    void setOnlyPushImportant(bool on);
    // Back to the defaults (tests).
    void reset();

signals:
    void fontShadowChanged(bool on);
    void backgroundOpacityChanged(double v);
    void cardColorModeChanged(bool on);
    void onlyPushImportantChanged(bool on);

private:
    bool m_fontShadow = false;
    double m_backgroundOpacity = 1.0;
    bool m_cardColorMode = true;
    bool m_onlyPushImportant = false;
};
// Puts the floating windows' text shadow on `label` (only in floating windows) and keeps it in
// step with the switch.
void followFontShadow(QWidget* label, NewsItemType place);

} // namespace app
