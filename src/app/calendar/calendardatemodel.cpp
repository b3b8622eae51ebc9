#include "app/calendar/calendardatemodel.h"

#include "corekit/jsonfields.h"

namespace app {

namespace {
ordered_json optText(const std::optional<QString>& v)
{
    return v ? ordered_json(corekit::toStd(*v)) : ordered_json(nullptr);
}
} // namespace

ordered_json CalendarDateModel::toJson() const
{
    ordered_json j = ordered_json::object();
    j["iDataId"] = iDataId;
    j["iStarNum"] = iStarNum;
    j["iPubState"] = corekit::toStd(calendarPublicStateText(iPubState));
    j["strPer"] = optText(strPer);
    j["strExpected"] = optText(strExpected);
    j["strPub"] = optText(strPub);
    j["strFlagUrl"] = optText(strFlagUrl);
    j["fActual"] = fActual;
    j["strConsensus"] = optText(strConsensus);
    j["strPrevious"] = optText(strPrevious);
    j["iAffect"] = iAffect;
    j["tdTime"] = corekit::toStd(tdTime.toString(Qt::ISODateWithMs));
    if (showAffect)
        j["show_affect"] = *showAffect;
    return j;
}

CalendarDateModel CalendarDateModel::fromJson(const ordered_json& j)
{
    using namespace corekit::jsonfield;
    CalendarDateModel c;
    const std::optional<QString> td = textFormOf(j, "tdTime");
    c.tdTime = td ? QDateTime::fromString(*td, Qt::ISODateWithMs) : QDateTime();
    if (!c.tdTime.isValid())
        return c;
    const QString state = textFormOf(j, "iPubState").value_or(QString());
    c.iPubState = state.section(u'.', -1) == QLatin1String("Public") ? CalendarPublicState::Public
                                                                     : CalendarPublicState::Unpublic;
    c.iDataId = truncatedInt(j, "iDataId").value_or(0);
    c.iStarNum = truncatedInt(j, "iStarNum").value_or(0);
    c.iAffect = truncatedInt(j, "iAffect").value_or(-1);
    if (const std::optional<double> actual = strictNumber(j, "fActual"))
        c.fActual = *actual;
    c.strPer = textFormOf(j, "strPer");
    c.strExpected = textFormOf(j, "strExpected");
    c.strPub = textFormOf(j, "strPub");
    c.strFlagUrl = textFormOf(j, "strFlagUrl");
    c.strConsensus = textFormOf(j, "strConsensus");
    c.strPrevious = textFormOf(j, "strPrevious");
    c.showAffect = truncatedInt(j, "show_affect");
    return c;
}

} // namespace app
