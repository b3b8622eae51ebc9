#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <type_traits>

class QWidget;

namespace app {

class MyToolTip;
class Toast;
struct TooltipStyle;

// App-wide UI operations: toasts, the common tooltip, clipboard copy and small helpers.
class MyGlobal {
public:
    // The initial main-window size.
    static constexpr QSize sInitWindSize{1280, 720};

    // The window whose overlay shows toasts (the root screen sets it); without one the
    // active window is used, and with no window at all a toast is only logged.
    static void setRootWindow(QWidget* window);
    [[nodiscard]] static QWidget* toastHost();

    static Toast* showError(const QString& text);
    static Toast* showInfo(const QString& text);
    static Toast* showWarning();
    static Toast* showMessageToast(const QString& text, bool bIsFail = false);
    static Toast* showActionToast(const QString& text, std::function<void()> onAction,
                                  std::function<void()> onSecondaryAction = {},
                                  const QString& secondaryActionLabel = {});
    static void removeAllToasts();

    // Routes corekit::ToastSink (toasts raised by lower layers) to the toasts above.
    static void installToastSink();

    // Puts a text on the clipboard; an empty text is refused (false) and nothing happens.
    static bool copyText(const QString& text, bool bIsShowTips = false);

    // This week's dates "yyyy-MM-dd", Monday first, of the Beijing date (through corekit::Clock).
    [[nodiscard]] static QStringList buildWeekDateKeys();

    template <typename T>
    [[nodiscard]] static T checkNullOrZero(const std::optional<T>& value)
    {
        static_assert(std::is_arithmetic_v<T>);
        return value.value_or(T{0});
    }

    // child wrapped in the app's tooltip (common tooltip look), shown below by default.
    static MyToolTip* getCommonTooltip(const QString& message, QWidget* child,
                                       Qt::Alignment alignment = Qt::AlignBottom | Qt::AlignHCenter,
                                       QWidget* parent = nullptr);
    [[nodiscard]] static TooltipStyle commonTooltipStyle();
};

} // namespace app
