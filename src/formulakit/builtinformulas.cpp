/*
 * Builds the definitions of three candle patterns as JSON maps, each joining a constant script
 * with the arguments it reads. The scripts refer to arguments by name, so a name changed in a
 * definition must change in its script too. A choice argument also needs an Enum entry of the same
 * name, whose texts stand in the order of the numbers the script tests.
 */
#include "builtinformulas.h"

namespace formulakit {

namespace {

// The "Type" key is present only on choice arguments; plain numbers go without it.
ordered_json arg(const char* name, int value, bool choice = false)
{
    ordered_json a;
    a["Name"] = name;
    a["Value"] = value;
    if (choice) a["Type"] = 1;
    return a;
}

// RC, 5% of the bar's range, widens the body at both ends before the engulfing test: a rising bar
// from 100 to 110 that opens at 102 counts as opening at 101.5. The body must also exceed 影线占比
// percent of the two-bar range VV: at 50 and a VV of 10, more than 5.
const char* const kEpiScript =
    "//容错\n"
    "RC:=(HIGH-LOW)*0.05;\n"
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
    "DRAWICON(T2C,H,\"ICO2\"),DRAWABOVE,COLORGREEN;\n"
    "\n"
    "\n";

const char* const kPglScript =
    "//升降线\n"
    "MTR:=MAX(MAX((HIGH-LOW),ABS(REF(CLOSE,1)-HIGH)),ABS(REF(CLOSE,1)-LOW));\n"
    "ATR:=MA(MTR,N);\n"
    "GAO:=H-L;\n"
    "I1:=(L>=REF(L,1))&&(REF(H,1)>=H);\n"
    "I2:=GAO>=ATR;\n"
    "I3:=IF(位置==0,I1&&I2,REFX(I1&&I2,1))\n"
    "\n"
    "DRAWHORLINE_PRICEANDNUM(I3,HIGH,0,长度);\n"
    "DRAWHORLINE_PRICEANDNUM(I3,L,0,长度);\n";

// SHORT and LONG are percentages of the bar's range: at 20 and 66, a range of 10 needs one shadow
// under 2 and the other over 6.6. The longer shadow picks the icon's side, above the high or at
// the low.
const char* const kPinbarScript =
    "//升降线\n"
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
    "DRAWICON(I5&&I4&&I1&&I2&&I3&&DOWNSH>=0&&UPSH>=0&&UPSH>DOWNSH,H,\"ICO32\"),DRAWABOVE,COLORGREEN;\n"
    "DRAWICON(I5&&I4&&I1&&I2&&I3&&DOWNSH>=0&&UPSH>=0&&UPSH<DOWNSH,L,\"ICO31\"),COLORRED;\n"
    "\n"
    "\n";

// A text's position is the argument's value: 2 selects the third text, 阴阳均可, for which the PINBAR
// script skips the colour test.
ordered_json choices(const char* name, std::initializer_list<const char*> texts)
{
    ordered_json e;
    e["Name"] = name;
    e["Enum"] = ordered_json::array();
    for (const char* t : texts) e["Enum"].push_back(t);
    return e;
}

} // namespace

ordered_json epiDefinition()
{
    ordered_json d;
    d["Name"] = "EPI";
    d["Description"] = "吞没";
    d["IsMainIndex"] = false;
    d["Args"] = ordered_json::array({arg("N", 14), arg("影线占比", 50)});
    d["Script"] = kEpiScript;
    return d;
}

ordered_json pglDefinition()
{
    ordered_json d;
    d["Name"] = "PGL";
    d["Description"] = "孕线";
    d["IsMainIndex"] = false;
    d["Args"] = ordered_json::array({arg("N", 14), arg("长度", 4), arg("位置", 0, true)});
    d["Enum"] = ordered_json::array({choices("位置", {"子线", "母线"})});
    d["Script"] = kPglScript;
    return d;
}

ordered_json pinbarDefinition()
{
    ordered_json d;
    d["Name"] = "PINBAR";
    d["Description"] = "PINBAR";
    d["IsMainIndex"] = false;
    d["Args"] = ordered_json::array({arg("N", 14), arg("SHORT", 20), arg("LONG", 66), arg("PinBar前一根K线", 2, true),
                                     arg("PinBar当前K线", 2, true)});
    d["Enum"] = ordered_json::array({choices("PinBar前一根K线", {"阴线", "阳线", "阴阳均可"}),
                                     choices("PinBar当前K线", {"阴线", "阳线", "阴阳均可"})});
    d["Script"] = kPinbarScript;
    return d;
}

} // namespace formulakit
