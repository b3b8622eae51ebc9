#pragma once

#include "candlegraph/model/config/baseconfigmo.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app::chart {

// One row of the indicator settings table: the legend's name, the dialog that edits it, the
// popup's title and the parameter key the confirmed record is saved under.
struct IndicatorDialogRow {
    QString name;
    QString dialog;
    QString title;
    QString key;
};

// What a settings dialog is opened with: an edit copy of the chart's current record and the
// call that saves it.
struct IndicatorDialogRequest {
    static constexpr int kPanelWidth = 360;

    IndicatorDialogRow row;
    int width = kPanelWidth;
    std::shared_ptr<candlegraph::BaseConfigMo> record;
    std::function<void(const candlegraph::BaseConfigMo& edited)> confirm;
    // Where the dialog's panel is pushed: the chart view, or the drawing panel.
    QPointer<QWidget> context;
};

// Opens the indicator settings dialogs. The dialogs themselves live in their own subsystem,
// which the composition root installs; without it a request is logged and nothing opens.
class IndicatorDialogFactory {
public:
    using Opener = std::function<void(const IndicatorDialogRequest& request)>;

    static IndicatorDialogFactory& instance();

    // The sixteen rows, in lookup order.
    [[nodiscard]] static const std::vector<IndicatorDialogRow>& table();
    // Exact name, first match; none for a name not in the table.
    [[nodiscard]] static std::optional<IndicatorDialogRow> find(const QString& name);

    // An empty opener removes the installed one.
    void setOpener(Opener opener) { m_opener = std::move(opener); }
    void open(const IndicatorDialogRequest& request) const;

private:
    Opener m_opener;
};

} // namespace app::chart
