#pragma once

#include <QWidget>

namespace app {

class AppRouter;

// The frameless main window: the route stack under the toast overlay.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    [[nodiscard]] AppRouter* router() const { return m_router; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AppRouter* m_router = nullptr;
    int m_destroyObserver = 0;
};

} // namespace app
