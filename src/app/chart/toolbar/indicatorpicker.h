#pragma once

#include "app/market/chartpreferencestore.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace app::chart {

// What the indicator picker is opened with: the symbol, whether VIP indicators are offered
// and the three choices it reports.
struct IndicatorPickerRequest {
    QString codeWithEx;
    bool showVipIndicator = true;
    // True only from the detail page; the tool bar passes false.
    bool fromDetail = false;
    std::function<void(const PriIndMo& entry)> onPrimaryChanged;
    std::function<void(const PriIndMo& entry)> onSecondaryChanged;
    std::function<void(const PriIndMo& entry)> onSetting;
};

// Builds the indicator picker. The real picker lives in the indicator dialogs' subsystem,
// above this floor; until it is installed a stand-in lists the indicators by name, marks the
// stored selection of the enclosing chart session (what the session shows while nothing is
// stored), and stores a tap's toggle before it reports it.
class IndicatorPickerFactory {
public:
    using Builder = std::function<QWidget*(const IndicatorPickerRequest& request, QWidget* parent)>;

    static IndicatorPickerFactory& instance();

    // An empty builder restores the stand-in.
    void setBuilder(Builder builder) { m_builder = std::move(builder); }
    [[nodiscard]] QWidget* build(const IndicatorPickerRequest& request, QWidget* parent) const;

private:
    Builder m_builder;
};

// The stand-in picker: one row per main and secondary indicator.
class IndicatorPickerStandIn : public QWidget {
    Q_OBJECT
public:
    IndicatorPickerStandIn(IndicatorPickerRequest request, QWidget* parent = nullptr);

    [[nodiscard]] const IndicatorPickerRequest& request() const { return m_request; }
    [[nodiscard]] QStringList names() const;
    // A tap on a row: the row's list is stored in the session's preference scope, then the
    // indicator with its selection flipped goes to the primary or the secondary callback;
    // the settings tap hands it on unchanged.
    void tapRow(const QString& name);
    void tapSetting(const QString& name);
    [[nodiscard]] bool isSelected(const QString& name) const;

private:
    struct Row {
        PriIndMo entry;
        bool primary = true;
        QWidget* widget = nullptr;
    };
    Row* rowOf(const QString& name);
    void saveList(bool primary) const;
    IndicatorPickerRequest m_request;
    // Where the selection is stored: a column's own entries, else the global ones.
    PreferenceScope m_scope = PreferenceScope::global;
    QString m_sessionId;
    QList<Row> m_rows;
};

} // namespace app::chart
