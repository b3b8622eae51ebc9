#pragma once

#include "uikit/widgets/hoverwidgets.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace app {

// The top bar's plus teaser: the plus top-flash text for readers who are not plus members.
class PlusTopFlashSegment : public QWidget {
    Q_OBJECT
public:
    explicit PlusTopFlashSegment(QWidget* parent = nullptr);
    // Not a plus member and the text is not empty.
    [[nodiscard]] static bool isVisibleForUser();
    [[nodiscard]] QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
};

// The top bar's plus filter button: the plus filter panel for plus members (recorded until
// that panel lands), the plus membership offer for everyone else.
class PlusFilterButton : public HoverWidget {
    Q_OBJECT
public:
    explicit PlusFilterButton(QWidget* parent = nullptr);
    void tap();
    // "panel" or "dialog", oldest first.
    [[nodiscard]] static QList<QString>& calls();

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace app
