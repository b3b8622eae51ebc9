// Language tests as files: cases/<feature>/<case>.txt, a script with directive lines:
//   // args: <json list of {"Name","Value"}>     // bars: none
//   // expect: <json pointer or #> <json>        (exact, integers and reals apart)
//   // expect-count: <n>                         // expect-error: <message>
//   // expect-position: <json>                   // expect-period-requests: <n>
#include "fixture.h"
#include "testenv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

using namespace formulakit;

namespace {

// Runs while the tests are being registered, before any test body. Directory order is not fixed,
// so the paths are sorted to keep the case order stable, and they are kept relative because the
// test names are made from them.
std::vector<std::string> caseFiles()
{
    std::vector<std::string> files;
    const QString dir = testkit::fixturePath(QStringLiteral("formulakit/cases"));
    QDirIterator it(dir, {QStringLiteral("*.txt")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files.push_back(QDir(dir).relativeFilePath(it.next()).toStdString());
    std::sort(files.begin(), files.end());
    return files;
}

class FormulaCase : public ::testing::TestWithParam<std::string> {};

// The directives are ordinary comments of the script language, so the text is scanned for them
// here and then run whole, directive lines included. Positions in error messages therefore count
// those lines too.
TEST_P(FormulaCase, Runs)
{
    testkit::ScopedTimeZone tz("Asia/Shanghai");
    QFile f(testkit::fixturePath(QStringLiteral("formulakit/cases/") + QString::fromStdString(GetParam())));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(f.readAll());

    ordered_json args = ordered_json::array();
    bool noBars = false;
    // The line number is kept only for the failure message, to lead back to the directive in the
    // case file.
    struct Expect { std::string pointer; ordered_json value; int line; };
    std::vector<Expect> expects;
    std::optional<QString> error;
    std::optional<ordered_json> position;
    std::optional<int> count, periodRequests;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        auto after = [&line](const char* tag) { return line.mid(qsizetype(strlen(tag))).trimmed(); };
        auto json = [](const QString& s) { return ordered_json::parse(s.toStdString()); };
        // Each tag includes its colon, so "// expect:" does not match "// expect-count:" and the
        // order of these branches does not matter.
        if (line.startsWith(QLatin1String("// args:"))) args = json(after("// args:"));
        else if (line.startsWith(QLatin1String("// bars: none"))) noBars = true;
        else if (line.startsWith(QLatin1String("// expect-count:"))) count = after("// expect-count:").toInt();
        else if (line.startsWith(QLatin1String("// expect-error:"))) error = after("// expect-error:");
        else if (line.startsWith(QLatin1String("// expect-position:"))) position = json(after("// expect-position:"));
        else if (line.startsWith(QLatin1String("// expect-period-requests:")))
            periodRequests = after("// expect-period-requests:").toInt();
        else if (line.startsWith(QLatin1String("// expect:"))) {
            const QString rest = after("// expect:");
            // The first space ends the pointer and the rest is JSON, which may hold spaces itself:
            // "/0/Data/1 10.5" gives the pointer /0/Data/1 and the value 10.5. Without a space
            // indexOf() gives -1 and the case stops.
            const qsizetype sp = rest.indexOf(QLatin1Char(' '));
            ASSERT_GT(sp, 0) << "bad expect line " << n + 1;
            expects.push_back({rest.left(sp).toStdString(), json(rest.mid(sp + 1)), n + 1});
        }
    }

    const test::RunResult r = test::run(script, noBars ? std::vector<HistoryData>{} : test::sixBars(), args);
    // Checked for failing scripts as well, before the two paths part.
    EXPECT_EQ(r.statusAfter, 0);
    // An expected error settles the case: count, period requests and pointer lines are not looked
    // at, and a position is compared only here.
    if (error) {
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error.toStdString(), error->toStdString());
        if (position) {
            EXPECT_EQ(r.position.dump(), position->dump());
        }
        return;
    }
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    if (count) {
        EXPECT_EQ(int(r.outputs.size()), *count) << r.outputs.dump();
    }
    if (periodRequests) {
        EXPECT_EQ(r.periodRequests, *periodRequests);
    }
    for (const Expect& e : expects) {
        // at() would throw on a pointer that leads nowhere, so such a pointer yields a marker text
        // that shows up in the mismatch.
        const ordered_json actual =
            e.pointer == "#" ? r.outputs
            : r.outputs.contains(ordered_json::json_pointer(e.pointer)) ? r.outputs.at(ordered_json::json_pointer(e.pointer))
                                                                         : ordered_json("<missing>");
        // The dumps are compared because JSON equality takes 1 and 1.0 as the same number.
        EXPECT_EQ(actual.dump(), e.value.dump()) << "line " << e.line << " pointer " << e.pointer;
    }
}

// Cuts the four characters of ".txt" and replaces what googletest does not allow in a name:
// "ma/short-run.txt" becomes ma_short_run. Test names must be unique, so two paths may not differ
// in punctuation alone.
std::string caseName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string s = info.param.substr(0, info.param.size() - 4);
    for (char& c : s)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(Cases, FormulaCase, ::testing::ValuesIn(caseFiles()), caseName);

} // namespace
