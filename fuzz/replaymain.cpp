// The plain build of a fuzz target: runs the built-in seeds, then every file named on the
// command line (folders are read recursively), once each. A crash or an abort fails ctest.
#include "fuzzsupport.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {

void runOne(const QByteArray& bytes)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    int runs = 0;
    for (const QByteArray& seed : fuzzsupport::seeds()) {
        runOne(seed);
        ++runs;
    }
    for (int i = 1; i < argc; ++i) {
        const QString arg = QFile::decodeName(argv[i]);
        QStringList files;
        if (QFileInfo(arg).isDir()) {
            QDirIterator it(arg, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
            files.sort();
        } else {
            files << arg;
        }
        for (const QString& path : files) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 2;
            }
            runOne(f.readAll());
            ++runs;
        }
    }
    fuzzsupport::drainLog();
    std::printf("replayed %d inputs\n", runs);
    std::fflush(nullptr);
    // The verdict is in. The targets' static owners (the news engine with requests still in
    // flight, the function-static application object) would otherwise be torn down in an
    // order no real run has, after main.
    std::_Exit(0);
}
