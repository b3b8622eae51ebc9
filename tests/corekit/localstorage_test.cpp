/*
 * Checks the settings file from typed reads down to its bytes on disk. JsonFileStore loads one
 * JSON object in init(), answers reads from memory and rewrites the file through a temporary one
 * when a value changes. Keys named as sealed are encrypted on disk with a key file in the same
 * folder and are clear in memory. The tests plant files by hand, open a store, and look at values,
 * bytes, log lines and leftovers; opening a second store on the same folder plays the part of a
 * restart.
 */
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/secretbox.h"
#include "corekittestutil.h"
#include "testenv.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

using namespace corekit;
using corekit_test::ConsoleCapture;
using corekit_test::readAll;
using corekit_test::ScopedClock;
using corekit_test::writeAll;

namespace {

// Handed to the store by open(). A store built without this list, as in the damaged file tests, is
// given no keys to seal.
const QStringList kSealed{QStringLiteral("quvio_token"), QStringLiteral("quvio_session_id")};

mode_t fileMode(const QString& path)
{
    struct stat st {};
    // A missing file gives 0, which cannot equal the 0600 the tests expect, so absence fails the
    // check as well.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    testkit::ScopedTestDirs dirs;
    // Pins the time that goes into the names of set-aside copies: 2024-03-05 09:15:02 becomes the
    // suffix .bad-20240305_091502.
    ScopedClock clock{QDateTime(QDate(2024, 3, 5), QTime(9, 15, 2))};
    // Members are initialised in the order they are declared, so dirs has to come before dir, and
    // dir before path.
    QString dir = dirs.supportDir();
    QString path = dir + QStringLiteral("/local_storage.json");

    // Builds a new store each time and loads from disk, so nothing held in memory by an earlier
    // store can answer for the file.
    std::unique_ptr<JsonFileStore> open()
    {
        auto s = std::make_unique<JsonFileStore>(QStringLiteral("local_storage.json"), QStringLiteral("test: "), kSealed);
        s->init(dir);
        return s;
    }
};

// ---- typed reads ----

enum class Kind { Bool, Int, Double, Text, List, Map };

struct ReadCase {
    const char* name;
    const char* stored; // JSON literal stored under "k"
    Kind kind;
    const char* expected; // JSON literal of the result, "null" for no value
    const char* logLine;  // expected app-log line (empty: none)
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

ordered_json readAs(const JsonFileStore& s, Kind kind)
{
    const QString k = QStringLiteral("k");
    // Folds an optional into JSON, with null for no value, so that one table can hold the expected
    // results of six differently typed getters.
    auto wrap = [](const auto& o) { return o ? ordered_json(*o) : ordered_json(); };
    switch (kind) {
    case Kind::Bool: return wrap(s.getBool(k));
    case Kind::Int: return wrap(s.getInt(k));
    case Kind::Double: return wrap(s.getDouble(k));
    case Kind::Text: {
        // Text takes its own path because a QString has to become a std::string before it can be
        // put into JSON.
        const auto t = s.getString(k);
        return t ? ordered_json(t->toStdString()) : ordered_json();
    }
    case Kind::List: return wrap(s.getList(k));
    case Kind::Map: return wrap(s.getMap(k));
    }
    return {};
}

class TypedReadTest : public SettingsStoreTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(TypedReadTest, ConvertsOrLogsTheMismatch)
{
    const ReadCase& c = GetParam();
    ASSERT_TRUE(writeAll(path, QByteArray("{\"k\":") + c.stored + "}"));
    auto store = open();
    LogUtils::flush();
    // Marks where the log stands after loading. Only what comes behind this mark belongs to the
    // read under test.
    const QString before = LogUtils::pendingText();

    const ordered_json got = readAs(*store, Kind(c.kind));
    const ordered_json expected = ordered_json::parse(c.expected);
    EXPECT_EQ(got, expected) << got.dump();
    // JSON equality treats 14 and 14.0 as the same number, so the comparison above would let a
    // double pass for an int.
    EXPECT_EQ(got.is_number_float(), expected.is_number_float()) << "int and double stay apart";

