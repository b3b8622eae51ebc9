/*
 * Builds the registry rows of a URL scheme and the reg argument lists that write and check them,
 * only assembling strings and starting no process.
 */
#include "platform/native/schemerows.h"

namespace native {

std::u16string schemeCommandData(std::u16string_view exePath)
{
    // The quotes keep a path with spaces in one piece: C:\a.exe gives "C:\\a.exe" "%1".
    std::u16string data = u"\"";
    for (char16_t c : exePath) {
        data += c;
        if (c == u'\\')
            data += u'\\';
    }
    data += u"\" \"%1\"";
    return data;
}

std::vector<SchemeRow> schemeRows(std::u16string_view exePath)
{
    const std::u16string base = kSchemeKey;
    return {{base, {}, u"URL:quviodesktop Protocol"},
            {base, u"URL Protocol", {}},
            {base + u"\\shell\\open\\command", {}, schemeCommandData(exePath)}};
}

std::vector<std::u16string> regAddArguments(const SchemeRow& row)
{
    std::vector<std::u16string> args{u"add", row.key};
    // An empty name picks /ve, so no name argument follows.
    if (row.name.empty()) {
        args.push_back(u"/ve");
    } else {
        args.push_back(u"/v");
        args.push_back(row.name);
    }
    for (const char16_t* a : {u"/t", u"REG_SZ", u"/d"})
        args.emplace_back(a);
    args.push_back(row.data);
    // Without /f, reg would stop to ask before overwriting.
    args.push_back(u"/f");
    return args;
}

std::vector<std::u16string> regQueryArguments()
{
    return {u"query", kSchemeKey, u"/v", u"URL Protocol"};
}

} // namespace native
