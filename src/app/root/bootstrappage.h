#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QStackedLayout;

namespace app {

// The first screen: waits for the market bootstrap (12 s at most), then opens the home route;
// on failure it offers a retry and tries again by itself, waiting longer each time.
class AppBootstrapPage : public QWidget {
    Q_OBJECT
public:
    enum class Phase { Loading, Failed };

    explicit AppBootstrapPage(QWidget* parent = nullptr);
    [[nodiscard]] Phase phase() const { return m_phase; }

    void runBootstrap();

    // The wait before the n-th automatic retry: firstMs, doubling, at most maxMs.
    struct RetryTiming {
        int firstMs = 2000;
        int maxMs = 60000;
    };
    static void setRetryTiming(const RetryTiming& t);
    [[nodiscard]] bool autoRetryPending() const { return m_autoRetry.isActive(); }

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
    int m_failures = 0;
    QTimer m_autoRetry;
};

} // namespace app
