/*
 * Builds chart drawing records from formula arguments that are already evaluated, reading the bar
 * count and history through one borrowed pointer. The drawing methods are const and leave nothing
 * behind in the object, so no call prepares state for a later one. Slot position stands for bar
 * position: in FILLRGN, DRAWCHANNEL and DRAWNUMBER_FIX a series condition sets the number of slots
 * by its own length, while a plain number is widened to the symbol's bar count. The static helpers
 * read single items, shorten number texts and extend finished lines in place.
 */
#pragma once

#include "formulasymboldata.h"

namespace formulakit {

// Drawing functions: each turns the evaluated arguments of one call into a drawing
// record {"DrawData", "DrawType", …}; nothing is painted here. Reads past a series' end
// or of the wrong kind fail the run (FormulaFailure).
class FormulaDraw {
public:
    // The pointer is kept, not owned: it must be non-null and the symbol data must outlive this
    // object, because barCount() and bars() go through it on each call.
    explicit FormulaDraw(const FormulaSymbolData* symbolData) : m_symbolData(symbolData) {}

    [[nodiscard]] static bool IsDrawFunction(const QString& name);

    // Lines.
    [[nodiscard]] Value DRAWLINE(const Value& c1, const Value& p1, const Value& c2, const Value& p2, qint64 expand) const;
    [[nodiscard]] Value DRAWLINE1(const Value& c1, const Value& p1, const Value& c2, const Value& p2, qint64 expand) const;
    [[nodiscard]] Value DRAWLINE0(const Value& c1, const Value& p1, const Value& c2, const Value& p2, const Value& color) const;
    [[nodiscard]] Value POLYLINE(const Value& cond, const Value& price) const;
    [[nodiscard]] Value PARTLINE(const List& args) const;
    [[nodiscard]] Value DRAWCOLORLINE(const Value& cond, const Value& data, const Value& color1, const Value& color0) const;
    [[nodiscard]] Value DRAWSL(const Value& cond, const Value& price, const Value& slope, const Value& length,
                               const Value& direct) const;
    [[nodiscard]] Value HORLINE(const Value& cond, const Value& price, const Value& type, const Value& extend) const;
    [[nodiscard]] Value VERTLINE(const Value& cond, const Value& type) const;
    [[nodiscard]] Value STICKLINE(const Value& cond, const Value& p1, const Value& p2, const Value& width,
                                  const Value& type) const;
    [[nodiscard]] Value DRAWOVERLAYLINE(const Value& data, const Value& mainData, const Value& title) const;

    // The offsets may each be a number, used for all bars, or a series read per bar. An empty c1
    // yields an empty map without a "DrawType" key, so a consumer has to allow for that.
    [[nodiscard]] Value DRAWLINE3(const Value& c1, const Value& p1, const Value& off1, const Value& c2, const Value& p2,
                                  const Value& off2, qint64 expand) const;

    // Regions, channels and bands.
    [[nodiscard]] Value DRAWCHANNEL(const Value& cond, const Value& v1, const Value& v2, const Value& borderColor,
                                    const Value& borderWidth, const Value& dots, const Value& areaColor) const;
    // Has no condition: the band's length comes from v1 and v2. An absent value fails the run,
    // while an absent colour is just left out.
    [[nodiscard]] Value DRAWBAND(const Value& v1, const Value& c1, const Value& v2, const Value& c2) const;
    [[nodiscard]] Value FILLRGN(const Value& cond, const Value& v1, const Value& v2) const;
    // args holds two values followed by condition/colour pairs, so the shortest useful call has
    // four entries: value, value, condition, colour.
    [[nodiscard]] Value FILLRGN2(const List& args) const;
    // Takes the same argument layout as FILLRGN2, but a bar without a truthy colour gets no cell
    // here, where FILLRGN2 keeps the cell with an absent colour.
    [[nodiscard]] Value FLOATRGN(const List& args) const;
    // args holds one value followed by condition/colour pairs. top chooses only the record's type
    // name; the cells are built the same way for both.
    [[nodiscard]] Value FILLBGRGN(qint64 top, const List& args) const;
    // args consists of condition/colour pairs from its first entry on, with no value in front.
    [[nodiscard]] Value FILLVERTICALRGN(const List& args) const;
    // Returns a map of "Result" (whether an item was found) and "Data" (the item). The index must
    // not be negative, as only the upper end is checked.
    [[nodiscard]] static Value GetDataByIndex(const Value& v, qsizetype index);