    const QString logged = LogUtils::pendingText().mid(before.size());
    if (*c.logLine)
        EXPECT_TRUE(logged.contains(QString::fromUtf8(c.logLine))) << logged.toStdString();
    else
        EXPECT_TRUE(logged.isEmpty()) << logged.toStdString();
}

// Numbers convert both ways, and the scalars and the list here can be read as text, but text is
// not parsed back: "14" read as int is a mismatch. Cutting goes toward zero, so -14.7 gives -14
// and not -15. 1e300 is of a convertible kind but does not fit an int, hence the read error line
// instead of the mismatch line.
INSTANTIATE_TEST_SUITE_P(
    Settings, TypedReadTest,
    ::testing::Values(
        ReadCase{"IntAsDouble", "14", Kind::Double, "14.0", ""},
        ReadCase{"DoubleAsIntCutsTowardZero", "14.7", Kind::Int, "14", ""},
        ReadCase{"NegativeDoubleAsInt", "-14.7", Kind::Int, "-14", ""},
        ReadCase{"IntAsText", "14", Kind::Text, "\"14\"", ""},
        ReadCase{"DoubleAsText", "14.5", Kind::Text, "\"14.5\"", ""},
        ReadCase{"BoolAsText", "true", Kind::Text, "\"true\"", ""},
        ReadCase{"ListAsText", "[1,\"a\"]", Kind::Text, "\"[1,\\\"a\\\"]\"", ""},
        ReadCase{"BoolAsBool", "false", Kind::Bool, "false", ""},
        ReadCase{"MapAsMap", "{\"b\":2,\"a\":1}", Kind::Map, "{\"b\":2,\"a\":1}", ""},
        ReadCase{"NullIsNothing", "null", Kind::Int, "null", ""},
        ReadCase{"TextAsBool", "\"true\"", Kind::Bool, "null",
                 " 类型不匹配: key=\"k\"，预期类型=bool，实际类型=String"},
        ReadCase{"TextAsInt", "\"14\"", Kind::Int, "null", " 类型不匹配: key=\"k\"，预期类型=int，实际类型=String"},
        ReadCase{"BoolAsDouble", "true", Kind::Double, "null", " 类型不匹配: key=\"k\"，预期类型=double，实际类型=bool"},
        ReadCase{"MapAsList", "{\"a\":1}", Kind::List, "null", " 类型不匹配: key=\"k\"，预期类型=List，实际类型=Map"},
        ReadCase{"ListAsMap", "[1]", Kind::Map, "null", " 类型不匹配: key=\"k\"，预期类型=Map，实际类型=List"},
        ReadCase{"HugeDoubleAsInt", "1e300", Kind::Int, "null", " 读取数据出错: key=\"k\"，错误="}),
    [](const auto& info) { return std::string(info.param.name); });

// Absence is a normal state and stays silent, unlike a value of the wrong kind, which logs.
TEST_F(SettingsStoreTest, AbsentKeyReadsAsNothingWithoutALogLine)
{
    auto store = open();
    LogUtils::flush();
    const QString before = LogUtils::pendingText();
    EXPECT_FALSE(store->getBool(QStringLiteral("bNewsMajor")).has_value());
    EXPECT_TRUE(store->value(QStringLiteral("bNewsMajor")).is_null());
    EXPECT_EQ(LogUtils::pendingText(), before);
}

// A kept setting answers as the store does after every kind of change: a set, a removal, a
// load of another file, a value of another kind (whose mismatch line each read writes).
TEST_F(SettingsStoreTest, AKeptSettingFollowsEveryChangeOfTheStore)
{
    auto store = open();
    // Holds the key only; the store is passed to every get, and the kept answer has to notice when
    // that store has changed.
    JsonFileStore::KeptBool kept(QStringLiteral("bNewsSound"));
    const QString key = QStringLiteral("bNewsSound");
    const auto same = [&] { return kept.get(*store) == store->getBool(key); };
    EXPECT_EQ(kept.get(*store), std::nullopt);
    store->setData(key, true);
    EXPECT_EQ(kept.get(*store), std::optional<bool>(true));
    EXPECT_EQ(kept.get(*store), std::optional<bool>(true));
    // A change to another key must not disturb the answer for this one.
    store->setData(QStringLiteral("other"), 1);
    EXPECT_TRUE(same());
    store->setData(key, false);
    EXPECT_EQ(kept.get(*store), std::optional<bool>(false));
    store->remove(key);
    EXPECT_EQ(kept.get(*store), std::nullopt);

    store->setData(key, "yes");
    LogUtils::flush();
    const QString before = LogUtils::pendingText();
    EXPECT_EQ(kept.get(*store), std::nullopt);
    EXPECT_EQ(kept.get(*store), std::nullopt);
    // Two reads, two lines: a mismatch may not be answered quietly from the kept result, because a
    // direct getBool logs every time.
    EXPECT_EQ(LogUtils::pendingText().mid(before.size()).count(QStringLiteral("类型不匹配: key=\"bNewsSound\"")), 2);

    store->setData(key, true);
    EXPECT_EQ(kept.get(*store), std::optional<bool>(true));
    writeAll(path, R"({"bNewsSound":false})");
    // Loads a new file into the same store object. No setData call announces the new value, so the
    // load itself has to make the kept answer stale.
    store->init(dir);
    EXPECT_EQ(kept.get(*store), std::optional<bool>(false));
}

// ---- file format and order ----

TEST_F(SettingsStoreTest, MemberOrderIsKeptAndTheFileIsCompact)
{
    // Written with spaces and with 2.0 on purpose, so that the comparison below also shows the
    // compact form and the change of number kind.
    ASSERT_TRUE(writeAll(path, "{\"b\": 1, \"a\": 2.0, \"c\": 3}"));
    auto store = open();
    store->setData(QStringLiteral("a"), 5);       // keeps its place
    store->setData(QStringLiteral("d"), "x");     // appended
    store->remove(QStringLiteral("b"));
    store->setData(QStringLiteral("b"), 9.5);     // set again: goes to the end
    store->remove(QStringLiteral("absent"));      // still rewrites
    // The members go from b,a,c to b,a,c,d, then to a,c,d once b is removed, and to a,c,d,b when
    // it is set again.
    EXPECT_EQ(readAll(path), QByteArray("{\"a\":5,\"c\":3,\"d\":\"x\",\"b\":9.5}"));
    EXPECT_EQ(fileMode(path), mode_t(0600));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".tmp")));

    auto again = open();
    EXPECT_EQ(dumpJson(again->all()), QByteArray("{\"a\":5,\"c\":3,\"d\":\"x\",\"b\":9.5}"));
}

