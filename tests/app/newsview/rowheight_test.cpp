/*
 * Checks that a news row measures, paints and answers the pointer alike by its different routes:
 * the height worked out from the record, the row widget, text painted without labels, and plain
 * labels of the same text. The tests build a record, make rows or labels from it, and compare
 * heights, grabbed images, link clicks and selections. Font size, membership, skin and the set of
 * unfolded ids are kept outside the record and the row, so a test must set them before it makes
 * the row that depends on them.
 */
#include "support/fakesession.h"
#include "app/news/newsettingmag.h"
#include "app/newsview/newsitem.h"
#include "app/newsview/newsrowheight.h"
#include "app/newsview/newsrowparts.h"
#include "app/newsview/newstextviews.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "corekit/localstorageutil.h"
#include "testenv.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace app;

// A row's height worked out from its record must be the height the row widget takes, for
// every kind of record, place and width, or rows would overlap or leave gaps in the list.
namespace {

// Gives a new record on each call, so a case can change its copy freely. The id matters beyond
// naming: the unfolded state is looked up by it. The two times are the same moment, 02:30 UTC and
// 10:30 at UTC+8.
NewsModelPtr base(const QString& id, NewsType type)
{
    auto m = std::make_shared<NewsModel>();
    m->id = id;
    m->newsType = type;
    m->title = QStringLiteral("美联储宣布维持利率不变");
    m->content = QStringLiteral("美联储官员表示，通胀回落仍需时间，市场关注下周公布的就业与物价数据。");
    m->sourceTime = QDateTime(QDate(2026, 12, 15), QTime(2, 30), QTimeZone::utc());
    m->time = QStringLiteral("2026-12-15 10:30:00");
    return m;
}

// Leaves the picture list and the expanded flag as RemarkModel sets them; cases that need pictures
// or an open note fill those in on the returned value.
RemarkModel linkedRemark(QuvioZhuType kind, const QString& title, const QString& content = {})
{
    RemarkModel r;
    r.eQuviozhuType = kind;
    r.strTitle = title;
    r.strContent = content;
    r.strLink = QStringLiteral("https://example.org/r");
    return r;
}

// One sort of record for the height test. It holds a maker instead of a record, so every place and
// width starts from an untouched one, and name is what a failed check prints.
struct Kind {
    const char* name;
    std::function<NewsModelPtr()> make;
    // False does not forbid a worked-out height, it just does not demand one: any value that does
    // come back is still compared with the row.
    bool computed; // worked out from the record (the others are measured by making the row)
};

// The sentence has 34 characters, so this is 272, long enough to fold. Cases that need a middling
// length cut it: left(90) is two whole sentences and 22 characters more.
const QString kLong = QStringLiteral("美联储官员表示，通胀回落仍需时间，市场关注下周公布的就业与物价数据。").repeated(8);

// The makers capture nothing and run when the test calls them, not while this list is built. That
// matters for the unfolded case, whose maker also changes shared state.
std::vector<Kind> kinds()
{
    std::vector<Kind> out;
    out.push_back({"plain", [] { return base("p", NewsType::eNomalContenType); }, true});
    out.push_back({"no title", [] {
                       auto m = base("nt", NewsType::eNomalContenType);
                       // With an empty title the row has no title widget, so the height must not
                       // keep room for one.
                       m->title.clear();
                       return m;
                   }, true});
    out.push_back({"long title, bold, VIP", [] {
                       auto m = base("lt", NewsType::eNomalContenType);
                       // Five times 11 characters makes 55, which has to wrap at the narrow
                       // widths. Bold is set too, as a heavier face can break the lines elsewhere.
                       m->title = m->title.repeated(5);
                       m->isBold = true;
                       m->isVip = true;
                       return m;
                   }, true});
    out.push_back({"folded", [] {
                       auto m = base("fold", NewsType::eNomalContenType);
                       m->content = kLong;
                       return m;
                   }, true});
    out.push_back({"unfolded", [] {
                       auto m = base("unfold", NewsType::eNomalContenType);
                       m->content = kLong;
                       // Unfolding is remembered by id outside the record, so it has to be set
                       // before the row is made. The id differs from the folded case's, which has
                       // the same text and must stay folded.
                       NewSettingMag::addStackID(m->id);
                       return m;
                   }, true});
    out.push_back({"hard breaks", [] {
                       auto m = base("br", NewsType::eNomalContenType);
                       // Four lines, the third of them empty: the blank line takes height as well,
                       // and a measure that joined or dropped breaks would come out short.
                       m->content = QStringLiteral("第一行\n第二行\n\n第四行");
                       return m;
                   }, true});
    out.push_back({"hot chip", [] {
                       auto m = base("hot", NewsType::eNomalContenType);
                       m->hot = QStringLiteral("沸");
                       m->important = 1;
                       return m;
                   }, true});
    out.push_back({"remarks, note open, pictures, hot", [] {
                       auto m = base("rm", NewsType::eNomalContenType);
                       RemarkModel note = linkedRemark(QuvioZhuType::eContentType, QStringLiteral("背景"), kLong.left(90));
                       // An open note adds its wrapped text to the height, so this case depends on
                       // the width in the remarks as well as in the content.
                       note.expanded = true;
                       RemarkModel pics = linkedRemark(QuvioZhuType::eflashPis, QString());
                       // The heights are compared as soon as the row is made, with no wait for a
                       // download, so the space for pictures must follow from the record alone.
                       pics.pics = {QStringLiteral("http://127.0.0.1:9/p1.png"), QStringLiteral("http://127.0.0.1:9/p2.png")};
                       m->remarkList = QList<RemarkModel>{linkedRemark(QuvioZhuType::eLinkType, QStringLiteral("相关链接")), note,
                                                          linkedRemark(QuvioZhuType::eTopicType, QStringLiteral("专题")), pics};
                       m->hot = QStringLiteral("火");
                       return m;
                   }, true});
    out.push_back({"pictures only remark", [] {
                       auto m = base("po", NewsType::eNomalContenType);
                       RemarkModel pics = linkedRemark(QuvioZhuType::eflashPis, QString());
                       pics.pics = {QStringLiteral("http://127.0.0.1:9/p1.png")};
                       m->remarkList = QList<RemarkModel>{pics};
                       return m;
                   }, true});
    out.push_back({"plus link hidden", [] {
                       auto m = base("pl", NewsType::eNomalContenType);
                       // Both routes must treat this kind of link alike: if just one of them kept
                       // a line for it, the two heights would differ.
                       m->remarkList = QList<RemarkModel>{linkedRemark(QuvioZhuType::ePlusLinkType, QStringLiteral("PLUS"))};
                       return m;
                   }, true});
    out.push_back({"picture with text", [] {
                       auto m = base("pt", NewsType::eImageAndContenType);
                       m->picUrl = QStringLiteral("http://127.0.0.1:9/p.png/mini");
                       return m;
                   }, true});
    out.push_back({"picture", [] {
                       auto m = base("pic", NewsType::eImageType);
                       m->advImageUrl = QStringLiteral("http://127.0.0.1:9/p.png/lite");
                       m->remarkList = QList<RemarkModel>{linkedRemark(QuvioZhuType::eLinkType, QStringLiteral("原文"))};
                       return m;
                   }, true});
    out.push_back({"article", [] {
                       auto m = base("art", NewsType::eArticlType);
                       m->articl = kLong.left(60);
                       m->tag = QStringLiteral("深度");
                       m->hot = QStringLiteral("热");
                       return m;
                   }, false}); // measured: its box grows with the type size
    out.push_back({"group article", [] {
                       auto m = base("grp", NewsType::eGroupArticlType);
                       m->articl = kLong.left(120);
                       m->groupArticl = QStringLiteral("深度：央行政策的下一步");
                       return m;
                   }, true});
    out.push_back({"calendar", [] {
                       auto m = base("cal", NewsType::eDataContenType);
                       CalendarDateModel cal;
                       cal.iStarNum = 4;
                       cal.fActual = 3.3;
                       cal.strConsensus = QStringLiteral("3.1");
                       cal.strPrevious = QStringLiteral("3.2");
                       cal.strPer = QStringLiteral("3.2%");
                       cal.strExpected = QStringLiteral("3.1%");
                       cal.strPub = QStringLiteral("3.3%");
                       m->calendarMol = cal;
                       m->hot = QStringLiteral("火");
                       return m;
                   }, false});
    out.push_back({"VIP lock", [] {
                       auto m = base("vip", NewsType::eVpiLock);
                       m->vipTitle = QStringLiteral("VIP专享快讯，开通后查看");
                       return m;
                   }, false});
    out.push_back({"plus-exclusive", [] {
                       // The false below holds for readers who are not members. With membership
                       // code 4 the test asks for a worked-out height for this kind too, which it
                       // recognises by the name.
                       auto m = base("plus", NewsType::eNomalContenType);
                       m->exclusiveEditions = {QStringLiteral("plus")};
                       m->title.clear();
                       return m;
                   }, false});
    out.push_back({"date header", [] {
                       // The id is empty and the title and content from base() stay in the record,
                       // so the header's height must not be led by them.
                       auto m = base(QString(), NewsType::eVDateHeader);
                       m->time = QStringLiteral("12月15日");
                       return m;
                   }, false});
    return out;
}

// Gives each test its own storage folder and session. m_dirs is declared first, so it is built
// before the session and destroyed after it.
class RowHeight : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Storage is opened on the test's folder before anything is written. The font size is then
        // set to 15, so a size left by another test cannot change the line heights here.
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        corekit::LocalStorageUtil::setData(QStringLiteral("strFontSize"), 15.0);
    }
    testkit::ScopedTestDirs m_dirs;
    testsupport::FakeSession session;
};
} // namespace