    // Texts and numbers.
    [[nodiscard]] Value SUPERDRAWTEXT(const Value& cond, const Value& price, const Value& text, const Value& direction,
                                      const Value& yOffset) const;
    // x, y and type go into the record's "Position" unread; cond alone decides which bars carry
    // the text.
    [[nodiscard]] Value DRAWTEXT_FIX(const Value& cond, const Value& x, const Value& y, const Value& type,
                                     const Value& text) const;
    [[nodiscard]] Value DRAWNUMBER_FIX(const Value& cond, const Value& x, const Value& y, const Value& type,
                                       const Value& value) const;
    // Expects plain decimal notation: zeros are cut from the end of the text, so an exponent after
    // the decimal point would lose digits.
    [[nodiscard]] static QString RemoveZero(const QString& text);
    [[nodiscard]] Value DRAWTEXT(const Value& cond, const Value& price, const Value& text) const;
    [[nodiscard]] Value DRAWTEXTS(const Value& cond, const Value& price, const Value& texts) const;
    [[nodiscard]] Value DRAWTEXTABS(const Value& x, const Value& y, const Value& text, const QString& type) const;
    [[nodiscard]] Value DRAWNUMBER(const Value& cond, const Value& price, const Value& number) const;
    [[nodiscard]] Value DRAWHORLINE_PRICE(const Value& price, const Value& color) const;
    [[nodiscard]] Value DRAWHORLINE_PRICEANDNUM(const Value& cond, const Value& price, const Value& lineType,
                                                const Value& count) const;
    [[nodiscard]] Value DRAWHORLINE_PRICEANDNUM1(const Value& cond, const Value& price, const Value& lineType,
                                                 const Value& count) const;

    // Icons.
    [[nodiscard]] Value DRAWICON(const Value& cond, const Value& price, const Value& icon) const;
    [[nodiscard]] Value ICON(const Value& position, const Value& icon) const;
    [[nodiscard]] Value TIPICON(const Value& cond, const Value& price, const Value& icon, const Value& text) const;
    [[nodiscard]] static qint64 iconId(const Value& icon);

    // Candles, rectangles, backgrounds, colours.
    [[nodiscard]] Value DRAWKLINE(const Value& high, const Value& open, const Value& low, const Value& close) const;
    [[nodiscard]] Value DRAWKLINE_IF(const Value& cond, const Value& high, const Value& open, const Value& low,
                                     const Value& close) const;
    [[nodiscard]] Value DRAWOVERLAYKLINE(const Value& open, const Value& high, const Value& low, const Value& close) const;
    [[nodiscard]] Value DRAWCOLORKLINE(const Value& cond, const Value& color, const Value& empty) const;
    [[nodiscard]] Value CKLINE(const Value& color, const Value& width, const Value& type, const Value& dots) const;
    [[nodiscard]] Value DRAWRECTS(const Value& cond, const Value& p1, const Value& p2, const Value& count,
                                  const Value& border) const;
    [[nodiscard]] Value DRAWRECTS1(const Value& cond, const Value& length, const Value& border) const;
    [[nodiscard]] Value DRAWRECTREL(const Value& left, const Value& top, const Value& right, const Value& bottom,
                                    const Value& color, const QString& type) const;
    [[nodiscard]] Value DRAWGBK(const Value& cond, const Value& c1, const Value& c2, const Value& angle) const;
    [[nodiscard]] Value DRAWGBK2(const Value& cond, const Value& c1, const Value& c2, const Value& angle) const;
    [[nodiscard]] Value DRAWGBK_DIV(const Value& cond, const Value& c1, const Value& c2, const Value& colorType,
                                    const Value& fillType) const;
    [[nodiscard]] Value BACKGROUND(const List& args) const;
    [[nodiscard]] static Value RGB(const Value& r, const Value& g, const Value& b);
    [[nodiscard]] static Value RGBA(const Value& r, const Value& g, const Value& b, const Value& a);

    // Extends the last line of a slot list through its last two values (never below 0).
    static void CalculateDrawDataExtendLine(List& cells, qint64 bound);
    // Does the same for DRAWLINE3, whose slots are maps: the "value" entries take part in the
    // extension and the "dx" entries stay as they are.
    static void CalculateDrawDataExtendLineDrawLine3(List& cells, qint64 bound);

private:
    // Asked anew on each call instead of being cached, so it follows the symbol data that
    // m_symbolData points to.
    [[nodiscard]] qsizetype barCount() const { return m_symbolData->barCount(); }
    [[nodiscard]] const std::vector<HistoryData>& bars() const { return m_symbolData->chart().data(); }

    const FormulaSymbolData* m_symbolData;
};

} // namespace formulakit
