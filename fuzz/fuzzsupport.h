#pragma once

// What every fuzz target shares: the libFuzzer entry points, the process set-up (an
// application object, private folders, a log that goes nowhere) and the built-in seeds.
// The same sources build as libFuzzer programs (-DORVANTA_FUZZ=ON) or as plain programs
// that replay their corpus (replaymain.cpp), which ctest runs.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzzsupport {

// Seeds each target builds in code, in the shapes the tests under tests/ use.
std::vector<QByteArray> seeds();

// Application object, private support and cache folders, and a log file that is /dev/null,
// so millions of runs neither grow memory nor fill the disk. Then, when
// ORVANTA_FUZZ_WRITE_SEEDS names a folder, writes seeds() there (scripts/fuzz does it).
void start(int* argc, char*** argv);

// Writes out the log lines of the last runs (to /dev/null); call now and then.
void drainLog();

} // namespace fuzzsupport
