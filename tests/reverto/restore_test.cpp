/*
 * Runs the restore steps and the recursive search against real files in temporary folders, while a
 * recording host stands in for the desktop. The host notes each call and message in order, and its
 * fields choose what fails, whether there is a cache folder and which picture is shown in place of
 * the saved one. Most restore tests put a file in place, run restoreWallpaper once and compare the
 * exit code, the calls and the two message lists. The search tests build small trees and check
 * which file is taken, how deep the search goes and that links are not followed.
 */
#include "reverto/core/restore.h"

#include "testenv.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

fs::path fsPath(const QString& s) { return fs::path(s.toStdString()); }

// Makes the parent folders as needed. The stream is a temporary, so the file is written and closed
// when the statement ends.
void touch(const fs::path& p)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "img";
}

// Records every call; its Windows-like cache folder is optional.
class RecordingHost final : public reverto::StdFileRestoreHost {
public:
    // Left unset, the AppData lookup fails and the restore ends there.
    std::optional<fs::path> root;
    // Left unset, there is no cache folder, and neither a copy nor a second AppData lookup takes
    // place.
    std::optional<fs::path> themes;
    bool copiesFail = false;
    bool applies = true;
    // Set: what the host shows instead of the saved picture (none: the desktop's default).
    std::optional<std::optional<fs::path>> instead;
    std::vector<std::string> calls, outLines, errLines;

    std::optional<fs::path> appData() override
    {
        calls.push_back("appData");
        return root;
    }
    fs::path ownFile(const fs::path& a) const override { return a / "own" / "TranscodedWallpaper.png"; }
    // The search starts at the AppData folder itself, so the folder "own" lies inside the searched
    // tree as well.
    fs::path searchRoot(const fs::path& a) const override { return a; }
    std::optional<fs::path> themesFolder(const fs::path&) const override { return themes; }
    void setDesktopValue(const std::string& name, const std::string& value) override { calls.push_back(name + "=" + value); }
    // Records the attempt first, then makes a real copy. With the error code overload a failed
    // copy returns false and does not throw.
    bool copyFile(const fs::path& from, const fs::path& to) override
    {
        calls.push_back("copy " + to.filename().string());
        if (copiesFail)
            return false;
        std::error_code ec;
        return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    }
    // Two levels of optional: with the outer one empty the saved picture is shown, and with the
    // outer set but the inner empty the answer is no picture, meaning the desktop's default.
    std::optional<fs::path> pictureToShow(const fs::path& saved) override { return instead ? *instead : saved; }
    bool applyWallpaper(const fs::path& p) override
    {
        calls.push_back("apply " + p.filename().string());
        return applies;
    }
    // The restore adds this after a colon at the end of its "[Fail]" line.
    std::string notAppliedDetail() const override { return applies ? std::string() : std::string("it said no"); }
    bool applyDefaultWallpaper() override
    {
        calls.push_back("apply default");
        return applies;
    }
    void out(const std::string& line) override { outLines.push_back(line); }
    void err(const std::string& line) override { errLines.push_back(line); }
};

TEST(Restore, WithoutAnAppDataFolderItSearchesAndWritesNothing)
{
    RecordingHost host;
    EXPECT_EQ(reverto::restoreWallpaper(host), reverto::kExitNothingFound);
    EXPECT_EQ(host.errLines, std::vector<std::string>{"[Error] Failed to get AppData path!"});
    // The single call shows that no desktop value was written and nothing was applied.
    EXPECT_EQ(host.calls, std::vector<std::string>{"appData"});
    EXPECT_TRUE(host.outLines.empty());
}

TEST(Restore, WritesTheThreeValuesInOrderThenAppliesAndSaysWhenItCouldNot)
{
    testkit::ScopedTestDirs dirs;
    RecordingHost host;
    host.root = fsPath(dirs.root());
    touch(*host.root / "own" / "TranscodedWallpaper.png");
    const std::string own = (*host.root / "own" / "TranscodedWallpaper.png").string();
    EXPECT_EQ(reverto::restoreWallpaper(host), reverto::kExitRestored);
    // themes is unset, so applying follows the three values directly with no copies between them.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"appData", "WallpaperStyle=10", "TileWallpaper=0", "Wallpaper=" + own,
                                                    "apply TranscodedWallpaper.png"}));
    EXPECT_TRUE(host.outLines.empty()) << "the own file needs no search";

    // The same host runs again, so its calls pile up. Only the exit code is looked at from here
    // on.
    host.applies = false;
    EXPECT_EQ(reverto::restoreWallpaper(host), reverto::kExitNotApplied);
}

