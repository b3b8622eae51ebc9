#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedLayout;

namespace app {

// The first screen: waits for the market bootstrap (12 s at most), then opens the home route;
// on failure it offers a retry.
class AppBootstrapPage : public QWidget {
    Q_OBJECT
public:
    enum class Phase { Loading, Failed };

    explicit AppBootstrapPage(QWidget* parent = nullptr);
    [[nodiscard]] Phase phase() const { return m_phase; }

    void runBootstrap();

signals:
    void bootstrapSucceeded();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void setPhase(Phase phase);
    void applySkin();

    Phase m_phase = Phase::Loading;
    QLabel* m_logo = nullptr;
    QWidget* m_loading = nullptr;
    QLabel* m_loadingText = nullptr;
    QPointer<QWidget> m_failure;
    QStackedLayout* m_body = nullptr;
    int m_run = 0; // a late answer of an earlier run is dropped
};

} // namespace app
