// The sixteen settings dialogs: the opener's table, the working copy and its hand-back, the
// number boxes of every dialog, the option controls, the Fibonacci levels and the resets.
#include "app/account/openwebviewmag.h"
#include "app/chart/head/chartswitch.h"
#include "app/chart/indicatordialogs.h"
#include "app/indicators/configdialogs.h"
#include "app/indicators/indicatorseams.h"
#include "app/chartdata/indicatorconfigmanager.h"
#include "uikit/controls/stepperfield.h"
#include "uikit/widgets/popup.h"
#include "uikit/widgets/popuppanel.h"
#include "testenv.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace app;
using namespace app::indicators;
using chart::IndicatorDialogFactory;
using chart::IndicatorDialogRequest;
using chart::IndicatorDialogRow;

namespace {

// The record's JSON without the fields a copy draws anew.
ordered_json comparable(ordered_json j)
{
    // The argument is a copy, so the caller's JSON keeps both fields. Erasing works on the top
    // level alone: an "enable" inside an item such as ma1 is still compared.
    j.erase("id");
    j.erase("enable");
    return j;
}

// The name must be in the table. For any other name find returns an empty result, and
// dereferencing that is undefined.
IndicatorDialogRow rowOf(const QString& name) { return *IndicatorDialogFactory::find(name); }

// A dialog of the table over a record, with its confirmed records kept.
struct Opened {
    std::unique_ptr<QWidget> dialog;
    std::vector<ordered_json> confirmed;

    // An unchecked cast, valid because buildIndicatorDialog fills the pointer with a settings
    // dialog. It returns null for an unknown row, so tests assert the dialog where that matters.
    IndicatorConfigDialog* frame() const { return static_cast<IndicatorConfigDialog*>(dialog.get()); }
    // QList::value gives a null pointer for an index past the end instead of failing, so an index
    // that may be wrong can be asserted by the caller.
    NumberBox* box(int i) const { return frame()->numberBoxes().value(i); }
    // Before the first confirm this is a null JSON value, which valueAt turns into its marker
    // number.
    ordered_json last() const { return confirmed.empty() ? ordered_json() : confirmed.back(); }
};

std::unique_ptr<Opened> openDialog(const QString& name, const ordered_json& stored = ordered_json::object())
{
    // Lives on the heap because the confirm callback keeps its plain address. Returning the struct
    // by value could move it and leave that address stale.
    auto out = std::make_unique<Opened>();
    IndicatorDialogRequest r;
    r.row = rowOf(name);
    // An empty stored object yields the defaults of the row's record; a filled one lets a test
    // start from its own values.
    r.record = IndicatorConfigManager::recordFor(r.row.key, stored);
    Opened* o = out.get();
    // The record is turned into JSON at once, so each entry is a snapshot. Later edits or resets
    // in the same dialog do not alter what was confirmed earlier.
    r.confirm = [o](const candlegraph::BaseConfigMo& edited) { o->confirmed.push_back(edited.toJson()); };
    out->dialog.reset(buildIndicatorDialog(r));
    return out;
}

class DialogsTest : public ::testing::Test {
protected:
    // The table test installs the opener for the whole process, so it is taken out again after
    // every test of this fixture.
    void TearDown() override { IndicatorDialogFactory::instance().setOpener({}); }
    testkit::ScopedTestDirs dirs;
};

} // namespace

