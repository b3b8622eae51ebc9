/*
 * Builds toasts, tooltips, clipboard copies and week dates for the rest of the app. Each toast
 * method fills a Toast::Style and hands it to showToast, which asks toastHost for a window and
 * starts the toast there. Toasts from lower layers arrive through the handler that
 * installToastSink registers, so it has to be called before they can be shown this way. The toast
 * methods return null when no window can host the toast, so callers must check the pointer before
 * using it.
 */
#include "uikit/myglobal.h"

#include "corekit/console.h"
#include "uikit/mytooltip.h"
#include "uikit/toast.h"
#include "corekit/clock.h"
#include "corekit/timezonedata.h"
#include "corekit/toastsink.h"

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QWidget>

namespace app {
namespace {

QPointer<QWidget>& rootWindow()
{
    // A QPointer empties itself when the window is destroyed, so toastHost then falls back to
    // another window instead of using a dead one.
    static QPointer<QWidget> w;
    return w;
}

const BoxShadow kToastShadow{QColor::fromRgba(0x4D000000), QPointF(0, 4), 16};
const QString kNoNetwork = QStringLiteral("网络连接不可用");
const QString kViewBookmarks = QStringLiteral("查看所有书签");

Toast* showToast(const QString& text, Toast::Style style)
{
    QWidget* host = MyGlobal::toastHost();
    if (!host) {
        corekit::Console::out(QStringLiteral("toast: ") + text);
        return nullptr;
    }
    auto* toast = new Toast(host, text, std::move(style));
    toast->start();
    return toast;
}

} // namespace

void MyGlobal::setRootWindow(QWidget* window)
{
    // A child widget is accepted too, since its top-level window is what gets stored. Null clears
    // the choice.
    rootWindow() = window ? window->window() : nullptr;
}

QWidget* MyGlobal::toastHost()
{
    if (rootWindow())
        return rootWindow();
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // The type test passes over popups, tooltips and tool windows even when they are visible.
        if (w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            return w;
    }
    return nullptr;
}

Toast* MyGlobal::showError(const QString& text)
{
    corekit::Console::out(QStringLiteral("Error: ") + text);
    Toast::Style st;
    st.radius = 8;
    return showToast(text, std::move(st));
}

Toast* MyGlobal::showInfo(const QString& text)
{
    Toast::Style st;
    st.radius = 2;
    return showToast(text, std::move(st));
}

Toast* MyGlobal::showWarning()
{
    Toast::Style st;
    st.radius = 8;
    return showToast(kNoNetwork, std::move(st));
}

Toast* MyGlobal::showMessageToast(const QString& text, bool bIsFail)
{
    Toast::Style st;
    st.radius = 2;
    st.fontWeight = 600;
    st.shadow = kToastShadow;
    if (bIsFail) {
        st.iconPath = QStringLiteral("assets/svg/fail_tips.svg");
        st.iconTint = QColor::fromRgba(0xFFE14454);
    } else {
        st.iconPath = QStringLiteral("assets/svg/success_icon.svg");
    }
    return showToast(text, std::move(st));
}

Toast* MyGlobal::showActionToast(const QString& text, std::function<void()> onAction,
                                 std::function<void()> onSecondaryAction, const QString& secondaryActionLabel)
{
    // Earlier toasts are dismissed first so that this one does not stack with them.
    removeAllToasts();
    Toast::Style st;
    st.durationMs = 3000;
    st.radius = 6;
    st.fontWeight = 600;
    st.maxLines = 2;
    st.shadow = kToastShadow;
    st.takesInput = true;
    // The second button needs both a label and a callback. It goes in ahead of the bookmarks
    // button, which is added in every case.
    if (!secondaryActionLabel.isEmpty() && onSecondaryAction)
        st.buttons.push_back({secondaryActionLabel, std::move(onSecondaryAction)});
    st.buttons.push_back({kViewBookmarks, std::move(onAction)});
    return showToast(text, std::move(st));
}

void MyGlobal::removeAllToasts()
{
    // The host can differ from one toast to the next, so all top-level windows are searched, not
    // just the present host.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        for (Toast* t : Toast::toastsIn(w))
            t->dismiss();
    }
}

void MyGlobal::installToastSink()
{
    corekit::ToastSink::install([](corekit::ToastKind kind, const QString& text) {
        switch (kind) {
        case corekit::ToastKind::Info:
            showInfo(text);
            break;
        case corekit::ToastKind::Success:
            showMessageToast(text, false);
            break;
        case corekit::ToastKind::Error:
            showError(text);
            break;
        case corekit::ToastKind::Warning:
            // The warning toast has one fixed text.
            showWarning();
            break;
        case corekit::ToastKind::Action:
            // The sink hands over only a kind and a text, so the button gets an empty callback.
            showActionToast(text, {});
            break;
        }
    });
}

bool MyGlobal::copyText(const QString& text, bool bIsShowTips)
{
    if (text.isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(text);
    corekit::Console::out(QStringLiteral("文字已复制"));
    if (bIsShowTips)
        showInfo(QStringLiteral("已成功复制快讯"));
    return true;
}

QStringList MyGlobal::buildWeekDateKeys()
{
    // The calendar's dates are Beijing dates, so its week is the Beijing week.
    const QDate today = corekit::TimeZoneData::beijingNow().date();
    // dayOfWeek runs from 1 for Monday to 7 for Sunday: a Wednesday takes off 3 - 1 = 2 days and a
    // Sunday 6, so Sunday closes its week rather than opening the next.
    const QDate monday = today.addDays(-(today.dayOfWeek() - 1));
    QStringList keys;
    for (int i = 0; i < 7; ++i)
        keys << monday.addDays(i).toString(QStringLiteral("yyyy-MM-dd"));
    return keys;
}

TooltipStyle MyGlobal::commonTooltipStyle()
{
    TooltipStyle st;
    st.fill = QColor::fromRgba(0xFF2A2E39);
    st.radius = 2;
    st.shadow = kToastShadow;
    return st;
}

// The child is moved into the new widget's layout and becomes its child. With no parent given, the
// caller has to place the tooltip or delete it.
MyToolTip* MyGlobal::getCommonTooltip(const QString& message, QWidget* child, Qt::Alignment alignment, QWidget* parent)
{
    auto* tip = new MyToolTip(message, child, alignment, parent);
    tip->setTooltipStyle(commonTooltipStyle());
    return tip;
}

} // namespace app
