/*
 * Checks deletion by grapheme, the embedded emoji list and its search, the stored recents, and the
 * picker panel that joins them. Backspace rows carry caret marks that are parsed into a text and
 * cursor positions, then run on both Qt editors. The picker tests put a field and a panel in one
 * window, act by clicks, keys and direct calls, and read back the shown emoji, the field's text
 * and the focus. Tests that use recents first start the local storage in a scoped directory, since
 * they expect an empty list. The last suite draws the picker in both skins and judges the pictures
 * by their pixels.
 */
#include "uikit/controls/emojidata.h"
#include "waituntil.h"
#include "uikit/controls/emojipicker.h"
#include "uikit/skinmgr.h"
#include "corekit/localstorageutil.h"
#include "snapshotcheck.h"
#include "testenv.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace app;

namespace {

// The literals hold UTF-8 bytes; read as Latin-1, one emoji would become several wrong characters.
QString u8(const char* s) { return QString::fromUtf8(s); }

// One backspace row: the text with "|" at the caret, or "[" and "]" around a selection.
struct BackspaceCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and hold only
    // characters that GoogleTest accepts in names.
    const char* name;
    const char* before;
    const char* after;
    // What graphemeBackspace must return: false when nothing was there to delete and the text
    // stays as it was.
    bool changes;
};

// Both positions count UTF-16 units, as QTextCursor does, so 😀 takes two of them.
struct MarkedText {
    QString text;
    int anchor = 0;
    int position = 0;
};

// Takes the marks out and gives positions that are valid in the text without them. A row needs one
// "|" or both brackets; with neither, indexOf gives -1, which is no cursor position.
MarkedText parseMarked(const char* marked)
{
    QString s = u8(marked);
    MarkedText m;
    const int open = int(s.indexOf(QLatin1Char('[')));
    const int close = int(s.indexOf(QLatin1Char(']')));
    if (open >= 0 && close >= 0) {
        // "[" is the anchor and "]" the caret, in either order.
        m.anchor = open < close ? open : open - 1;
        // The mark that comes second loses one, because removing the first shifts it left.
        // "a[b\nc]d" has marks at 1 and 5, giving anchor 1 and caret 4; "a]bc[d" has the caret
        // mark at 1 and the anchor mark at 4, giving caret 1 and anchor 3.
        m.position = close < open ? close : close - 1;
        s.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    } else {
        // The index is read before the mark goes and stays right afterwards, since only the text
        // behind the mark moves.
        const int caret = int(s.indexOf(QLatin1Char('|')));
        s.remove(caret, 1);
        m.anchor = m.position = caret;
    }
    m.text = s;
    return m;
}

// Runs one row on the editor a test passes in. The check is a template because QPlainTextEdit and
// QTextEdit offer the same calls but share no base class that declares them.
class GraphemeBackspace : public ::testing::TestWithParam<BackspaceCase> {
protected:
    template <typename Edit>
    void check(Edit& edit)
    {
        const BackspaceCase& c = GetParam();
        const MarkedText before = parseMarked(c.before);
        const MarkedText after = parseMarked(c.after);
        edit.setPlainText(before.text);
        QTextCursor cur = edit.textCursor();
        // The first call moves anchor and caret together, the second moves the caret alone. This
        // order builds a selection in either direction; with equal positions it leaves a bare
        // caret.
        cur.setPosition(before.anchor);
        cur.setPosition(before.position, QTextCursor::KeepAnchor);
        // textCursor() returns a copy, so the editor knows nothing of the new selection until it
        // is set back.
        edit.setTextCursor(cur);
        EXPECT_EQ(graphemeBackspace(&edit), c.changes);
        EXPECT_EQ(edit.toPlainText(), after.text);
        // The expected caret is counted in the shortened text: for "🇨🇳🇯🇵|" it goes from 8 to 4, as
        // each flag is two surrogate pairs.
        EXPECT_EQ(edit.textCursor().position(), after.position);
        EXPECT_FALSE(edit.textCursor().hasSelection());
    }
};