TEST_F(SettingsStoreTest, MissingFileIsEmptySettingsCreatedByTheFirstWrite)
{
    // Has to be in place before open(), because the message is printed during the load.
    ConsoleCapture console;
    auto store = open();
    EXPECT_TRUE(console.contains(QStringLiteral("Storage file not found. Initializing new cache.")));
    // Loading alone creates nothing on disk; the first setData does.
    EXPECT_FALSE(QFileInfo::exists(path));
    store->setData(QStringLiteral("x"), true);
    EXPECT_EQ(readAll(path), QByteArray("{\"x\":true}"));
}

TEST_F(SettingsStoreTest, EmptyFileLoadsAsEmptySettingsWithoutAnErrorOrCopy)
{
    ASSERT_TRUE(writeAll(path, ""));
    ConsoleCapture console;
    auto store = open();
    EXPECT_FALSE(console.contains(QStringLiteral("Error reading storage")));
    EXPECT_TRUE(store->all().empty());
    // An empty file has no content worth keeping, so it is treated like a missing one and not like
    // the damaged files below.
    EXPECT_TRUE(store->damagedCopyPath().isEmpty());
}

struct DamagedCase {
    const char* name;
    const char* fileName;
    QByteArray content;
};
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class DamagedFileTest : public SettingsStoreTest, public ::testing::WithParamInterface<DamagedCase> {};

// {"a": [[[...]]]} nested depth levels deep: a few bytes a level.
QByteArray nestedFile(int depth, char open = '[', char close = ']')
{
    // The outer object is one more level on top of depth. nestedFile(kJsonMaxDepth) is therefore
    // one level past the limit, and kJsonMaxDepth - 1 lands exactly on it.
    return "{\"a\":" + QByteArray(depth, open) + QByteArray(depth, close) + "}";
}

