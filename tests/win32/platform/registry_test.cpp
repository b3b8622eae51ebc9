// The registry's shared case table over HKEY_CURRENT_USER, and what reaches the registry.
#include "platform/cases/registrycases.h"
#include "platform/win32/process.h"
#include "platform/win32/registry.h"
#include "win32/support/win32testkit.h"

namespace {

// Runs the shared registry cases against the real HKEY_CURRENT_USER, then checks what was stored
// by other means than the class under test: the raw type and size, and the output of the reg
// program. Each test works under a ScopedRegistryRoot of its own.
class HkcuRegistryCases : public ::testing::TestWithParam<cases::RegistryCase> {};

TEST_P(HkcuRegistryCases, Row)
{
    // Built anew for each row, so a case does not depend on what an earlier one left.
    win32test::ScopedRegistryRoot root;
    win32::HkcuRegistry reg;
    GetParam().run(reg, root.path());
}

// Takes the test name from the case, so a failure names the row and not its index.
INSTANTIATE_TEST_SUITE_P(Registry, HkcuRegistryCases, ::testing::ValuesIn(cases::registryCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HkcuRegistry, StringIsStoredWithItsNul)
{
    win32test::ScopedRegistryRoot root;
    win32::HkcuRegistry reg;
    ASSERT_TRUE(reg.setValue(root.path(), u"Wallpaper", native::RegValue::string(u"/pics/墙纸.png")));
    const auto info = win32::rawValueInfo(root.path(), u"Wallpaper");
    EXPECT_EQ(info.type, static_cast<unsigned long>(REG_SZ));
    // UTF-16 units take two bytes each and the closing NUL counts: 12 characters give 2 x (12 + 1)
    // = 26 bytes.
    EXPECT_EQ(info.size, 2u * (std::u16string(u"/pics/墙纸.png").size() + 1));
}

TEST(HkcuRegistry, RegQueryThroughTheProcessCoreShowsTheSameData)
{
    win32test::ScopedRegistryRoot root;
    win32::HkcuRegistry reg;
    ASSERT_TRUE(reg.setValue(root.path(), u"Name", native::RegValue::string(u"plain-text-value")));
    ASSERT_TRUE(reg.setValue(root.path(), u"Count", native::RegValue::dword(0x2a)));
    const auto r = win32::runProcess(u"reg", {u"query", u"HKEY_CURRENT_USER\\" + root.path()}, 20000);
    ASSERT_TRUE(r.started) << win32test::utf8(r.errorText);
    EXPECT_EQ(r.exitCode, 0);
    const std::string out(r.standardOutput.begin(), r.standardOutput.end());
    EXPECT_NE(out.find("plain-text-value"), std::string::npos) << out;
    EXPECT_NE(out.find("REG_DWORD"), std::string::npos) << out;
    // reg prints a DWORD in hexadecimal, so the 0x2a stored above appears in that form and not as
    // 42.
    EXPECT_NE(out.find("0x2a"), std::string::npos) << out;
}

} // namespace
