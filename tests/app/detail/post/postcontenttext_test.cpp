// A post's text: the tags in front, the body, and the collapse at the line limit, measured
// through the one layout function at a width of exactly ten characters.
#include "app/detail/post/postcontenttext.h"
#include "uikit/fonttable.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace app;
using namespace app::detail;
using Style = PostTextSpan::Style;

namespace {

// Checks how a post's content, symbols and channels become styled spans, and how those spans
// collapse at a limit of five lines. The helpers fix the geometry: one repeated wide character and
// a width that holds ten of them, so a character count translates directly into lines. postOf
// sends its input through the JSON reader, then PostContentLayout is tested alone for spans and
// shapes, and PostContentTextWidget for clicks, selection and copying.
const QChar kHan(0x6C49); // 汉, one em wide

QFont textFont()
{
    return FontTable::uiFont(15);
}

// The half pixel is slack against rounding: the tenth character still fits, while an eleventh, a
// full em wide, does not.
double tenChars()
{
    return QFontMetricsF(textFont()).horizontalAdvance(QString(10, kHan)) + 0.5;
}

// Symbols and channels are written only when given, so an empty list means an absent key. Channels
// carry numeric id and feed_id because the reader throws without them.
PostModel postOf(const QString& content, const QStringList& symbols = {}, const QStringList& channels = {})
{
    ordered_json j = {{"id", "1"}, {"content", content.toStdString()}};
    if (!symbols.isEmpty()) {
        j["symbols"] = ordered_json::array();
        for (const QString& s : symbols)
            j["symbols"].push_back({{"c_name", s.toStdString()}});
    }
    if (!channels.isEmpty()) {
        j["channels"] = ordered_json::array();
        for (const QString& c : channels)
            j["channels"].push_back({{"id", 1}, {"name", c.toStdString()}, {"feed_id", 2}});
    }
    return PostModel::fromJson(j);
}

struct CollapseCase {
    // Used as the test's name suffix, so it may hold only letters, digits and underscores, and
    // must be unique in the suite.
    const char* name;
    int chars;
    PostContentLayout::Shape shape;
};

class PostTextCollapse : public ::testing::TestWithParam<CollapseCase> {};

// A collapsed result must end in an ellipsis span and a toggle span. Its joined text is then
// measured again, which proves that the cut left room for both within five lines.
TEST_P(PostTextCollapse, AtFiveLines)
{
    const PostContentLayout layout(postOf(QString(GetParam().chars, kHan)), 5, textFont());
    const PostContentLayout::Result r = layout.resolve(tenChars(), false);
    EXPECT_EQ(r.shape, GetParam().shape);
    if (r.shape == PostContentLayout::Shape::Collapsed) {
        ASSERT_GE(r.spans.size(), 2);
        EXPECT_EQ(r.spans[r.spans.size() - 2].text, QStringLiteral("..."));
        // U+2060 is a word joiner: it forbids a line break between the two characters, so the
        // toggle cannot be split over two lines.
        EXPECT_EQ(r.spans.last(), (PostTextSpan{QStringLiteral(" 展\u2060开"), Style::Toggle}));
        QString shown;
        for (const PostTextSpan& s : r.spans)
            shown += s.text;
        EXPECT_FALSE(PostContentLayout::measure(shown, textFont(), tenChars(), 5).exceeded);
    } else {
        ASSERT_EQ(r.spans.size(), 1);
        EXPECT_EQ(r.spans[0].text.size(), GetParam().chars);
    }
}

// At ten characters a line, 50 fill five lines and 52 put two on a sixth. Nine tenths of the width
// is just over nine characters, so 59 (nine on the sixth line) stays whole, 60 (ten) collapses,
// and 61 starts a seventh line.
INSTANTIATE_TEST_SUITE_P(Lines, PostTextCollapse,
                         ::testing::Values(CollapseCase{"five_lines", 50, PostContentLayout::Shape::Whole},
                                           CollapseCase{"sixth_line_short", 52, PostContentLayout::Shape::Whole},
                                           CollapseCase{"sixth_line_just_under_nine_tenths", 59, PostContentLayout::Shape::Whole},
                                           CollapseCase{"sixth_line_over_nine_tenths", 60, PostContentLayout::Shape::Collapsed},
                                           CollapseCase{"seven_lines", 61, PostContentLayout::Shape::Collapsed}),
                         [](const auto& info) { return std::string(info.param.name); });

// One character per line: six lines stay whole because the sixth is short, and a seventh collapses
// the text however short it is.
TEST(PostText, LineBreaksCountAsLines)
{
    const PostContentLayout six(postOf(QStringLiteral("一\n二\n三\n四\n五\n六")), 5, textFont());
    EXPECT_EQ(six.resolve(tenChars(), false).shape, PostContentLayout::Shape::Whole);
    const PostContentLayout seven(postOf(QStringLiteral("一\n二\n三\n四\n五\n六\n七")), 5, textFont());
    EXPECT_EQ(seven.resolve(tenChars(), false).shape, PostContentLayout::Shape::Collapsed);
}

TEST(PostText, TheToggleFlipsBetweenExpandAndCollapse)
{
    // Eighty characters make eight lines at ten a line, well over the limit of five.
    PostContentTextWidget w(postOf(QString(80, kHan)), 5);
    // The width is cut to an integer and raised by one, so that ten characters still fit on a
    // line.
    w.resize(int(tenChars()) + 1, 200);
    w.show();
    ASSERT_EQ(w.shape(), PostContentLayout::Shape::Collapsed);
    const int collapsed = w.heightForWidth(w.width());
    const QRect toggle = w.toggleRect();
    ASSERT_FALSE(toggle.isEmpty());
    QTest::mouseClick(&w, Qt::LeftButton, {}, toggle.center());
    EXPECT_EQ(w.shape(), PostContentLayout::Shape::Expanded);
    EXPECT_TRUE(w.shownText().endsWith(QStringLiteral(" 收\u2060起")));
    EXPECT_TRUE(w.shownText().startsWith(QString(80, kHan)));
    EXPECT_GT(w.heightForWidth(w.width()), collapsed);
    // The rectangle is read again because expanding moves the toggle to the end of the longer
    // text; the old one would miss it.
    QTest::mouseClick(&w, Qt::LeftButton, {}, w.toggleRect().center());
    EXPECT_EQ(w.shape(), PostContentLayout::Shape::Collapsed);
    EXPECT_TRUE(w.shownText().endsWith(QStringLiteral("... 展\u2060开")));
    // A click beside the toggle changes nothing.
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(w.shape(), PostContentLayout::Shape::Collapsed);
}

TEST(PostText, TheTextCanBeSelectedAndCopied)
{
    PostContentTextWidget a(postOf(QStringLiteral("$黄金$ 第一行\n第二行")), 5);
    PostContentTextWidget b(postOf(QStringLiteral("另一条")), 5);
    for (PostContentTextWidget* w : {&a, &b}) {
        w->resize(300, 80);
        w->show();
    }
    // The drag runs from the top left to near the bottom right, past the end of the second line,
    // so it takes in the whole text.
    QTest::mousePress(&a, Qt::LeftButton, {}, QPoint(1, 5));
    QTest::mouseMove(&a, QPoint(290, a.height() - 3));
    QTest::mouseRelease(&a, Qt::LeftButton, {}, QPoint(290, a.height() - 3));
    // The space between the tag and the body is missing from the selection because the body is
    // trimmed after its own tag is taken off.
    EXPECT_EQ(a.selectedText(), QStringLiteral("$黄金$第一行\n第二行"));
    QClipboard* clip = QGuiApplication::clipboard();
    // The clipboard is shared with the rest of the application, so its text is put back after the
    // copy is checked.
    const QString saved = clip->text();
    a.setFocus();
    QTest::keyClick(&a, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clip->text(), a.selectedText());
    clip->setText(saved);
    // A selection in another text drops this one.
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(1, 5));
    // Press and release at one point select nothing in b, yet they are enough to clear the
    // selection in a.
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(1, 5));
    EXPECT_EQ(a.selectedText(), QString());
}