// Every name of the table opens its own dialog in a 360-wide panel titled as the table;
// "确定" at once hands back the chart's record, and closing the panel another way, after an
// edit and a reset, hands back nothing.
TEST_F(DialogsTest, TableOpensEachDialogOnACopyAndConfirmsOnlyOnConfirm)
{
    QWidget window;
    window.resize(900, 1000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    installIndicatorSeams();
    for (const IndicatorDialogRow& row : IndicatorDialogFactory::table()) {
        SCOPED_TRACE(row.name.toStdString());
        // Made anew for each row and kept beside the request, so that what is handed back can be
        // compared with what went in.
        const auto record = IndicatorConfigManager::recordFor(row.key, ordered_json::object());
        int calls = 0;
        ordered_json handed;
        IndicatorDialogRequest r;
        r.row = row;
        r.context = &window;
        r.record = record;
        // The callback refers to locals of this loop round, so both panels must be gone before the
        // round ends. The waits below see to that.
        r.confirm = [&](const candlegraph::BaseConfigMo& edited) {
            ++calls;
            handed = edited.toJson();
        };
        IndicatorDialogFactory::instance().open(r);
        QPointer<CommonPopupPanel> panel = window.findChild<CommonPopupPanel*>();
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->options().title, row.title);
        EXPECT_EQ(panel->options().fWidth, 360);
        auto* dialog = panel->findChild<IndicatorConfigDialog*>();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->objectName(), row.dialog);
        dialog->tapConfirm();
        EXPECT_EQ(calls, 1);
        // Without an edit, confirming must return the same content. The fields that a copy renews
        // are left out of the comparison.
        EXPECT_EQ(comparable(handed), comparable(record->toJson()));
        // Without this wait the next findChild could return the panel that is still closing
        // instead of the one opened after it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, 2000));

        IndicatorDialogFactory::instance().open(r);
        panel = window.findChild<CommonPopupPanel*>();
        ASSERT_TRUE(panel);
        dialog = panel->findChild<IndicatorConfigDialog*>();
        // The edit and the reset give the dialog changes it could hand over by mistake. The count
        // staying at 1 after the panel closes shows that it did not.
        dialog->numberBoxes().first()->tapPlus();
        dialog->tapReset();
        panel->hidePanel();
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, 2000));
        EXPECT_EQ(calls, 1);
    }
    // A name outside the table opens nothing.
    EXPECT_FALSE(IndicatorDialogFactory::find(QStringLiteral("MA设置")));
    IndicatorDialogRequest unknown;
    // The key is unknown while the record is a valid MA record, so the null result comes from the
    // row and not from a missing record.
    unknown.row = {QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("xConfig")};
    unknown.record = IndicatorConfigManager::recordFor(QStringLiteral("maConfig"), ordered_json::object());
    EXPECT_EQ(buildIndicatorDialog(unknown), nullptr);
}

// After an edit, "重置" then "确定" hands back the record's defaults, in every dialog.
TEST_F(DialogsTest, ResetThenConfirmHandsBackTheDefaults)
{
    for (const IndicatorDialogRow& row : IndicatorDialogFactory::table()) {
        SCOPED_TRACE(row.name.toStdString());
        auto d = openDialog(row.name);
        ASSERT_TRUE(d->dialog);
        d->box(0)->tapPlus();
        d->frame()->tapConfirm();
        const ordered_json defaults = comparable(IndicatorConfigManager::recordFor(row.key, ordered_json::object())->toJson());
        // Proves that the tap on plus changed the record. Otherwise the comparison after the reset
        // would pass even if the reset did nothing.
        EXPECT_NE(comparable(d->last()), defaults);
        d->frame()->tapReset();
        d->frame()->tapConfirm();
        EXPECT_EQ(comparable(d->last()), defaults);
    }
}

namespace {

// One typed or stepped input for one box. The shown text is checked before the confirm and the
// stored value after it, and the two may differ: 10.55 can stand in the box while 10 is stored.
struct BoxCase {
    const char* name;
    const char* indicator;
    int box;
    // Steps: "t<text>" types the text over the box's own, "+" and "-" tap the buttons.
    std::vector<std::string> steps;
    const char* shown;
    std::vector<std::string> path; // where the stored value lies in the confirmed JSON
    double stored;
};
// Makes gtest print the case name in a failure message instead of the raw bytes of the struct.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

// Follows the keys down the JSON without copying it. A missing key or a value that is not a number
// gives -12345, which no case expects, so a wrong path fails the comparison instead of throwing.
double valueAt(const ordered_json& j, const std::vector<std::string>& path)
{
    const ordered_json* at = &j;
    for (const std::string& key : path) {
        if (!at->is_object() || !at->contains(key))
            return -12345;
        at = &(*at)[key];
    }
    return at->is_number() ? at->get<double>() : -12345;
}

// The cases build their dialog directly and install no opener, so there is nothing to clear
// afterwards.
class NumberBoxTable : public ::testing::TestWithParam<BoxCase> {
protected:
    testkit::ScopedTestDirs dirs;
};

} // namespace