TEST_P(GraphemeBackspace, PlainTextEdit)
{
    QPlainTextEdit edit;
    check(edit);
}

TEST_P(GraphemeBackspace, RichTextEdit)
{
    QTextEdit edit;
    check(edit);
}

// Each row runs once per editor. The family, flag, skin tone, keycap and accent rows are several
// code points that read as one character, so a deletion by code point would leave a visible
// remainder. The selection rows check that a selection is removed as a whole, whatever graphemes
// it holds and whichever way it was drawn.
INSTANTIATE_TEST_SUITE_P(
    Rows, GraphemeBackspace,
    ::testing::Values(
        BackspaceCase{"emptyText", "|", "|", false},
        BackspaceCase{"caretAtStart", "|ab", "|ab", false},
        BackspaceCase{"asciiLetter", "ab|", "a|", true},
        BackspaceCase{"familyJoinedByZwj", "a👨‍👩‍👧|", "a|", true},
        BackspaceCase{"flagIsTwoRegionalIndicators", "x🇨🇳|", "x|", true},
        BackspaceCase{"secondFlagOfAPair", "🇨🇳🇯🇵|", "🇨🇳|", true},
        BackspaceCase{"skinToneStaysWithItsHand", "👍🏽|", "|", true},
        BackspaceCase{"keycap", "1️⃣|", "|", true},
        BackspaceCase{"combiningAccent", "cafe\u0301|", "caf|", true},
        BackspaceCase{"caretInsideText", "a😀|b", "a|b", true},
        BackspaceCase{"lineBreakJoinsLines", "a\n|b", "a|b", true},
        BackspaceCase{"selectionGoesWhole", "a[👨‍👩‍👧b]c", "a|c", true},
        BackspaceCase{"backwardSelection", "a]bc[d", "a|d", true},
        BackspaceCase{"selectionAcrossLines", "a[b\nc]d", "a|d", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EmojiData, TheEmbeddedListHoldsFullyQualifiedEmojiByGroup)
{
    const EmojiData& data = EmojiData::instance();
    // An ASSERT, because front() and back() below need a list that is not empty.
    ASSERT_GE(data.groups().size(), 8);
    EXPECT_EQ(data.groups().front().name, QStringLiteral("Smileys & Emotion"));
    EXPECT_EQ(data.groups().front().emoji.front().glyph, u8("😀"));
    EXPECT_EQ(data.nameOf(u8("😀")), QStringLiteral("grinning face"));
    // Fully qualified: the heart carries its emoji presentation selector.
    EXPECT_FALSE(data.nameOf(u8("❤️")).isEmpty());
    // The lookup takes the exact glyph: the bare heart without its selector is another string and
    // finds no name.
    EXPECT_TRUE(data.nameOf(u8("❤")).isEmpty());
    EXPECT_FALSE(data.nameOf(u8("👨‍👩‍👧")).isEmpty());
    EXPECT_TRUE(data.nameOf(u8("👍🏽")).isEmpty()) << "tone variants are left out";
    for (const auto& g : data.groups()) {
        // Names the group in a failure message, which the loop alone would not show.
        SCOPED_TRACE(g.name.toStdString());
        EXPECT_FALSE(g.icon.isEmpty());
        EXPECT_FALSE(g.emoji.isEmpty());
    }
    EXPECT_EQ(data.groups().back().name, QStringLiteral("Flags"));
    EXPECT_FALSE(data.nameOf(u8("🇨🇳")).isEmpty());
}

// Of the first group's five entries only the first is a pair of filled strings; the others have a
// number as glyph, no pair at all, two blanks, or no name. The other three groups go too: one has
// no emoji, one is not an object, one has text where the list belongs.
TEST(EmojiData, WrongEntriesAreSkipped)
{
    const EmojiData data = EmojiData::fromJsonBytes(
        R"({"groups":[{"name":"A","emoji":[["😀","Grinning Face"],[5,"x"],"😃",["",""],["😄"]]},
                      {"name":"Empty","emoji":[]}, 7, {"name":"NoList","emoji":"x"}]})");
    ASSERT_EQ(data.groups().size(), 1);
    EXPECT_EQ(data.groups()[0].emoji.size(), 1);
    EXPECT_EQ(data.groups()[0].icon, u8("😀")) << "no icon given: the first emoji";
    // Names are lower-cased on load, so "Grinning Face" is found as "grinning face".
    EXPECT_EQ(data.nameOf(u8("😀")), QStringLiteral("grinning face"));
    // Bytes that are not JSON give an object without groups, not an error the caller has to catch.
    EXPECT_TRUE(EmojiData::fromJsonBytes("not json").groups().isEmpty());
}

