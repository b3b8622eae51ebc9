#pragma once

#include <QList>
#include <QRect>
#include <QStringList>
#include <QWidget>

class QLabel;

namespace app {

class SelectableItem;

// The calendar's long/short variety selector in the form the flash filter panel embeds:
// "A类" and "B类" with one variety chosen over both groups. A tap stores the variety and
// announces it at once, so the calendar and the news list relabel their values.
class CalendarABView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOptionWidth = 118, kOptionHeight = 45, kGap = 12;
    static constexpr int kHeadingHeight = 22, kHeadingGap = 10, kGroupGap = 16;

    explicit CalendarABView(QWidget* parent = nullptr);
    ~CalendarABView() override;

    // A tap on the variety at `index` of class A (classA) or class B.
    void tap(bool classA, int index);
    [[nodiscard]] SelectableItem* option(const QString& name) const;
    // The names now selected in each class.
    [[nodiscard]] QStringList selectedNames(bool classA) const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    // Where the headings and options go at a width: options wrap in rows, kGap apart.
    struct Placement {
        QRect headA, headB;
        QList<QRect> a, b;
        int height = 0;
    };
    [[nodiscard]] Placement placementFor(int width) const;
    void applySkin();
    void syncMarks();

    QLabel* m_headA = nullptr;
    QLabel* m_headB = nullptr;
    QList<SelectableItem*> m_a, m_b;
    qint64 m_opening = 1;     // the variety selected when the view opened
    bool m_confirmed = false; // a tap took effect; leaving keeps it
};

} // namespace app