// Makes a row for each of 3 settings, 18 kinds, 3 places and 4 widths, 648 in all, and compares up
// to three heights for it: the row's own, measureHeight() and, where there is one,
// computeHeight().
TEST_F(RowHeight, WorkedOutHeightIsTheRowWidgetsHeightForEveryKindPlaceAndWidth)
{
    struct Setting {
        double fontSize;
        int membership; // 4: plus member (plus records show unlocked)
    };
    int computed = 0;
    for (const Setting s : {Setting{15, 0}, Setting{18, 4}, Setting{13, 0}}) {
        // Neither the font size nor the membership is passed to the height functions, so both must
        // be in place before the record is measured or its row made.
        corekit::LocalStorageUtil::setData(QStringLiteral("strFontSize"), s.fontSize);
        session.setMembershipCode(s.membership);
        for (const Kind& k : kinds()) {
            for (NewsItemType place : {NewsItemType::eNomalNews, NewsItemType::eFloatNews, NewsItemType::eMarketNews}) {
                for (int width : {340, 520, 720, 1000}) {
                    // A new record for every round, so nothing that a row or a measurement may
                    // have left in one can carry over to the next width.
                    const NewsModelPtr m = k.make();
                    NewsItem::Options o;
                    o.itemType = place;
                    o.width = width;
                    // computeHeight() takes no such flag, so at 720 its answer has to match a row
                    // that has the control without knowing of it.
                    o.isVoicing = width == 720; // the voice control adds no height
                    NewsItem row(m, o);
                    const std::optional<int> worked = newsrow::computeHeight(*m, place, width);
                    // The name is a plain char pointer, so it is wrapped to compare the
                    // characters; comparing the pointers would compare addresses.
                    const bool unlockedPlus = s.membership == 4 && QLatin1String(k.name) == QLatin1String("plus-exclusive");
                    if (k.computed || unlockedPlus) {
                        // Stops the test when a height is missing for a kind that must have one.
                        // Without this a computeHeight() that returned nothing would skip the
                        // comparison below and pass.
                        ASSERT_TRUE(worked) << k.name;
                        ++computed;
                    }
                    // An empty answer is allowed for the remaining kinds; a wrong number is not,
                    // for any kind.
                    if (worked) {
                        EXPECT_EQ(*worked, row.rowHeight())
                            << k.name << " place " << int(place) << " width " << width << " font " << s.fontSize;
                    }
                    // Checked for every kind, including those computeHeight() leaves unanswered.
                    // It gets the same options as the row, the voice flag among them.
                    EXPECT_EQ(NewsItem::measureHeight(m, o), row.rowHeight()) << k.name << " width " << width;
                }
            }
        }
    }
    // Shows that the comparisons ran at all. Thirteen kinds are marked computed, giving 13 x 12 x
    // 3 = 468, and the unlocked plus record adds 12 in the one member setting, so a full run ends
    // at 480.
    EXPECT_GT(computed, 0);
    session.setMembershipCode(0);
}

