/*
 * Builds a command line from a program and its arguments, and splits one back into entries. The
 * program name and the arguments follow different rules in both directions: backslashes are plain
 * characters in the program name, but can escape a quote in an argument.
 */
#include "platform/native/commandline.h"

namespace native {
namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

bool needsQuotes(std::u16string_view arg)
{
    // An unquoted empty argument would leave only blanks in the line and vanish in the split.
    if (arg.empty())
        return true;
    for (char16_t c : arg) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'"')
            return true;
    }
    return false;
}

} // namespace

std::u16string quoteArgument(std::u16string_view arg)
{
    if (!needsQuotes(arg))
        return std::u16string(arg);
    std::u16string out = u"\"";
    // Length of the current backslash run, held back because what follows decides whether it is
    // doubled.
    std::size_t backslashes = 0;
    for (char16_t c : arg) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            // Doubles the run and adds one to escape the quote: one backslash before a quote
            // becomes three, which the split reads as one backslash and a literal quote.
            out.append(backslashes * 2 + 1, u'\\');
        } else {
            out.append(backslashes, u'\\');
        }
        backslashes = 0;
        out += c;
    }
    // The closing quote must not be read as escaped.
    out.append(backslashes * 2, u'\\');
    out += u'"';
    return out;
}

std::u16string quoteProgram(std::u16string_view program)
{
    for (char16_t c : program) {
        if (isBlank(c)) {
            std::u16string quoted;
            quoted.reserve(program.size() + 2);
            quoted += u'"';
            quoted += program;
            quoted += u'"';
            return quoted;
        }
    }
    return std::u16string(program);
}

std::u16string buildCommandLine(std::u16string_view program, const std::vector<std::u16string>& arguments)
{
    // An empty program adds nothing, so with arguments the line starts with a blank and splits
    // into an empty first entry.
    std::u16string line = quoteProgram(program);
    for (const auto& arg : arguments) {
        line += u' ';
        line += quoteArgument(arg);
    }
    return line;
}

std::vector<std::u16string> splitCommandLine(std::u16string_view line)
{
    std::vector<std::u16string> out;
    std::size_t i = 0;
    // The program name: up to the closing quote, or the first blank.
    std::u16string program;
    if (i < line.size() && line[i] == u'"') {
        ++i;
        while (i < line.size() && line[i] != u'"')
            program += line[i++];
        // Steps over the closing quote; without one, the name has taken the whole rest of the
        // line.
        if (i < line.size())
            ++i;
    } else {
        while (i < line.size() && !isBlank(line[i]))
            program += line[i++];
    }
    // Added even when empty, so the result has at least one entry and arguments start at index 1.
    out.push_back(program);

    while (true) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i >= line.size())
            break;
        std::u16string arg;
        bool quoted = false;
        // Blanks end the argument only outside quotes.
        while (i < line.size() && (quoted || !isBlank(line[i]))) {
            if (line[i] == u'\\') {
                std::size_t n = 0;
                while (i < line.size() && line[i] == u'\\') {
                    ++n;
                    ++i;
                }
                if (i < line.size() && line[i] == u'"') {
                    // Before a quote, each pair gives one backslash. Three give one and a literal
                    // quote; two give one and leave the quote for the next pass to open or close
                    // quoting.
                    arg.append(n / 2, u'\\');
                    if (n % 2 == 1) {
                        arg += u'"';
                        ++i;
                    }
                } else {
                    arg.append(n, u'\\');
                }
                continue;
            }
            if (line[i] == u'"') {
                // Inside quotes, "" is one literal quote.
                if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                    arg += u'"';
                    i += 2;
                    continue;
                }
                // Quotes switch the mode without ending the argument, so a"b c"d gives the single
                // entry ab cd.
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += line[i++];
        }
        out.push_back(std::move(arg));
    }
    return out;
}

} // namespace native
