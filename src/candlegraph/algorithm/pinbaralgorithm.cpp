/*
 * Supplies a pin-bar script of its own, takes the argument list from the built-in definition with
 * the configured values filled in, and stores the marks in the bars' pinBar record slot.
 */
#include "candlegraph/algorithm/pinbaralgorithm.h"

#include "candlegraph/holder/configholder.h"

#include "formulakit/builtinformulas.h"

namespace candlegraph {

PinBarAlgorithm::PinBarAlgorithm(KLineChartController* c, DataHolder* holder)
    : PatternAlgorithm(c, holder), config(configHolder->pinBarConfig)
{
}

const QString& PinBarAlgorithm::variantScript()
{
    // A bar with open 10, close 11, high 15 and low 9.5 has shadows 0.5 and 4 in a range of 5.5.
    // With SHORT 20 and LONG 60 it passes, as 0.5 < 1.1 and 4 > 3.3. Equal shadows draw neither
    // icon.
    static const QString s = QStringLiteral(
        "DOWNSH:=IF(CLOSE>OPEN,OPEN-LOW,CLOSE-LOW);\n"
        "UPSH:=IF(CLOSE>OPEN,HIGH-CLOSE,HIGH-OPEN);\n"
        "GAO:=HIGH-LOW;\n"
        "MTR:=MAX(MAX((HIGH-LOW),ABS(REF(CLOSE,1)-HIGH)),ABS(REF(CLOSE,1)-LOW));\n"
        "ATR:=MA(MTR,N);\n"
        "I1:=GAO>ATR;\n"
        "I2:=MIN(DOWNSH,UPSH)<(GAO*(SHORT/100));\n"
        "I3:=MAX(DOWNSH,UPSH)>(GAO*(LONG/100));\n"
        "I4:=IF(PinBar前一根K线=2,1,IF(PinBar前一根K线=0,REF(CLOSE,1)<REF(OPEN,1),REF(CLOSE,1)>REF(OPEN,1)));\n"
        "I5:=IF(PinBar当前K线=2,1,IF(PinBar当前K线=0,CLOSE<OPEN,CLOSE>OPEN));\n"
        "I6H:=IF(HIGH>REF(HIGH,1),1,0);\n"
        "I6L:=IF(LOW<REF(LOW,1),1,0);\n"
        "DRAWICON(I6H&&I5&&I4&&I1&&I2&&I3&&DOWNSH>=0&&UPSH>=0&&UPSH>DOWNSH,H,\"ICO32\"),DRAWABOVE,COLORGREEN;\n"
        "DRAWICON(I6L&&I5&&I4&&I1&&I2&&I3&&DOWNSH>=0&&UPSH>=0&&UPSH<DOWNSH,L,\"ICO31\"),COLORRED;\n");
    return s;
}

ordered_json PinBarAlgorithm::runArguments() const
{
    // These names must match both the definition's entries and the identifiers used in
    // variantScript().
    return arguments(formulakit::pinbarDefinition(), {{"N", config->n},
                                                      {"SHORT", config->shortValue},
                                                      {"LONG", config->longValue},
                                                      {"PinBar前一根K线", config->previous},
                                                      {"PinBar当前K线", config->current}});
}

void PinBarAlgorithm::store(CandleMo& candle, double top, double bottom) const
{
    putMark(candle, &CandleRecords::pinBar, top, bottom);
}

} // namespace candlegraph