struct SearchCase {
    const char* name;
    const char* query;
    const char* first; // empty: no result
};

class EmojiSearch : public ::testing::TestWithParam<SearchCase> {};

// Only the first hit is compared, so a row fixes what leads the results but not how many there
// are.
TEST_P(EmojiSearch, MatchesEveryWordOfTheName)
{
    const SearchCase& c = GetParam();
    const QStringList found = EmojiData::instance().search(u8(c.query));
    // An empty first glyph means that the search must find nothing; the message then lists what it
    // found instead.
    if (!*c.first) {
        EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char(' ')).toStdString();
        return;
    }
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(found.front(), u8(c.first));
}

// "heart red" has to find the red heart, so word order does not count. A query of blanks gives no
// result rather than the whole list.
INSTANTIATE_TEST_SUITE_P(
    Queries, EmojiSearch,
    ::testing::Values(SearchCase{"oneWord", "grinning", "😀"}, SearchCase{"caseIgnored", "GRINNING", "😀"},
                      SearchCase{"wordsInAnyOrder", "heart red", "❤️"}, SearchCase{"flagByCountry", "flag china", "🇨🇳"},
                      SearchCase{"blank", "   ", ""}, SearchCase{"noSuchName", "zzqqxx", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EmojiRecents, NewestFirstWithoutRepeatsAndCapped)
{
    testkit::ScopedTestDirs dirs;
    corekit::LocalStorageUtil::init(dirs.supportDir());
    EXPECT_TRUE(EmojiRecents::load().isEmpty());
    EmojiRecents::add(u8("😀"));
    EmojiRecents::add(u8("👍"));
    // Adding 😀 again moves it to the front instead of storing it twice.
    EXPECT_EQ(EmojiRecents::add(u8("😀")), (QStringList{u8("😀"), u8("👍")}));
    // The second argument is the cap: 🎉 makes three entries, so the oldest, 👍, drops out.
    EXPECT_EQ(EmojiRecents::add(u8("🎉"), 2), (QStringList{u8("🎉"), u8("😀")}));
    // The stored form is a plain array of glyphs, newest first and already cut to the cap.
    EXPECT_EQ(corekit::LocalStorageUtil::getData(QStringLiteral("emoji_recents")),
              ordered_json::array({"🎉", "😀"}));
    // A list damaged on disk still reads: texts only, no blanks or repeats.
    corekit::LocalStorageUtil::setData(QStringLiteral("emoji_recents"), ordered_json::array({"😀", 3, " ", "😀", "👍"}));
    // The number, the blank and the second 😀 are dropped, and the rest keep their order.
    EXPECT_EQ(EmojiRecents::load(), (QStringList{u8("😀"), u8("👍")}));
    // A stored value that is not an array counts as no recents.
    corekit::LocalStorageUtil::setData(QStringLiteral("emoji_recents"), "😀");
    EXPECT_TRUE(EmojiRecents::load().isEmpty());
}

// A field and its picker in one window, as a composer holds them.
struct ComposerFixture {
    // Owns the field and the picker as their Qt parent; both pointers are valid only as long as
    // this window and must not be deleted by a test.
    QWidget window;
    QPlainTextEdit* field;
    EmojiPicker* picker;
    ComposerFixture()
    {
        auto* lay = new QVBoxLayout(&window);
        field = new QPlainTextEdit(&window);
        picker = new EmojiPicker(&window);
        picker->setTarget(field);
        // Hidden explicitly, or showing the window would show the panel with it and openPanel
        // would have nothing to prove.
        picker->hide();
        lay->addWidget(field);
        lay->addWidget(picker);
        window.resize(388, 420);
    }
};

TEST(EmojiPicker, OpensOnTheRecentsAndRestoresThemInANewPicker)
{
    testkit::ScopedTestDirs dirs;
    corekit::LocalStorageUtil::init(dirs.supportDir());
    ComposerFixture f;
    f.window.show();
    f.picker->openPanel();
    EXPECT_EQ(f.picker->currentTab(), EmojiPicker::kRecentsTab);
    EXPECT_TRUE(f.picker->shownEmoji().isEmpty());
    EXPECT_EQ(f.picker->emptyText(), QStringLiteral("No Recents"));

    f.field->setPlainText(QStringLiteral("ab"));
    QTextCursor c = f.field->textCursor();
    // The caret stands between the two letters, so an insertion at the start or the end would fail
    // the check.
    c.setPosition(1);
    f.field->setTextCursor(c);
    QStringList picked;
    QObject::connect(f.picker, &EmojiPicker::emojiPicked, [&](const QString& g) { picked << g; });
    // The recents are still empty here, so a cell to click has to come from another tab.
    f.picker->setCurrentTab(1);
    ASSERT_FALSE(f.picker->shownEmoji().isEmpty());
    const QString first = f.picker->shownEmoji().front();
    const QRect cell = f.picker->cellRect(0);
    // The cell's rectangle is in the picker's coordinates, while the click goes to the child under
    // it and needs that child's own, hence mapFrom.
    QTest::mouseClick(f.picker->childAt(cell.center()), Qt::LeftButton, {},
                      f.picker->childAt(cell.center())->mapFrom(f.picker, cell.center()));
    EXPECT_EQ(picked, QStringList{first});
    EXPECT_EQ(f.field->toPlainText(), QStringLiteral("a") + first + QStringLiteral("b")) << "inserted at the caret";
    EXPECT_EQ(f.field->textCursor().position(), 1 + first.size()) << "the caret after the emoji";
    // A direct pick counts as a use like the click before it, so 👍 becomes the newest.
    f.picker->pick(u8("👍"));

    // The second window shares nothing with the first but the storage, so its list shows what was
    // really saved.
    ComposerFixture again;
    again.window.show();
    again.picker->openPanel();
    EXPECT_EQ(again.picker->shownEmoji(), (QStringList{u8("👍"), first}));
    EXPECT_TRUE(again.picker->emptyText().isEmpty());
}

TEST(EmojiPicker, SearchShowsMatchesAndLeavingItShowsTheTabAgain)
{
    testkit::ScopedTestDirs dirs;
    corekit::LocalStorageUtil::init(dirs.supportDir());
    ComposerFixture f;
    f.window.show();
    f.picker->openPanel();
    f.picker->setCurrentTab(2);
    const QStringList tab = f.picker->shownEmoji();
    f.picker->setSearchActive(true);
    EXPECT_EQ(f.picker->searchField()->placeholderText(), QStringLiteral("搜索表情"));
    EXPECT_TRUE(f.picker->shownEmoji().isEmpty());
    EXPECT_TRUE(f.picker->emptyText().isEmpty()) << "no recents text while searching";
    // Typed in the reverse order of the name "grinning face", with real key events so that the
    // field's own change handling runs.
    QTest::keyClicks(f.picker->searchField(), QStringLiteral("face grinning"));
    ASSERT_FALSE(f.picker->shownEmoji().isEmpty());
    EXPECT_EQ(f.picker->shownEmoji().front(), u8("😀"));
    for (const QString& g : f.picker->shownEmoji())
        EXPECT_TRUE(EmojiData::instance().nameOf(g).contains(QStringLiteral("grinning"))) << g.toStdString();
    f.picker->setSearchActive(false);
    EXPECT_EQ(f.picker->shownEmoji(), tab);
}

TEST(EmojiPicker, TakesTheFocusWhileOpenAndGivesItBack)
{
    testkit::ScopedTestDirs dirs;
    corekit::LocalStorageUtil::init(dirs.supportDir());
    ComposerFixture f;
    f.window.show();
    f.window.activateWindow();
    // Qt gives the keyboard focus only within an active window, so the focus checks below mean
    // nothing before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    f.field->setFocus();
    ASSERT_TRUE(f.field->hasFocus());
    f.picker->openPanel();
    EXPECT_TRUE(f.picker->isVisible());
    EXPECT_TRUE(f.picker->hasFocus());
    EXPECT_FALSE(f.field->hasFocus());

    // A backspace key on the panel acts on the field, by grapheme.
    f.field->setPlainText(u8("hi👨‍👩‍👧"));
    f.field->moveCursor(QTextCursor::End);
    // The key is sent to the panel, not to the field, so the field's own backspace handling cannot
    // be what deletes the family.
    QTest::keyClick(f.picker, Qt::Key_Backspace);
    EXPECT_EQ(f.field->toPlainText(), QStringLiteral("hi"));

    // Focus and the open state change at once, but the widget stays visible until its fade is
    // over. So those two are checked directly and the visibility is polled.
    f.picker->closePanel();
    EXPECT_TRUE(f.field->hasFocus());
    EXPECT_FALSE(f.picker->isOpen());
    QTRY_VERIFY(!f.picker->isVisible());
    // Reopened before the fade ends, it stays.
    f.picker->openPanel();
    // This close starts a fade that would end by hiding the panel. The reopening has to overrule
    // it, which shows only once the animations have settled.
    f.picker->closePanel();
    f.picker->openPanel();
    WAIT_UNTIL(testkit::animationsSettled(f.picker));
    EXPECT_TRUE(f.picker->isVisible());
    EXPECT_FALSE(f.picker->graphicsEffect()) << "the fade's effect goes when the fade ends";
}

TEST(EmojiPicker, BackspaceKeyOfTheBarRemovesOneGrapheme)
{
    testkit::ScopedTestDirs dirs;
    corekit::LocalStorageUtil::init(dirs.supportDir());
    ComposerFixture f;
    f.window.show();
    f.picker->openPanel();
    f.field->setPlainText(u8("ok🇨🇳"));
    // setPlainText leaves the caret at the start, where a backspace would have nothing to delete.
    f.field->moveCursor(QTextCursor::End);
    int taps = 0;
    QObject::connect(f.picker, &EmojiPicker::backspaceTapped, [&] { ++taps; });
    // The bar's key at the bottom right.
    const QPoint key(f.picker->width() - 18, f.picker->height() - 18);
    // childAt gives null where no child lies, so the test stops here instead of clicking on
    // nothing.
    QWidget* bar = f.picker->childAt(key);
    ASSERT_TRUE(bar);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->mapFrom(f.picker, key));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(f.field->toPlainText(), QStringLiteral("ok"));
}

// The snapshots: the picker on its recents, on a group and searching, in both skins.
class EmojiPickerSkinned : public ::testing::TestWithParam<int> {
protected:
    // The skin is global state: set before the picker is built, and put back to 0 so that later
    // tests start from the same skin.
    void SetUp() override { SkinMgr::setSkinIndex(GetParam()); }
    void TearDown() override { SkinMgr::setSkinIndex(0); }
    [[nodiscard]] QString name(const char* base) const
    {
        return QString::fromLatin1(base) + (GetParam() ? QStringLiteral("_dark") : QStringLiteral("_light"));
    }
};

// Pixels of a clearly chromatic colour: a colour glyph drew there; the skins' greys do not.
int colourfulPixels(const QImage& img, const QRect& area)
{
    int n = 0;
    // QRect's bottom and right are the last pixels inside, so both loops include them. The area
    // has to lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Saturation runs from 0 to 255 and is 0 for a grey. The bound on value drops
            // near-black pixels, which can be fully saturated: red 10 with no green or blue has
            // saturation 255 but value 10.
            if (c.hsvSaturation() > 120 && c.value() > 90)
                ++n;
        }
    }
    return n;
}

