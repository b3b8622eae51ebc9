#pragma once

#include <QWidget>
#include <functional>

namespace app {

// The bar over the flash feed while the news sockets are offline, with a reconnect chip.
// Its owner feeds it the online state (the network state provider) and the reconnect.
class NetworkStatusBanner : public QWidget {
    Q_OBJECT
public:
    explicit NetworkStatusBanner(std::function<void()> reconnect, QWidget* parent = nullptr);
    void setOnline(bool online);
    [[nodiscard]] bool isOnline() const { return m_online; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_online = true;
    QWidget* m_chip;
};

// The page shown for an unknown route: a back bar titled "Page Not Found" and a line.
class NotFoundPage : public QWidget {
    Q_OBJECT
public:
    explicit NotFoundPage(std::function<void()> back = {}, QWidget* parent = nullptr);
};

} // namespace app
