#pragma once

#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/onelinetext.h"

#include <QColor>
#include <QString>
#include <functional>

namespace app {

[[nodiscard]] QString bookmarkFolderIcon(int position);       // "assets/svg/floder_" + position mod 11
[[nodiscard]] QString bookmarkPickerFolderIcon(int position); // "assets/svg/floder_" + (position mod 10) + 1

[[nodiscard]] QColor bookmarkWithAlpha(QColor c, qreal alpha);

// A folder's name on one line of its font's height, cut to the width; presses pass through.
[[nodiscard]] OneLineText* bookmarkFolderName(const QString& name, int px, int weight, QColor color, Qt::Alignment align,
                                              QWidget* parent);

// The folder screens' tap target: a rounded ground, another fill under the pointer while it
// takes taps (an invalid hover colour keeps the ground). No action: no taps.
class BookmarkFolderSurface : public HoverWidget {
    Q_OBJECT
public:
    BookmarkFolderSurface(QColor ground, QColor hover, std::function<void()> onTap, QWidget* parent = nullptr);
    void setGround(QColor ground);
    void setRadius(qreal radius);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_ground, m_hover;
    qreal m_radius = 8;
};

// An SVG drawn at a fixed size and opacity; presses go to what lies beneath.
class BookmarkFolderSvg : public QWidget {
    Q_OBJECT
public:
    BookmarkFolderSvg(QString path, QSize size, qreal opacity, QWidget* parent = nullptr);
    [[nodiscard]] QString path() const { return m_path; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_path;
    qreal m_opacity;
};

} // namespace app
