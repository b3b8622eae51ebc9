#pragma once
#include <QWidget>
#include <functional>
namespace app {
class WindowAppBar : public QWidget {
    Q_OBJECT
public:
    WindowAppBar(QWidget* titleContent, bool narrow, std::function<void(const QString&)> onSearch, bool showSearchBox, QWidget* parent = nullptr);
    void setNarrow(bool narrow) { m_narrow = narrow; }
    void setShowSearchBox(bool show) { m_show = show; }
    [[nodiscard]] bool isPinned() const { return false; }
    bool m_narrow, m_show;
};
}
