#pragma once

#include <QList>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace app {

class SelectableItem;

// The calendar's long/short variety selector: "A类" and "B类" with one variety chosen over
// both groups. Embedded (the flash filter panel), a tap stores the variety and announces it
// at once, so the calendar and the news list relabel their values. As a popup (from a
// calendar row's chip), a tap is stored at once but only "确定" keeps and announces it.
class CalendarABView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOptionWidth = 118, kOptionHeight = 45, kGap = 12;
    static constexpr int kHeadingHeight = 22, kHeadingGap = 10, kGroupGap = 16;

    static constexpr int kPopupInset = 16, kButtonGap = 40, kButtonHeight = 45;

    explicit CalendarABView(QWidget* parent = nullptr) : CalendarABView(false, parent) {}
    CalendarABView(bool popup, QWidget* parent);
    ~CalendarABView() override;

    // The popup form's buttons; both close it through onClose.
    void confirm();
    void cancel();
    std::function<void()> onClose;
    [[nodiscard]] bool isPopup() const { return m_popup; }
    // The "利多利空品种" popup over context's window.
    static void pop(QWidget* context);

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
    void paintEvent(QPaintEvent*) override;

private:
    // Where the headings and options go at a width: options wrap in rows, kGap apart.
    struct Placement {
        QRect headA, headB;
        QList<QRect> a, b;
        QRect cancel, ok;
        int height = 0;
    };
    [[nodiscard]] Placement placementFor(int width) const;
    void applySkin();
    void syncMarks();
    void restoreOpening();

    QLabel* m_headA = nullptr;
    QLabel* m_headB = nullptr;
    QList<SelectableItem*> m_a, m_b;
    bool m_popup = false;
    int m_laidWidth = 0; // the width of the last layout, 0 before the first
    QPushButton* m_cancel = nullptr;
    QPushButton* m_ok = nullptr;
    qint64 m_opening = 1;     // the variety selected when the view opened
    bool m_confirmed = false; // embedded: a tap took effect; popup: "确定"; leaving keeps it
};

} // namespace app