TEST_P(DamagedFileTest, IsCopiedAsideAndLoggedBeforeTheFirstRewrite)
{
    const DamagedCase& c = GetParam();
    const QString file = dir + QLatin1Char('/') + QLatin1String(c.fileName);
    ASSERT_TRUE(writeAll(file, c.content));
    ConsoleCapture console;
    LogUtils::flush();
    const QString before = LogUtils::pendingText();

    // Built directly instead of through open(), since the rows also cover the second file name.
    JsonFileStore store(QLatin1String(c.fileName), QStringLiteral("test: "));
    store.init(dir);

    EXPECT_TRUE(console.contains(QStringLiteral("Error reading storage: ")));
    EXPECT_TRUE(store.all().empty());
    const QString copy = file + QStringLiteral(".bad-20240305_091502");
    EXPECT_EQ(store.damagedCopyPath(), copy);
    // The copy has to be complete before any setData, because the next rewrite replaces the only
    // other place where the content exists.
    EXPECT_EQ(readAll(copy), c.content);
    EXPECT_TRUE(LogUtils::pendingText().mid(before.size()).contains(copy));

    store.setData(QStringLiteral("x"), 1);
    EXPECT_EQ(readAll(file), QByteArray("{\"x\":1}"));
    EXPECT_EQ(readAll(copy), c.content) << "the copy survives the rewrite";
}

INSTANTIATE_TEST_SUITE_P(
    Settings, DamagedFileTest,
    ::testing::Values(DamagedCase{"Array", "local_storage.json", "[1,2,3]"},
                      DamagedCase{"NotJson", "local_storage.json", "{\"a\":1,"},
                      DamagedCase{"Scalar", "local_storage.json", "42"},
                      DamagedCase{"CollectNotJson", "collect_storage.json", "\x01\x02garbage"},
                      // Copying or writing such a value recursed once per level: a crash at
                      // every start before the crash hooks were in, with nothing kept aside.
                      DamagedCase{"NestedFiftyThousandDeep", "local_storage.json", nestedFile(50000)},
                      DamagedCase{"NestedJustPastTheLimit", "collect_storage.json", nestedFile(kJsonMaxDepth)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, TwoDamagedLoadsInOneSecondKeepBothCopies)
{
    ASSERT_TRUE(writeAll(path, "[1]"));
    auto first = open();
    ASSERT_TRUE(writeAll(path, "[2]"));
    // Under the pinned clock both loads ask for the same time suffix, so the second has to find
    // another name or it would overwrite the copy of [1].
    auto second = open();
    EXPECT_NE(first->damagedCopyPath(), second->damagedCopyPath());
    EXPECT_EQ(readAll(first->damagedCopyPath()), QByteArray("[1]"));
    EXPECT_EQ(readAll(second->damagedCopyPath()), QByteArray("[2]"));
}

// ---- crash safety ----

TEST_F(SettingsStoreTest, CrashBetweenWriteAndRenameLeavesTheOldFileWhole)
{
    // What a crash after writing the temporary file and before the rename leaves behind.
    ASSERT_TRUE(writeAll(path, "{\"a\":1}"));
    // Cut off in the middle of a member. The load must neither read it in place of the real file
    // nor report it as damage.
    ASSERT_TRUE(writeAll(path + QStringLiteral(".tmp"), "{\"a\":2,\"b\""));
    auto store = open();
    EXPECT_EQ(store->value(QStringLiteral("a")), 1);
    EXPECT_TRUE(store->damagedCopyPath().isEmpty());

    store->setData(QStringLiteral("b"), 2);
    EXPECT_EQ(readAll(path), QByteArray("{\"a\":1,\"b\":2}"));
    // The next save reuses the temporary name and renames it away, which also clears the leftover.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".tmp")));
}

TEST_F(SettingsStoreTest, FailedRewriteKeepsThePreviousFileAndTheValueInMemory)
{
    ASSERT_TRUE(writeAll(path, "{\"a\":1}"));
    auto store = open();
    // The temporary file cannot be created: a folder holds its name.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".tmp/blocker")));
    ConsoleCapture console;
    store->setData(QStringLiteral("a"), 2);
    EXPECT_FALSE(store->lastSaveOk());
    EXPECT_TRUE(console.contains(QStringLiteral("Error saving storage: ")));
    EXPECT_EQ(readAll(path), QByteArray("{\"a\":1}"));
    // Memory and disk now disagree, 2 against 1. The running program goes on with the new value,
    // and lastSaveOk() is how a caller learns that the file lags.
    EXPECT_EQ(store->value(QStringLiteral("a")), 2);
}

TEST_F(SettingsStoreTest, ConcurrentWritesLandInOneValidFile)
{
    auto store = open();
    constexpr int kThreads = 6;
    constexpr int kEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, because the loop variable changes while the
        // threads run.
        threads.emplace_back([&store, t] {
            for (int i = 0; i < kEach; ++i)
                store->setData(QStringLiteral("t%1_%2").arg(t).arg(i), i);
        });
    }
    for (auto& th : threads)
        th.join();
    const ordered_json onDisk = parseJson(readAll(path));
    ASSERT_TRUE(onDisk.is_object());
    // The threads write separate keys, so 6 * 25 = 150 members must remain in whatever order they
    // ran. A lost update would show as a smaller count.
    EXPECT_EQ(onDisk.size(), size_t(kThreads * kEach));
    EXPECT_EQ(onDisk.value("t5_24", -1), 24);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".tmp")));
}

