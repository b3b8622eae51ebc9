/*
 * Points the process at a temporary folder and a null log before any input runs, then writes the
 * target's seeds() out as corpus files on request.
 */
#include "fuzzsupport.h"

#include "corekit/apppaths.h"
#include "corekit/logutils.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace fuzzsupport {

void start(int* argc, char*** argv)
{
    // Both are static because they must outlive start(): destroying the QTemporaryDir removes the
    // folder the overrides below point into.
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir dir;
    corekit::AppPaths::setSupportDirOverride(dir.path() + QStringLiteral("/support"));
    corekit::AppPaths::setCacheDirOverride(dir.path() + QStringLiteral("/cache"));
    corekit::LogUtils::init();
    const QString log = corekit::LogUtils::currentFilePath();
    // The path must be free first, as QFile::link does not replace an existing file.
    QFile::remove(log);
    QFile::link(QStringLiteral("/dev/null"), log);

    const QString out = qEnvironmentVariable("ORVANTA_FUZZ_WRITE_SEEDS");
    if (out.isEmpty())
        return;
    QDir().mkpath(out);
    for (const QByteArray& seed : seeds()) {
        // Named by content, as libFuzzer names its own units.
        QFile f(out + QLatin1Char('/') + QString::fromLatin1(QCryptographicHash::hash(seed, QCryptographicHash::Sha1).toHex()));
        if (f.open(QIODevice::WriteOnly))
            f.write(seed);
    }
}

void drainLog() { corekit::LogUtils::flush(); }

} // namespace fuzzsupport