// A row text answers its height without the label's own layouts; it must answer what a label
// set up alike answers, at every width, after its text or font changed, and paint alike.
TEST_F(RowHeight, RowTextMeasuresAndPaintsAsALabelOfTheSameText)
{
    // Format and selectable together decide how the text is expected to paint: rich or selectable
    // text from its own layout, plain text that cannot be selected not. The margins case checks
    // that they count in the height and narrow the lines.
    struct Case {
        const char* name;
        Qt::TextFormat format;
        bool selectable;
        QMargins margins;
        QString text;
    };
    const QString cjk = QStringLiteral("美联储官员表示，通胀回落仍需时间，市场关注下周公布的就业与物价数据。");
    const std::vector<Case> cases = {
        {"rich", Qt::RichText, false, {}, QStringLiteral("<span style=\"color:#ff0000\">%1</span><a href=\"x\">展开</a>").arg(cjk)},
        {"rich, line breaks", Qt::RichText, true, {}, cjk + QStringLiteral("<br><br>") + cjk},
        {"plain, selectable", Qt::PlainText, true, {}, cjk.repeated(3)},
        {"plain, selectable, margins", Qt::PlainText, true, QMargins(8, 6, 8, 6), cjk},
        {"plain", Qt::PlainText, false, {}, QStringLiteral("Fed officials say inflation needs time ") + cjk},
    };
    // Takes a QLabel reference so that the label and the row text go through the very same setters
    // in the same order; a difference found later then comes from the row text's own measuring or
    // painting.
    auto setUp = [](QLabel& l, const Case& c, const QString& text, const QFont& font) {
        l.setFont(font);
        l.setWordWrap(true);
        l.setTextFormat(c.format);
        l.setContentsMargins(c.margins);
        l.setText(text);
        if (c.selectable)
            l.setTextInteractionFlags(Qt::TextSelectableByMouse);
    };
    // The two fonts differ in size and in weight, so a height kept from the small one would not
    // pass for the large one.
    const QFont small = FontTable::uiFont(14, 400);
    const QFont large = FontTable::uiFont(19, 700);
    for (const Case& c : cases) {
        QLabel label;
        newsrow::RowText text;
        // The row width decides what sizeHint() answers: 333 wide, and as high as the text is when
        // wrapped at 333.
        text.setRowWidth(333);
        setUp(label, c, c.text, small);
        setUp(text, c, c.text, small);
        // Asked once, then again after the text and then the font changed.
        for (int step = 0; step < 3; ++step) {
            if (step == 1) {
                // Doubling the text makes more lines. The last step keeps this doubled text and
                // changes the font alone, so the two kinds of change are tested apart.
                label.setText(c.text + c.text);
                text.setText(c.text + c.text);
            } else if (step == 2) {
                label.setFont(large);
                text.setFont(large);
            }
            // The row's width first: a height kept from before the change must not answer.
            EXPECT_EQ(text.sizeHint(), QSize(333, label.heightForWidth(333))) << c.name << " step " << step;
            // 0 and 1 are narrower than a single character, where wrapping has to give up; 1000 is
            // wide enough to leave few lines.
            for (int width : {0, 1, 60, 200, 333, 1000})
                EXPECT_EQ(text.heightForWidth(width), label.heightForWidth(width)) << c.name << " step " << step << " width " << width;
            // Asked again because other widths were asked in between: a height remembered for 1000
            // must not be given for the row's 333.
            EXPECT_EQ(text.sizeHint(), QSize(333, label.heightForWidth(333))) << c.name << " step " << step;
            const int h = label.heightForWidth(333);
            // Both get the same size before they are grabbed, since images of different sizes are
            // never equal.
            label.resize(333, h);
            text.resize(333, h);
            EXPECT_EQ(text.grab().toImage(), label.grab().toImage()) << c.name << " step " << step;
            // A text kept in a document paints the layout it was measured from.
            EXPECT_EQ(text.paintedOwnLayout(), c.format == Qt::RichText || c.selectable) << c.name << " step " << step;
        }
    }
}