struct TagCase {
    const char* name;
    QString content;
    QStringList symbols;
    QStringList channels;
    PostTextSpans leading;
    QString body;
};

class PostTextTags : public ::testing::TestWithParam<TagCase> {};

TEST_P(PostTextTags, LeadingSpansAndBody)
{
    const TagCase& c = GetParam();
    const PostContentLayout layout(postOf(c.content, c.symbols, c.channels), 5, textFont());
    EXPECT_EQ(layout.leading(), c.leading);
    EXPECT_EQ(layout.body(), c.body);
}

// A tag taken from the content has no trailing blanks, while one built from a symbol or channel
// ends in two. The tables below depend on that difference.
const PostTextSpan gold{QStringLiteral("$黄金$"), Style::Accent};
const PostTextSpan goldSpaced{QStringLiteral("$黄金$  "), Style::Accent};

// A symbol equal to the content's own tag replaces it; a different one goes in front and leaves
// the content whole. Channels come before symbols. A blank channel vanishes, but a blank symbol
// leaves a plain one-space span. A blank "$ $" in front is removed without giving a span, and a
// "$...$" further inside the text is not a tag.
INSTANTIATE_TEST_SUITE_P(
    Contents, PostTextTags,
    ::testing::Values(
        TagCase{"own_tag_without_symbols", QStringLiteral("$黄金$ 正文"), {}, {}, {gold}, QStringLiteral("正文")},
        TagCase{"matching_symbol", QStringLiteral("$黄金$ 正文"), {QStringLiteral("黄金")}, {}, {goldSpaced}, QStringLiteral("正文")},
        TagCase{"other_symbol_keeps_the_whole_content", QStringLiteral("$黄金$ 正文"), {QStringLiteral("白银")}, {},
                {PostTextSpan{QStringLiteral("$白银$  "), Style::Accent}}, QStringLiteral("$黄金$ 正文")},
        TagCase{"channels_and_symbols", QStringLiteral("正文"), {QStringLiteral("X"), QStringLiteral(" "), QStringLiteral("Y")},
                {QStringLiteral("A"), QStringLiteral(" ")},
                {PostTextSpan{QStringLiteral("#A#  "), Style::Accent}, PostTextSpan{QStringLiteral("$X$  "), Style::Accent},
                 PostTextSpan{QStringLiteral(" "), Style::Body}, PostTextSpan{QStringLiteral("$Y$  "), Style::Accent}},
                QStringLiteral("正文")},
        TagCase{"tag_across_lines", QStringLiteral("$黄\n金$\n第一行\n第二行"), {}, {},
                {PostTextSpan{QStringLiteral("$黄\n金$"), Style::Accent}}, QStringLiteral("第一行\n第二行")},
        TagCase{"blank_tag_is_no_tag", QStringLiteral("$ $ 正文"), {}, {}, {}, QStringLiteral("正文")},
        TagCase{"no_tag", QStringLiteral("价格 $100$ 附近"), {}, {}, {}, QStringLiteral("价格 $100$ 附近")}),
    [](const auto& info) { return std::string(info.param.name); });

