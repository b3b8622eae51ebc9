// The restore steps over an in-memory host; free of Qt, so the Windows build runs it too.
#include "reverto/core/restore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

// A tree of folders, links and files in memory, listed in reverse name order (so the
// search cannot lean on the host's order), with every call recorded.
class TreeHost final : public reverto::RestoreHost {
public:
    // A plain file has both flags false. A link has both true, so it looks like a folder and only
    // the link flag tells the search to stay out.
    struct Node {
        bool folder = false;
        bool link = false;
    };
    // Keyed by full path. A node's children are found by comparing parent paths, so the helpers
    // below add the parent folders as well.
    std::map<fs::path, Node> nodes;
    std::optional<fs::path> root = fs::path("appdata");
    int appDataAnswers = 1000; // lookups that succeed before the rest fail
    bool withThemes = true;
    bool applies = true;
    // Bare file names of the copy's target, not full paths.
    std::set<fs::path> failingCopies;
    std::vector<std::string> calls, outLines, errLines;
    // Counted in path parts from the start of the path, not from the search root; -1 means that
    // nothing was listed.
    int deepestListing = -1;

    // Marks the folder and all its parents: "appdata/com.quvio/b" gives three nodes. Paths must be
    // relative, because the loop ends on an empty path and the parent of "/" is "/" itself.
    void folder(const fs::path& p)
    {
        for (fs::path at = p; !at.empty(); at = at.parent_path())
            nodes[at].folder = true;
    }
    void file(const fs::path& p)
    {
        folder(p.parent_path());
        nodes[p] = Node{};
    }
    void link(const fs::path& p)
    {
        folder(p.parent_path());
        nodes[p] = Node{true, true};
    }

    // Each success uses up one answer. With appDataAnswers at 1 the first lookup gives the root
    // and the second fails.
    std::optional<fs::path> appData() override
    {
        calls.push_back("appData");
        if (appDataAnswers <= 0)
            return std::nullopt;
        --appDataAnswers;
        return root;
    }
    fs::path ownFile(const fs::path& a) const override { return a / "own" / "TranscodedWallpaper.png"; }
    fs::path searchRoot(const fs::path& a) const override { return a / "com.quvio"; }
    std::optional<fs::path> themesFolder(const fs::path& a) const override
    {
        return withThemes ? std::optional<fs::path>(a / "Themes") : std::nullopt;
    }
    // Gives no list for a path that is absent, a plain file or a link, so only real folders count
    // towards deepestListing.
    std::optional<std::vector<reverto::FolderEntry>> listFolder(const fs::path& folder) override
    {
        const auto it = nodes.find(folder);
        if (it == nodes.end() || !it->second.folder || it->second.link)
            return std::nullopt;
        // "appdata/com.quvio/d" counts as 3 parts.
        deepestListing = std::max(deepestListing, int(std::distance(folder.begin(), folder.end())));
        // The two dot entries are listed like folders, and the search has to cope with them. Their
        // paths are not keys in nodes, so listing one gives nothing.
        std::vector<reverto::FolderEntry> out{{folder / ".", ".", true, false}, {folder / "..", "..", true, false}};
        for (const auto& [p, n] : nodes)
            if (p.parent_path() == folder)
                out.push_back({p, reverto::utf8Path(p.filename()), n.folder, n.link});
        // The map runs in ascending order, so the children come out in descending order with the
        // dot entries last.
        std::reverse(out.begin(), out.end());
        return out;
    }
    bool exists(const fs::path& p) override { return nodes.count(p) > 0; }
    void makeFolders(const fs::path& p) override
    {
        calls.push_back("mkdir " + p.filename().string());
        folder(p);
    }
    // The attempt is recorded before it can fail, so calls also shows copies that did not work. A
    // missing source fails too.
    bool copyFile(const fs::path& from, const fs::path& to) override
    {
        calls.push_back("copy " + to.filename().string());
        if (failingCopies.count(to.filename()) || !exists(from))
            return false;
        nodes[to] = Node{};
        return true;
    }
    // Recorded as "name=value". No other call is recorded with an equals sign of its own, which
    // lets a test count the writes by looking for one.
    void setDesktopValue(const std::string& name, const std::string& value) override { calls.push_back(name + "=" + value); }
    bool applyWallpaper(const fs::path& p) override
    {
        calls.push_back("apply " + p.filename().string());
        return applies;
    }
    void out(const std::string& line) override { outLines.push_back(line); }
    void err(const std::string& line) override { errLines.push_back(line); }
};

