// Every asset path the sources spell out in full is embedded in the resources, so no control
// falls back to an empty icon because its picture was never added.
#include "testenv.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TEST(AssetPaths, EveryPathNamedInTheSourcesIsEmbedded)
{
    // A quoted path with a file extension; prefixes joined with a name at run time ("…/dark_")
    // and patterns ("%1", "<name>") are not whole paths and are left out.
    static const QRegularExpression quoted(
        QStringLiteral("\"(?::/)?((?:assets|packages)/[^\"%<>*\\s]+\\.(?:svg|png|gif|jpg|ogg|json|zip|csv|txt))\""));
    const QString srcDir = testkit::fixturePath(QStringLiteral("../src"));
    QStringList missing;
    int named = 0;
    QDirIterator it(srcDir, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            for (const QRegularExpressionMatch& m : quoted.globalMatch(lines[i])) {
                ++named;
                QString path = m.captured(1);
                // Chart package keys are read below the assets folder.
                if (path.startsWith(QLatin1String("packages/")))
                    path.prepend(QStringLiteral("assets/"));
                if (!QFile::exists(QStringLiteral(":/") + path))
                    missing << QStringLiteral("%1:%2 %3").arg(QDir(srcDir).relativeFilePath(f.fileName())).arg(i + 1).arg(path);
            }
        }
    }
    EXPECT_GT(named, 150) << "the scan found too few paths to mean anything";
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
}

} // namespace
