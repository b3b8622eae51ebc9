#include "app/chart/toolbar/indicatorpicker.h"

#include "corekit/logutils.h"

#include <QLabel>

namespace app::chart {

IndicatorPickerFactory& IndicatorPickerFactory::instance()
{
    static IndicatorPickerFactory f;
    return f;
}

QWidget* IndicatorPickerFactory::build(const IndicatorPickerRequest& request, QWidget* parent) const
{
    if (m_builder)
        return m_builder(request, parent);
    // The composition root installs the picker; without it the user sees that, and the log says why.
    corekit::LogUtils::e(QStringLiteral("IndicatorPickerFactory: no picker installed"));
    auto* label = new QLabel(QStringLiteral("指标选择未接入"), parent);
    label->setObjectName(QStringLiteral("indicatorPickerMissing"));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(120);
    return label;
}

} // namespace app::chart
