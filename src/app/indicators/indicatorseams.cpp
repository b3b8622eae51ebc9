/*
 * Links the chart's picker and dialog factories to the widgets of this module.
 * installIndicatorSeams hands over two entry functions, and the chart reaches the rest through
 * them. A dialog request is matched by its row key to a dialog class and a record class, the
 * record is cast to that class, and the new dialog is pushed in a popup panel over the request's
 * context. A null at one of these steps ends the path with no panel shown.
 */
#include "app/indicators/indicatorseams.h"

#include "app/indicators/configdialogs.h"
#include "app/indicators/indicatorpoppanel.h"
#include "uikit/widgets/popuppanel.h"

namespace app::indicators {

namespace {

// Pairs one dialog class with the one record class it can edit, so the key table below stays a
// list of type pairs.
template <class Dialog, class Mo>
QWidget* seamDialogOf(const chart::IndicatorDialogRequest& request)
{
    // The pointer form of the cast gives null for an empty record as well as for a record of
    // another class, so neither case throws.
    const auto* record = dynamic_cast<const Mo*>(request.record.get());
    if (!record)
        return nullptr;
    // Copied out because the lambda runs when the user confirms, long after the request reference
    // may have ended.
    auto confirm = request.confirm;
    return new Dialog(*record, [confirm](const Mo& edited) {
        if (confirm)
            confirm(edited);
    });
}

} // namespace

QWidget* buildIndicatorDialog(const chart::IndicatorDialogRequest& request)
{
    using namespace candlegraph;
    const QString& key = request.row.key;
    // Key and record must agree: "macdConfig" with a KdjConfigMo record gives null, not a KDJ
    // dialog.
    if (key == QLatin1String("maConfig"))
        return seamDialogOf<MaConfigDialog, MaConfigMo>(request);
    if (key == QLatin1String("bollConfig"))
        return seamDialogOf<BollConfigDialog, BollConfigMo>(request);
    if (key == QLatin1String("smcConfig"))
        return seamDialogOf<SmcConfigDialog, SmcConfigMo>(request);
    if (key == QLatin1String("astConfig"))
        return seamDialogOf<AstConfigDialog, AstConfigMo>(request);
    if (key == QLatin1String("fbrConfig"))
        return seamDialogOf<FbrConfigDialog, FbrConfigMo>(request);
    if (key == QLatin1String("vpConfig"))
        return seamDialogOf<VpConfigDialog, VpConfigMo>(request);
    if (key == QLatin1String("pinBarConfig"))
        return seamDialogOf<PinBarConfigDialog, PinBarConfigMo>(request);
    if (key == QLatin1String("pglConfig"))
        return seamDialogOf<PglConfigDialog, PglConfigMo>(request);
    if (key == QLatin1String("epiConfig"))
        return seamDialogOf<EpiConfigDialog, EpiConfigMo>(request);
    if (key == QLatin1String("macdConfig"))
        return seamDialogOf<MacdConfigDialog, MacdConfigMo>(request);
    if (key == QLatin1String("kdjConfig"))
        return seamDialogOf<KdjConfigDialog, KdjConfigMo>(request);
    if (key == QLatin1String("rsiConfig"))
        return seamDialogOf<RsiConfigDialog, RsiConfigMo>(request);
    if (key == QLatin1String("atrConfig"))
        return seamDialogOf<AtrConfigDialog, AtrConfigMo>(request);
    if (key == QLatin1String("aiVpcConfig"))
        return seamDialogOf<AiVpcConfigDialog, AiVpcConfigMo>(request);
    if (key == QLatin1String("aiTrendConfig"))
        return seamDialogOf<AiTrendConfigDialog, AiTrendConfigMo>(request);
    if (key == QLatin1String("aiFibonacciConfig"))
        return seamDialogOf<AiFibonacciConfigDialog, AiFibonacciConfigMo>(request);
    return nullptr;
}

CommonPopupPanel* openIndicatorDialog(const chart::IndicatorDialogRequest& request)
{
    // Tested before the dialog is built, so that nothing has to be freed on this path.
    if (!request.context)
        return nullptr;
    QWidget* dialog = buildIndicatorDialog(request);
    if (!dialog)
        return nullptr;
    CommonPopupPanel::Options o;
    o.title = request.row.title;
    o.fWidth = request.width;
    CommonPopupPanel* panel = CommonPopupPanel::push(request.context, dialog, o);
    // The dialog was built without a parent, so after a failed push it must be deleted here or it
    // would leak.
    if (!panel)
        delete dialog;
    return panel;
}

QWidget* buildIndicatorPicker(const chart::IndicatorPickerRequest& request, QWidget* parent)
{
    return new IndicatorPopPanel(request.codeWithEx, request.showVipIndicator, request.onPrimaryChanged,
                                 request.onSecondaryChanged, request.onSetting, parent);
}

void installIndicatorSeams()
{
    chart::IndicatorPickerFactory::instance().setBuilder(&buildIndicatorPicker);
    // The opener returns nothing to the chart, so a request that yields no panel passes silently.
    chart::IndicatorDialogFactory::instance().setOpener(
        [](const chart::IndicatorDialogRequest& request) { (void)openIndicatorDialog(request); });
}

} // namespace app::indicators
