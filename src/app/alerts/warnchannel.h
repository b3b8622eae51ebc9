#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QWidget;

namespace app {

// What both alert managers share: where their packets go, whose alerts they are and where a
// trigger dialog may open. The defaults are the app's market socket, the installed session
// and the root window; tests put a recorder in the sender's place.
struct WarnChannel {
    using Sender = std::function<void(const QByteArray& packet)>;

    // Hands a packet to the market socket (kind 2); it drops it while not connected.
    static Sender socketSender();
    // The signed-in user's id, 0 when there is none (or it is no number).
    [[nodiscard]] static qint64 currentUserId();
    // The window a dialog opens over: the toast host when a screen is present, else none.
    [[nodiscard]] static QWidget* screen();
    // Two decimals, as the dialogs and editors show numbers.
    [[nodiscard]] static QString fixed2(double v) { return QString::number(v, 'f', 2); }
    // The name the symbol store knows for a full code, else the code itself.
    [[nodiscard]] static QString symbolName(const QString& fullCode);
    // The dialog of a fired alert over screen. While one is open, a further trigger joins it
    // (its title and text below the others, scrolling inside the dialog, which keeps its
    // size) rather than stacking another modal layer.
    static void showTrigger(QWidget* screen, const QString& title, const QString& text);
};

} // namespace app