TEST_F(SettingsStoreTest, BeforeInitReadsAreEmptyAndWritesStayInMemory)
{
    // Without init() the store has no folder, so a save must fail with a message and not pick a
    // place of its own.
    JsonFileStore store(QStringLiteral("local_storage.json"), QStringLiteral("test: "));
    ConsoleCapture console;
    EXPECT_TRUE(store.value(QStringLiteral("x")).is_null());
    store.setData(QStringLiteral("x"), 1);
    EXPECT_EQ(store.value(QStringLiteral("x")), 1);
    EXPECT_TRUE(console.contains(QStringLiteral("Error saving storage: ")));
    EXPECT_FALSE(QFileInfo::exists(path));
}

// ---- sealed credentials ----

TEST_F(SettingsStoreTest, TokenAndSessionAreSealedOnDiskAndClearInMemory)
{
    const QString token = QStringLiteral("eyJhbGciOi.token-value-123456");
    const QString session = QStringLiteral("session-abcdef-987654");
    {
        // The block ends this store, so the reads further down depend on the file and the key file
        // alone.
        auto store = open();
        store->setData(QStringLiteral("quvio_token"), token.toStdString());
        store->setData(QStringLiteral("quvio_session_id"), session.toStdString());
        store->setData(QStringLiteral("strThemeKey"), 1);
        EXPECT_EQ(store->getString(QStringLiteral("quvio_token")), token);
    }
    const QByteArray bytes = readAll(path);
    EXPECT_FALSE(bytes.contains(token.toUtf8()));
    EXPECT_FALSE(bytes.contains(session.toUtf8()));
    const ordered_json j = parseJson(bytes);
    // Looks at the raw file content, because the store's own getters would hand back the clear
    // text.
    EXPECT_TRUE(SecretBox::isSealedText(fromStd(j.value("quvio_token", ""))));
    EXPECT_EQ(j.value("strThemeKey", 0), 1);
    EXPECT_EQ(fileMode(path), mode_t(0600));
    EXPECT_EQ(fileMode(dir + QStringLiteral("/secret.key")), mode_t(0600));
    EXPECT_EQ(QFileInfo(dir + QStringLiteral("/secret.key")).size(), 32);

    auto reopened = open();
    EXPECT_EQ(reopened->getString(QStringLiteral("quvio_token")), token);
    EXPECT_EQ(reopened->getString(QStringLiteral("quvio_session_id")), session);

    // Nothing in this line marks the text as a secret; the logger must already know the token from
    // the store.
    LogUtils::i(QStringLiteral("login with ") + token);
    EXPECT_FALSE(LogUtils::pendingText().contains(token)) << "a stored token is masked in every line";
}

TEST_F(SettingsStoreTest, ClearTextTokenFromAnOlderFileIsReadAndSealedAtTheNextRewrite)
{
    ASSERT_TRUE(writeAll(path, "{\"quvio_token\":\"clear-old-token-0001\",\"x\":1}"));
    auto store = open();
    EXPECT_EQ(store->getString(QStringLiteral("quvio_token")), QStringLiteral("clear-old-token-0001"));
    // Changing an unrelated key is enough to seal the token, since a save writes the whole object
    // again.
    store->setData(QStringLiteral("x"), 2);
    const QByteArray bytes = readAll(path);
    EXPECT_FALSE(bytes.contains("clear-old-token-0001"));
    EXPECT_TRUE(bytes.startsWith("{\"quvio_token\":\"sealed:v1:")) << "member order kept";
    EXPECT_EQ(open()->getString(QStringLiteral("quvio_token")), QStringLiteral("clear-old-token-0001"));
}

