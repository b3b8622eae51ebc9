// The country picker: search, marks, loading and failure, and the phone row it serves.
#include "../fakeservice.h"
#include "logintestutil.h"

#include "app/account/login/countrycodepicker.h"
#include "app/account/login/loginforms.h"
#include "snapshotcheck.h"
#include "testenv.h"
#include "uikit/controls/phoneinputfield.h"

#include <QLineEdit>

using namespace app;
using accounttest::js;

namespace {

// The rows overlap on purpose-built points: 886 contains 86, and the United States and Canada
// share dialling code 1. The order matters as well, since tests below address rows by position,
// with US at index 3 and CA at index 4.
const char* kCountries = R"([{"zh":"中国","p_code":86,"code":"CN"},{"zh":"中国台湾","p_code":886,"code":"TW"},
    {"zh":"中国香港","p_code":852,"code":"HK"},{"zh":"美国","p_code":1,"code":"US"},{"zh":"加拿大","p_code":1,"code":"CA"},
    {"zh":"日本","p_code":81,"code":"JP"}])";

// Dereferences the parse result without a check, so the JSON above has to stay parseable for these
// tests to run at all.
QList<CountryCode> countries() { return *CountryCodeService::parse(js(kCountries), nullptr); }

// Keeps the list's order, so comparing two results checks the sequence of the countries as well as
// which ones are present.
QStringList codesOf(const QList<CountryCode>& list)
{
    QStringList out;
    for (const auto& c : list)
        out << c.code;
    return out;
}

// One search text with the country codes expected back, written in loaded order because the
// comparison is order-sensitive.
struct FilterRow {
    const char* name;
    const char* search;
    QStringList codes;
};

class PickerFilter : public ::testing::TestWithParam<FilterRow> {};

TEST_P(PickerFilter, ShowsMatchesInLoadedOrder)
{
    // The search text goes through fromUtf8 because one row holds Chinese characters in a plain
    // char literal.
    EXPECT_EQ(codesOf(CountryCodePicker::filterCountries(countries(), QString::fromUtf8(GetParam().search))), GetParam().codes);
}

