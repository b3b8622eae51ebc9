/*
 * Lays out the controls on plain pages and saves a picture of each page in the light and the dark
 * skin, with a few checks of state beside them. A test builds its controls, hands them to a page
 * that owns them, shows the page, brings the controls into the state worth seeing and then takes
 * the picture. The skin has to be set before a control is made, because the tests read its colours
 * while building. Images come from a loader that draws them in memory, so nothing depends on a
 * network.
 */
#include "waituntil.h"
#include "uikit/controls/btn/customtabbar.h"
#include "uikit/controls/customdropdownselect.h"
#include "uikit/controls/customslider.h"
#include "uikit/controls/customswitchadvanced.h"
#include "uikit/controls/customtabbarwidget.h"
#include "uikit/controls/expandablemenu.h"
#include "uikit/controls/imageloader.h"
#include "uikit/controls/imagescalingwidget.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/controls/marqueetext.h"
#include "uikit/controls/numberstepper.h"
#include "uikit/controls/phoneinputfield.h"
#include "uikit/controls/smartnumericinputfield.h"
#include "uikit/controls/smartselectabletext.h"
#include "uikit/controls/verificationcodeinputfield.h"
#include "uikit/controls/zoomcontrolbar.h"
#include "uikit/skinmgr.h"
#include "corekit/localstorageutil.h"
#include "testenv.h"

#include <QBuffer>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace app;

namespace {

// Answers every load with a small gradient picture.
class GradientLoader : public ImageBytesLoader {
public:
    // Calls back before it returns and ignores the address and the owner, so the picture is there
    // without waiting for events.
    void load(const QString&, QObject*, Done done) override
    {
        QImage img(320, 200, QImage::Format_ARGB32);
        QPainter p(&img);
        QLinearGradient g(0, 0, 320, 200);
        g.setColorAt(0, QColor(0x3a, 0x7b, 0xd5));
        g.setColorAt(1, QColor(0xf5, 0xab, 0x22));
        // A new QImage has undefined pixels; this fill covers them all.
        p.fillRect(img.rect(), g);
        // Ends the painting before the image is encoded, so that no painter is still active on it.
        p.end();
        QByteArray out;
        // The buffer writes straight into the byte array, which holds the whole PNG once save
        // returns.
        QBuffer b(&out);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
        done(out, {});
    }
};

class Skinned : public ::testing::TestWithParam<int> {
protected:
    // The skin is shared by the whole program, so TearDown puts index 0 back even after a failed
    // test.
    void SetUp() override { SkinMgr::setSkinIndex(GetParam()); }
    void TearDown() override { SkinMgr::setSkinIndex(0); }
    // Gives each skin its own picture name: "controls_list" is saved as "controls_list_light" for
    // 0 and "controls_list_dark" for 1.
    [[nodiscard]] QString name(const char* base) const
    {
        return QString::fromLatin1(base) + (GetParam() ? QStringLiteral("_dark") : QStringLiteral("_light"));
    }
    // Returns a top-level widget that the caller has to delete. The layout makes the content its
    // child, so the content goes with it; null gives a bare page.
    static QWidget* page(QWidget* content, QSize size)
    {
        auto* w = new QWidget;
        w->setAutoFillBackground(true);
        QPalette pal = w->palette();
        // The background fill paints with the palette's Window colour, so the picture gets the
        // skin's own ground.
        pal.setColor(QPalette::Window, SkinMgr::surface());
        w->setPalette(pal);
        w->resize(size);
        if (content) {
            auto* lay = new QVBoxLayout(w);
            lay->setContentsMargins(16, 16, 16, 16);
            lay->addWidget(content);
        }
        return w;
    }
    // Has no parent until a layout takes it. The colour is read once, at this call, and does not
    // follow a later change of skin.
    static QLabel* caption(const QString& t)
    {
        auto* l = new QLabel(t);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, SkinMgr::onSurfaceLow());
        l->setPalette(pal);
        return l;
    }
};

