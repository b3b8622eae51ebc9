#pragma once

#include <QWidget>

namespace app {

// The view of a route whose screen has not been built yet: an empty page with its key.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(QString key, QWidget* parent = nullptr);
    [[nodiscard]] QString key() const { return m_key; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_key;
};

// The bar of a tab whose screen has not been built yet: an empty, transparent strip.
class PlaceholderBar : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderBar(QString key, QWidget* parent = nullptr);
    [[nodiscard]] QString key() const { return m_key; }

private:
    QString m_key;
};

} // namespace app