// Three blanks trim to nothing, so the widget asks for height 0 and reports Empty rather than one
// blank line.
TEST(PostText, AnEmptyPostTakesNoSpace)
{
    PostContentTextWidget w(postOf(QStringLiteral("   ")), 5);
    EXPECT_EQ(w.heightForWidth(300), 0);
    w.resize(300, 10);
    EXPECT_EQ(w.shape(), PostContentLayout::Shape::Empty);
}

TEST(PostText, TagsThatFillTheLinesShowWithoutBody)
{
    // Twelve names of six wide characters make 72, more than seven lines of ten before the signs
    // and blanks are counted, so the tags alone pass the limit.
    QStringList names;
    for (int i = 0; i < 12; ++i)
        names << QString(6, kHan);
    const PostContentLayout layout(postOf(QStringLiteral("正文在后"), names), 5, textFont());
    const PostContentLayout::Result r = layout.resolve(tenChars(), false);
    ASSERT_EQ(r.shape, PostContentLayout::Shape::Collapsed);
    // All leading spans stay, although they overrun the limit; the two added at the end are the
    // ellipsis and the toggle, and no body text comes between.
    EXPECT_EQ(r.spans.size(), layout.leading().size() + 2);
    for (const PostTextSpan& s : r.spans)
        EXPECT_FALSE(s.text.contains(QStringLiteral("正文")));
    EXPECT_EQ(r.spans.last().style, Style::Toggle);
}

TEST(PostText, PrefixSearchFindsTheLongestFitInFewLayouts)
{
    QString body;
    // A blank at every seventh place gives the line breaker uneven breaks. Neither the first nor
    // the last character is a blank (1999 % 7 is 4), so trimming keeps all 2000.
    for (int i = 0; i < 2000; ++i)
        body += i % 7 == 6 ? QChar(' ') : QChar(0x4E00 + i % 50);
    const PostContentLayout layout(postOf(body), 5, textFont());
    ASSERT_EQ(layout.body().size(), 2000);
    // Wider columns move the cut across the whole body.
    for (double width : {40.0, 120.0, tenChars(), 400.0, 1200.0, 3000.0, 6000.0}) {
        SCOPED_TRACE(width);
        // The counter runs across the whole process, so only the difference counts.
        const quint64 before = PostContentLayout::layoutCount();
        const int n = layout._maxBodyPrefixLen(width);
        // Halving a range of 2000 takes about 11 steps, so 38 layouts leave room for a few per
        // step but rule out a scan by character.
        EXPECT_LE(PostContentLayout::layoutCount() - before, 38u);
        if (n > 0) {
            EXPECT_FALSE(layout.didExceedAt(n, width));
        }
        // The result is the longest fit if n fits and n + 1 does not. At 0 there is no prefix to
        // test, and at 2000 there is no longer one.
        if (n < 2000) {
            EXPECT_TRUE(layout.didExceedAt(n + 1, width));
        }
    }
}

} // namespace
