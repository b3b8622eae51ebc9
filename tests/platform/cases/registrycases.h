/*
 * Checks one RegistryStore behaviour per row: registryCases() returns name and function pairs, and
 * a runner calls each function with a store and a root key. The rows write what they need
 * themselves and read it back through the typed getters or the list of names, so they can run in
 * any order. The gtest macros record the outcome, since the functions return nothing.
 */
#pragma once

// The registry's case table, Qt-free: the Linux tests run it over the file-backed registry and
// over the Qt adapter on an in-memory core, the cross build over HKEY_CURRENT_USER. Each row
// works below its own root key, which the runner removes afterwards.

#include "platform/native/registrystore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace cases {

// A plain function pointer, so the lambdas turned into it cannot capture: all they use comes in as
// the store and the root.
struct RegistryCase {
    const char* name;
    void (*run)(native::RegistryStore& reg, const std::u16string& root);
};

// gtest finds this by argument-dependent lookup and prints the name instead of the raw bytes of
// the row.
inline void PrintTo(const RegistryCase& row, std::ostream* os) { *os << row.name; }

// The rows do not test enumeration order, so names are sorted before comparing. The order is by
// UTF-16 code unit, capitals before small letters.
inline std::vector<std::u16string> sortedNames(const native::RegistryStore& reg, const std::u16string& key)
{
    auto names = reg.valueNames(key);
    std::sort(names.begin(), names.end());
    return names;
}

inline std::vector<RegistryCase> registryCases()
{
    using native::RegValue;
    return {
        {"ChineseText", [](native::RegistryStore& reg, const std::u16string& root) {
             // A failed ASSERT returns from this lambda only, which is why it must return void.
             ASSERT_TRUE(reg.setValue(root + u"\\Desktop", u"Wallpaper", RegValue::string(u"/pics/墙纸.png")));
             EXPECT_EQ(reg.stringValue(root + u"\\Desktop", u"Wallpaper"), std::u16string(u"/pics/墙纸.png"));
         }},
        {"DwordAllOnes", [](native::RegistryStore& reg, const std::u16string& root) {
             ASSERT_TRUE(reg.setValue(root, u"Count", RegValue::dword(0xffffffffu)));
             // The largest DWORD has the bits of -1, so a detour through a signed type or a marker
             // for "absent" would show here.
             EXPECT_EQ(reg.dwordValue(root, u"Count"), 0xffffffffu);
             EXPECT_EQ(reg.value(root, u"Count"), RegValue::dword(0xffffffffu));
         }},
        {"QwordBeyond32Bits", [](native::RegistryStore& reg, const std::u16string& root) {
             // The low 32 bits of 1 << 40 are all zero: cut to a DWORD it would read as 0.
             ASSERT_TRUE(reg.setValue(root, u"Big", RegValue::qword(1ULL << 40)));
             EXPECT_EQ(reg.value(root, u"Big"), RegValue::qword(1ULL << 40));
             EXPECT_EQ(reg.dwordValue(root, u"Big"), std::nullopt) << "a QWORD does not read as a DWORD";
             EXPECT_EQ(reg.stringValue(root, u"Big"), std::nullopt);
         }},
        {"BinaryWithNul", [](native::RegistryStore& reg, const std::u16string& root) {
             // The zero comes first, so treating the data as a C string would keep none of the
             // three bytes.
             ASSERT_TRUE(reg.setValue(root, u"Blob", RegValue::binary({0, 1, 2})));
             EXPECT_EQ(reg.value(root, u"Blob"), RegValue::binary({0, 1, 2}));
         }},
        {"KeyMatchesWithoutCaseOrTrailingSeparator", [](native::RegistryStore& reg, const std::u16string& root) {
             ASSERT_TRUE(reg.setValue(root + u"\\Control Panel\\Desktop", u"Wallpaper", RegValue::string(u"x")));
             EXPECT_EQ(reg.stringValue(root + u"\\control panel\\DESKTOP\\", u"wallpaper"), std::u16string(u"x"));
             // "Desk" is the start of "Desktop", so a lookup by prefix would wrongly find x.
             EXPECT_EQ(reg.stringValue(root + u"\\Control Panel\\Desk", u"Wallpaper"), std::nullopt);
         }},
        {"RewriteKeepsTheFirstSpelling", [](native::RegistryStore& reg, const std::u16string& root) {
             ASSERT_TRUE(reg.setValue(root, u"Count", RegValue::dword(1)));
             // Meant to hit the value written above: still one name, spelled "Count", now holding
             // 2.
             ASSERT_TRUE(reg.setValue(root, u"COUNT", RegValue::dword(2)));
             EXPECT_EQ(sortedNames(reg, root), std::vector<std::u16string>{u"Count"});
             EXPECT_EQ(reg.dwordValue(root, u"count"), 2u);
         }},
        {"NamesAreASet", [](native::RegistryStore& reg, const std::u16string& root) {
             for (const char16_t* n : {u"b", u"a", u"c"})
                 ASSERT_TRUE(reg.setValue(root, n, RegValue::string(n)));
             EXPECT_EQ(sortedNames(reg, root), (std::vector<std::u16string>{u"a", u"b", u"c"}));
             EXPECT_TRUE(reg.removeValue(root, u"B"));
             EXPECT_EQ(sortedNames(reg, root), (std::vector<std::u16string>{u"a", u"c"}));
             EXPECT_TRUE(reg.valueNames(root + u"\\Missing").empty());
         }},
        {"RemoveKeyTakesSubkeysNotSiblingsWithAPrefix", [](native::RegistryStore& reg, const std::u16string& root) {
             ASSERT_TRUE(reg.setValue(root + u"\\A\\B\\C", u"v", RegValue::dword(1)));
             ASSERT_TRUE(reg.setValue(root + u"\\A\\B", u"v", RegValue::dword(2)));
             // The text of BC starts with that of B. A removal by bare string prefix would take it
             // too, so the match has to end at a separator.
             ASSERT_TRUE(reg.setValue(root + u"\\A\\BC", u"v", RegValue::dword(3)));
             EXPECT_TRUE(reg.removeKey(root + u"\\a\\b"));
             EXPECT_EQ(reg.value(root + u"\\A\\B\\C", u"v"), std::nullopt);
             EXPECT_EQ(reg.value(root + u"\\A\\B", u"v"), std::nullopt);
             EXPECT_EQ(reg.dwordValue(root + u"\\A\\BC", u"v"), 3u);
         }},
        {"EmptyKeyIsRefused", [](native::RegistryStore& reg, const std::u16string&) {
             // A lone separator counts as an empty key, for removal as well as for writing.
             EXPECT_FALSE(reg.removeKey(u"\\"));
             EXPECT_FALSE(reg.setValue(u"", u"x", RegValue::dword(1)));
         }},
    };
}

} // namespace cases