// Every rewrite replaces the file by rename: a new inode tells a rewrite from none.
ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(SettingsStoreTest, AValueSetAgainUnchangedIsNotWrittenAgain)
{
    struct Row {
        const char* name;
        const char* file;  // the file before the store opens it
        const char* key;
        ordered_json value;
        // Whether setData has to replace the file, judged by its inode.
        bool rewrites;
    };
    // The parser reads 0 as an unsigned number while the literal 0 is signed, and these must count
    // as the same value. An int 1 and a double 1.0 also compare equal in JSON, yet that change has
    // to be written, so plain equality is not enough to skip a save.
    const Row rows[] = {
        {"same_bool", "{\"a\":true}", "a", true, false},
        {"same_number_read_back_unsigned", "{\"a\":0}", "a", 0, false},
        {"same_text", "{\"a\":\"x\"}", "a", "x", false},
        {"same_list", "{\"a\":[1,2]}", "a", ordered_json::array({1, 2}), false},
        {"other_value", "{\"a\":true}", "a", false, true},
        {"whole_number_as_a_double", "{\"a\":1}", "a", 1.0, true},
        {"absent_key", "{\"a\":1}", "b", 1, true},
        // A clear token from an older file is sealed by the next rewrite, even an unchanged one.
        {"clear_token_of_an_older_file", "{\"quvio_token\":\"clear-0001\"}", "quvio_token", "clear-0001", true},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(writeAll(path, row.file)) << row.name;
        auto store = open();
        const ino_t before = inodeOf(path);
        store->setData(QString::fromLatin1(row.key), row.value);
        // The new file exists next to the old one until the rename, so the two cannot share an
        // inode number.
        EXPECT_EQ(inodeOf(path) != before, row.rewrites) << row.name;
        EXPECT_TRUE(store->lastSaveOk()) << row.name;
        EXPECT_EQ(open()->value(QString::fromLatin1(row.key)), row.value) << row.name;
    }

    // A sealed value set again unchanged keeps its file; a new token is sealed anew.
    auto store = open();
    store->setData(QStringLiteral("quvio_token"), "token-0002");
    const QByteArray sealed = readAll(path);
    store->setData(QStringLiteral("quvio_token"), "token-0002");
    EXPECT_EQ(readAll(path), sealed);
    EXPECT_EQ(open()->getString(QStringLiteral("quvio_token")), QStringLiteral("token-0002"));

    // After a failed rewrite the file lags behind: the same value is written again.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".tmp/blocker")));
    store->setData(QStringLiteral("a"), 5);
    EXPECT_FALSE(store->lastSaveOk());
    ASSERT_TRUE(QDir(path + QStringLiteral(".tmp")).removeRecursively());
    // Memory already holds 5 from the failed attempt. Comparing with memory alone would skip this
    // write and leave the file without the value.
    store->setData(QStringLiteral("a"), 5);
    EXPECT_TRUE(store->lastSaveOk());
    EXPECT_EQ(open()->value(QStringLiteral("a")), 5);
}

TEST_F(SettingsStoreTest, DefaultsFillOnlyAbsentKeysInOneRewrite)
{
    ASSERT_TRUE(writeAll(path, "{\"kept\":false}"));
    auto store = open();
    const ino_t before = inodeOf(path);
    // The stored false for kept wins over the default true, and the two absent keys are appended
    // in the order given.
    store->setAbsent({{QStringLiteral("kept"), true}, {QStringLiteral("n"), 0}, {QStringLiteral("t"), "x"}});
    EXPECT_NE(inodeOf(path), before);
    EXPECT_EQ(readAll(path), QByteArray("{\"kept\":false,\"n\":0,\"t\":\"x\"}"));

    const ino_t filled = inodeOf(path);
    // The 0 stored for n counts as present, so the default 7 is not taken; only a missing key is
    // filled.
    store->setAbsent({{QStringLiteral("kept"), true}, {QStringLiteral("n"), 7}});
    EXPECT_EQ(inodeOf(path), filled) << "nothing absent, nothing written";
    EXPECT_EQ(store->value(QStringLiteral("n")), 0);
}

