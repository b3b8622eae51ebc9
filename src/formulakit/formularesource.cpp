/*
 * Holds the fixed icon and colour tables of the language and the lookups on them. Icon ids count
 * from 1, and iconSymbol() and iconColor() index the same table, so a symbol and its colour stay
 * paired. colorVarToRGB() tries the fixed names first, then six hex digits after a COLOR or RGBX
 * prefix, and ends with red for other names.
 */
#include "formularesource.h"

#include <QHash>

#include <algorithm>
#include <cctype>

namespace formulakit {

namespace {
// The symbol is UTF-32 text rather than one character, since some entries have two, such as B with
// an arrow. The colour points at a string literal and is not owned.
struct Icon {
    std::u32string symbol;
    const char* color;
};

// The position is the id: the first entry is id 1. Inserting or reordering entries changes what
// existing ids draw, so new ones belong at the end. A symbol is no key, as U+2600 appears twice
// with different colours.
const std::vector<Icon>& iconTable()
{
    static const std::vector<Icon> table = {
        {U"\u2191", "rgb(243,28,15)"},   {U"\u2193", "rgb(87,247,41)"},    {U"\U0001F62E", "rgb(237,153,0)"},
        {U"\U0001F61F", "rgb(237,153,0)"}, {U"\U0001F600", "rgb(237,153,0)"}, {U"\U0001F615", "rgb(140,57,208)"},
        {U"B\u2191", "rgb(246,135,37)"}, {U"S\u2193", "rgb(85,231,56)"},   {U"\U0001F4B0", "rgb(227,61,41)"},
        {U"\U0001F44D", "rgb(216,78,48)"}, {U"\U0001F6A9", "rgb(249,187,0)"}, {U"\U0001F91E", "rgb(249,187,0)"},
        {U"\u272A", "rgb(216,42,0)"},    {U"\u2299", "rgb(58,90,236)"},    {U"\U0001F3C3", "rgb(227,149,0)"},
        {U"\U0001F34F", "rgb(208,82,78)"}, {U"\U0001F965", "rgb(234,114,26)"}, {U"\u2600", "rgb(116,25,255)"},
        {U"\u2615", "rgb(102,9,11)"},    {U"\U0001F4F1", "rgb(127,125,137)"}, {U"\U0001F3E0", "rgb(110,188,255)"},
        {U"\U0001F637", "rgb(238,79,51)"}, {U"\u2580", "rgb(244,71,0)"},    {U"\u2584", "rgb(102,183,248)"},
        {U"\U0001F426", "rgb(234,88,231)"}, {U"\U0001F424", "rgb(242,171,0)"}, {U"\U0001F981", "rgb(87,247,168)"},
        {U"\u21D1", "rgb(97,204,113)"},  {U"\u21D3", "rgb(84,115,193)"},   {U"X", "rgb(141,51,255)"},
        {U"\u25B2", "rgb(200,126,24)"},  {U"\u25BC", "rgb(195,41,32)"},    {U"\u25AC", "rgb(215,85,194)"},
        {U"\u29BF", "rgb(250,222,105)"}, {U"?", "rgb(112,249,224)"},       {U"\U0001F50D", "rgb(217,107,98)"},
        {U"\U0001F4C1", "rgb(114,231,17)"}, {U"\u270C", "rgb(238,31,25)"},  {U"\u2708", "rgb(92,247,113)"},
        {U"\u223C", "rgb(175,175,175)"}, {U"\u2714", "rgb(252,228,23)"},   {U"\u2316", "rgb(88,195,235)"},
        {U"\u2640", "rgb(55,74,94)"},    {U"\u2642", "rgb(248,175,33)"},   {U"\u266A", "rgb(194,180,112)"},
        {U"\u2601", "rgb(50,153,28)"},   {U"\u2600", "rgb(17,65,152)"},    {U"\u2668", "rgb(194,55,26)"},
        {U"\u2746", "rgb(243,0,0)"},     {U"\U0001F528", "rgb(243,0,0)"},  {U"\U0001F93A", "rgb(243,0,0)"},
        {U"\U0001F33C", "rgb(243,0,0)"}, {U"\u2190", "rgb(243,0,0)"},      {U"\u2192", "rgb(243,0,0)"},
    };
    return table;
}

// Characters above U+FFFF become surrogate pairs, so a single icon can have a QString size of 2.
QString fromU32(const std::u32string& s) { return QString::fromUcs4(s.data(), qsizetype(s.size())); }
} // namespace

QString FormulaResource::iconSymbol(qint64 id)
{
    const auto& table = iconTable();
    // The range is checked before the cast, because id 0 would turn into a huge index at id - 1.
    if (id < 1 || id > qint64(table.size())) return QString::fromUcs4(U"\U0001F6A9", 1);
    return fromU32(table[size_t(id - 1)].symbol);
}

QString FormulaResource::iconColor(qint64 id)
{
    const auto& table = iconTable();
    // An unknown id gets no colour, although iconSymbol() answers it with the same flag that id 11
    // has in the table.
    if (id < 1 || id > qint64(table.size())) return {};
    return QString::fromLatin1(table[size_t(id - 1)].color);
}

bool FormulaResource::isCustomVariant(const QString&) { return false; }

QString colorVarToRGB(const QString& name)
{
    static const QHash<QString, QString> names = {
        {"COLORBLACK", "rgb(0,0,0)"},          {"COLORBLUE", "rgb(0,0,255)"},
        {"COLORGREEN", "rgb(0,255,0)"},        {"COLORCYAN", "rgb(0,255,198)"},
        {"COLORRED", "rgb(255,0,0)"},          {"COLORMAGENTA", "rgb(255,0,222)"},
        {"COLORBROWN", "rgb(149,94,15)"},      {"COLORLIGRAY", "rgb(218,218,218)"},
        {"COLORGRAY", "rgb(133,133,133)"},     {"COLORLIBLUE", "rgb(94,204,255)"},
        {"COLORLIGREEN", "rgb(183,255,190)"},  {"COLORLICYAN", "rgb(154,255,242)"},
        {"COLORLIRED", "rgb(255,172,172)"},    {"COLORLIMAGENTA", "rgb(255,145,241)"},
        {"COLORWHITE", "rgb(255,255,255)"},    {"COLORYELLOW", "rgb(255,198,0)"},
        {"COLORLIGHTGREY", "rgb(218,218,218)"},
    };
    // Must come before the prefix test: the part of COLORYELLOW after the prefix has six
    // characters and would be read as hex digits.
    if (auto it = names.constFind(name); it != names.constEnd()) return it.value();
    // Reads two digits per channel, so FF8000 gives rgb(255,128,0).
    auto hexColor = [](const QString& digits) {
        int parts[3];
        for (int k = 0; k < 3; ++k) {
            const QString pair = digits.mid(k * 2, 2);
            bool ok = std::all_of(pair.begin(), pair.end(), [](QChar c) { return isxdigit(c.unicode()) && c.unicode() < 128; });
            // Both characters must be hex digits before toInt() runs, because toInt() alone also
            // takes a sign and would read "+F" as 15.
            parts[k] = ok ? pair.toInt(&ok, 16) : 0;
            if (!ok) fail(QStringLiteral("For input string: \"") + digits.mid(k * 2, 2) + QStringLiteral("\""));
        }
        return QStringLiteral("rgb(%1,%2,%3)").arg(parts[0]).arg(parts[1]).arg(parts[2]);
    };
    if (name.startsWith(QLatin1String("COLOR"))) {
        const QString rest = name.mid(5);
        // With any other length the name comes back unchanged, so COLORABC stays COLORABC, whereas
        // an RGBX name of the wrong length gives an empty string.
        return rest.size() == 6 ? hexColor(rest) : name;
    }
    if (name.startsWith(QLatin1String("RGBX"))) {
        const QString rest = name.mid(4);
        return rest.size() == 6 ? hexColor(rest) : QString();
    }
    return QStringLiteral("rgb(255,0,0)");
}

} // namespace formulakit
