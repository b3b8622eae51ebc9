/*
 * Tests a list of keyed rows with heights that answers lookups by key, by index and by vertical
 * position. A table applies one edit to five rows, and a longer run mixes inserts and removals
 * while a plain vector takes the same edits. Both end in one check that adds up the heights from
 * the top and compares each row's answers with that sum, so a wrong shift shows at the row where
 * it begins.
 */
#include "uikit/controls/listrows.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

// Appends each row at the current count, which keeps the given order. The keys have to differ,
// because insert refuses a key that is already there.
ListRows rowsOf(std::initializer_list<ListRow> rows)
{
    ListRows r;
    for (const ListRow& row : rows)
        r.insert(r.count(), row);
    return r;
}

// Keys, heights and offsets top to bottom, checked against a plain walk down the list.
void expectRows(const ListRows& r, const std::vector<std::pair<const char*, int>>& want)
{
    // Ends the check on a wrong count, since the loop reads the expected rows by the list's own
    // index.
    ASSERT_EQ(r.count(), int(want.size()));
    qint64 y = 0;
    for (int i = 0; i < r.count(); ++i) {
        const QString key = QString::fromLatin1(want[size_t(i)].first);
        EXPECT_EQ(r.keyAt(i), key) << i;
        EXPECT_EQ(r.heightAt(i), want[size_t(i)].second) << i;
        EXPECT_EQ(r.offsetAt(i), y) << i;
        EXPECT_EQ(r.indexOf(key), i) << i;
        // A row without height covers no pixel: "z" of height 0 at offset 30 shares that offset
        // with the next row, so asking for the index there could not give "z". Other rows are
        // asked at their first and last pixel, as 10 and 29 for a height of 20 at 10.
        if (r.heightAt(i) > 0) {
            EXPECT_EQ(r.indexAt(y), i);
            EXPECT_EQ(r.indexAt(y + r.heightAt(i) - 1), i);
        }
        y += want[size_t(i)].second;
    }
    EXPECT_EQ(r.totalHeight(), y);
}

struct EditCase {
    const char* name;
    std::function<void(ListRows&)> edit;
    // Holds plain pointers, which is fine for string literals, as they live as long as the
    // program.
    std::vector<std::pair<const char*, int>> after;
};
// GoogleTest finds this by the argument's namespace and prints the row's name in place of its raw
// bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class ListRowsEdits : public ::testing::TestWithParam<EditCase> {};

// Five rows a..e of heights 10..50; every edit on both sides of the middle, since each
// side moves different rows.
TEST_P(ListRowsEdits, OffsetsAndKeysStayRight)
{
    // The offsets before the edit are 0, 10, 30, 60 and 100, with a total of 150.
    ListRows r = rowsOf({{"a", 10}, {"b", 20}, {"c", 30}, {"d", 40}, {"e", 50}});
    GetParam().edit(r);
    expectRows(r, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Rows, ListRowsEdits, ::testing::Values(
    EditCase{"insert_top", [](ListRows& r) { r.insert(0, {"n", 5}); },
             {{"n", 5}, {"a", 10}, {"b", 20}, {"c", 30}, {"d", 40}, {"e", 50}}},
    EditCase{"insert_upper_half", [](ListRows& r) { r.insert(1, {"n", 5}); },
             {{"a", 10}, {"n", 5}, {"b", 20}, {"c", 30}, {"d", 40}, {"e", 50}}},
    EditCase{"insert_lower_half", [](ListRows& r) { r.insert(4, {"n", 5}); },
             {{"a", 10}, {"b", 20}, {"c", 30}, {"d", 40}, {"n", 5}, {"e", 50}}},
    EditCase{"insert_end", [](ListRows& r) { r.insert(5, {"n", 5}); },
             {{"a", 10}, {"b", 20}, {"c", 30}, {"d", 40}, {"e", 50}, {"n", 5}}},
    EditCase{"resize_upper_half", [](ListRows& r) { r.setHeight(1, 25); },
             {{"a", 10}, {"b", 25}, {"c", 30}, {"d", 40}, {"e", 50}}},
    EditCase{"resize_lower_half", [](ListRows& r) { r.setHeight(3, 1); },
             {{"a", 10}, {"b", 20}, {"c", 30}, {"d", 1}, {"e", 50}}},
    EditCase{"remove_top", [](ListRows& r) { r.remove(0); },
             {{"b", 20}, {"c", 30}, {"d", 40}, {"e", 50}}},
    EditCase{"remove_upper_half", [](ListRows& r) { r.remove(1); },
             {{"a", 10}, {"c", 30}, {"d", 40}, {"e", 50}}},
    EditCase{"remove_lower_half", [](ListRows& r) { r.remove(3); },
             {{"a", 10}, {"b", 20}, {"c", 30}, {"e", 50}}},
    EditCase{"remove_end", [](ListRows& r) { r.remove(4); },
             {{"a", 10}, {"b", 20}, {"c", 30}, {"d", 40}}},
    EditCase{"a_zero_height_row", [](ListRows& r) { r.insert(2, {"z", 0}); },
             {{"a", 10}, {"b", 20}, {"z", 0}, {"c", 30}, {"d", 40}, {"e", 50}}},
    EditCase{"refused_edits_change_nothing",
             [](ListRows& r) {
                 EXPECT_FALSE(r.insert(0, {"c", 5}));  // key already there
                 EXPECT_FALSE(r.insert(9, {"n", 5}));  // past the end
                 EXPECT_FALSE(r.insert(-1, {"n", 5}));
                 // 5 equals the count: an insert may go there, as the end row shows, but no row
                 // exists there to remove.
                 EXPECT_FALSE(r.remove(5));
                 EXPECT_FALSE(r.setHeight(-1, 5));
             },
             {{"a", 10}, {"b", 20}, {"c", 30}, {"d", 40}, {"e", 50}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListRows, ManyEditsAtBothEndsAgreeWithAWalk)
{
    ListRows r;
    std::vector<std::pair<std::string, int>> model;
    for (int i = 0; i < 300; ++i) {
        const std::string key = "k" + std::to_string(i);
        const int h = 10 + i % 7;
        // Takes turns between the top, the end and a third of the way down, so rows move on both
        // sides.
        const int at = i % 3 == 0 ? 0 : (i % 3 == 1 ? r.count() : r.count() / 3);
        ASSERT_TRUE(r.insert(at, {QString::fromStdString(key), h}));
        model.insert(model.begin() + at, {key, h});
        if (i % 5 == 4) {
            // A row was inserted just above, so the count is not zero here. At i = 4 there are
            // five rows and 28 % 5 removes row 3. The 60 removals leave 240 of the 300 rows.
            const int gone = (i * 7) % r.count();
            r.remove(gone);
            model.erase(model.begin() + gone);
        }
    }
    // Borrows the characters of the model's strings, so the model must not change until the check
    // is done.
    std::vector<std::pair<const char*, int>> want;
    for (const auto& [k, h] : model)
        want.emplace_back(k.c_str(), h);
    expectRows(r, want);
    // Positions outside the list are clamped to the first or last row; only an empty list answers
    // -1.
    EXPECT_EQ(r.indexAt(-5), 0);
    EXPECT_EQ(r.indexAt(r.totalHeight() + 100), r.count() - 1);
    r.clear();
    EXPECT_EQ(r.indexAt(0), -1);
    EXPECT_EQ(r.totalHeight(), 0);
    // Clearing has to empty the lookup by key as well as the rows.
    EXPECT_FALSE(r.indexOf(QStringLiteral("k1")));
}

} // namespace
