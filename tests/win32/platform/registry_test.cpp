// The registry's shared case table over HKEY_CURRENT_USER, and what reaches the registry.
#include "platform/cases/registrycases.h"
#include "platform/win32/process.h"
#include "platform/win32/registry.h"
#include "win32/support/win32testkit.h"

namespace {

class HkcuRegistryCases : public ::testing::TestWithParam<cases::RegistryCase> {};

TEST_P(HkcuRegistryCases, Row)
{
    win32test::ScopedRegistryRoot root;
    win32::HkcuRegistry reg;
    GetParam().run(reg, root.path());
}

INSTANTIATE_TEST_SUITE_P(Registry, HkcuRegistryCases, ::testing::ValuesIn(cases::registryCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HkcuRegistry, StringIsStoredWithItsNul)
{
    win32test::ScopedRegistryRoot root;
    win32::HkcuRegistry reg;
    ASSERT_TRUE(reg.setValue(root.path(), u"Wallpaper", native::RegValue::string(u"/pics/墙纸.png")));
    const auto info = win32::rawValueInfo(root.path(), u"Wallpaper");
    EXPECT_EQ(info.type, static_cast<unsigned long>(REG_SZ));
    EXPECT_EQ(info.size, 2u * (std::u16string(u"/pics/墙纸.png").size() + 1));
}

// Values other programs wrote: a text without its NUL, one with an odd byte count, an
// expandable text, and a DWORD of the wrong size.
TEST(HkcuRegistry, ForeignValuesReadWithinTheirStoredSize)
{
    win32test::ScopedRegistryRoot root;
    win32::HkcuRegistry reg;
    ASSERT_TRUE(reg.setValue(root.path(), u"seed", native::RegValue::dword(1)));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, win32::wide(root.path()).c_str(), 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    const wchar_t text[] = L"abcXYZ";
    RegSetValueExW(key, L"NoNul", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 3 * sizeof(wchar_t));
    RegSetValueExW(key, L"Odd", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 5);
    RegSetValueExW(key, L"Expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(L"%TEMP%\\x"), 18);
    const BYTE two[] = {1, 2};
    RegSetValueExW(key, L"ShortDword", 0, REG_DWORD, two, 2);
    RegCloseKey(key);

    EXPECT_EQ(reg.stringValue(root.path(), u"NoNul"), u"abc");
    EXPECT_EQ(reg.stringValue(root.path(), u"Odd"), u"ab");
    EXPECT_EQ(reg.stringValue(root.path(), u"Expand"), u"%TEMP%\\x") << "read as stored, not expanded";
    EXPECT_EQ(reg.value(root.path(), u"ShortDword"), std::nullopt);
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
    EXPECT_NE(out.find("0x2a"), std::string::npos) << out;
}

} // namespace
