#pragma once

#include "app/alerts/indexwarnservices.h"
#include "app/market/marketdatamo.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace app {

class CustomDropdownSelect;
class NumberStepper;

// The editor of one indicator alert: period, parameters, one comparison and value per line,
// and "保存" (with "删除" when it edits). A new alert starts from the defaults; an edited one
// from the record the manager holds for its id, since a save replaces the whole alert with
// what the panel shows. The five indicators differ only in their family (rows, lines, texts)
// and their service.
class IndicatorAlertPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 600;

    struct Family {
        IndexType type;
        QList<QPair<QString, int>> params; // label, default
        QStringList lines;
        QString newText;
        QString editText;
    };
    [[nodiscard]] static const Family& familyOf(IndexType type);
    // Label and the period code a save sends.
    [[nodiscard]] static const QList<QPair<QString, int>>& periods();
    [[nodiscard]] static QStringList comparisons();
    // The label of a period code, also of one the list does not offer.
    [[nodiscard]] static QString periodLabel(int code);

    [[nodiscard]] const Family& family() const { return m_family; }
    [[nodiscard]] int periodIndex() const { return m_period; }
    [[nodiscard]] int periodCode() const { return m_periods.value(m_period).second; }
    [[nodiscard]] const QList<int>& params() const { return m_params; }
    [[nodiscard]] const QList<IndexWarnLine>& lines() const { return m_lines; }
    [[nodiscard]] bool isEdit() const { return m_isEdit; }
    [[nodiscard]] std::optional<qint64> existingWarnID() const { return m_warnId; }

    [[nodiscard]] CustomDropdownSelect* periodSelect() const { return m_periodSelect; }
    [[nodiscard]] NumberStepper* paramField(int row) const { return m_paramFields.value(row); }
    [[nodiscard]] CustomDropdownSelect* comparisonSelect(int line) const { return m_cmpSelects.value(line); }
    [[nodiscard]] NumberStepper* valueField(int line) const { return m_valueFields.value(line); }
    [[nodiscard]] QWidget* deleteButton() const { return m_delete; }

    void _onSaveClick();
    void _onDeleteClick();

protected:
    IndicatorAlertPanel(const Family& family, const MarketCategoryMo& symbol, bool bIsEdit,
                        std::optional<qint64> existingWarnID, QWidget* parent);
    virtual bool saveWarn(int periodCode) = 0;
    virtual bool deleteWarn(qint64 warnId) = 0;

    const Family& m_family;
    MarketCategoryMo m_symbol;
    bool m_isEdit;
    std::optional<qint64> m_warnId;
    int m_period = 0;
    QList<int> m_params;
    QList<IndexWarnLine> m_lines;

private:
    void close();
    void loadStored();

    // The offered periods, and the stored one when it is not among them.
    QList<QPair<QString, int>> m_periods;
    CustomDropdownSelect* m_periodSelect = nullptr;
    QList<NumberStepper*> m_paramFields;
    QList<CustomDropdownSelect*> m_cmpSelects;
    QList<NumberStepper*> m_valueFields;
    QWidget* m_delete = nullptr;
};

// One panel per indicator, each saving through its own service.
template <class Service>
class IndicatorAlertPanelOf : public IndicatorAlertPanel {
protected:
    IndicatorAlertPanelOf(IndexType type, const MarketCategoryMo& symbol, bool bIsEdit, std::optional<qint64> id,
                          QWidget* parent)
        : IndicatorAlertPanel(familyOf(type), symbol, bIsEdit, id, parent)
    {
    }
    bool saveWarn(int periodCode) override
    {
        typename Service::ParamArray p{};
        typename Service::LineArray l{};
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = m_params.value(qsizetype(i));
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = m_lines.value(qsizetype(i));
        return Service::save(m_warnId, m_symbol, periodCode, p, l);
    }
    bool deleteWarn(qint64 warnId) override { return Service::deleteWarn(warnId); }
};

class IndicatorMaAlertPanel : public IndicatorAlertPanelOf<MaWarnService> {
    Q_OBJECT
public:
    explicit IndicatorMaAlertPanel(const MarketCategoryMo& symbol, bool bIsEdit = false, std::optional<qint64> existingWarnID = std::nullopt,
                    QWidget* parent = nullptr)
        : IndicatorAlertPanelOf<MaWarnService>(IndexType::ma, symbol, bIsEdit, existingWarnID, parent)
    {
    }
};

class IndicatorMacdAlertPanel : public IndicatorAlertPanelOf<MacdWarnService> {
    Q_OBJECT
public:
    explicit IndicatorMacdAlertPanel(const MarketCategoryMo& symbol, bool bIsEdit = false, std::optional<qint64> existingWarnID = std::nullopt,
                    QWidget* parent = nullptr)
        : IndicatorAlertPanelOf<MacdWarnService>(IndexType::macd, symbol, bIsEdit, existingWarnID, parent)
    {
    }
};

class IndicatorKdjAlertPanel : public IndicatorAlertPanelOf<KdjWarnService> {
    Q_OBJECT
public:
    explicit IndicatorKdjAlertPanel(const MarketCategoryMo& symbol, bool bIsEdit = false, std::optional<qint64> existingWarnID = std::nullopt,
                    QWidget* parent = nullptr)
        : IndicatorAlertPanelOf<KdjWarnService>(IndexType::kdj, symbol, bIsEdit, existingWarnID, parent)
    {
    }
};

class IndicatorBollAlertPanel : public IndicatorAlertPanelOf<BollWarnService> {
    Q_OBJECT
public:
    explicit IndicatorBollAlertPanel(const MarketCategoryMo& symbol, bool bIsEdit = false, std::optional<qint64> existingWarnID = std::nullopt,
                    QWidget* parent = nullptr)
        : IndicatorAlertPanelOf<BollWarnService>(IndexType::boll, symbol, bIsEdit, existingWarnID, parent)
    {
    }
};

class IndicatorRsiAlertPanel : public IndicatorAlertPanelOf<RsiWarnService> {
    Q_OBJECT
public:
    explicit IndicatorRsiAlertPanel(const MarketCategoryMo& symbol, bool bIsEdit = false, std::optional<qint64> existingWarnID = std::nullopt,
                    QWidget* parent = nullptr)
        : IndicatorAlertPanelOf<RsiWarnService>(IndexType::rsi, symbol, bIsEdit, existingWarnID, parent)
    {
    }
};

} // namespace app