// A bare number matches anywhere in a dialling code, so "86" finds both 86 and 886. With a plus
// sign the whole code has to match, so "+86" finds CN alone. The leading space in " 86" counts as
// part of the search and matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, PickerFilter,
    ::testing::Values(FilterRow{"DigitsMatchInsideCodes", "86", {"CN", "TW"}},
                      FilterRow{"PlusMatchesExactly", "+86", {"CN"}},
                      FilterRow{"TwoLetterCodeAnyCase", "cn", {"CN"}},
                      FilterRow{"NameAnyPart", "香港", {"HK"}},
                      FilterRow{"SharedDialCode", "+1", {"US", "CA"}},
                      FilterRow{"NotTrimmed", " 86", {}},
                      FilterRow{"EmptyIsEverything", "", {"CN", "TW", "HK", "US", "CA", "JP"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Opening a picker starts the country request, so a test queues its reply in the service before
// calling open(). The two callbacks only record what they were told, which lets a test check a
// pick and a close separately.
class PickerTest : public logintest::LoginFixture {
protected:
    accounttest::FakeService service;
    std::optional<CountryCode> picked;
    int closes = 0;

    CountryCodePicker* open(const QString& current)
    {
        auto* p = new CountryCodePicker(
            current, [this](const CountryCode& c) { picked = c; }, [this] { ++closes; }, &window);
        p->show();
        return p;
    }
};

TEST_F(PickerTest, MarksEveryRowOfTheCurrentDialCode)
{
    service.replies << js(kCountries) ;
    CountryCodePicker* p = open(QStringLiteral("+1"));
    // Checked before the event loop runs again, while the queued reply is still undelivered.
    EXPECT_EQ(p->shownView(), QStringLiteral("spinner"));
    QTRY_VERIFY(!p->isLoading());
    QStringList marked;
    for (QWidget* row : p->rowWidgets())
        if (row->property("marked").toBool())
            marked << row->property("countryCode").toString();
    // The current value is a dialling code and not a country, so "+1" marks both countries that
    // share it.
    EXPECT_EQ(marked, (QStringList{"US", "CA"}));

    // No second reply is queued here. The picker can still fill its list because the first load
    // was kept, and the fixture's TearDown clears that cache so the next test starts with a
    // request of its own.
    CountryCodePicker* other = open(QStringLiteral("+999"));
    QTRY_VERIFY(!other->isLoading());
    for (QWidget* row : other->rowWidgets())
        EXPECT_FALSE(row->property("marked").toBool()) << "a code not in the list marks nothing";
    EXPECT_EQ(service.sent.size(), 1) << "the second picker is served from the kept list";
}

TEST_F(PickerTest, ASearchTypedWhileLoadingAppliesWhenTheListArrives)
{
    service.replies << js(kCountries);
    CountryCodePicker* p = open(QStringLiteral("+86"));
    // The text is set before the loop has delivered the list, so the filter has to be applied on
    // arrival and not just on a text change.
    p->searchField()->setText(QStringLiteral("86"));
    QTRY_VERIFY(!p->isLoading());
    EXPECT_EQ(codesOf(p->shown()), (QStringList{"CN", "TW"}));
    EXPECT_EQ(p->rowWidgets().size(), 2);
    p->searchField()->clear();
    EXPECT_EQ(codesOf(p->shown()), codesOf(countries())) << "cleared: the loaded order";
}

TEST_F(PickerTest, AFailedLoadShowsTheEmptyTextAndReopeningAsksAgain)
{
    // Replies are taken in order: the first picker gets the failure and the second gets the list.
    service.replies << std::nullopt << js(kCountries);
    CountryCodePicker* p = open(QStringLiteral("+86"));
    QTRY_VERIFY(!p->isLoading());
    EXPECT_EQ(p->shownView(), QStringLiteral("empty"));
    delete p;
    CountryCodePicker* again = open(QStringLiteral("+86"));
    QTRY_VERIFY(!again->isLoading());
    EXPECT_EQ(again->shownView(), QStringLiteral("list"));
    // Two requests show that a failed load is not kept as if it were an empty list.
    EXPECT_EQ(service.sent.size(), 2);
}

TEST_F(PickerTest, ATapReportsTheRowWithoutClosing)
{
    service.replies << js(kCountries);
    CountryCodePicker* p = open(QStringLiteral("+86"));
    QTRY_VERIFY(!p->isLoading());
    // Index 4 is CA in the loaded order CN, TW, HK, US, CA, JP. It comes after US with the same
    // dialling code, so a lookup by "+1" that took the first match would report the wrong country.
    QWidget* canada = p->rowWidgets().at(4);
    QTest::mouseClick(canada, Qt::LeftButton, {}, canada->rect().center());
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->code, QStringLiteral("CA"));
    // The pick and the close are separate callbacks, so whoever opened the picker decides whether
    // a pick ends it. The close callback runs on tapClose().
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(p->isVisible());
    p->tapClose();
    EXPECT_EQ(closes, 1);
}

// Through the phone row of the password login: the row shows the chosen dialling code, the
// overlay goes, and the login carries the two-letter code.
TEST_F(PickerTest, ThePhoneRowTakesTheChoiceAndTheLoginCarriesItsCode)
{
    service.replies << js(kCountries);
    auto* form = new AccountLogin({}, {}, {}, {}, &window);
    form->setGeometry(0, 0, 327, 403);
    form->show();
    form->phoneField()->showCountryCodePicker();
    CountryCodePicker* p = window.findChild<CountryCodePicker*>();
    ASSERT_TRUE(p);
    QTRY_VERIFY(!p->isLoading());
    QWidget* canada = p->rowWidgets().at(4);
    QTest::mouseClick(canada, Qt::LeftButton, {}, canada->rect().center());
    EXPECT_EQ(form->phoneField()->selectedCountryCode(), QStringLiteral("+1"));
    EXPECT_EQ(form->dialCode(), QStringLiteral("+1"));
    // The picker is removed through the event loop after the pick, so its absence is waited for.
    QTRY_VERIFY(!window.findChild<CountryCodePicker*>());

    form->phoneField()->lineEdit()->setText(QStringLiteral("6045550100"));
    form->passwordRow()->lineEdit()->setText(QStringLiteral("pw"));
    form->submit();
    // The first request fetched the country list and the second is the login.
    ASSERT_EQ(service.sent.size(), 2);
    // "+1" alone could mean US or CA, so this value shows that the form kept the chosen country
    // along with its dialling code.
    EXPECT_EQ((*service.sent[1].data)["country_code"], "CA");
    EXPECT_EQ((*service.sent[1].data)["mobile"], "6045550100");
}

struct PickerSkinRow {
    const char* name;
    int skin;
};

class PickerSnapshot : public PickerTest, public ::testing::WithParamInterface<PickerSkinRow> {};

TEST_P(PickerSnapshot, LoadingListingAndEmpty)
{
    // Set before the picker is built, so that its first snapshot already has the skin's colours.
    // TearDown returns to skin 0.
    SkinMgr::setSkinIndex(GetParam().skin);
    const QString skin = QString::fromLatin1(GetParam().name);
    const QColor card = SkinMgr::popUpColor();

    service.replies << js(kCountries);
    CountryCodePicker* loading = open(QStringLiteral("+1"));
    const QImage l = testkit::grabSnapshot(loading, QStringLiteral("login_picker_loading_") + skin);
    // The image is measured in device pixels, and dividing by the ratio gives the logical size:
    // 800 by 1000 pixels at ratio 2 is 400 by 500.
    EXPECT_EQ(l.size() / l.devicePixelRatio(), QSize(400, 500));
    EXPECT_TRUE(testkit::hasGround(l, card));
    EXPECT_TRUE(testkit::pixelsNear(l, SkinMgr::primary(), 40) > 20) << "the spinner's arc";

    QTRY_VERIFY(!loading->isLoading());
    QTest::qWait(1);
    ASSERT_EQ(loading->rowWidgets().size(), 6);
    const QImage listed = testkit::grabSnapshot(loading, QStringLiteral("login_picker_list_") + skin);
    EXPECT_TRUE(testkit::hasGround(listed, card));
    // Index 3 is US, which carries a mark because the picker was opened with "+1".
    QWidget* us = loading->rowWidgets().at(3);
    EXPECT_TRUE(us->property("marked").toBool());
    EXPECT_TRUE(testkit::readsOn(listed, testkit::areaOf(loading, us)));
    EXPECT_TRUE(testkit::pixelsNear(listed, SkinMgr::primary(), 40, testkit::areaOf(loading, us)) > 4) << "the check mark";

    // "zz" matches no row, so a search without results ends in the same "empty" view as a failed
    // load.
    loading->searchField()->setText(QStringLiteral("zz"));
    const QImage empty = testkit::grabSnapshot(loading, QStringLiteral("login_picker_empty_") + skin);
    EXPECT_EQ(loading->shownView(), QStringLiteral("empty"));
    EXPECT_TRUE(testkit::readsOn(empty, QRect(0, 200, 400, 200)));
}

INSTANTIATE_TEST_SUITE_P(Skins, PickerSnapshot, ::testing::Values(PickerSkinRow{"light", 0}, PickerSkinRow{"dark", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