TEST_P(EmojiPickerSkinned, RecentsGroupAndSearch)
{
    testkit::ScopedTestDirs dirs;
    corekit::LocalStorageUtil::init(dirs.supportDir());
    QWidget box;
    box.resize(368, 280);
    auto* lay = new QVBoxLayout(&box);
    // Without margins the picker fills the box, so its cell rectangles can be used on the box's
    // picture as they are.
    lay->setContentsMargins(0, 0, 0, 0);
    auto* picker = new EmojiPicker(&box);
    lay->addWidget(picker);
    box.show();
    picker->openPanel();
    WAIT_UNTIL(testkit::animationsSettled(picker));
    const QColor ground = SkinMgr::surface();

    // No recents yet.
    QImage empty = testkit::grabSnapshot(&box, name("emoji_picker_no_recents"));
    EXPECT_EQ(picker->height(), 280);
    EXPECT_TRUE(testkit::hasGround(empty, ground));
    EXPECT_TRUE(testkit::readsOn(empty, QRect(100, 120, 168, 40))) << "\"No Recents\" in the middle";

    // Nine emoji, one more than a row of eight holds, so that a second row begins.
    for (const char* g : {"😀", "👍", "🎉", "❤️", "🇨🇳", "👨‍👩‍👧", "🐼", "🍜", "⚽"})
        EmojiRecents::add(u8(g));
    // The recents were added in the storage and not through the picker, so it is opened again to
    // load them.
    picker->openPanel();
    WAIT_UNTIL(testkit::animationsSettled(picker));
    QImage recents = testkit::grabSnapshot(&box, name("emoji_picker_recents"));
    EXPECT_EQ(picker->shownEmoji().size(), 9);
    EXPECT_TRUE(testkit::hasGround(recents, ground));
    const QRect firstRow = picker->cellRect(0).united(picker->cellRect(7));
    EXPECT_EQ(firstRow.width(), 368) << "8 columns over the width";
    // QRect's bottom is the last row inside, so the next cell down starts one below it.
    EXPECT_EQ(picker->cellRect(8).top(), picker->cellRect(0).bottom() + 1) << "the ninth starts row two";
    EXPECT_TRUE(testkit::readsOn(recents, picker->cellRect(0)));
    EXPECT_GT(colourfulPixels(recents, firstRow), 200) << "the emoji draw in colour";

    picker->setCurrentTab(1);
    WAIT_UNTIL(testkit::animationsSettled(picker));
    QImage group = testkit::grabSnapshot(&box, name("emoji_picker_smileys"));
    EXPECT_TRUE(testkit::hasGround(group, ground));
    EXPECT_GT(colourfulPixels(group, QRect(0, 40, 368, 190)), 2000);
    // Every tab's glyph draws in the strip.
    EXPECT_GT(colourfulPixels(group, QRect(40, 0, 328, 34)), 150);

    picker->setSearchActive(true);
    QTest::keyClicks(picker->searchField(), QStringLiteral("cat"));
    QTest::qWait(30); // the grid's new height is laid out
    QImage search = testkit::grabSnapshot(&box, name("emoji_picker_search"));
    EXPECT_TRUE(testkit::hasGround(search, ground));
    EXPECT_GE(picker->shownEmoji().size(), 8);
    EXPECT_TRUE(testkit::readsOn(search, QRect(8, 3, 200, 30))) << "the query in the field";
}

INSTANTIATE_TEST_SUITE_P(Skins, EmojiPickerSkinned, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? std::string("dark") : std::string("light"); });

} // namespace
