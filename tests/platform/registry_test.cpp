/*
 * Exercises the registry kept in a JSON file: typed values, names matched without case, removal,
 * file permissions, and recovery from damaged files. Tests often write through one object and read
 * through another on the same path, so that the file itself is checked. The last two tests work as
 * a pair: one starts this same program again as a child process, and both write to one key at the
 * same time.
 */
#include "platform/desktop/jsonfileregistry.h"

#include "testenv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

using platform::RegValue;
using platform::desktop::JsonFileRegistry;

namespace {

const QString kKey = QStringLiteral("Software\\Orvanta\\Shared");
// Used by parent and child alike. The parent checks the child's values up to this same number.
constexpr int kWritesPerProcess = 40;

// Spelled out by hand, so the default path is compared with a fixed expectation. It depends on
// dirs, which must still be alive when the path is used.
QString filePath(const testkit::ScopedTestDirs& dirs)
{
    return dirs.root() + QStringLiteral("/config/orvanta/registry.json");
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, the same as one with no content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates no folders, so the one in path must exist. A failed ASSERT here leaves only this helper;
// the calling test carries on. The file is closed when f goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST(JsonFileRegistry, DefaultFileIsInTheUserConfigFolder)
{
    testkit::ScopedTestDirs dirs;
    // ScopedTestDirs has to come first, as the default path is expected inside its folders.
    EXPECT_EQ(JsonFileRegistry::defaultFilePath(), filePath(dirs));
}

TEST(JsonFileRegistry, StoresTypedValuesAndMatchesNamesWithoutCase)
{
    testkit::ScopedTestDirs dirs;
    JsonFileRegistry reg(filePath(dirs));
    ASSERT_TRUE(reg.setValue(QStringLiteral("Control Panel\\Desktop"), QStringLiteral("Wallpaper"),
                             RegValue::string(QStringLiteral("/pics/墙纸.png"))));
    // The largest DWORD, 4294967295, which would come back as -1 from a signed 32-bit number.
    ASSERT_TRUE(reg.setValue(kKey, QStringLiteral("Count"), RegValue::dword(0xffffffffu)));
    // Needs more than 32 bits: cut down to a DWORD it would be 0.
    ASSERT_TRUE(reg.setValue(kKey, QStringLiteral("Big"), RegValue::qword(1ULL << 40)));
    ASSERT_TRUE(reg.setValue(kKey, QStringLiteral("Blob"), RegValue::binary(QByteArray("\0\1\2", 3))));

    JsonFileRegistry other(filePath(dirs)); // a fresh reader sees the file, not a cache
    EXPECT_EQ(other.stringValue(QStringLiteral("control panel\\DESKTOP\\"), QStringLiteral("wallpaper")),
              QStringLiteral("/pics/墙纸.png"));
    EXPECT_EQ(other.dwordValue(kKey, QStringLiteral("count")), 0xffffffffu);
    EXPECT_EQ(other.value(kKey, QStringLiteral("Big")), RegValue::qword(1ULL << 40));
    EXPECT_EQ(other.value(kKey, QStringLiteral("Blob")), RegValue::binary(QByteArray("\0\1\2", 3)));
    EXPECT_FALSE(other.dwordValue(kKey, QStringLiteral("Big"))) << "a QWORD is not read as a DWORD";

    // Writing an existing name keeps its spelling and replaces the value.
    ASSERT_TRUE(other.setValue(kKey, QStringLiteral("COUNT"), RegValue::dword(3)));
    // The names come back in the order they were first written, with COUNT having replaced the
    // value under the old spelling Count. The change was made through other, so reg also has to
    // look at the file again.
    EXPECT_EQ(reg.valueNames(kKey), (QStringList{"Count", "Big", "Blob"}));
    EXPECT_EQ(reg.dwordValue(kKey, QStringLiteral("Count")), 3u);
}

TEST(JsonFileRegistry, RemovesValuesAndWholeSubtrees)
{
    testkit::ScopedTestDirs dirs;
    JsonFileRegistry reg(filePath(dirs));
    reg.setValue(QStringLiteral("A\\B"), QStringLiteral("x"), RegValue::dword(1));
    reg.setValue(QStringLiteral("A\\B\\C"), QStringLiteral("y"), RegValue::dword(2));
    // Shares its first letters with A\B but is not below it, so removing A\B must not touch it.
    reg.setValue(QStringLiteral("A\\BC"), QStringLiteral("z"), RegValue::dword(3));

    EXPECT_TRUE(reg.removeValue(QStringLiteral("A\\B"), QStringLiteral("X")));
    EXPECT_FALSE(reg.value(QStringLiteral("A\\B"), QStringLiteral("x")));
    // A\B has lost its only value by now, yet the call still succeeds and takes A\B\C with it.
    EXPECT_TRUE(reg.removeKey(QStringLiteral("a\\b")));
    EXPECT_FALSE(reg.value(QStringLiteral("A\\B\\C"), QStringLiteral("y")));
    EXPECT_EQ(reg.dwordValue(QStringLiteral("A\\BC"), QStringLiteral("z")), 3u) << "a sibling with a longer name stays";
}

TEST(JsonFileRegistry, FileIsPrivateToTheUser)
{
    testkit::ScopedTestDirs dirs;
    JsonFileRegistry reg(filePath(dirs));
    reg.setValue(kKey, QStringLiteral("v"), RegValue::dword(1));
    // The other bits are left alone; only reading by group and others is ruled out.
    EXPECT_EQ(QFile::permissions(filePath(dirs)) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

// A writer that died half-way leaves a partial temporary file; the stored file must stay
// readable and the next write must go through.
TEST(JsonFileRegistry, TornWriteLeavesTheOldFileReadable)
{
    testkit::ScopedTestDirs dirs;
    const QString path = filePath(dirs);
    JsonFileRegistry reg(path);
    ASSERT_TRUE(reg.setValue(kKey, QStringLiteral("kept"), RegValue::string(QStringLiteral("old"))));
    const QByteArray before = readFile(path);
    // Half of the real content under the temporary name. The stored file is untouched, as after a
    // writer that stopped before putting its new file in place.
    writeFile(path + QStringLiteral(".tmp"), before.left(before.size() / 2));

    EXPECT_EQ(JsonFileRegistry(path).stringValue(kKey, QStringLiteral("kept")), QStringLiteral("old"));
    ASSERT_TRUE(reg.setValue(kKey, QStringLiteral("next"), RegValue::dword(7)));
    EXPECT_EQ(reg.stringValue(kKey, QStringLiteral("kept")), QStringLiteral("old"));
    EXPECT_EQ(reg.dwordValue(kKey, QStringLiteral("next")), 7u);
    // The next write must get past the leftover and not leave it lying there.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
}

TEST(JsonFileRegistry, UnreadableFileIsKeptAsideBeforeItIsReplaced)
{
    testkit::ScopedTestDirs dirs;
    const QString path = filePath(dirs);
    // No setValue has run yet to create the folder, and writeFile would fail without it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Valid JSON up to the point where it breaks off, so it cannot be parsed.
    writeFile(path, QByteArrayLiteral("{\"version\":1,\"keys\":{\"A\":{\"v\":{\"type\""));

    JsonFileRegistry reg(path);
    // Reading a broken file finds no value and is not an error. The file is moved aside by the
    // write that follows.
    EXPECT_FALSE(reg.value(QStringLiteral("A"), QStringLiteral("v")));
    ASSERT_TRUE(reg.setValue(kKey, QStringLiteral("v"), RegValue::dword(1)));
    // The end of the kept name is not fixed, so it is looked up by pattern. There must be exactly
    // one copy, holding the old bytes.
    const QStringList kept = QDir(QFileInfo(path).absolutePath())
                                 .entryList({QStringLiteral("registry.json.bad-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(readFile(QFileInfo(path).absolutePath() + QLatin1Char('/') + kept.first()).startsWith("{\"version\""));
    EXPECT_EQ(reg.dwordValue(kKey, QStringLiteral("v")), 1u);
}

// Child side of the two-process test: started by the test below with the file and a name
// prefix in the environment; skipped in a normal run.
TEST(JsonFileRegistryChild, WriteFromAnotherProcess)
{
    const QString path = qEnvironmentVariable("ORVANTA_REGISTRY_CHILD_FILE");
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of TwoProcessesWritingOneKeyBothLand";
    JsonFileRegistry reg(path);
    // The parent wrote this before starting us.
    ASSERT_EQ(reg.stringValue(kKey, QStringLiteral("fromParent")), QStringLiteral("hello child"));
    for (int i = 0; i < kWritesPerProcess; ++i)
        ASSERT_TRUE(reg.setValue(kKey, QStringLiteral("child_%1").arg(i), RegValue::dword(quint32(i))));
    // Written last, so finding it tells the parent that the child got through its whole loop.
    ASSERT_TRUE(reg.setValue(kKey, QStringLiteral("fromChild"), RegValue::string(QStringLiteral("hello parent"))));
}

TEST(JsonFileRegistry, TwoProcessesWritingOneKeyBothLand)
{
    testkit::ScopedTestDirs dirs;
    const QString path = filePath(dirs);
    JsonFileRegistry reg(path);
    ASSERT_TRUE(reg.setValue(kKey, QStringLiteral("fromParent"), RegValue::string(QStringLiteral("hello child"))));

    QProcess child;
    // Starts from the parent's environment and adds one variable; a bare one would lose what the
    // program needs to run.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANTA_REGISTRY_CHILD_FILE"), path);
    child.setProcessEnvironment(env);
    // Joins both output streams, so a failure message from the child appears in the parent's
    // output below.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter must match the child test's name exactly.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=JsonFileRegistryChild.WriteFromAnotherProcess")});
    ASSERT_TRUE(child.waitForStarted(10000));
    // Write while the child writes: every change re-reads under the lock, so none is lost.
    for (int i = 0; i < kWritesPerProcess; ++i)
        ASSERT_TRUE(reg.setValue(kKey, QStringLiteral("parent_%1").arg(i), RegValue::dword(quint32(i))));
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    // An exit code of 0 is not enough: it also comes from a filter that matches no test and from a
    // child that skipped because the variable was missing.
    ASSERT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    ASSERT_FALSE(output.contains("SKIPPED")) << output.toStdString();

    // A new object reads the final file: 40 values from each side and the child's greeting must
    // all be there. A write based on an old copy of the file would have wiped out some of the
    // other side's.
    JsonFileRegistry fresh(path);
    for (int i = 0; i < kWritesPerProcess; ++i) {
        EXPECT_EQ(fresh.dwordValue(kKey, QStringLiteral("parent_%1").arg(i)), quint32(i));
        EXPECT_EQ(fresh.dwordValue(kKey, QStringLiteral("child_%1").arg(i)), quint32(i));
    }
    EXPECT_EQ(fresh.stringValue(kKey, QStringLiteral("fromChild")), QStringLiteral("hello parent"));
}
