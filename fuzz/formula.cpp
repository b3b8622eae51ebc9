// The formula language through its public entry only: a script compiled and run over a
// dozen bars with two parameters. A script error is a result (false and a message); a
// crash, a hang or a sanitizer report is a finding.
#include "fuzzsupport.h"

#include "formulakit/formulacompiler.h"

#include <cstdlib>

namespace {

std::vector<formulakit::HistoryData> bars()
{
    std::vector<formulakit::HistoryData> out;
    for (size_t i = 0; i < 12; ++i) {
        const double base = 10 + double(i % 7) * 0.5;
        out.emplace_back(base + 0.2, base + 1, base - 1, base, 100, 1704418200 + qint64(i) * 300, qint64(i + 1));
    }
    return out;
}

} // namespace

std::vector<QByteArray> fuzzsupport::seeds()
{
    // The case files under tests/formulakit/cases are the rest of the seeds (scripts/fuzz
    // and the replay test pass that folder).
    return {"X:MA(C,5);", "A:=REF(C,1);B:IF(C>A,1,0);", "DRAWTEXT(C>O,H,'up');", "M:MA(CLOSE,20);"};
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<formulakit::HistoryData> kBars = bars();
    static const ordered_json kArgs = ordered_json::parse(R"([{"Name":"N","Value":3},{"Name":"X","Value":1.5}])");
    const QString script = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    formulakit::FormulaOption option = formulakit::FormulaOption::fromHistoryData(
        kBars, 2, 5, QStringLiteral("600000.SH"), kArgs);
    QString error;
    const bool ok = formulakit::FormulaCompiler::execute(
        script, option, [&error](const QString& message, formulakit::FormulaOption&, const ordered_json&) { error = message; },
        [](const QString&) {}, [](const ordered_json&, formulakit::FormulaOption&) {});
    // A failed run says why; a finished one leaves the option idle.
    if (!ok && error.isEmpty())
        std::abort();
    return 0;
}