// Appends depth folders, all named "d": a depth of 2 below "r" gives "r/d/d".
fs::path chain(const fs::path& from, int depth)
{
    fs::path p = from;
    for (int i = 0; i < depth; ++i)
        p /= "d";
    return p;
}

const fs::path kSearchRoot = fs::path("appdata") / "com.quvio";

TEST(RestoreCore, AFortyDeepChainIsNotFollowedPastTheCap)
{
    TreeHost host;
    // The only match lies 40 folders down, so finding nothing depends on the cap being lower than
    // that.
    host.file(chain(kSearchRoot, 40) / "TranscodedWallpaper.png");
    EXPECT_EQ(reverto::restoreWallpaper(host), reverto::kExitNothingFound);
    // The root is two parts deep ("appdata/com.quvio"); the cap counts below it.
    EXPECT_EQ(host.deepestListing, 2 + reverto::kMaxSearchDepth);
    EXPECT_EQ(std::count_if(host.calls.begin(), host.calls.end(), [](const std::string& c) { return c.find('=') != c.npos; }), 0)
        << "nothing is written when nothing is found";
}

TEST(RestoreCore, TheSearchPicksOneFileWhateverTheHostsOrderAndSkipsLinks)
{
    // One tree and the file the search must choose from it. The links are added as nodes with
    // nothing below them.
    struct Row {
        const char* name;
        std::vector<fs::path> files;
        std::vector<fs::path> links; // a link's target is never looked into
        fs::path expected;           // empty for none
    };
    const fs::path r = kSearchRoot;
    // In the first row the host lists "b" before "A", and the .jpg under "A" must still win. The
    // last row puts the file in the deepest folder that is still searched.
    const Row rows[] = {
        {"name_order_not_listing_order", {r / "b" / "TranscodedWallpaper.png", r / "A" / "TranscodedWallpaper.jpg"}, {},
         r / "A" / "TranscodedWallpaper.jpg"},
        {"two_folders_below", {r / "x" / "y" / "TRANSCODEDWALLPAPER.JPG"}, {}, r / "x" / "y" / "TRANSCODEDWALLPAPER.JPG"},
        {"link_skipped", {r / "z" / "TranscodedWallpaper.png"}, {r / "a"}, r / "z" / "TranscodedWallpaper.png"},
        {"file_behind_a_link_only", {}, {r / "loop"}, {}},
        {"at_the_cap", {chain(r, reverto::kMaxSearchDepth) / "TranscodedWallpaper.png"}, {},
         chain(r, reverto::kMaxSearchDepth) / "TranscodedWallpaper.png"},
    };
    for (const Row& row : rows) {
        TreeHost host;
        // Makes sure the root exists whatever the row adds.
        host.folder(r);
        for (const auto& f : row.files)
            host.file(f);
        for (const auto& l : row.links)
            host.link(l);
        // An empty path stands for no result, so one comparison serves the rows with and without a
        // match.
        const auto found = reverto::FindFileRecursive(host, r, reverto::candidateNames());
        EXPECT_EQ(found.value_or(fs::path()), row.expected) << row.name;
    }
}

