/*
 * Supplies what the engulfing pattern adds to the shared pattern run: its script, the two
 * arguments that script reads, and the record its marks go into.
 */
#include "candlegraph/algorithm/epialgorithm.h"

#include "candlegraph/holder/configholder.h"

#include "formulakit/builtinformulas.h"

#include <stdexcept>

namespace candlegraph {

EpiAlgorithm::EpiAlgorithm(KLineChartController* c, DataHolder* holder)
    : PatternAlgorithm(c, holder), config(configHolder->epiConfig)
{
}

const QString& EpiAlgorithm::variantScript()
{
    // I3 wants a body clearly larger than the one before and large within the two-bar range VV:
    // with 影线占比 at 60, a VV of 10 and a previous body of 5, a body of 7 passes (6.65 > 5 and 7 >
    // 6). T1 and T2 hold on the second bar of a pair; REFX looks one bar ahead, so T1C and T2C
    // mark the first bar too.
    static const QString s = QStringLiteral(
        "//容错\n"
        "RC:=0;\n"
        "//上下容错\n"
        "FOPEN:=IF(C>O,OPEN-RC,OPEN+RC);\n"
        "FCLOSE:=IF(O>C,CLOSE-RC,CLOSE+RC);\n"
        "\n"
        "VV:=MAX(HIGH, REF(H,1)) - MIN(LOW,REF(L,1));\n"
        "MTR:=MAX(MAX((HIGH-LOW),ABS(REF(CLOSE,1)-HIGH)),ABS(REF(CLOSE,1)-LOW));\n"
        "ATR:=MA(MTR,N);\n"
        "I1:=VV>=ATR;\n"
        "I2:=(REF(L,1)>(L-RC))&&((H+RC)>REF(H,1));\n"
        "BODY:=ABS(OPEN-CLOSE);\n"
        "BODY1:=ABS(REF(O,1)-REF(C,1));\n"
        "I3:=((BODY * 0.95) > BODY1) && (BODY > (VV * 影线占比 / 100));\n"
        "//两种情况\n"
        "GREENRED:=(C>O)&&(REF(C,1)<REF(O,1));\n"
        "REDGREEN:=(C<O)&&(REF(C,1)>REF(O,1));\n"
        "\n"
        "I4:=(FOPEN<=REF(C,1))&&(FCLOSE>=REF(O,1));\n"
        "I5:=(FCLOSE<=REF(O,1))&&(FOPEN>=REF(C,1));\n"
        "T1:=I2&&I1&&I3&&GREENRED&&I4;\n"
        "T2:=I2&&I1&&I3&&REDGREEN&&I5;\n"
        "T1C:=IF(REFX(T1,1),1,T1);\n"
        "T2C:=IF(REFX(T2,1),1,T2);\n"
        "DRAWICON(T1C,L,\"ICO1\"),COLORRED;\n"
        "DRAWICON(T2C,H,\"ICO2\"),DRAWABOVE,COLORGREEN;\n");
    return s;
}

ordered_json EpiAlgorithm::runArguments() const
{
    const ordered_json def = formulakit::epiDefinition();
    // The definition's own script is not run, but a definition without one is broken.
    const auto it = def.find("Script");
    if (it == def.end() || !it->is_string())
        throw std::runtime_error("the engulfing definition has no script");
    // These keys must match the names used in variantScript, which reads N as the averaging length
    // and 影线占比 as a percentage.
    return arguments(def, {{"N", config->n}, {"影线占比", config->shadowLine}});
}

void EpiAlgorithm::store(CandleMo& candle, double top, double bottom) const
{
    putMark(candle, &CandleRecords::epi, top, bottom);
}

} // namespace candlegraph
