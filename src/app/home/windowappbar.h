#pragma once

#include "uikit/widgets/basestate.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QTimer;

namespace app {

class IconBtnWidget;
class WinBarWidget;

// The home page's window bar in place of the system title bar: the drag area of the
// window (a double click toggles maximise), the current tab's bar in the middle, and on
// the right the search box, the take-in button with its small menu and the window buttons.
//
// The title content stays the home page's: the bar lays it out and never deletes it; when
// the bar goes it is handed back, hidden, to the bar's parent widget.
class WindowAppBar : public QWidget, private BaseState {
    Q_OBJECT
public:
    static constexpr int kDoubleTapMs = 200;
    static constexpr int kMenuWidth = 180;

    WindowAppBar(QWidget* titleContent, bool narrow, std::function<void(const QString&)> onSearch,
                 bool showSearchBox, QWidget* parent = nullptr);
    ~WindowAppBar() override;

    void setNarrow(bool narrow);        // rebuild when changed
    void setShowSearchBox(bool show);   // rebuild when changed
    [[nodiscard]] bool isPinned() const { return m_pinned; }

    [[nodiscard]] bool isNarrow() const { return m_narrow; }
    [[nodiscard]] bool showsSearchBox() const { return m_showSearchBox; }
    [[nodiscard]] bool isMaximized() const { return m_maximized; }
    // Narrow window and a plus member: the gradient bar.
    [[nodiscard]] bool isNarrowPlus() const { return m_narrowPlus; }
    [[nodiscard]] QWidget* titleContent() const { return m_title; }
    [[nodiscard]] WinBarWidget* row() const { return m_row; }
    [[nodiscard]] IconBtnWidget* takeInButton() const { return m_takeIn; }
    [[nodiscard]] QWidget* dragArea() const { return m_dragArea; }
    [[nodiscard]] int tapCount() const { return m_tapCount; }
    // Where the take-in menu opens, in the overlay's coordinates; none while the button has
    // no box on screen.
    [[nodiscard]] std::optional<QPoint> menuAnchorBottomRight() const;

    // Lays the bar out again from its state, the window, the membership and the skin.
    void rebuild();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void handleTap();
    void onTapTimer();
    void showTakeInMenu();
    [[nodiscard]] QWidget* buildMenuItem(const QString& svg, std::function<void()> onTap, const QString& text,
                                         const QString& name) const;
    [[nodiscard]] QString miniIcon() const;

    QPointer<QWidget> m_title;
    bool m_narrow;
    std::function<void(const QString&)> m_onSearch;
    bool m_showSearchBox;
    bool m_maximized;
    bool m_pinned = false;
    bool m_narrowPlus = false;
    int m_tapCount = 0;
    QTimer* m_tapTimer;
    int m_windowListener = 0;
    QWidget* m_dragArea = nullptr;
    QWidget* m_innerBox = nullptr;
    IconBtnWidget* m_takeIn = nullptr;
    WinBarWidget* m_row = nullptr;
};

} // namespace app
