// The Run value and the URL scheme's rows in the real registry.
#include "platform/native/autostartrule.h"
#include "platform/native/schemerows.h"
#include "platform/win32/process.h"
#include "platform/win32/registry.h"
#include "win32/support/win32testkit.h"

namespace {

// The Run value is one shared name: the test puts back whatever was there.
class RunValue : public ::testing::Test {
protected:
    // Exercises the autostart value and the URL scheme's keys in the real HKEY_CURRENT_USER.
    // RunValue saves the shared value and removes it before each test, so every test starts with
    // autostart off, and writes it back afterwards. SchemeRows instead deletes its whole key
    // before and after, keeping nothing of an earlier registration. The scheme rows are written by
    // the reg program and read back through the registry class, so the two check each other.
    void SetUp() override { m_saved = m_reg.value(native::kRunKey, native::kRunValueName); m_reg.removeValue(native::kRunKey, native::kRunValueName); }
    void TearDown() override
    {
        // Removed first, so a value written by the test is gone even when there was none to
        // restore.
        m_reg.removeValue(native::kRunKey, native::kRunValueName);
        if (m_saved)
            m_reg.setValue(native::kRunKey, native::kRunValueName, *m_saved);
    }
    win32::HkcuRegistry m_reg;
    std::optional<native::RegValue> m_saved;
};

TEST_F(RunValue, EnablingWritesTheQuotedPathAndDisablingAnAbsentValueFails)
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The test program's own path serves as the one to start; nothing here runs it.
    const std::u16string exe = win32::narrow16(self);

    EXPECT_FALSE(native::isRunEnabled(m_reg));
    // SetUp has removed the value, so there is nothing to delete, and that is reported as a
    // failure with a message for the user.
    EXPECT_EQ(native::setRunEnabled(m_reg, exe, false), u"取消自启动失败");
    EXPECT_EQ(native::setRunEnabled(m_reg, exe, true), u"");
    // The quotes belong to the stored data; without them a path with a blank could be split when
    // Windows runs the value.
    EXPECT_EQ(m_reg.stringValue(native::kRunKey, native::kRunValueName), u"\"" + exe + u"\"");
    EXPECT_EQ(native::setRunEnabled(m_reg, exe, false), u"");
    EXPECT_FALSE(native::isRunEnabled(m_reg));

    // Enabled means that a value is present, whatever path it names.
    ASSERT_TRUE(m_reg.setValue(native::kRunKey, native::kRunValueName, native::RegValue::string(u"\"D:\\other\\copy.exe\"")));
    EXPECT_TRUE(native::isRunEnabled(m_reg)) << "a value of another copy counts";
}

class SchemeRows : public ::testing::Test {
protected:
    void SetUp() override { m_reg.removeKey(u"Software\\Classes\\quviodesktop"); }
    void TearDown() override { m_reg.removeKey(u"Software\\Classes\\quviodesktop"); }
    win32::HkcuRegistry m_reg;
};

TEST_F(SchemeRows, ThreeRegAddRunsWriteRowsThatReadBackExactly)
{
    const auto query = [] { return win32::runProcess(u"reg", native::regQueryArguments(), 20000); };
    const auto before = query();
    ASSERT_TRUE(before.started) << win32test::utf8(before.errorText);
    // Shows that the final query succeeds because of the rows added here and not because of an
    // older registration.
    EXPECT_NE(before.exitCode, 0) << "not registered yet";

    for (const auto& row : native::schemeRows(u"C:\\Apps\\x.exe")) {
        // One reg run for each row, with a limit of 20 seconds, so that a hanging reg fails the
        // test instead of stopping it.
        const auto r = win32::runProcess(u"reg", native::regAddArguments(row), 20000);
        ASSERT_TRUE(r.started) << win32test::utf8(r.errorText);
        EXPECT_EQ(r.exitCode, 0) << std::string(r.standardError.begin(), r.standardError.end());
    }
    EXPECT_EQ(m_reg.stringValue(u"Software\\Classes\\quviodesktop", u""), u"URL:quviodesktop Protocol");
    EXPECT_EQ(m_reg.stringValue(u"Software\\Classes\\quviodesktop", u"URL Protocol"), u"");
    // The stored command holds the path with doubled backslashes: C:\Apps\x.exe is kept as
    // C:\\Apps\\x.exe, in quotes, followed by the quoted %1 that Windows replaces with the URL.
    EXPECT_EQ(m_reg.stringValue(u"Software\\Classes\\quviodesktop\\shell\\open\\command", u""),
              u"\"C:\\\\Apps\\\\x.exe\" \"%1\"");
    EXPECT_EQ(query().exitCode, 0);
}

} // namespace
