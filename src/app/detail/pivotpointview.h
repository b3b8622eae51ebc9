#pragma once

#include "app/detail/pivotpoint.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace app::detail {

// A row of period buttons, 28 px high and 8 apart; the wheel scrolls it sideways.
class PeriodSelectorWidget : public QWidget {
    Q_OBJECT
public:
    using OnSelect = std::function<void(int index)>;
    static constexpr int kButtonHeight = 28;
    static constexpr int kGap = 8;

    PeriodSelectorWidget(QStringList labels, int selected, OnSelect onSelect, QWidget* parent = nullptr);
    void setSelected(int index);
    [[nodiscard]] int selected() const { return m_selected; }
    [[nodiscard]] QRect buttonRect(int index) const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    [[nodiscard]] int indexAt(const QPoint& pos) const;
    QStringList m_labels;
    int m_selected;
    int m_hover = -1;
    int m_offset = 0;
    OnSelect m_onSelect;
};

// The pivot-point tab: sixteen periods and the seven levels of four formulas for the
// symbol of the chart session around it.
class PivotPointView : public QWidget {
    Q_OBJECT
public:
    // Where the view gets its levels; tests hold replies with their own.
    using Fetch = std::function<void(const QString& fullCode, int kType, QObject* context,
                                     std::function<void(PivotPointResponse)> done)>;

    explicit PivotPointView(QWidget* parent = nullptr, Fetch fetch = {});

    [[nodiscard]] int period() const { return m_period; }
    [[nodiscard]] const QList<PivotItemMo>& items() const { return m_items; }
    [[nodiscard]] const std::optional<QString>& error() const { return m_error; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] PeriodSelectorWidget* selector() const { return m_selector; }
    [[nodiscard]] QPushButton* retryButton() const { return m_retry; }

    // The user's choice of a period by its index in the selector.
    void selectPeriodIndex(int index);
    void _initSymbolAndLoad();
    void _loadData();

private:
    void showState();

    Fetch m_fetch;
    QString m_symbol;
    int m_period = 1;
    quint64 m_generation = 0;
    QList<PivotItemMo> m_items;
    bool m_loading = false;
    std::optional<QString> m_error;

    PeriodSelectorWidget* m_selector = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_spinner = nullptr;
    QWidget* m_errorPane = nullptr;
    QLabel* m_errorText = nullptr;
    QPushButton* m_retry = nullptr;
    QWidget* m_table = nullptr;
    QLabel* m_empty = nullptr;
};

} // namespace app::detail