TEST(Restore, TheCacheCopiesAreBothTriedAndOnlyABothFailedRunSaysFail)
{
    testkit::ScopedTestDirs dirs;
    // Both rounds share one folder, and the working one comes first. The failing round checks only
    // calls and messages, so the copies left on disk do not matter to it.
    for (const bool fail : {false, true}) {
        RecordingHost host;
        host.root = fsPath(dirs.root());
        // The test does not create this folder. The working round can only copy into it if the
        // restore makes it first.
        host.themes = *host.root / "Themes";
        host.copiesFail = fail;
        touch(*host.root / "own" / "TranscodedWallpaper.png");
        // The cache copies do not decide the result: the code is the same when both fail.
        EXPECT_EQ(reverto::restoreWallpaper(host), reverto::kExitRestored) << fail;
        // One try each, also when the first one fails.
        EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "copy TranscodedWallpaper"), 1);
        EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "copy TranscodedWallpaper.jpg"), 1);
        if (fail) {
            EXPECT_EQ(host.errLines, (std::vector<std::string>{
                                         "[Hint] Copy without extension failed, continue trying .jpg compatibility path",
                                         "[Fail] Unable to copy to system TranscodedWallpaper compatibility file!"}));
        } else {
            EXPECT_TRUE(host.errLines.empty());
            EXPECT_TRUE(fs::is_regular_file(*host.themes / "TranscodedWallpaper.jpg"));
        }
    }
}

// The host may know that the saved picture stands for another file, or for none at all.
// One run, one verdict: "[OK]" only for a run that restored, "[Fail]" once for one that did not.
TEST(Restore, WhatTheHostShowsInsteadIsRecordedAndAppliedWithOneVerdict)
{
    testkit::ScopedTestDirs dirs;
    // Never created on disk. This host only records the path it is asked to apply.
    const fs::path user = fsPath(dirs.root()) / "mine" / "beach.jpg";
    // One run. tail holds the calls that follow the two style values, and shown is what the host
    // answers when asked for the picture to show.
    struct Row {
        const char* name;
        bool ownInPlace; // else found by the search
        std::optional<fs::path> shown;
        bool applies;
        std::vector<std::string> tail;
        std::vector<std::string> out, err;
        int code;
    };
    const std::string found = (fsPath(dirs.root()) / "deep" / "TranscodedWallpaper.png").string();
    // In the candidate rows the host shows the saved file itself, so there is no hint about a
    // user's own picture. The default is recorded as an empty "Wallpaper=" value and applied by
    // its own call.
    const Row rows[] = {
        {"the user's file", true, user, true, {"Wallpaper=" + user.string(), "apply beach.jpg"}, {},
         {"[Hint] The user's own picture: " + user.string()}, reverto::kExitRestored},
        {"the default", true, std::nullopt, true, {"Wallpaper=", "apply default"}, {},
         {"[Hint] No picture of the user's was saved: back to the desktop's default"}, reverto::kExitRestored},
        {"a default not taken", true, std::nullopt, false, {"Wallpaper=", "apply default"}, {},
         {"[Hint] No picture of the user's was saved: back to the desktop's default",
          "[Fail] The desktop did not go back to its default wallpaper: it said no"},
         reverto::kExitNotApplied},
        {"a candidate restored", false, fs::path(found), true, {"Wallpaper=" + found, "apply TranscodedWallpaper.png"},
         {"[OK] Found candidate: " + found}, {}, reverto::kExitRestored},
        {"a candidate not taken", false, fs::path(found), false, {"Wallpaper=" + found, "apply TranscodedWallpaper.png"}, {},
         {"[Hint] Found candidate: " + found, "[Fail] The desktop did not take the wallpaper: " + found + ": it said no"},
         reverto::kExitNotApplied},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Removes the files of the row before. An own file left over would be used at once, and
        // the candidate rows would never search.
        fs::remove_all(fsPath(dirs.root()));
        RecordingHost host;
        host.root = fsPath(dirs.root());
        // Sets the outer optional even when shown is empty, which is how a row asks for the
        // default.
        host.instead = r.shown;
        host.applies = r.applies;
        // touch builds the folders again after the removal. The candidate rows have no own file,
        // so the restore must search.
        touch(r.ownInPlace ? *host.root / "own" / "TranscodedWallpaper.png" : fs::path(found));
        EXPECT_EQ(reverto::restoreWallpaper(host), r.code);
        std::vector<std::string> expected{"appData", "WallpaperStyle=10", "TileWallpaper=0"};
        expected.insert(expected.end(), r.tail.begin(), r.tail.end());
        EXPECT_EQ(host.calls, expected);
        EXPECT_EQ(host.outLines, r.out);
        EXPECT_EQ(host.errLines, r.err);
    }
}