TEST_P(NumberBoxTable, TypedAndSteppedValues)
{
    const BoxCase& c = GetParam();
    auto d = openDialog(QString::fromUtf8(c.indicator));
    ASSERT_TRUE(d->dialog);
    NumberBox* box = d->box(c.box);
    ASSERT_TRUE(box);
    // "+" and "-" must be the whole step to count as a tap. Anything else loses its first letter
    // and is typed: "t" alone empties the box, and "t-" types a minus sign, which is different
    // from tapping minus.
    for (const std::string& s : c.steps) {
        if (s == "+")
            box->tapPlus();
        else if (s == "-")
            box->tapMinus();
        else
            box->type(QString::fromUtf8(s.substr(1)));
    }
    // Read before the confirm, so it shows what the box made of the input by itself.
    EXPECT_EQ(box->text(), QString::fromUtf8(c.shown));
    d->frame()->tapConfirm();
    EXPECT_DOUBLE_EQ(valueAt(d->last(), c.path), c.stored);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, NumberBoxTable, ::testing::Values(
    BoxCase{"ma_zero_is_min", "MA", 0, {"t0"}, "1.0", {"ma1", "value"}, 1},
    BoxCase{"ma_over_is_max", "MA", 0, {"t1500"}, "999.0", {"ma1", "value"}, 999},
    BoxCase{"ma_empty_is_min", "MA", 1, {"t"}, "1.0", {"ma2", "value"}, 1},
    BoxCase{"ma_fraction_then_plus", "MA", 0, {"t12.5", "+"}, "13.5", {"ma1", "value"}, 13.5},
    BoxCase{"ma_third_decimal_refused", "MA", 0, {"t1.234"}, "1.23", {"ma1", "value"}, 1.23},
    BoxCase{"ma_minus_at_min_ignored", "MA", 0, {"t1", "-"}, "1.0", {"ma1", "value"}, 1},
    BoxCase{"ma_lone_point_keeps_value", "MA", 0, {"t."}, ".", {"ma1", "value"}, 5},
    BoxCase{"ma_stray_key_refused", "MA", 0, {"t-"}, "5.0", {"ma1", "value"}, 5},
    BoxCase{"boll_period_redraws", "BOLL", 0, {"t0"}, "1.0", {"period", "value"}, 1},
    BoxCase{"atr_whole_part", "ATR", 0, {"t12.9"}, "12.0", {"len"}, 12},
    BoxCase{"atr_over", "ATR", 0, {"t150"}, "100.0", {"len"}, 100},
    BoxCase{"ast_typed_fraction_stays", "银弹", 0, {"t10.55"}, "10.55", {"atrLen"}, 10},
    BoxCase{"ast_step_from_fraction", "银弹", 0, {"t10.55", "+"}, "11.0", {"atrLen"}, 11},
    BoxCase{"macd_signal_fraction", "MACD", 2, {"t12.5", "+"}, "13.5", {"signalPeriodConfig", "value"}, 13.5},
    BoxCase{"rsi_value_row_over", "RSI", 3, {"t1500"}, "999.0", {"overbought", "value"}, 999},
    BoxCase{"rsi_oversold_above_overbought", "RSI", 4, {"t90"}, "90.0", {"oversold", "value"}, 90},
    BoxCase{"fbr_minus_stops_at_min", "假突破雷达", 0, {"t1.05", "-"}, "0.1", {"threshold"}, 0.1},
    BoxCase{"fbr_zero_is_min", "假突破雷达", 0, {"t0"}, "0.1", {"threshold"}, 0.1},
    BoxCase{"fbr_over", "假突破雷达", 0, {"t5000"}, "1200.0", {"threshold"}, 1200},
    BoxCase{"fbr_fraction_plus", "假突破雷达", 0, {"t10.5", "+"}, "11.5", {"threshold"}, 11.5},
    BoxCase{"vp_worth_empty_is_zero", "筹码峰", 2, {"t"}, "0.0", {"worth"}, 0},
    BoxCase{"vp_range_empty_is_one", "筹码峰", 0, {"t"}, "1.0", {"range"}, 1},
    BoxCase{"vp_num_whole_part", "筹码峰", 1, {"t33.5"}, "33.0", {"num"}, 33},
    BoxCase{"vp_range_over", "筹码峰", 0, {"t500"}, "200.0", {"range"}, 200},
    BoxCase{"smc_eq_len_max", "聪明钱", 0, {"t9"}, "5.0", {"eq", "len"}, 5},
    BoxCase{"smc_fvg_extend_whole", "聪明钱", 1, {"t7.5"}, "7.0", {"fvg", "extend"}, 7},
    BoxCase{"pinbar_whole_then_plus", "PinBar", 0, {"t14.75", "+"}, "15.0", {"n"}, 15},
    BoxCase{"pinbar_whole_part", "PinBar", 0, {"t14.75"}, "14.0", {"n"}, 14},
    BoxCase{"pgl_over", "孕线", 1, {"t250"}, "100.0", {"length"}, 100},
    BoxCase{"epi_empty_is_one", "吞没", 1, {"t"}, "1.0", {"shadowLine"}, 1},
    BoxCase{"trend_over", "趋势线", 0, {"t500"}, "200.0", {"period", "value"}, 200},
    BoxCase{"trend_fraction_kept", "趋势线", 0, {"t12.5"}, "12.5", {"period", "value"}, 12.5},
    BoxCase{"fibonacci_depth_over", "斐波那契回调", 0, {"t500"}, "400.0", {"depth", "value"}, 400},
    BoxCase{"vpc_period_over", "VPC水平支撑阻力", 0, {"t500"}, "30.0", {"period", "value"}, 30},
    BoxCase{"vpc_count_over", "VPC水平支撑阻力", 1, {"t500"}, "10.0", {"count", "value"}, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogsTest, ButtonMasksFollowTheBounds)
{
    auto d = openDialog(QStringLiteral("ATR"));
    NumberBox* box = d->box(0);
    // ATR accepts 1 to 100. At either end the button that would leave the range is masked and the
    // other stays free.
    box->type(QStringLiteral("1"));
    EXPECT_TRUE(box->minusMasked());
    EXPECT_FALSE(box->plusMasked());
    box->type(QStringLiteral("100"));
    EXPECT_FALSE(box->minusMasked());
    EXPECT_TRUE(box->plusMasked());
    // A tap on the masked button changes nothing: the box stays at 100.0 and does not go to 101.
    box->tapPlus();
    EXPECT_EQ(box->text(), QStringLiteral("100.0"));
    // VP's value area reaches 0, where its minus button stops.
    auto vp = openDialog(QStringLiteral("筹码峰"));
    vp->box(2)->type(QString());
    EXPECT_TRUE(vp->box(2)->minusMasked());
    // The first box still holds its default of 150, between 1 and 200, so its minus button must be
    // free. Masking belongs to the single box.
    EXPECT_FALSE(vp->box(0)->minusMasked());
}

TEST(DialogControls, WidthAndOptionTexts)
{
    // The width is cut to its whole part first, so 2.5 reads as 2. Whole parts other than 1, 2 and
    // 3 fall back to the thin text, as 0 and 4 show.
    for (const auto& [width, text] : std::vector<std::pair<double, const char*>>{
             {0, "细"}, {1, "细"}, {2.0, "中"}, {2.5, "中"}, {3, "粗"}, {4, "细"}})
        EXPECT_EQ(lineWidthText(width), QString::fromUtf8(text)) << width;
    // Just 1 and 2 have texts of their own. Other values, negative ones included, read as "全部".
    for (const auto& [option, text] : std::vector<std::pair<qint64, const char*>>{
             {0, "全部"}, {1, "BOS"}, {2, "CH"}, {7, "全部"}, {-1, "全部"}})
        EXPECT_EQ(structureOptionText(option), QString::fromUtf8(text)) << option;
}

TEST(DialogControls, ColourGridRingsOnlyThePaletteColour)
{
    // Checks each palette colour against its own index, so a colour listed twice in the palette
    // would fail here too.
    for (std::size_t i = 0; i < paletteColors().size(); ++i)
        EXPECT_EQ(ColorGrid(paletteColors()[i], false, {}).ringedCell(), int(i));
    // An opaque colour outside the palette and a fully transparent one both give -1, meaning that
    // no cell is ringed.
    EXPECT_EQ(ColorGrid(0xFF123456u, false, {}).ringedCell(), -1);
    EXPECT_EQ(ColorGrid(0x00000000u, false, {}).ringedCell(), -1);
}

TEST_F(DialogsTest, WidthAndColourChoicesLandInTheirItem)
{
    auto d = openDialog(QStringLiteral("MACD"));
    const QList<OptionBox*> boxes = d->frame()->optionBoxes();
    ASSERT_EQ(boxes.size(), 4); // width and colour of the fast and the slow line
    // The slow line's two boxes are set and the fast line's are left alone. The fast colour
    // checked at the end is therefore the default and shows that the choice did not spill over.
    boxes[3]->choose(double(0xFF8BA5EBu));
    boxes[2]->choose(3);
    EXPECT_EQ(boxes[2]->shownText(), QStringLiteral("宽度 粗"));
    d->frame()->tapConfirm();
    EXPECT_EQ(d->last()["slowPeriodConfig"]["lineColor"], 0xFF8BA5EBu);
    EXPECT_EQ(d->last()["slowPeriodConfig"]["lineSize"], 3.0);
    EXPECT_EQ(d->last()["fastPeriodConfig"]["lineColor"], 0xFFFF8747u);

    // The VPC width is read as its whole part.
    ordered_json vpc = candlegraph::AiVpcConfigMo().toJson();
    // A fractional width in the stored record must find its text as well: 2.5 is shown as width 2.
    vpc["support"]["lineSize"] = 2.5;
    auto v = openDialog(QStringLiteral("VPC水平支撑阻力"), vpc);
    EXPECT_EQ(v->frame()->optionBoxes()[0]->shownText(), QStringLiteral("宽度 中"));
}

TEST_F(DialogsTest, SmcStructureRowsEditTheirOwnRecord)
{
    ordered_json stored = candlegraph::SmcConfigMo().toJson();
    // The swing pair gets 7, a value without a text, and its bear option stays at the default.
    // Four different starting points make it visible if two rows read the same field.
    stored["internalSb"]["bullOption"] = 1;
    stored["internalSb"]["bearOption"] = 2;
    stored["swingSb"]["bullOption"] = 7;
    auto d = openDialog(QStringLiteral("聪明钱"), stored);
    QList<OptionBox*> options;
    // The dialog has other option boxes too, so the structure rows are picked out by object name
    // and keep their order: internal bull, internal bear, swing bull, swing bear.
    for (OptionBox* b : d->frame()->optionBoxes())
        if (b->objectName() == QLatin1String("structureOption"))
            options << b;
    ASSERT_EQ(options.size(), 4);
    EXPECT_EQ(options[0]->shownText(), QStringLiteral("BOS"));
    EXPECT_EQ(options[1]->shownText(), QStringLiteral("CH"));
    EXPECT_EQ(options[2]->shownText(), QStringLiteral("全部"));
    EXPECT_EQ(options[3]->shownText(), QStringLiteral("全部"));
    options[3]->choose(2);
    d->frame()->tapConfirm();
    const ordered_json& out = d->last();
    EXPECT_EQ(out["swingSb"]["bearOption"], 2);
    // The row showed "全部" for 7, yet the stored 7 comes back unchanged. A value is replaced when
    // the user chooses one, not when it is shown.
    EXPECT_EQ(out["swingSb"]["bullOption"], 7);
    EXPECT_EQ(out["internalSb"]["bullOption"], 1);
    EXPECT_EQ(out["internalSb"]["bearOption"], 2);
    // A switch that is off leaves its rows editable.
    d->frame()->switches()[0]->tap();
    // The same dialog is confirmed a second time. Its copy keeps the earlier edits, and this
    // choice is added to them although the group has just been switched off.
    options[0]->choose(0);
    d->frame()->tapConfirm();
    EXPECT_EQ(d->last()["internalSb"]["enable"], false);
    EXPECT_EQ(d->last()["internalSb"]["bullOption"], 0);
}

TEST_F(DialogsTest, FibonacciLevelsToggleInPlaceAndKeepForeignLevels)
{
    auto d = openDialog(QStringLiteral("斐波那契回调"));
    // The cast is valid because this table name builds the Fibonacci dialog. The level rows are
    // not part of the common base.
    auto* fib = static_cast<AiFibonacciConfigDialog*>(d->dialog.get());
    const QList<FibonacciLevelRow*> rows = fib->levelRows();
    ASSERT_EQ(rows.size(), 9);
    EXPECT_EQ(rows[2]->text(), QStringLiteral("Level 3   38.2"));
    EXPECT_EQ(rows[0]->text(), QStringLiteral("Level 1   0.0"));
    // Sends the signal that a click would send. The rows fetched before are used again after it,
    // so a toggle must change the row and not rebuild the list.
    emit rows[1]->tapped();
    EXPECT_FALSE(rows[1]->selected());
    emit rows[1]->tapped();
    EXPECT_TRUE(rows[1]->selected());
    fib->tapConfirm();
    // Switching 23.6 off removes it from the levels, and switching it on again appends it. That is
    // why it is last here, although its row is the second one.
    const std::vector<double> expected{0, 38.2, 50, 61.8, 88.6, 100, 161.8, 261.8, 23.6};
    EXPECT_EQ(d->last()["levels"].get<std::vector<double>>(), expected);

    ordered_json stored = candlegraph::AiFibonacciConfigMo().toJson();
    // 78.6 has no row among the nine. It must neither add a row nor be lost: the confirm returns
    // 0, 78.6 and 50 in the stored order. The second row, 23.6, starts unselected because the
    // record lacks it.
    stored["levels"] = {0, 78.6, 50};
    auto other = openDialog(QStringLiteral("斐波那契回调"), stored);
    auto* f2 = static_cast<AiFibonacciConfigDialog*>(other->dialog.get());
    EXPECT_EQ(f2->levelRows().size(), 9);
    EXPECT_FALSE(f2->levelRows()[1]->selected());
    f2->tapConfirm();
    EXPECT_EQ(other->last()["levels"].get<std::vector<double>>(), (std::vector<double>{0, 78.6, 50}));
}

namespace {

// The value boxes in order and the labels of the dialog's rows.
std::vector<QString> boxTexts(const Opened& d)
{
    std::vector<QString> out;
    for (NumberBox* b : d.frame()->numberBoxes())
        out.push_back(b->text());
    return out;
}

QStringList labelTexts(const Opened& d)
{
    QStringList out;
    // Collects labels at any depth below the content widget, so the list also holds texts other
    // than row labels. Callers have to search it and not compare it as a whole.
    for (QLabel* l : d.frame()->contentWidget()->findChildren<QLabel*>())
        out << l->text();
    return out;
}

} // namespace

TEST_F(DialogsTest, ResetShowsEachDialogsDefaults)
{
    ordered_json ma = candlegraph::MaConfigMo().toJson();
    // Differs from the defaults in a value and in a switch, so the reset has to restore both: the
    // first period goes from 7 to 5, and the fourth box is disabled again.
    ma["ma1"]["value"] = 7;
    ma["ma4"]["enable"] = true;
    auto d = openDialog(QStringLiteral("MA"), ma);
    EXPECT_EQ(boxTexts(*d), (std::vector<QString>{"7.0", "10.0", "20.0", "60.0"}));
    EXPECT_TRUE(d->box(3)->inputEnabled());
    d->frame()->tapReset();
    EXPECT_EQ(boxTexts(*d), (std::vector<QString>{"5.0", "10.0", "20.0", "60.0"}));
    EXPECT_TRUE(d->box(0)->inputEnabled());
    EXPECT_FALSE(d->box(3)->inputEnabled());
    // Unchecking keeps the period; checking again unmasks it.
    auto* check = d->frame()->findChild<chart::CheckBoxItemWidget*>(QStringLiteral("maCheck1"));
    ASSERT_TRUE(check);
    check->tap();
    EXPECT_FALSE(d->box(0)->inputEnabled());
    // Typing into an unchecked row is refused, so the default 5.0 stays and is still there when
    // the row is checked again.
    d->box(0)->type(QStringLiteral("30"));
    EXPECT_EQ(d->box(0)->text(), QStringLiteral("5.0"));
    check->tap();
    EXPECT_TRUE(d->box(0)->inputEnabled());

    // The default box texts and row labels of one dialog. The boxes must match exactly, while the
    // labels need just appear in this order.
    struct Case {
        const char* name;
        std::vector<QString> boxes;
        QStringList labels; // in order, among the dialog's texts
    };
    for (const Case& c : {Case{"MACD", {"12.0", "26.0", "9.0"}, {"快速时间段", "慢速时间段", "信号时间段"}},
                          Case{"KDJ", {"9.0", "3.0", "3.0"}, {"周期3", "周期2", "周期1"}},
                          Case{"RSI", {"6.0", "12.0", "24.0", "80.0", "20.0"}, {"周期1", "周期2", "周期3", "超买", "超卖"}},
                          Case{"筹码峰", {"150.0", "24.0", "70.0"}, {"范围", "数量", "价值区域"}},
                          Case{"PinBar", {"14.0", "20.0", "66.0"}, {"N", "SHORT", "LONG"}},
                          Case{"孕线", {"14.0", "4.0"}, {"N", "长度", "位置"}},
                          Case{"吞没", {"14.0", "50.0"}, {"N", "影线占比"}}}) {
        SCOPED_TRACE(c.name);
        auto o = openDialog(QString::fromUtf8(c.name));
        // Moves the first value off its default, so that the comparison below depends on the
        // reset.
        o->box(0)->tapPlus();
        o->frame()->tapReset();
        EXPECT_EQ(boxTexts(*o), c.boxes);
        const QStringList labels = labelTexts(*o);
        int at = -1;
        for (const QString& l : c.labels) {
            // Searching from the place after the last hit checks the order and lets other texts
            // stand in between. A missing label gives -1, which is never greater than at, so the
            // check fails. For KDJ this pins "周期3" above "周期2" and "周期1".
            const int next = int(labels.indexOf(l, at + 1));
            EXPECT_GT(next, at) << l.toStdString();
            at = next;
        }
    }
    // The choice boxes of the patterns show their defaults; an index without a choice shows none.
    auto pin = openDialog(QStringLiteral("PinBar"));
    const QList<OptionBox*> pinBoxes = pin->frame()->optionBoxes();
    ASSERT_EQ(pinBoxes.size(), 4); // two mark colours, two choices
    EXPECT_EQ(pinBoxes[2]->shownText(), QStringLiteral("阴阳均可"));
    EXPECT_EQ(pinBoxes[3]->shownText(), QStringLiteral("阴阳均可"));
    ordered_json pgl = candlegraph::PglConfigMo().toJson();
    // No choice has index 5, so the box shows an empty text. Confirming still returns 5, and the
    // box gets a text once a real choice is made.
    pgl["location"] = 5;
    auto inside = openDialog(QStringLiteral("孕线"), pgl);
    OptionBox* location = inside->frame()->optionBoxes().last();
    EXPECT_EQ(location->shownText(), QString());
    inside->frame()->tapConfirm();
    EXPECT_EQ(inside->last()["location"], 5);
    location->choose(1);
    EXPECT_EQ(location->shownText(), QStringLiteral("母线"));
}

TEST_F(DialogsTest, IntroLinksOpenTheTutorialPage)
{
    QStringList opened;
    // Takes the place of the window opener, so a tap records its address in the local list and
    // opens no page.
    OpenWebViewMag::instance().setMiniWindowOpener([&opened](const QString&, const QString& url) { opened << url; });
    for (const auto& [name, type] : std::vector<std::pair<const char*, const char*>>{
             {"银弹", "indicator_intro/index.html?type=silver_bullet"},
             {"筹码峰", "indicator_intro/index.html?type=chip_peak"},
             {"VPC水平支撑阻力", "AIPaint/index.html?first=vpc"}}) {
        auto d = openDialog(QString::fromUtf8(name));
        d->frame()->tapIntroLink();
        ASSERT_FALSE(opened.isEmpty());
        // Compares the end of the address alone, which leaves the base in front of the page path
        // free to change.
        EXPECT_TRUE(opened.last().endsWith(QString::fromUtf8(type))) << opened.last().toStdString();
        // Following the link must not count as a confirm.
        EXPECT_TRUE(d->confirmed.empty());
    }
    const qsizetype before = opened.size();
    // The MA dialog has no tutorial page, so the tap must leave the list as it was. The temporary
    // dialog lives until the end of this statement, long enough for the tap.
    openDialog(QStringLiteral("MA"))->frame()->tapIntroLink();
    EXPECT_EQ(opened.size(), before);
    // The opener refers to this test's local list, so it must be taken out before that list goes
    // away.
    OpenWebViewMag::instance().setMiniWindowOpener({});
}

// Each MACD row is labelled by its own item: the row that reads "快速时间段" edits the fast
// period, the one that reads "信号时间段" the signal period.
TEST_F(DialogsTest, MacdRowsEditTheItemTheirLabelNames)
{
    auto d = openDialog(QStringLiteral("MACD"));
    // Goes from the label to its parent row and from there to the number box. Finding the box by
    // what the user reads, and not by index, catches labels that have been swapped between rows.
    const auto boxBesideLabel = [&](const QString& label) -> NumberBox* {
        for (QLabel* l : d->frame()->contentWidget()->findChildren<QLabel*>())
            if (l->text() == label)
                if (auto* box = l->parentWidget()->findChild<NumberBox*>())
                    return box;
        return nullptr;
    };
    NumberBox* fast = boxBesideLabel(QStringLiteral("快速时间段"));
    NumberBox* signal = boxBesideLabel(QStringLiteral("信号时间段"));
    ASSERT_TRUE(fast && signal);
    EXPECT_EQ(fast->text(), QStringLiteral("12.0"));
    EXPECT_EQ(signal->text(), QStringLiteral("9.0"));
    fast->type(QStringLiteral("8"));
    signal->type(QStringLiteral("5"));
    d->frame()->tapConfirm();
    EXPECT_EQ(d->last()["fastPeriodConfig"]["value"], 8.0);
    EXPECT_EQ(d->last()["signalPeriodConfig"]["value"], 5.0);
    // The slow period was not typed, so its 26 shows that neither edit reached the wrong item.
    EXPECT_EQ(d->last()["slowPeriodConfig"]["value"], 26.0);
}

// What a dialog does not show passes through its copy, until "重置".
TEST_F(DialogsTest, HiddenFieldsPassThroughTheCopy)
{
    ordered_json ast = candlegraph::AstConfigMo().toJson();
    // The dialog has no control for this field, and false differs from the default, so the first
    // confirm shows that the copy carries it along.
    ast["showText"] = false;
    auto d = openDialog(QStringLiteral("银弹"), ast);
    d->frame()->tapConfirm();
    EXPECT_EQ(d->last()["showText"], false);
    d->frame()->tapReset();
    d->frame()->tapConfirm();
    // The reset replaces the whole record and not just the visible boxes, so the hidden field
    // returns to its default as well.
    EXPECT_EQ(d->last()["showText"], true);

    ordered_json pin = candlegraph::PinBarConfigMo().toJson();
    auto p = openDialog(QStringLiteral("PinBar"), pin);
    p->frame()->switches()[1]->tap(); // "DRAWICON1"
    p->frame()->tapConfirm();
    EXPECT_EQ(p->last()["icon1"]["enable"], false);
    // Switching the mark off changes its "enable" alone. The colour stays, ready for when the mark
    // is switched on again.
    EXPECT_EQ(p->last()["icon1"]["lineColor"], pin["icon1"]["lineColor"]);
}