TEST_P(Skinned, InputControls)
{
    testkit::ScopedTestDirs dirs;
    corekit::LocalStorageUtil::init(dirs.supportDir());
    // Stored before the phone field is built, so its history panel has two numbers to show.
    corekit::LocalStorageUtil::setData(QStringLiteral("phone_history"), ordered_json::array({"13800000000", "13912345678"}));
    auto* grid = new QWidget;
    auto* g = new QGridLayout(grid);
    g->setVerticalSpacing(14);
    auto* threshold = new NumberStepper(12.5, -999, 999, 0.01, false);
    auto* period = new NumberStepper(14, 3, 360, 1, true);
    auto* smart = new SmartNumericInputField(1.25, true, true);
    auto* smartOff = new SmartNumericInputField(3, false);
    auto* phone = new PhoneInputField(QStringLiteral("+86"), true);
    // Two copies show two states: this one answers yes at once and has its button pressed below,
    // while the other is left unpressed.
    auto* code = new VerificationCodeInputField([](VerificationCodeInputField::Answer a) { a(true); });
    auto* codeIdle = new VerificationCodeInputField([](VerificationCodeInputField::Answer) {});
    code->pressGetCode();
    // Counts the grid's rows; only the last widget of a row moves it on, so the ones before share
    // its row.
    int r = 0;
    g->addWidget(caption(QStringLiteral("NumberStepper")), r, 0);
    g->addWidget(threshold, r, 1);
    g->addWidget(period, r++, 2);
    g->addWidget(caption(QStringLiteral("SmartNumericInputField")), r, 0);
    g->addWidget(smart, r, 1);
    g->addWidget(smartOff, r++, 2);
    g->addWidget(caption(QStringLiteral("PhoneInputField")), r, 0);
    // The last two arguments let the field take one row and both control columns.
    g->addWidget(phone, r++, 1, 1, 2);
    g->addWidget(caption(QStringLiteral("VerificationCodeInputField")), r, 0);
    g->addWidget(codeIdle, r++, 1, 1, 2);
    g->addWidget(code, r++, 1, 1, 2);
    // From here the page owns the grid and the controls in it, so the raw pointers are good until
    // the end of the test.
    std::unique_ptr<QWidget> w(page(grid, QSize(640, 420)));
    w->show();
    phone->showPhoneHistory();
    // The panel exists only after the history has been opened; without it the picture would miss
    // its point.
    ASSERT_TRUE(phone->historyPanel());
    // The granted request has turned the button into a countdown that starts at 60.
    EXPECT_EQ(code->buttonLabel(), QStringLiteral("60 秒后重试"));
    // A stepper that is not for integers shows two decimals, so 12.5 reads "12.50".
    EXPECT_EQ(threshold->text(), QStringLiteral("12.50"));
    testkit::saveSnapshot(w.get(), name("controls_inputs"));
}

TEST_P(Skinned, SelectorsAndText)
{
    auto* grid = new QWidget;
    auto* g = new QGridLayout(grid);
    g->setVerticalSpacing(10);
    int r = 0;
    auto* tabs = new btn::CustomTabBar({QStringLiteral("全部"), QStringLiteral("重要"), QStringLiteral("央行")}, 1);
    auto* tabs2 = new tabbarwidget::CustomTabBar({QStringLiteral("价格预警"), QStringLiteral("指标预警")});
    auto* on = new CustomSwitchAdvanced(true);
    auto* off = new CustomSwitchAdvanced(false);
    auto* slider = new CustomSlider({QStringLiteral("慢"), QStringLiteral("正常"), QStringLiteral("快")}, 1);
    auto* slider2 = new CustomSlider2(13, 43, 20);
    QFont f;
    f.setPixelSize(14);
    auto* marquee = new MarqueeText(QStringLiteral("【快讯】一条比它的框更宽的消息会从右向左不停地滚动显示"),
                                    {f, SkinMgr::onSurface()}, 28, 12);
    // Held narrower than the message, because a text that fits has no reason to scroll.
    marquee->setFixedWidth(260);
    auto* sel = new SmartSelectableText(QStringLiteral("可以选择并复制的新闻正文文本。"), true);
    auto* fl = new SmartSelectableText(QStringLiteral("浮窗里的文本不能选择，超出行数时以省略号结尾，这一段文字足够长，会被截断成两行显示。"),
                                       false, 2);
    // At this width the text needs more than its two lines, so the ellipsis shows.
    fl->setFixedWidth(260);
    for (QLabel* l : {static_cast<QLabel*>(sel), static_cast<QLabel*>(fl)}) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
        l->setPalette(pal);
    }
    QVariantList items{QStringLiteral("不比较"), QStringLiteral("大于"), QStringLiteral("等于"), QStringLiteral("小于")};
    // The second item is the chosen one, and the function turns each stored value into the text to
    // show.
    auto* select = new CustomDropdownSelect(items, items.at(1), [](const QVariant& v) { return v.toString(); }, 100);
    auto* menu = new ExpandableMenu(QStringLiteral("布局"), [](ExpandableMenu::SelectItem) {
        auto* l = new QLabel(QStringLiteral("  单图\n  双图\n  四图"));
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
        l->setPalette(pal);
        return l;
    }, ExpandableMenu::Options{});
    g->addWidget(caption(QStringLiteral("btn::CustomTabBar")), r, 0);
    g->addWidget(tabs, r++, 1);
    g->addWidget(caption(QStringLiteral("tabbarwidget::CustomTabBar")), r, 0);
    g->addWidget(tabs2, r++, 1);
    // The two switches share one grid cell through this holder; the stretch after them keeps them
    // at the left.
    auto* switches = new QWidget;
    auto* sl = new QHBoxLayout(switches);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->addWidget(on);
    sl->addWidget(off);
    sl->addStretch(1);
    g->addWidget(caption(QStringLiteral("CustomSwitchAdvanced")), r, 0);
    g->addWidget(switches, r++, 1);
    g->addWidget(caption(QStringLiteral("CustomSlider")), r, 0);
    g->addWidget(slider, r++, 1);
    g->addWidget(caption(QStringLiteral("CustomSlider2")), r, 0);
    g->addWidget(slider2, r++, 1);
    g->addWidget(caption(QStringLiteral("MarqueeText")), r, 0);
    g->addWidget(marquee, r++, 1);
    g->addWidget(caption(QStringLiteral("SmartSelectableText")), r, 0);
    g->addWidget(sel, r++, 1);
    g->addWidget(fl, r++, 1);
    g->addWidget(caption(QStringLiteral("CustomDropdownSelect / ExpandableMenu")), r, 0);
    auto* selRow = new QWidget;
    auto* srl = new QHBoxLayout(selRow);
    srl->setContentsMargins(0, 0, 0, 0);
    srl->addWidget(select);
    srl->addSpacing(40);
    srl->addWidget(menu);
    srl->addStretch(1);
    g->addWidget(selRow, r++, 1);
    // The counter is now one past the last row used, so this empty row takes the spare height and
    // the others stay close together.
    g->setRowStretch(r, 1);
    std::unique_ptr<QWidget> w(page(grid, QSize(720, 760)));
    w->show();
    // Scrolling starts only after the page has been shown and laid out, so it is polled.
    QTRY_VERIFY(marquee->isScrolling());
    select->showMenu();
    menu->tapTitle();
    // Both have to be open together for the picture, so opening the second must not close the
    // first.
    QTRY_VERIFY(select->isMenuOpen() && menu->isOpen());
    EXPECT_TRUE(select->isMenuOpen());
    EXPECT_TRUE(menu->isOpen());
    testkit::saveSnapshot(w.get(), name("controls_selectors"));
}