// The names say which files match, not which is preferred: folder order decides, so a .jpg in "a"
// beats a .png in "b".
TEST(FindFileRecursive, TakesTheFirstMatchInCaseBlindNameOrderAndStopsAtLinksAndDepth)
{
    const std::vector<std::string> names{"TranscodedWallpaper.png", "TranscodedWallpaper.jpg"};
    struct Row {
        const char* name;
        std::vector<std::string> files;
        std::string expected; // relative to the root, "" for none
    };
    // One "d/" for each allowed level, so a file right below deep is the last that can be found.
    // tooDeep adds one more level and must give nothing.
    std::string deep;
    for (int i = 0; i < reverto::kMaxSearchDepth; ++i)
        deep += "d/";
    const std::string tooDeep = deep + "d/";
    // In order_ignores_case a plain byte order would put "B" before "a" and take the .png. In
    // depth_first all of "a" is searched before "b", though the match in "b" lies nearer the root.
    const Row rows[] = {
        {"any_letter_case", {"x/TRANSCODEDWALLPAPER.PNG"}, "x/TRANSCODEDWALLPAPER.PNG"},
        {"first_in_order_not_png_first", {"a/TranscodedWallpaper.jpg", "b/TranscodedWallpaper.png"}, "a/TranscodedWallpaper.jpg"},
        {"order_ignores_case", {"B/TranscodedWallpaper.png", "a/TranscodedWallpaper.jpg"}, "a/TranscodedWallpaper.jpg"},
        {"depth_first", {"a/z/TranscodedWallpaper.png", "b/TranscodedWallpaper.png"}, "a/z/TranscodedWallpaper.png"},
        {"other_names_ignored", {"TranscodedWallpaper.bmp", "x/Transcoded.png"}, ""},
        {"at_the_depth_cap", {deep + "TranscodedWallpaper.png"}, deep + "TranscodedWallpaper.png"},
        {"below_the_depth_cap", {tooDeep + "TranscodedWallpaper.png"}, ""},
    };
    for (const Row& row : rows) {
        // A new folder for each row, so no match is left over from another.
        testkit::ScopedTestDirs dirs;
        const fs::path root = fsPath(dirs.root()) / "r";
        fs::create_directories(root);
        for (const auto& f : row.files)
            touch(root / f);
        RecordingHost host;
        const auto found = reverto::FindFileRecursive(host, root, names);
        // Kept apart because root / "" is still a path and would not compare equal to the empty
        // one that stands for no result.
        if (row.expected.empty()) {
            EXPECT_FALSE(found.has_value()) << row.name;
        } else {
            EXPECT_EQ(found.value_or(fs::path()), root / row.expected) << row.name;
        }
    }
}

TEST(FindFileRecursive, FollowsNoLinkSoACycleEnds)
{
    testkit::ScopedTestDirs dirs;
    const fs::path root = fsPath(dirs.root()) / "r";
    fs::create_directories(root / "a");
    // Points back at the root. A search that went in would meet "a/loop" again at each round, down
    // to the depth cap.
    fs::create_directory_symlink(root, root / "a" / "loop");
    // A matching file outside the root, reachable only through the link made next. Finding it
    // would mean that a link was followed.
    touch(fsPath(dirs.root()) / "elsewhere" / "TranscodedWallpaper.png");
    fs::create_directory_symlink(fsPath(dirs.root()) / "elsewhere", root / "link");
    RecordingHost host;
    EXPECT_FALSE(reverto::FindFileRecursive(host, root, {"TranscodedWallpaper.png"}).has_value());
}

} // namespace
