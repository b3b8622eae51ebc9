#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QHBoxLayout;

namespace app {

class HeadWidget;
class IconBtnWidget;
class SearchWidget;

// The window bar's row, left to right: the logo (narrow window), the title content, the
// search box, the head picture (narrow window), the take-in button and the three window
// buttons. The title content and the take-in button are the owner's: the row lays them
// out, keeps them through every rebuild, and gives them back on releaseOwnerWidgets().
class WinBarWidget : public QWidget {
    Q_OBJECT
public:
    struct State {
        bool narrow = false;         // the owner's narrow-window flag
        bool maximized = false;
        bool showSearchBox = false;
    };

    WinBarWidget(QWidget* titleContent, bool narrow, QWidget* takeInButton, bool maximized,
                 std::function<void(const QString&)> onSearch, bool showSearchBox, QWidget* parent = nullptr);

    // New parameters; the row is laid out again (the search box keeps its text).
    void setState(State state);
    // Lays the row out again from the state, the window's narrow flag, the tab and the skin.
    void rebuild();
    // Gives the owner's widgets back (unparented) so the row can go without them.
    void releaseOwnerWidgets();

    [[nodiscard]] const State& state() const { return m_state; }
    // The row's widgets in layout order (gaps left out).
    [[nodiscard]] QList<QWidget*> rowWidgets() const;
    [[nodiscard]] QWidget* logo() const { return m_logo; }
    [[nodiscard]] SearchWidget* searchWidget() const { return m_search; }
    [[nodiscard]] QWidget* headBox() const { return m_headBox; }
    [[nodiscard]] HeadWidget* headWidget() const { return m_head; }
    [[nodiscard]] IconBtnWidget* minimizeButton() const { return m_min; }
    [[nodiscard]] IconBtnWidget* maximizeButton() const { return m_max; }
    [[nodiscard]] IconBtnWidget* closeButton() const { return m_close; }

private:
    void clearRow();
    void buildWinControlButtons(bool dark);

    QPointer<QWidget> m_title;
    QPointer<QWidget> m_takeIn;
    std::function<void(const QString&)> m_onSearch;
    State m_state;
    QHBoxLayout* m_layout;
    QWidget* m_logo = nullptr;
    SearchWidget* m_search = nullptr;
    QWidget* m_headBox = nullptr;
    HeadWidget* m_head = nullptr;
    IconBtnWidget* m_min = nullptr;
    IconBtnWidget* m_max = nullptr;
    IconBtnWidget* m_close = nullptr;
};

} // namespace app