// A row's text paints its own layout, but the pointer works on the label: a link is followed,
// a drag selects what it selects in a label and the selection paints as a label paints it,
// and the selected text is copied; once the selection goes, the row paints its layout again.
TEST_F(RowHeight, RowTextFollowsLinksSelectsAndCopiesAsALabelOfTheSameText)
{
    // Sixteen characters and a link of two must share one line of 400, because the clicks below
    // aim at half the label's height. With characters 15 wide the prefix ends at 240 and the link
    // at 270.
    const QString prefix = QStringLiteral("美联储官员表示，通胀回落仍需时间");
    const QString html = QStringLiteral("<span style=\"color:#ff202020\">%1</span><a href=\"expand\" style=\"color:#ff1060e0;text-decoration:none\">展开</a>")
                             .arg(prefix);
    const QFont font = FontTable::uiFont(15, 400);
    // Declared before the label and the row text, which become its children though they live on
    // the stack. They are destroyed first and leave the host, so it does not try to delete them.
    QWidget host;
    auto setUp = [&](QLabel& l) {
        l.setParent(&host);
        l.setFont(font);
        l.setWordWrap(true);
        l.setTextFormat(Qt::RichText);
        l.setText(html);
        l.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
        // Comes last, as the height depends on the font, the wrapping and the text set above.
        l.resize(400, l.heightForWidth(400));
    };
    QLabel label;
    newsrow::RowText text;
    text.setRowWidth(400);
    setUp(label);
    setUp(text);
    // The two stand one under the other, so neither covers the other while both are visible.
    text.move(0, 100);
    host.resize(400, 200);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // They must look the same before the pointer touches them, or the later image comparisons
    // would say nothing about the selection.
    ASSERT_EQ(text.grab().toImage(), label.grab().toImage());
    EXPECT_TRUE(text.paintedOwnLayout());

    // Sends the event straight to the widget and handles it before returning. A move names no
    // button of its own, as in real events; that the left one is down shows in held.
    auto mouse = [](QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent e(type, at, w.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    };
    const QFontMetrics fm(font);
    const int y = label.height() / 2;
    // The point is one character into the link, at the border of its two characters. With
    // characters 15 wide that is 240 + 15 = 255.
    const QPoint onLink(fm.horizontalAdvance(prefix) + fm.horizontalAdvance(QStringLiteral("展")), y);
    for (QLabel* l : {static_cast<QLabel*>(&label), static_cast<QLabel*>(&text)}) {
        QSignalSpy followed(l, &QLabel::linkActivated);
        mouse(*l, QEvent::MouseButtonPress, onLink, Qt::LeftButton);
        // The link is followed on the release, and press and release share one point so that this
        // counts as a click and not as a drag.
        mouse(*l, QEvent::MouseButtonRelease, onLink, Qt::NoButton);
        // Exactly one signal, and asserted, because the next check reads the first entry.
        ASSERT_EQ(followed.size(), 1) << (l == &label ? "label" : "row text");
        EXPECT_EQ(followed.at(0).at(0).toString(), QStringLiteral("expand"));
        // A drag over the first characters.
        mouse(*l, QEvent::MouseButtonPress, QPoint(1, y), Qt::LeftButton);
        // Starting at x = 1 and ending after five characters gives a selection that stops well
        // before the link, so the release does not follow it again.
        mouse(*l, QEvent::MouseMove, QPoint(fm.horizontalAdvance(prefix.left(5)), y), Qt::LeftButton);
        mouse(*l, QEvent::MouseButtonRelease, QPoint(fm.horizontalAdvance(prefix.left(5)), y), Qt::NoButton);
    }
    // Without this the next comparison would also hold for two empty selections.
    ASSERT_FALSE(label.selectedText().isEmpty());
    EXPECT_EQ(text.selectedText(), label.selectedText());
    EXPECT_EQ(text.grab().toImage(), label.grab().toImage()) << "the selection paints as the label's";
    // Asked after the grab has painted the selection: while there is one, the label's painting is
    // used in place of the row text's own.
    EXPECT_FALSE(text.paintedOwnLayout());

    QString copied[2];
    int i = 0;
    for (QLabel* l : {static_cast<QLabel*>(&label), static_cast<QLabel*>(&text)}) {
        // Cleared before each copy, so that text left by the label cannot pass as copied by the
        // row text.
        QApplication::clipboard()->clear();
        QTest::keyClick(l, Qt::Key_C, Qt::ControlModifier);
        copied[i++] = QApplication::clipboard()->text();
    }
    EXPECT_EQ(copied[1], copied[0]);

    // A selection of length zero removes the one the drag made, in both widgets.
    label.setSelection(0, 0);
    text.setSelection(0, 0);
    EXPECT_EQ(text.grab().toImage(), label.grab().toImage());
    EXPECT_TRUE(text.paintedOwnLayout()) << "no selection left: the row's own layout paints again";
}

// A row's title and content paint themselves until a label is asked for: the row has no
// label then, and looks and measures as the row whose labels were made at once, in either skin,
// at every width and place, folded, unfolded or whole.
TEST_F(RowHeight, RowTextsPaintThemselvesUntilAskedAndLookAndMeasureAsTheirLabels)
{
    // unfolded is kept apart from the text because the folded and unfolded cases have the same
    // content and differ in the remembered id alone.
    struct Case {
        const char* name;
        QString title;
        QString content;
        bool unfolded;
    };
    const QString cjk = QStringLiteral("美联储官员表示，通胀回落仍需时间，市场关注下周公布的就业与物价数据。");
    const std::vector<Case> cases = {
        {"whole", QStringLiteral("美联储宣布维持利率不变"), cjk, false},
        {"long title, line breaks", cjk.repeated(3), cjk + QStringLiteral("\n\n") + cjk, false},
        {"folded", QString(), kLong, false},
        {"unfolded", QStringLiteral("美联储"), kLong, true},
    };
    // Asking a title or content widget for its label is what makes the label, so the calls matter
    // and their results do not.
    auto labels = [](const QWidget& row) {
        for (auto* t : row.findChildren<NewsTitleWidget*>())
            (void)t->label();
        for (auto* c : row.findChildren<NewsContentTextWidget*>())
            (void)c->textLabel();
    };
    for (int skin : {0, 1}) {
        // Set before the rows are made, so that both take their colours from the same skin.
        SkinMgr::setSkinIndex(skin);
        for (const Case& c : cases) {
            for (NewsItemType place : {NewsItemType::eNomalNews, NewsItemType::eMarketNews}) {
                for (int width : {340, 720}) {
                    // Every round uses the same id, so the unfolded mark must be taken off at the
                    // end of the round. Otherwise the folded case in the second skin would come up
                    // unfolded.
                    auto m = base(QStringLiteral("paint"), NewsType::eNomalContenType);
                    m->title = c.title;
                    m->content = c.content;
                    if (c.unfolded)
                        NewSettingMag::addStackID(m->id);
                    NewsItem::Options o;
                    o.itemType = place;
                    o.width = width;
                    QWidget host;
                    // Both rows belong to the host and go with it at the end of the round. They
                    // share one record and differ in one thing: the second is asked for its labels
                    // at once.
                    auto* painted = new NewsItem(m, o, &host);
                    auto* labelled = new NewsItem(m, o, &host);
                    labels(*labelled);
                    const std::string where = std::string(c.name) + " skin " + std::to_string(skin) + " place "
                        + std::to_string(int(place)) + " width " + std::to_string(width);
                    // Checked before anything else is asked of the row, to show that making it
                    // brings no labels.
                    EXPECT_TRUE(painted->findChildren<newsrow::RowText*>().isEmpty()) << where;
                    EXPECT_EQ(painted->rowHeight(), labelled->rowHeight()) << where;
                    labelled->move(0, painted->height());
                    host.resize(width, painted->height() + labelled->height());
                    host.show();
                    // Runs the layout requests that are still waiting, so both rows have their
                    // final geometry when they are grabbed.
                    QCoreApplication::sendPostedEvents();
                    EXPECT_EQ(painted->grab().toImage(), labelled->grab().toImage()) << where;
                    const auto titles = painted->findChildren<NewsTitleWidget*>();
                    const auto texts = painted->findChildren<NewsContentTextWidget*>();
                    ASSERT_EQ(titles.size(), c.title.isEmpty() ? 0 : 1) << where;
                    ASSERT_EQ(texts.size(), 1) << where;
                    EXPECT_EQ(texts[0]->mode(), labelled->findChild<NewsContentTextWidget*>()->mode()) << where;
                    // The second pair stays empty for a row without a title, and the loop below
                    // passes over it.
                    std::vector<QWidget*> pairs[2] = {{texts[0], labelled->findChild<NewsContentTextWidget*>()}, {}};
                    if (!titles.isEmpty())
                        pairs[1] = {titles[0], labelled->findChild<NewsTitleWidget*>()};
                    for (const auto& pair : pairs) {
                        if (pair.empty())
                            continue;
                        EXPECT_EQ(pair[0]->sizeHint(), pair[1]->sizeHint()) << where;
                        EXPECT_EQ(pair[0]->minimumSizeHint(), pair[1]->minimumSizeHint()) << where;
                        EXPECT_TRUE(pair[0]->hasHeightForWidth()) << where;
                        // The widths around the row's own are asked as well, because a layout may
                        // try a text at widths it does not end up with.
                        for (int w : {1, 60, 200, width, 1000})
                            EXPECT_EQ(pair[0]->heightForWidth(w), pair[1]->heightForWidth(w)) << where << " at " << w;
                    }
                    // Asked for, the labels come in the same place, and the row looks the same.
                    labels(*painted);
                    QCoreApplication::sendPostedEvents();
                    // Equal counts show that asking brought the same labels late as it did at
                    // once, with none missing or doubled.
                    EXPECT_EQ(painted->findChildren<newsrow::RowText*>().size(), labelled->findChildren<newsrow::RowText*>().size());
                    EXPECT_EQ(painted->grab().toImage(), labelled->grab().toImage()) << where << " after the labels came";
                    EXPECT_EQ(painted->rowHeight(), labelled->rowHeight()) << where;
                    NewSettingMag::removeStackID(m->id);
                }
            }
        }
    }
    // The skin is shared by the whole process, so the first one is put back for later tests.
    SkinMgr::setSkinIndex(0);
}

// The pointer works on a painted text as on its label: a press on a folded text's link (with
// no pointer entering first) unfolds it, a drag over a painted title selects its text, and the
// pointer entering a painted text brings its label.
TEST_F(RowHeight, PointerOnAPaintedTextFollowsLinksAndSelects)
{
    // The id is cleared of any unfolded mark before the row is made; the test needs the text
    // folded, as that is what gives it a link to press.
    auto m = base(QStringLiteral("pointer"), NewsType::eNomalContenType);
    m->content = kLong;
    NewSettingMag::removeStackID(m->id);
    int changed = 0;
    NewsItem::Options o;
    o.width = 600;
    o.onLayoutChanged = [&] { ++changed; };
    NewsItem row(m, o);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    auto* text = row.findChild<NewsContentTextWidget*>();
    auto* title = row.findChild<NewsTitleWidget*>();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(text->mode(), NewsContentTextWidget::Mode::Folded);
    ASSERT_TRUE(row.findChildren<newsrow::RowText*>().isEmpty());

    // No enter event is sent before the press, so the painted text has to bring its label and pass
    // the press on by itself.
    auto mouse = [](QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    // Where the link is in the text as its label lays it out.
    QPoint onLink;
    {
        // Lays out the label's text a second time to find the link. A separate row lends its label
        // for this, because asking the row under test would make the labels it must not have yet.
        QTextDocument doc;
        // A text document has a margin of its own by default, which would shift every position
        // found here.
        doc.setDocumentMargin(0);
        NewsItem probe(m, o);
        probe.show();
        QLabel* l = probe.findChild<NewsContentTextWidget*>()->textLabel();
        QCoreApplication::sendPostedEvents();
        doc.setDefaultFont(l->font());
        doc.setHtml(l->text());
        doc.setTextWidth(l->width());
        // Searches from the bottom right, since the link ends the text, and both loops stop at the
        // first hit. The point is then turned from the label's coordinates into those of the
        // content widget, where the events are sent.
        for (int y = l->height() - 1; y > 0 && onLink.isNull(); y -= 3)
            for (int x = l->width() - 1; x > 0 && onLink.isNull(); x -= 2)
                if (doc.documentLayout()->anchorAt(QPointF(x, y)) == QLatin1String("expand"))
                    onLink = l->mapTo(&probe, QPoint(x, y)) - probe.findChild<NewsContentTextWidget*>()->mapTo(&probe, QPoint(0, 0));
    }
    ASSERT_FALSE(onLink.isNull()) << "no link on the folded text's last line";
    mouse(text, QEvent::MouseButtonPress, onLink, Qt::LeftButton);
    mouse(text, QEvent::MouseButtonRelease, onLink, Qt::NoButton);
    EXPECT_TRUE(NewSettingMag::getStackIDFlag(m->id)) << "the expand link unfolds";
    // One press must report one layout change; a second report would make the list lay out the row
    // again for nothing.
    EXPECT_EQ(changed, 1);
    // Folds the record again, so the row made at the end starts with the same text as the first.
    NewSettingMag::removeStackID(m->id);

    const QFontMetrics fm(title->font());
    const int y = fm.height() / 2;
    // Runs from the first pixel to the end of the fourth character on the title's first line. All
    // three events go to the title widget, though its label comes during the drag.
    mouse(title, QEvent::MouseButtonPress, QPoint(1, y), Qt::LeftButton);
    mouse(title, QEvent::MouseMove, QPoint(fm.horizontalAdvance(m->title.left(4)), y), Qt::LeftButton);
    mouse(title, QEvent::MouseButtonRelease, QPoint(fm.horizontalAdvance(m->title.left(4)), y), Qt::NoButton);
    ASSERT_NE(title->label(), nullptr);
    // label() would make a label if there were none, so the selected text is the proof that the
    // drag reached it.
    EXPECT_FALSE(title->label()->selectedText().isEmpty()) << "a drag over the painted title selects";

    NewsItem other(m, o);
    auto* otherText = other.findChild<NewsContentTextWidget*>();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(otherText, &enter);
    // One, not two: the title was not entered and still paints itself.
    EXPECT_EQ(other.findChildren<newsrow::RowText*>().size(), 1) << "the pointer entering the text brings its label";
}

// A plus member's plus row: the badge sits centred on the title's first line, the title
// right beside it on that same line, and the row is no taller than its parts.
TEST_F(RowHeight, PlusBadgeSitsCentredOnTheFirstTitleLine)
{
    // titleRepeats sets whether the title wraps. Four times 11 characters at 15 each is about 660,
    // more than the 520 of that case, while a single title is about 165 and leaves room for the
    // badge.
    struct Case {
        const char* name;
        double fontSize;
        int width;
        int titleRepeats;
    };
    const std::vector<Case> cases = {
        {"short title", 15, 1240, 1},
        {"short title, large type", 18, 1240, 1},
        {"short title, small type, narrow", 13, 340, 1},
        {"wrapped title", 15, 520, 4},
    };
    // With this membership the plus record shows its title and badge instead of being locked.
    session.setMembershipCode(4);
    for (const Case& c : cases) {
        corekit::LocalStorageUtil::setData(QStringLiteral("strFontSize"), c.fontSize);
        auto m = base("plus", NewsType::eNomalContenType);
        m->exclusiveEditions = {QStringLiteral("plus")};
        m->title = m->title.repeated(c.titleRepeats);
        NewsItem::Options o;
        o.width = c.width;
        NewsItem row(m, o);
        row.resize(c.width, row.rowHeight());
        row.show();
        auto* title = row.findChild<QWidget*>(QStringLiteral("newsTitle"));
        ASSERT_TRUE(title) << c.name;
        auto* badge = title->findChild<QWidget*>(QStringLiteral("newsPlusBadge"));
        QLabel* label = nullptr;
        // The label is picked by its text, because the title widget may hold others, such as the
        // badge's.
        for (QLabel* l : title->findChildren<QLabel*>())
            if (l->text() == m->title.trimmed())
                label = l;
        ASSERT_TRUE(badge && label) << c.name;
        // The geometry is read once the layout has given the label a width; before that the
        // positions below would mean nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return label->width() > 0 && label->isVisible(); }, 2000)) << c.name;
        const QRect b(badge->mapTo(title, QPoint(0, 0)), badge->size());
        const QRect t = label->geometry();
        // Takes the first line's height, not the label's, so that a wrapped title still has its
        // badge measured against the first line.
        const double lineCentre = t.top() + label->fontMetrics().height() / 2.0;
        // QRect's centre is the middle pixel, so half a pixel is added: top 2 and height 17 give
        // 10, and the true middle is 10.5. An even height is then off by half a pixel, within the
        // limit of one.
        EXPECT_LE(std::abs(b.center().y() + 0.5 - lineCentre), 1.0) << c.name << " badge " << b.top() << " label " << t.top();
        EXPECT_EQ(t.top(), 0) << c.name;
        EXPECT_GE(t.left(), b.right()) << c.name;
        // Measured from the badge's left edge, so the limit covers the badge and the gap after it,
        // and a title pushed away from the badge fails.
        EXPECT_LE(t.left() - b.left(), 44) << c.name;
        // A missing height becomes -1, which no row has, so it fails here instead of being
        // skipped.
        EXPECT_EQ(newsrow::computeHeight(*m, o.itemType, c.width).value_or(-1), row.rowHeight()) << c.name;
        // A text measured at one width and laid out at another wraps where it is not painted,
        // leaving gaps round the lines it does paint.
        for (const newsrow::RowText* text : row.findChildren<newsrow::RowText*>()) {
            // Texts that are hidden or have had no row width set are left out, as they have no
            // measured width to compare.
            if (text->isVisible() && text->rowWidth() > 0) {
                EXPECT_EQ(text->width(), text->rowWidth()) << c.name << " " << text->objectName().toStdString();
            }
        }
    }
    session.setMembershipCode(0);
}
