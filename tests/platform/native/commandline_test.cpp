// The argument quoting both builds share: each argument comes back from the split exactly.
#include "platform/native/commandline.h"

#include <gtest/gtest.h>

namespace {

struct QuoteRow {
    const char* name;
    std::u16string arg;
    // The exact text quoteArgument must give. QuotesAndSplitsBack also sends arg through a full
    // line, so a wrong quoting that still splits well is caught here.
    std::u16string quoted;
};

void PrintTo(const QuoteRow& row, std::ostream* os) { *os << row.name; }

class CommandLineQuote : public ::testing::TestWithParam<QuoteRow> {};

TEST_P(CommandLineQuote, QuotesAndSplitsBack)
{
    const QuoteRow& row = GetParam();
    EXPECT_EQ(native::quoteArgument(row.arg), row.quoted);
    // The row's argument stands before a plain one, so a quote left open or a backslash that
    // escapes the closing quote would swallow "next" and change the count of three.
    const auto split = native::splitCommandLine(native::buildCommandLine(u"C:\\Tools\\echo.exe", {row.arg, u"next"}));
    ASSERT_EQ(split.size(), 3u);
    EXPECT_EQ(split[0], u"C:\\Tools\\echo.exe");
    EXPECT_EQ(split[1], row.arg);
    EXPECT_EQ(split[2], u"next");
}

INSTANTIATE_TEST_SUITE_P(Rows, CommandLineQuote, ::testing::Values(
    QuoteRow{"Plain", u"plain", u"plain"},
    QuoteRow{"Blank", u"a b", u"\"a b\""},
    QuoteRow{"Quoted", u"\"quoted\"", u"\"\\\"quoted\\\"\""},
    QuoteRow{"TrailingBackslashBare", u"back\\slash\\", u"back\\slash\\"},
    QuoteRow{"TrailingBackslashQuoted", u"a b\\", u"\"a b\\\\\""},
    QuoteRow{"BackslashBeforeQuote", u"tail\\\"", u"\"tail\\\\\\\"\""},
    QuoteRow{"Empty", u"", u"\"\""},
    QuoteRow{"Percent", u"%1", u"%1"},
    QuoteRow{"ShellSigns", u"&|<>^", u"&|<>^"},
    QuoteRow{"Chinese", u"中文", u"中文"},
    QuoteRow{"Tab", u"a\tb", u"\"a\tb\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, ProgramWithBlankIsQuotedWhole)
{
    const std::u16string line = native::buildCommandLine(u"C:\\Program Files\\Orvanta\\app.exe", {u"x"});
    EXPECT_EQ(line, u"\"C:\\Program Files\\Orvanta\\app.exe\" x");
    const auto split = native::splitCommandLine(line);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[0], u"C:\\Program Files\\Orvanta\\app.exe");
}

TEST(CommandLine, EmptyArgumentsSurviveBetweenOthers)
{
    const std::vector<std::u16string> args{u"", u"", u"x", u""};
    auto split = native::splitCommandLine(native::buildCommandLine(u"p", args));
    // Entry 0 is the program "p", which is not in args.
    split.erase(split.begin());
    EXPECT_EQ(split, args);
}

} // namespace