// One verdict a run: the found candidate is an "[OK]" only when the desktop took it.
TEST(RestoreCore, EveryStepInOrderAndTheExitCodeSaysWhetherTheDesktopTookIt)
{
    // The file lies in "p" and the host's own file is never made, so the restore has to search for
    // it.
    const std::string found = reverto::utf8Path(kSearchRoot / "p" / "TranscodedWallpaper.jpg");
    struct Row {
        const char* name;
        bool applies;
        int expected;
        std::vector<std::string> out, err;
    };
    // The same candidate line moves from out with "[OK]" to err with "[Hint]" when the desktop
    // refuses, followed by the one "[Fail]".
    const Row rows[] = {
        {"applied", true, reverto::kExitRestored, {"[OK] Found candidate: " + found}, {}},
        {"system_call_fails", false, reverto::kExitNotApplied, {},
         {"[Hint] Found candidate: " + found, "[Fail] The desktop did not take the wallpaper: " + found}},
    };
    for (const Row& row : rows) {
        TreeHost host;
        host.applies = row.applies;
        host.file(kSearchRoot / "p" / "TranscodedWallpaper.jpg");
        EXPECT_EQ(reverto::restoreWallpaper(host), row.expected) << row.name;
        EXPECT_EQ(host.outLines, row.out) << row.name;
        // The order is part of the check: style and tiling before the picture, then a second
        // AppData lookup for the cache copies, and applying last. Both rows share the list, since
        // a refusal is known only after the final call.
        EXPECT_EQ(host.calls, (std::vector<std::string>{"appData", "WallpaperStyle=10", "TileWallpaper=0", "Wallpaper=" + found,
                                                        "appData", "mkdir Themes", "copy TranscodedWallpaper",
                                                        "copy TranscodedWallpaper.jpg", "apply TranscodedWallpaper.jpg"}))
            << row.name;
        EXPECT_EQ(host.errLines, row.err) << row.name;
    }
}

TEST(RestoreCore, AppDataFailuresAndCopyFailuresSayWhatWentWrong)
{
    struct Row {
        const char* name;
        int appDataAnswers;
        std::set<fs::path> failingCopies;
        int expected;
        std::vector<std::string> errLines;
    };
    const std::string hint = "[Hint] Copy without extension failed, continue trying .jpg compatibility path";
    const std::string fail = "[Fail] Unable to copy to system TranscodedWallpaper compatibility file!";
    // Failed copies and a failed second lookup cost only a message: the exit code stays
    // kExitRestored because the desktop still takes the picture. A failed .jpg copy alone gives no
    // message, and "[Fail]" needs both copies to fail.
    const Row rows[] = {
        {"no_appdata_no_search", 0, {}, reverto::kExitNothingFound, {reverto::kFailedAppData}},
        {"second_lookup_fails_no_copies", 1, {}, reverto::kExitRestored, {reverto::kFailedAppData}},
        {"bare_copy_fails", 1000, {"TranscodedWallpaper"}, reverto::kExitRestored, {hint}},
        {"jpg_copy_fails_alone_is_silent", 1000, {"TranscodedWallpaper.jpg"}, reverto::kExitRestored, {}},
        {"both_copies_fail", 1000, {"TranscodedWallpaper", "TranscodedWallpaper.jpg"}, reverto::kExitRestored, {hint, fail}},
    };
    for (const Row& row : rows) {
        TreeHost host;
        host.appDataAnswers = row.appDataAnswers;
        host.failingCopies = row.failingCopies;
        // The host's own file is in place, so these rows never reach the search.
        host.file(fs::path("appdata") / "own" / "TranscodedWallpaper.png");
        EXPECT_EQ(reverto::restoreWallpaper(host), row.expected) << row.name;
        EXPECT_EQ(host.errLines, row.errLines) << row.name;
        EXPECT_TRUE(host.outLines.empty()) << row.name << ": the own file needs no search";
        const bool copied = std::find(host.calls.begin(), host.calls.end(), "copy TranscodedWallpaper.jpg") != host.calls.end();
        // Checks for an attempt, not a success, so it holds in the rows with failing copies too.
        // The copies need the second lookup, hence more than one answer.
        EXPECT_EQ(copied, row.appDataAnswers > 1) << row.name;
        if (row.appDataAnswers == 0) {
            EXPECT_EQ(host.calls, std::vector<std::string>{"appData"}) << row.name << ": nothing is looked at";
        }
    }
}

} // namespace
