#pragma once

#include "uikit/widgets/images.h"

#include <QMargins>
#include <QWidget>
#include <optional>

namespace app {

// A country flag from a URL, stretched to 22 x 14.
class FlagWidget : public MyCachedNetworkImage {
    Q_OBJECT
public:
    explicit FlagWidget(QString url, QWidget* parent = nullptr);
};

// A thin box around one child: optional fixed width / height, fill colour, padding and
// the child's alignment inside it.
class MyContainer : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::optional<Qt::Alignment> alignment;
        std::optional<QColor> color;
        std::optional<int> width, height;
        QMargins padding;
    };
    explicit MyContainer(QWidget* child, Options options = {}, QWidget* parent = nullptr);
    [[nodiscard]] QWidget* child() const { return m_child; }
    [[nodiscard]] const Options& options() const { return m_o; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_child;
    Options m_o;
};

} // namespace app
