#pragma once

#include "app/newsview/newsnavbar.h"
#include "uikit/widgets/basestate.h"

#include <QTimer>
#include <QWidget>

class QStackedLayout;

namespace app {

class NewsView;

// The flash feed tab (key "News_"): the list once the engine holds categories; until then a
// spinner, and after a few seconds without them a retry view that asks again.
class NewsPageView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRetryDelayMs = 4000;
    enum class Shown { spinner, retry, list };

    explicit NewsPageView(QWidget* parent = nullptr);
    ~NewsPageView() override;

    [[nodiscard]] QString key() const { return QStringLiteral("News_"); }
    [[nodiscard]] Shown shown() const;
    [[nodiscard]] NewsView* newsView() const { return m_list; }
    [[nodiscard]] QWidget* retryView() const { return m_retry; }
    [[nodiscard]] const QTimer& retryTimer() const { return m_retryDelay; }
    void setRetryDelayForTests(int ms) { m_retryDelayMs = ms; }

private:
    void rebuild();
    void showRetry();

    BaseState m_state;
    bool _retryLogged = false;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_spinner = nullptr;
    QWidget* m_retry = nullptr;
    NewsView* m_list = nullptr;
    QTimer m_retryDelay;
    int m_retryDelayMs = kRetryDelayMs;
};

} // namespace app
