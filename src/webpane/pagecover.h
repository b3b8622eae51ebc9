#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace webpane {

class PageSpinner;

// Lies over a hosted page while its first load runs (the skin's ground and the spinner, so the
// engine's blank page never shows) and whenever a load ended without its page (the app's own
// failed state with "重试"). Follows its page's size and stays above it.
class PageCover : public QWidget {
    Q_OBJECT
public:
    enum class Face { None, Loading, Failed };
    static constexpr const char* kFailedText = "页面加载失败";
    static constexpr const char* kFailedHint = "请检查网络连接后重试";
    static constexpr const char* kRetryText = "重试";
    // A page whose last parts are slow (an image from a far host) shows after this long
    // into its load rather than staying hidden until all of it has come.
    static constexpr int kRevealMs = 3000;

    explicit PageCover(QWidget* page);

    [[nodiscard]] Face face() const { return m_face; }
    [[nodiscard]] QPushButton* retryButton() const { return m_retry; }
    // The address of the load that failed last.
    [[nodiscard]] QString failedUrl() const { return m_failedUrl; }
    void setFace(Face face);

    // The page's load events: a failure shows the failed state until a later load succeeds;
    // the spinner lifts when the load ends or kRevealMs after it started.
    void loadStarted();
    void loadFailed(const QString& url);
    void loadEnded();

signals:
    // "重试" was pressed; the cover shows the spinner again.
    void retryRequested(const QString& failedUrl);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applySkin();

    Face m_face = Face::None;
    bool m_failedNow = false;
    QString m_failedUrl;
    QTimer m_reveal;
    PageSpinner* m_spinner = nullptr;
    QWidget* m_failedPane = nullptr;
    QLabel* m_text = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_retry = nullptr;
};

} // namespace webpane
