#pragma once

#include "uikit/skinpalette.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QTextDocument;

namespace app {

// Small pieces the settings, about, update and privacy screens share.
namespace accountui {

// A text in a skin role, re-coloured on every skin switch.
QLabel* label(const QString& text, double px, int weight, SkinRole role, QWidget* parent = nullptr);

// A dialog button: filled with the primary colour, outlined in it, or plain text.
class Button : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { Filled, Outlined, Text };
    Button(const QString& text, Look look, int height = 36, QWidget* parent = nullptr);
    [[nodiscard]] Look look() const { return m_look; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Look m_look;
};

// An SVG asset in its light or dark form, optionally tinted.
class Icon : public QWidget {
    Q_OBJECT
public:
    Icon(QString light, QString dark, QSize size, std::optional<SkinRole> tint = std::nullopt, QWidget* parent = nullptr);
    [[nodiscard]] QString currentPath() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_light, m_dark;
    std::optional<SkinRole> m_tint;
};

// Rich text with links, laid out to its width: html is rebuilt on every skin switch, a
// click on an anchor calls onLink with its href.
class LinkText : public QWidget {
    Q_OBJECT
public:
    using Html = std::function<QString()>;
    LinkText(Html html, std::function<void(const QString&)> onLink, double px = 12, QWidget* parent = nullptr);
    ~LinkText() override;
    void rebuild();
    // An image the html names as <img src="name">.
    void setImage(const QString& name, const QImage& image);
    void setAlignment(Qt::Alignment a);
    [[nodiscard]] QString plainText() const;
    [[nodiscard]] int lineCount() const;
    // Where the text's first occurrence of needle lies (for tests and tooltips).
    [[nodiscard]] QRect textRect(const QString& needle) const;
    void activate(const QString& href);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    [[nodiscard]] QString anchorAt(const QPoint& pos) const;
    Html m_html;
    std::function<void(const QString&)> m_onLink;
    QTextDocument* m_doc;
    QString m_pressed;
    Qt::Alignment m_align = Qt::AlignLeft;
};

// The escaped text in a colour; an anchor in the primary colour.
[[nodiscard]] QString span(const QString& text, const QColor& c);
[[nodiscard]] QString anchor(const QString& href, const QString& text);

// A thin divider in the skin's outline colour.
QWidget* divider(QWidget* parent = nullptr);

} // namespace accountui
} // namespace app
