// reverto.exe in the wine prefix: its streams captured as UTF-16, the HKCU desktop values and
// the Themes copies read back, and everything it touched put back afterwards.
#include "reverto/win32/win32host.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Runs the real reverto program on a profile prepared with pictures and compares its exit code,
// its two output streams, the desktop registry values and the copies in the Themes folder. The
// fixture records those values and copies before each test and writes them back after it;
// runReverto starts the program with its streams sent to files in the scratch folder. The last two
// tests call the restore code in this process instead, to try a host without AppData and to
// compare two ways of listing folders.
struct RunResult {
    // Stays at this value if the program cannot be started or runs out of time, so neither can
    // pass for exit code 0 or 1.
    DWORD exitCode = 0xFFFFFFFF;
    std::wstring out, err;
};

std::wstring readUtf16File(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::wstring text;
    // Joins two bytes into one unit, low byte first: 0x41 0x00 becomes 0x0041. An odd last byte is
    // dropped, and the casts to unsigned keep bytes of 0x80 and above from being sign-extended.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += wchar_t(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    return text;
}

// The program under test is looked for beside the test program, whatever the current directory is.
fs::path ownFolder()
{
    wchar_t buffer[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return fs::path(buffer).parent_path();
}

// Both streams into files of their own: a program that writes much cannot block on a pipe.
RunResult runReverto(const fs::path& scratch)
{
    // Wine brings its desktop up with the first window call of a session (the wallpaper call
    // of a run makes one); a program started while it comes up gets no standard handles.
    GetDesktopWindow();
    // The TRUE makes the handles inheritable. CreateProcessW is also told to inherit, and the
    // child gets its streams only with both.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const fs::path outFile = scratch / L"out.txt", errFile = scratch / L"err.txt";
    HANDLE out = CreateFileW(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileW(errFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    // An empty input, so a read by the program ends at once instead of waiting on the console.
    HANDLE none = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    si.hStdInput = none;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    const std::wstring exe = (ownFolder() / ORVANTA_REVERTO_EXE).native();
    // CreateProcessW may write into its command line, so this has to be a string that can be
    // changed. The quotes keep a path with blanks together as the first argument.
    std::wstring commandLine = L"\"" + exe + L"\"";
    RunResult r;
    if (CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        // After 30 seconds the program is ended and the exit code keeps its initial value.
        if (WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0)
            GetExitCodeProcess(pi.hProcess, &r.exitCode);
        else
            TerminateProcess(pi.hProcess, 99);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    // The handles are closed before the files are read back, since these write handles share the
    // files for reading only and a reader may be refused while they are open.
    CloseHandle(none);
    CloseHandle(out);
    CloseHandle(err);
    r.out = readUtf16File(outFile);
    r.err = readUtf16File(errFile);
    return r;
}

// A registry value as raw type and bytes, so that it can be written back unchanged whatever its
// type; present tells an absent value from an empty one.
struct StoredValue {
    bool present = false;
    DWORD type = 0;
    std::vector<BYTE> data;
};

StoredValue readDesktopValue(const wchar_t* name)
{
    StoredValue v;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return v;
    DWORD size = 0;
    // The first call fetches only the size, the second fills a buffer of that size. present
    // becomes true only if the second succeeds as well.
    if (RegQueryValueExW(key, name, nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS) {
        v.data.resize(size);
        v.present = RegQueryValueExW(key, name, nullptr, &v.type, v.data.data(), &size) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return v;
}

// The reverse of readDesktopValue: a value recorded as absent is deleted, so restoring brings back
// its absence too.
void writeDesktopValue(const wchar_t* name, const StoredValue& v)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    if (v.present)
        RegSetValueExW(key, name, 0, v.type, v.data.data(), DWORD(v.data.size()));
    else
        RegDeleteValueW(key, name);
    RegCloseKey(key);
}

// The bytes of a REG_SZ value with its closing NUL: "10" gives (2 + 1) x 2 = 6 bytes.
std::vector<BYTE> szData(const std::wstring& text)
{
    const auto* p = reinterpret_cast<const BYTE*>(text.c_str());
    return std::vector<BYTE>(p, p + (text.size() + 1) * sizeof(wchar_t));
}

std::string fileBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A 4 x 4 red PNG.
const std::string kPng = [] {
    const unsigned char b[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
                               0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x02, 0x00, 0x00, 0x00, 0x26, 0x93, 0x09,
                               0x29, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00,
                               0x47, 0x0c, 0xc4, 0x71, 0x00, 0xae, 0x93, 0x0f, 0xf1, 0xd0, 0x5f, 0x23, 0x9e, 0x00, 0x00, 0x00,
                               0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    return std::string(reinterpret_cast<const char*>(b), sizeof(b));
}();

// The order is shared: saved, the expected values in expectRestored and the index 2 used for
// Wallpaper all rely on it.
const wchar_t* const kValues[] = {L"WallpaperStyle", L"TileWallpaper", L"Wallpaper"};

// Keeps the user's desktop as it was around each test. A filled saved list doubles as the sign
// that SetUp got as far as recording, and TearDown changes the profile only then.
class RevertoUnderWine : public ::testing::Test {
protected:
    fs::path appData;
    fs::path quvio;
    fs::path themes;
    fs::path scratch;
    std::vector<StoredValue> saved;
    // The bytes of each Themes file, or nothing if the file was absent and has to be removed
    // again.
    std::vector<std::pair<fs::path, std::optional<std::string>>> savedThemes;
    bool themesExisted = false;

    void SetUp() override
    {
        const auto found = reverto::Win32RestoreHost::shellAppData();
        ASSERT_TRUE(found.has_value());
        appData = *found;
        quvio = appData / L"com.quvio";
        themes = appData / L"Microsoft" / L"Windows" / L"Themes";
        // Checked before anything is recorded. TearDown runs after a skip too, and with saved
        // still empty it does not delete this folder.
        if (fs::exists(quvio))
            GTEST_SKIP() << "the profile holds a com.quvio folder of its own; it is left alone";
        for (const wchar_t* name : kValues)
            saved.push_back(readDesktopValue(name));
        themesExisted = fs::exists(themes);
        for (const wchar_t* name : {L"TranscodedWallpaper", L"TranscodedWallpaper.jpg"}) {
            const fs::path p = themes / name;
            savedThemes.emplace_back(p, fs::exists(p) ? std::optional<std::string>(fileBytes(p)) : std::nullopt);
        }
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        // The process id in the name keeps test programs running at the same time out of each
        // other's folder.
        scratch = fs::path(temp) / (L"orvanta-reverto-" + std::to_wstring(GetCurrentProcessId()));
        fs::create_directories(scratch);
    }
    void TearDown() override
    {
        std::error_code ec;
        // Without this check a skipped test would go on to remove the profile's own com.quvio
        // folder below.
        if (!saved.empty()) {
            for (std::size_t i = 0; i < saved.size(); ++i)
                writeDesktopValue(kValues[i], saved[i]);
            for (const auto& [p, bytes] : savedThemes) {
                if (bytes)
                    writeFile(p, *bytes);
                else
                    fs::remove(p, ec);
            }
            // The folder goes only if it was missing before; otherwise other theme files of the
            // user would be lost with it.
            if (!themesExisted)
                fs::remove_all(themes, ec);
            fs::remove_all(quvio, ec);
        }
        if (!scratch.empty())
            fs::remove_all(scratch, ec);
    }
    // Checks all that a successful run leaves behind: three string values, compared byte for byte,
    // and the picture's bytes under both Themes names, the .jpg one included even when the source
    // is a PNG.
    void expectRestored(const fs::path& picture)
    {
        const std::wstring expected[] = {L"10", L"0", picture.native()};
        for (std::size_t i = 0; i < 3; ++i) {
            const StoredValue v = readDesktopValue(kValues[i]);
            EXPECT_TRUE(v.present) << i;
            EXPECT_EQ(v.type, DWORD(REG_SZ)) << i;
            EXPECT_EQ(v.data, szData(expected[i])) << i << ": stored with its NUL, 2 x (characters + 1) bytes";
        }
        EXPECT_EQ(fileBytes(themes / L"TranscodedWallpaper"), fileBytes(picture));
        EXPECT_EQ(fileBytes(themes / L"TranscodedWallpaper.jpg"), fileBytes(picture));
    }
};

TEST_F(RevertoUnderWine, TheOwnPictureInPlaceIsRestoredWithoutASearch)
{
    const fs::path own = quvio / L"Quvio" / L"Pictures" / L"Wallpapers" / L"original" / L"TranscodedWallpaper.png";
    writeFile(own, kPng);
    // A decoy that a search could find. With the own picture in place it must be ignored, and its
    // different content would show up in the Themes copies.
    writeFile(quvio / L"a" / L"TranscodedWallpaper.jpg", "other");
    const RunResult r = runReverto(scratch);
    EXPECT_EQ(r.exitCode, 0u) << std::string(r.err.begin(), r.err.end());
    EXPECT_EQ(r.out, L"") << "no [OK] line without a search";
    EXPECT_EQ(r.err, L"");
    expectRestored(own);
}

TEST_F(RevertoUnderWine, ACandidateTwoFoldersBelowIsFoundAndNamedInUtf16)
{
    // Upper case tests that names match without regard to case, and the Chinese and accented
    // folders test the path printed as UTF-16.
    const fs::path found = quvio / L"壁纸" / L"Café" / L"TRANSCODEDWALLPAPER.JPG";
    writeFile(found, kPng);
    const RunResult r = runReverto(scratch);
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.out, L"[OK] Found candidate: " + found.native() + L"\r\n");
    EXPECT_EQ(r.err, L"");
    expectRestored(found);
}

TEST_F(RevertoUnderWine, NothingToRestoreSaysSoOnStandardErrorAndChangesNothing)
{
    // The folder has to exist but hold no candidate, so the search runs and comes back with
    // nothing.
    fs::create_directories(quvio / L"empty");
    const RunResult r = runReverto(scratch);
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(r.out, L"");
    EXPECT_EQ(r.err, L"[Error] Could not find TranscodedWallpaper(.png/.jpg) under: " + quvio.native() + L"\r\n");
    // A failed run must not write even part of its settings, so each value is compared with the
    // one recorded in SetUp.
    for (std::size_t i = 0; i < saved.size(); ++i) {
        const StoredValue now = readDesktopValue(kValues[i]);
        EXPECT_EQ(now.present, saved[i].present) << i;
        EXPECT_EQ(now.data, saved[i].data) << i;
    }
}

TEST_F(RevertoUnderWine, WithoutAppDataTheWindowsHostLooksNowhere)
{
    // A picture that would be found if the host fell back to the real AppData folder; the exit
    // code shows that it does not.
    writeFile(quvio / L"x" / L"TranscodedWallpaper.png", kPng);
    reverto::Win32RestoreHost host([] { return std::optional<fs::path>(); });
    EXPECT_EQ(reverto::restoreWallpaper(host), reverto::kExitNothingFound);
    // Index 2 is Wallpaper in kValues.
    EXPECT_EQ(readDesktopValue(L"Wallpaper").data, saved[2].data);
}

TEST_F(RevertoUnderWine, TheWindowsAndStandardListingsPickTheSameFileOfATree)
{
    struct Row {
        const char* name;
        std::vector<std::wstring> files;
    };
    // Each tree tries one question of order. In case_blind_order, B comes before a by character
    // code but after it when case is ignored; in file_beside_folder, a file at the top competes
    // with one in a folder whose name sorts early.
    const Row rows[] = {
        {"jpg_before_png", {L"b\\TranscodedWallpaper.png", L"a\\TranscodedWallpaper.jpg"}},
        {"case_blind_order", {L"B\\TranscodedWallpaper.png", L"a\\z\\TranscodedWallpaper.jpg"}},
        {"file_beside_folder", {L"TranscodedWallpaper.jpg", L"0\\TranscodedWallpaper.png"}},
    };
    reverto::Win32RestoreHost windows;
    // Only the file listing inherited from StdFileRestoreHost matters here; the overrides satisfy
    // the interface and do nothing to the desktop.
    struct StdHost final : reverto::StdFileRestoreHost {
        std::optional<fs::path> appData() override { return {}; }
        fs::path ownFile(const fs::path& a) const override { return a; }
        fs::path searchRoot(const fs::path& a) const override { return a; }
        std::optional<fs::path> themesFolder(const fs::path&) const override { return {}; }
        void setDesktopValue(const std::string&, const std::string&) override {}
        bool applyWallpaper(const fs::path&) override { return false; }
        void out(const std::string&) override {}
        void err(const std::string&) override {}
    } standard;
    for (const Row& row : rows) {
        const fs::path root = scratch / L"tree";
        std::error_code ec;
        // Clears the tree of the row before, whose files would otherwise compete with this row's.
        fs::remove_all(root, ec);
        for (const auto& f : row.files)
            writeFile(root / f, "x");
        const auto a = reverto::FindFileRecursive(windows, root, reverto::candidateNames());
        const auto b = reverto::FindFileRecursive(standard, root, reverto::candidateNames());
        // Without this, two searches that both found nothing would count as agreeing.
        ASSERT_TRUE(a.has_value()) << row.name;
        EXPECT_EQ(a->native(), b.value_or(fs::path()).native()) << row.name;
    }
}

} // namespace