TEST_F(SettingsStoreTest, DeepButAllowedNestingLoadsAndRewrites)
{
    const QByteArray content = nestedFile(kJsonMaxDepth - 1);
    ASSERT_TRUE(writeAll(path, content));
    auto store = open();
    EXPECT_TRUE(store->damagedCopyPath().isEmpty());
    store->setData(QStringLiteral("x"), 1);
    // The old content without its closing brace must be followed directly by the new member, which
    // shows that the deep value came through the rewrite unchanged.
    EXPECT_TRUE(readAll(path).startsWith(content.left(content.size() - 1) + ",\"x\":1"));
}

struct KeyFileCase {
    const char* name;
    QByteArray content;
};
void PrintTo(const KeyFileCase& c, std::ostream* os) { *os << c.name; }

class DamagedKeyFileTest : public SettingsStoreTest, public ::testing::WithParamInterface<KeyFileCase> {};

// A kill between creating the key file and writing it left it empty: sealing failed from
// then on and the sign-in was dropped at every rewrite, at every start.
TEST_P(DamagedKeyFileTest, IsKeptAsideAndReplacedSoASignInSurvivesARestart)
{
    const QString keyFile = dir + QStringLiteral("/secret.key");
    {
        auto store = open();
        store->setData(QStringLiteral("quvio_token"), "token-under-the-lost-key");
        store->setData(QStringLiteral("strThemeKey"), 1);
    }
    // The sizes tried are 0, 5 and 40 bytes, none of them the 32 of a proper key file. The token
    // on disk was sealed with the key that is overwritten here.
    ASSERT_TRUE(writeAll(keyFile, GetParam().content));
    LogUtils::flush();
    const QString before = LogUtils::pendingText();

    {
        auto store = open();
        EXPECT_FALSE(store->getString(QStringLiteral("quvio_token")).has_value());
        // Only the sealed value is lost with its key; plain settings in the same file still read.
        EXPECT_EQ(store->getInt(QStringLiteral("strThemeKey")), 1);
        const QString log = LogUtils::pendingText().mid(before.size());
        EXPECT_EQ(log.count(QStringLiteral("已丢弃")), 1) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("quvio_token")));
        EXPECT_FALSE(log.contains(QStringLiteral("凭据无法解密"))) << "one line for the dropped values";
        const QString aside = keyFile + QStringLiteral(".bad-20240305_091502");
        EXPECT_TRUE(log.contains(aside));
        // The bad key content is kept under a dated name, just as a damaged settings file is.
        EXPECT_EQ(readAll(aside), GetParam().content);

        store->setData(QStringLiteral("quvio_token"), "token-after-signing-in");
        // Sealing has to work again in the same run, without waiting for another start.
        EXPECT_TRUE(SecretBox::isSealedText(fromStd(parseJson(readAll(path)).value("quvio_token", ""))));
    }
    EXPECT_EQ(QFileInfo(keyFile).size(), 32);
    EXPECT_EQ(fileMode(keyFile), mode_t(0600));
    const QStringList leftovers = QDir(dir).entryList({QStringLiteral("secret.key.tmp*")}, QDir::Files);
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(' ').toStdString();
    // A new store has to open the value with the key file as it now stands on disk, so this fails
    // if the replacement key was held only in memory.
    EXPECT_EQ(open()->getString(QStringLiteral("quvio_token")), QStringLiteral("token-after-signing-in"))
        << "still signed in after a restart";
}

INSTANTIATE_TEST_SUITE_P(Settings, DamagedKeyFileTest,
                         ::testing::Values(KeyFileCase{"Empty", QByteArray()}, KeyFileCase{"Short", QByteArray(5, 'k')},
                                           KeyFileCase{"Long", QByteArray(40, 'k')}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, SealedValueThatNoLongerOpensReadsAsAbsentAndIsKeptAsFound)
{
    {
        auto store = open();
        store->setData(QStringLiteral("quvio_token"), "token-under-the-old-key");
    }
    const std::string sealed = parseJson(readAll(path)).value("quvio_token", "");
    // Here the key file is gone altogether, not damaged, and nothing remains that could open the
    // stored token.
    ASSERT_TRUE(QFile::remove(dir + QStringLiteral("/secret.key")));

    auto store = open();
    EXPECT_FALSE(store->getString(QStringLiteral("quvio_token")).has_value());
    store->setData(QStringLiteral("x"), 1);
    // The unreadable text is carried through a rewrite caused by another key, byte for byte,
    // although reads report the token as absent.
    EXPECT_EQ(parseJson(readAll(path)).value("quvio_token", ""), sealed);
}

} // namespace