TEST_P(Skinned, ListAndImageViewer)
{
    // Installed before the thumbnail is made, so that its first load already gets the drawn
    // picture.
    ImageBytesLoader::install(std::make_unique<GradientLoader>());
    auto* row = new QWidget;
    auto* lay = new QHBoxLayout(row);
    // Builds a row's widget from its key alone; the keys are the numbers 1 to 12 as text.
    auto* list = new InfiniteListView([](const QString& key) {
        auto* l = new QLabel(QStringLiteral("  第 %1 条").arg(key));
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
        l->setPalette(pal);
        return l;
    }, caption(QStringLiteral("没有更多了")));
    // Never calls the function it is given, so a load once begun does not finish and the footer
    // can be caught in its loading state.
    list->setOnLoadMore([](std::function<void()>) {});
    QList<ListRow> rows;
    for (int i = 1; i <= 12; ++i)
        rows.append({QString::number(i), 40});
    list->insertRows(0, rows);
    // Twelve rows of 40 make 480, more than the 300 shown, so there is something to scroll.
    list->setFixedSize(220, 300);
    auto* thumb = new ImageScalingWidget(QStringLiteral("http://127.0.0.1:1/pic.png/mini"), 180, 120);
    lay->addWidget(list);
    lay->addWidget(thumb, 0, Qt::AlignTop);
    std::unique_ptr<QWidget> w(page(row, QSize(800, 560)));
    w->show();
    // The first pull finds no refresh handler. The second, two lines on, has one that does not
    // report its end, so the list is drawn with that refresh unanswered.
    list->handleOverscroll(-10);
    list->setOnRefresh([](std::function<void()>) {});
    list->handleOverscroll(-10);
    // Reaching the bottom is what asks for more rows, and the footer then shows its spinner.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    EXPECT_EQ(list->footerState(), QStringLiteral("spinner"));
    testkit::saveSnapshot(w.get(), name("controls_list"));

    thumb->openViewer();
    // The viewer is read on the next line, so the test stops here if none was opened.
    ASSERT_TRUE(thumb->viewer());
    EXPECT_EQ(thumb->viewer()->zoomBar()->percentText(), QStringLiteral("80%"));
    testkit::saveSnapshot(w.get(), name("controls_viewer"));
    // The loader is shared by the whole program, so this one is taken out again for the tests that
    // follow.
    ImageBytesLoader::install(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Skins, Skinned, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? std::string("dark") : std::string("light"); });

} // namespace
