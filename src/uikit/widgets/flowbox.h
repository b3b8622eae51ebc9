#pragma once

#include <QList>
#include <QWidget>

namespace app {

// Children laid out in lines at their size hints, a new line when the next one would pass the
// width; its height follows its width.
class FlowBox : public QWidget {
    Q_OBJECT
public:
    FlowBox(int hSpacing, int vSpacing, QWidget* parent = nullptr);
    // Takes the items in; those of the old list not among them are deleted.
    void setItems(const QList<QWidget*>& items);
    [[nodiscard]] const QList<QWidget*>& items() const { return m_items; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, heightForWidth(width() > 0 ? width() : 300)}; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    int place(int width, bool apply) const;
    QList<QWidget*> m_items;
    int m_h, m_v;
};

} // namespace app
