/*
 * Drives the toolkit's widgets under GoogleTest through their own methods, signals and synthetic
 * key and mouse events, then compares texts, geometry, signal counts and clipboard content.
 * Requests to an owner or a loader are answered by lambdas and a scripted loader, so a test
 * decides when an answer arrives and whether it fails. The image loader, toast sink, clock,
 * clipboard, local storage and notification centre are process-wide, so tests that replace the
 * loader, sink or clock put them back at their end. Much of the later code checks a scrolling
 * list: which rows own widgets, how widgets are reused, and whether the reader's place survives
 * changes.
 */
#include "waituntil.h"
#include "uikit/controls/customdropdownselect.h"
#include "uikit/controls/customslider.h"
#include "uikit/controls/customswitchadvanced.h"
#include "uikit/controls/expandablemenu.h"
#include "uikit/controls/imageloader.h"
#include "uikit/controls/kitbutton.h"
#include "uikit/controls/imagescalingwidget.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/controls/marqueetext.h"
#include "uikit/controls/numberstepper.h"
#include "uikit/controls/smartnumericinputfield.h"
#include "uikit/controls/smartselectabletext.h"
#include "uikit/controls/phoneinputfield.h"
#include "uikit/controls/verificationcodeinputfield.h"
#include "uikit/controls/zoomcontrolbar.h"
#include "uikit/mytooltip.h"
#include "uikit/skinmgr.h"
#include "corekit/clock.h"
#include "corekit/localstorageutil.h"
#include "corekit/notifycenter.h"
#include "corekit/toastsink.h"
#include "testenv.h"

#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace app;

namespace {

// Collects toast texts in the order they are raised. The sink holds a lambda that captures this,
// so the recorder must stay at one address and outlive whatever may raise a toast; the tests
// therefore declare it before the bar they exercise. The destructor installs an empty handler, so
// that later toasts do not reach a dead object.
struct ToastRecorder {
    QStringList texts;
    ToastRecorder()
    {
        corekit::ToastSink::install([this](corekit::ToastKind, const QString& t) { texts << t; });
    }
    ~ToastRecorder() { corekit::ToastSink::install({}); }
};

// Answers every load at once with fixed bytes or a fixed error.
class ScriptedLoader : public ImageBytesLoader {
public:
    // Both fields are handed to the callback on each load, so a test changes them between loads to
    // script the next outcome.
    QByteArray bytes;
    QString error;
    QStringList urls;
    // Runs the callback before returning and ignores the context object. Callers can thus check
    // the result straight after the call that started the load, with no event loop turn in
    // between.
    void load(const QString& url, QObject*, Done done) override
    {
        urls << url;
        done(bytes, error);
    }
};

// Encodes a real 8 by 8 PNG in memory. The size matters: the clipboard test reads it back to show
// that the bytes were decoded.
QByteArray pngBytes()
{
    QImage img(8, 8, QImage::Format_ARGB32);
    img.fill(Qt::red);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return out;
}

// Ownership moves to the global loader slot; the returned raw pointer is only for scripting the
// answers. Do not use it once another loader, or nullptr, has been installed.
ScriptedLoader* installFake()
{
    auto fake = std::make_unique<ScriptedLoader>();
    ScriptedLoader* raw = fake.get();
    ImageBytesLoader::install(std::move(fake));
    return raw;
}

// A stepper in a window with a second field to move the focus to.
struct StepperHost {
    // The window is a value member and becomes the parent of both fields through its layout, so
    // the raw pointers below need no delete.
    QWidget window;
    NumberStepper* stepper;
    QLineEdit* other;
    QList<double> reports;
    StepperHost(double value, double min, double max, double step, bool isInteger)
    {
        auto* lay = new QVBoxLayout(&window);
        stepper = new NumberStepper(value, min, max, step, isInteger);
        other = new QLineEdit;
        lay->addWidget(stepper);
        lay->addWidget(other);
        // Plays an owner that accepts what is reported and writes it straight back with setValue.
        // The tests therefore also cover the round trip: an echoed value must not disturb the text
        // being typed.
        QObject::connect(stepper, &NumberStepper::changed, &window, [this](double v) {
            reports << v;
            stepper->setValue(v);
        });
        window.show();
        stepper->lineEdit()->setFocus();
        QApplication::setActiveWindow(&window);
    }
    // Empties the field with select-all and Backspace, then drops the reports which that produced.
    // What is left in reports comes from the typed characters alone.
    void type(const QString& text)
    {
        stepper->lineEdit()->selectAll();
        QTest::keyClick(stepper->lineEdit(), Qt::Key_Backspace);
        reports.clear();
        QTest::keyClicks(stepper->lineEdit(), text);
    }
    // Ends the edit by moving the focus away, which is the moment the stepper corrects an
    // out-of-range text.
    void blur() { other->setFocus(); }
};

// While typing, a value above the maximum is reported as it stands: 1234 with a maximum of 999.
// Only the blur clamps it, rewrites the text with two decimals as 999.00 and reports 999.
TEST(NumberStepperWidget, ThresholdBoxClampsOnlyOnBlur)
{
    StepperHost h(0, -999, 999, 0.01, false);
    h.type(QStringLiteral("1234"));
    ASSERT_FALSE(h.reports.isEmpty());
    EXPECT_EQ(h.reports.last(), 1234);
    EXPECT_EQ(h.stepper->text(), QStringLiteral("1234"));
    // Cleared so that the comparison below proves the blur reports exactly once.
    h.reports.clear();
    h.blur();
    EXPECT_EQ(h.stepper->text(), QStringLiteral("999.00"));
    EXPECT_EQ(h.reports, QList<double>{999});
}

// A whole-number box from 3 to 360. The text 2 is accepted during the edit, since it could be the
// start of 25, and is raised to 3 on blur. The point in 1.5 is refused as a key, so the remaining
// digits join up to 15.
TEST(NumberStepperWidget, PeriodBoxRaisesToMinAndRefusesAPoint)
{
    StepperHost h(10, 3, 360, 1, true);
    h.type(QStringLiteral("2"));
    h.blur();
    EXPECT_EQ(h.stepper->text(), QStringLiteral("3"));
    ASSERT_FALSE(h.reports.isEmpty());
    EXPECT_EQ(h.reports.last(), 3);

    // The blur above left the focus in the other field, so it has to come back before typing
    // counts as a new edit.
    h.stepper->lineEdit()->setFocus();
    h.type(QStringLiteral("1.5"));
    EXPECT_EQ(h.stepper->text(), QStringLiteral("15"));
}

TEST(NumberStepperWidget, OwnerValueWaitsWhileEditingAndPlusAtMaxReportsMax)
{
    StepperHost h(10, 3, 360, 1, true);
    h.type(QStringLiteral("12"));
    // The owner pushes 50 in the middle of an edit. The typed 12 stays on screen and also survives
    // the blur, so the pushed value is not brought out later.
    h.stepper->setValue(50);
    EXPECT_EQ(h.stepper->text(), QStringLiteral("12"));
    h.blur();
    EXPECT_EQ(h.stepper->text(), QStringLiteral("12"));
    h.stepper->setValue(360);
    EXPECT_EQ(h.stepper->text(), QStringLiteral("360"));
    h.reports.clear();
    // One step up from 360 would be 361, which is held at the maximum. The tap still reports 360
    // rather than staying silent.
    emit h.stepper->plusButton()->tapped();
    EXPECT_EQ(h.reports, QList<double>{360});
}

// Storing the answer callback in pending keeps the request open for as long as the test wants,
// which separates the two reasons for ignoring a press: waiting for the owner, and counting down.
TEST(VerificationCodeField, OnePressOneRequestThenCountdown)
{
    int requests = 0;
    VerificationCodeInputField::Answer pending;
    VerificationCodeInputField field([&](VerificationCodeInputField::Answer a) {
        ++requests;
        pending = std::move(a);
    });
    // Shortens the tick so that 60 ticks take about 60 × 5 = 300 ms, far inside the 5000 ms limit
    // of the wait below.
    field.setTickIntervalMs(5);
    field.pressGetCode();
    field.pressGetCode(); // still waiting for the owner: ignored
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(field.buttonLabel(), QStringLiteral("获取验证码"));
    // Only a positive answer starts the countdown. Until now the label has stayed at its idle text
    // even though a request was running.
    pending(true);
    EXPECT_EQ(field.secondsLeft(), 60);
    EXPECT_EQ(field.buttonLabel(), QStringLiteral("60 秒后重试"));
    field.pressGetCode();
    EXPECT_EQ(requests, 1);
    QTRY_COMPARE_WITH_TIMEOUT(field.secondsLeft(), 0, 5000);
    EXPECT_EQ(field.buttonLabel(), QStringLiteral("获取验证码"));
    field.pressGetCode();
    EXPECT_EQ(requests, 2);
}

// Covers the ways a request can end without a code being sent: a false answer, an empty answer and
// an exception. After each one the next press must reach the owner again, which is what the
// request count shows.
TEST(VerificationCodeField, NoOrNothingOrErrorLeavesTheButtonReady)
{
    int requests = 0;
    VerificationCodeInputField::Answer pending;
    bool fail = false;
    VerificationCodeInputField field([&](VerificationCodeInputField::Answer a) {
        ++requests;
        // The counter goes up before the throw, so the failed attempt is counted too. The
        // exception must be caught inside pressGetCode, since the test itself has no handler.
        if (fail)
            throw std::runtime_error("boom");
        pending = std::move(a);
    });
    field.pressGetCode();
    pending(false);
    EXPECT_EQ(field.secondsLeft(), 0);
    field.pressGetCode();
    pending(std::nullopt);
    EXPECT_FALSE(field.isRequesting());
    fail = true;
    field.pressGetCode();
    EXPECT_FALSE(field.isRequesting());
    fail = false;
    field.pressGetCode();
    // The four are the false answer, the empty answer, the throw and the press after it. A field
    // stuck in its requesting state would have stopped short of that number.
    EXPECT_EQ(requests, 4);
    // A stale answer after the field is gone does nothing.
    auto* f2 = new VerificationCodeInputField([&](VerificationCodeInputField::Answer a) { pending = std::move(a); });
    f2->pressGetCode();
    delete f2;
    pending(true);
}

// Letters and the dash are dropped key by key, while the digits around them are kept in order:
// 12a3-4 becomes 1234.
TEST(VerificationCodeField, DigitsOnly)
{
    VerificationCodeInputField field([](VerificationCodeInputField::Answer) {});
    QTest::keyClicks(field.lineEdit(), QStringLiteral("12a3-4"));
    EXPECT_EQ(field.lineEdit()->text(), QStringLiteral("1234"));
}

// Zooming moves in steps of ten points between 50% and 200%. From the opening 80%, three steps out
// reach 50% and a fourth changes nothing; from 80% again, twelve steps in give 80 + 120 = 200% and
// a thirteenth changes nothing.
TEST(ImageViewer, ZoomStepsFromTheOpeningScale)
{
    ScriptedLoader* fake = installFake();
    fake->bytes = pngBytes();
    QWidget window;
    window.resize(800, 600);
    window.show();
    QPointer<ImageViewer> v = ImageViewer::open(QStringLiteral("http://127.0.0.1:1/pic.png/mini"), &window);
    // The viewer is opened with the address of the small picture and drops the trailing /mini to
    // get the full-size one.
    EXPECT_EQ(v->fullSizeUrl(), QStringLiteral("http://127.0.0.1:1/pic.png"));
    EXPECT_EQ(v->zoomBar()->percentText(), QStringLiteral("80%"));
    for (int i = 0; i < 3; ++i)
        v->zoomBar()->zoomOut();
    EXPECT_EQ(v->zoomBar()->percentText(), QStringLiteral("50%"));
    v->zoomBar()->zoomOut();
    EXPECT_EQ(v->zoomBar()->percentText(), QStringLiteral("50%"));
    v->applyScale(0.8);
    for (int i = 0; i < 12; ++i)
        v->zoomBar()->zoomIn();
    EXPECT_EQ(v->zoomBar()->percentText(), QStringLiteral("200%"));
    v->zoomBar()->zoomIn();
    EXPECT_EQ(v->zoomBar()->percentText(), QStringLiteral("200%"));

    // The point under the centre stays there.
    const QPointF c(400, 300);
    // Maps the window centre back into picture coordinates before the zoom. Mapping that same
    // picture point forward afterwards must land on the centre again, otherwise the picture would
    // drift while zooming.
    const QPointF before = v->transform().inverted().map(c);
    v->wheelZoom(120);
    EXPECT_NEAR(v->transform().map(before).x(), c.x(), 1e-6);
    EXPECT_NEAR(v->transform().map(before).y(), c.y(), 1e-6);
    // A positive wheel delta shrinks here, and by a factor rather than a step: 2.0 × 0.9 = 1.8.
    EXPECT_DOUBLE_EQ(v->scale(), 2.0 * 0.9);
    v->close();
    // Deletion after close goes through the event loop, hence the wait. The loader is taken away
    // only after the viewer is gone.
    QTRY_VERIFY(v.isNull());
    ImageBytesLoader::install(nullptr);
}

// The scripted loader answers inside copyImage, so the result can be checked at once. Clearing the
// clipboard first makes sure that the image found there comes from this copy, and the absence of
// text shows that no encoded form of the picture went along.
TEST(ZoomControlBarCopy, PutsTheDecodedImageOnTheClipboard)
{
    ToastRecorder toasts;
    ScriptedLoader* fake = installFake();
    fake->bytes = pngBytes();
    QGuiApplication::clipboard()->clear();
    ZoomControlBar bar(0.8, QStringLiteral("http://127.0.0.1:1/a.png"));
    bar.copyImage();
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasText());
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(8, 8));
    EXPECT_EQ(toasts.texts, QStringList{QStringLiteral("图片已复制到剪贴板")});
    EXPECT_TRUE(bar.isCopied());
    EXPECT_EQ(bar.copyToolTip(), QStringLiteral("复制成功"));
    ImageBytesLoader::install(nullptr);
}

TEST(ZoomControlBarCopy, CopyAndSaveCarryTheKitsTooltipsNotQtsOwn)
{
    ToastRecorder toasts;
    ScriptedLoader* fake = installFake();
    fake->bytes = pngBytes();
    ZoomControlBar bar(0.8, QStringLiteral("http://127.0.0.1:1/a.png"));
    for (HoverableSvgIcon* item : {bar.copyItem(), bar.saveItem()}) {
        ASSERT_TRUE(item);
        // A text set on the item as well would make Qt pop up its own tooltip next to the kit's.
        EXPECT_TRUE(item->toolTip().isEmpty()) << "no plain Qt tooltip";
        EXPECT_EQ(item->currentImage().isEmpty(), false);
    }
    ASSERT_TRUE(bar.copyTip() && bar.saveTip());
    // Each tip wraps its icon as a child. The same link is checked again after the copy, because
    // the change to the done state must leave the tip attached to the item in use.
    EXPECT_EQ(bar.copyTip()->child(), bar.copyItem());
    EXPECT_EQ(bar.copyTip()->message(), QStringLiteral("复制图片"));
    EXPECT_EQ(bar.saveTip()->child(), bar.saveItem());
    EXPECT_EQ(bar.saveTip()->message(), QStringLiteral("保存图片"));
    QSignalSpy saves(&bar, &ZoomControlBar::saveRequested);
    QTest::mouseClick(bar.saveItem(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(saves.count(), 1);
    QTest::mouseClick(bar.copyItem(), Qt::LeftButton, {}, QPoint(4, 4));
    // Waits for the done state, which also switches the tip's message. The message is compared
    // only after that.
    QTRY_VERIFY(bar.isCopied());
    EXPECT_EQ(bar.copyTip()->message(), QStringLiteral("复制成功"));
    EXPECT_EQ(bar.copyTip()->child(), bar.copyItem());
    ImageBytesLoader::install(nullptr);
}

// Runs through undecodable bytes, an error from the loader and an empty address. Each one must
// raise exactly one failure toast.
TEST(ZoomControlBarCopy, AFailedCopyIsNeverReportedAsSuccess)
{
    ToastRecorder toasts;
    ScriptedLoader* fake = installFake();
    QGuiApplication::clipboard()->clear();

    fake->bytes = QByteArray("not an image");
    ZoomControlBar bar(0.8, QStringLiteral("http://127.0.0.1:1/a.png"));
    bar.copyImage();
    ASSERT_EQ(toasts.texts.size(), 1);
    // Only the prefix is compared, because the rest of the text depends on why decoding failed.
    EXPECT_TRUE(toasts.texts.at(0).startsWith(QStringLiteral("复制图片失败: ")));
    EXPECT_FALSE(bar.isCopied());
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Checks that undecodable data is not put on the clipboard as a data URL in text form. The
    // pointer and hasText are tested first because the clipboard may hold nothing.
    EXPECT_FALSE(data && data->hasText() && data->text().startsWith(QStringLiteral("data:image")));

    toasts.texts.clear();
    // With the bytes cleared, the error text is the only thing the loader delivers, and the toast
    // must be the copy prefix followed by that text unchanged.
    fake->bytes.clear();
    fake->error = QStringLiteral("下载图片失败: 下载图片失败，状态码: 404");
    bar.copyImage();
    EXPECT_EQ(toasts.texts, QStringList{QStringLiteral("复制图片失败: 下载图片失败: 下载图片失败，状态码: 404")});

    toasts.texts.clear();
    // The scripted error is still set, yet the expected toast is a different one without the
    // prefix. An empty address is therefore reported on its own terms and not as a loader failure.
    ZoomControlBar empty(0.8, QString());
    empty.copyImage();
    EXPECT_EQ(toasts.texts, QStringList{QStringLiteral("无法获取图片内容")});
    ImageBytesLoader::install(nullptr);
}

// The menu opens 5 below the box and is as high as the room allows, up to 200 for these eight
// entries. Both placements write the free space into the move call, so the expected numbers can be
// derived from it.
TEST(DropdownSelect, ListHeightFollowsTheFreeSpace)
{
    const QStringList periods{QStringLiteral("1分"), QStringLiteral("5分"), QStringLiteral("30分"), QStringLiteral("日K"),
                              QStringLiteral("周K"), QStringLiteral("月K"), QStringLiteral("季K"), QStringLiteral("年K")};
    QVariantList items;
    for (const QString& p : periods)
        items << p;
    QWidget window;
    window.resize(400, 600);
    auto* box = new CustomDropdownSelect(items, items.first(), [](const QVariant& v) { return v.toString(); }, 160, 44,
                                         0.5, &window);
    window.show();
    QSignalSpy spy(box, &CustomDropdownSelect::changed);

    box->move(10, 600 - 300 - 44); // 300 free below the box
    box->showMenu();
    // The box sits at y = 256 and ends at 300, so the menu starts at 305. Of the 300 free, 295
    // remain after the gap, more than the 200 the menu takes.
    EXPECT_EQ(box->menuGeometry(), QRect(10, 305, 160, 200));
    box->pickRow(0); // the current value is still reported
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("1分"));
    EXPECT_FALSE(box->isMenuOpen());

    box->move(10, 600 - 120 - 44); // 120 free
    box->showMenu();
    // Here 120 free minus the gap of 5 leaves 115, so the menu shrinks instead of running past the
    // window's edge.
    EXPECT_EQ(box->menuGeometry().height(), 115);
    EXPECT_EQ(box->menuGeometry().top(), 600 - 120 + 5);
}

// A real click is a press and, an event loop later, a release: the row pressed must
// still be there to take the release.
TEST(DropdownSelect, AClickOnARowPicksIt)
{
    QVariantList items{QStringLiteral("大于"), QStringLiteral("等于"), QStringLiteral("小于")};
    QWidget window;
    window.resize(400, 400);
    auto* box = new CustomDropdownSelect(items, items.first(), [](const QVariant& v) { return v.toString(); }, 160, 44,
                                         0.5, &window);
    box->move(10, 10);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy spy(box, &CustomDropdownSelect::changed);
    box->showMenu();
    // The point used below lies 1 for the border, one full row height and 5 more under the menu's
    // top, which puts it 5 pixels into the second row.
    const QRect menu = box->menuGeometry();
    // The second row: rows are as high as the text plus 24.
    const QPoint at(menu.left() + 30, menu.top() + 1 + QFontMetrics([] { QFont f; f.setPixelSize(15); return f; }()).height() + 24 + 5);
    // Held in a QPointer so that it turns null if handling the press deletes the row.
    QPointer<QWidget> row = window.childAt(at);
    ASSERT_TRUE(row);
    const QPoint local = row->mapFrom(&window, at);
    QTest::mousePress(row, Qt::LeftButton, {}, local);
    // Objects given to deleteLater normally go when control returns to the event loop, which for a
    // real click happens between press and release. Flushing them here reproduces that gap;
    // without it a row that is already condemned would still take the release.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(row) << "the press closed the list under the pointer";
    QTest::mouseRelease(row, Qt::LeftButton, {}, local);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("等于"));
    EXPECT_FALSE(box->isMenuOpen());
}

// Three controls with different rules: an inactive icon button refuses taps, a copy icon in its
// done state still takes them although it loses the hand cursor, and a code button that is
// counting down refuses them.
TEST(HoverAndTapControls, InactiveOrCountingTakesNoTapsAndDoneStillDoes)
{
    KitIconButton button(QStringLiteral("assets/svg/add_icon.svg"), QStringLiteral("assets/dark/dark_add_icon.svg"), QSize(16, 16));
    button.resize(24, 24);
    QSignalSpy buttonTaps(&button, &HoverWidget::tapped);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(4, 4));
    button.setActive(false);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(4, 4));
    // Two clicks were made but only the one before setActive(false) counts.
    EXPECT_EQ(buttonTaps.count(), 1);
    EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor);

    // The copy item in its done state: taps still run, the hand cursor goes.
    ScriptedLoader* fake = installFake();
    fake->bytes = pngBytes();
    ZoomControlBar bar(0.8, QStringLiteral("http://127.0.0.1:1/a.png"));
    // Qt keeps this attribute set while a widget has a cursor of its own, so its absence later
    // shows that the hand was unset and not merely replaced.
    EXPECT_TRUE(bar.copyItem()->testAttribute(Qt::WA_SetCursor));
    bar.copyImage();
    ASSERT_TRUE(bar.isCopied());
    // Asked for again after the copy instead of reusing an earlier pointer, so the checks apply to
    // the item the bar shows in its done state.
    HoverableSvgIcon* copy = bar.copyItem();
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->testAttribute(Qt::WA_SetCursor));
    QSignalSpy copyTaps(copy, &HoverWidget::tapped);
    QTest::mouseClick(copy, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(copyTaps.count(), 1);
    ImageBytesLoader::install(nullptr);

    int requests = 0;
    VerificationCodeInputField field([&](VerificationCodeInputField::Answer a) {
        ++requests;
        // The answer comes before the request callback has returned. The field must cope with
        // starting its countdown from inside its own press handling.
        a(true);
    });
    field.resize(300, 32);
    QTest::mouseClick(field.button(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(field.button()->isTapEnabled());
    EXPECT_EQ(field.button()->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(field.button(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(requests, 1);
}

// The unbounded box steps below 0 and shows what it reports (the line edit's filter would
// otherwise refuse the minus sign and keep the old text).
TEST(StepperField, TheUnboundedBoxShowsNegativeValues)
{
    // The step down from 0.5 is 0.01. The result is compared with a tolerance because 0.5 − 0.01
    // has no exact binary form.
    SmartNumericInputField smart(0.5, true, true);
    QList<double> reports;
    QObject::connect(&smart, &StepperField::changed, &smart, [&](double v) { reports << v; });
    emit smart.minusButton()->tapped();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_NEAR(reports[0], 0.49, 1e-9);
    // The value is set from code with no focus in the box, so it is shown at once, sign and two
    // decimals included.
    smart.setValue(-0.2);
    EXPECT_EQ(smart.text(), QStringLiteral("-0.20"));
}

// The two boxes share one shell; what differs is whether focus alone counts as editing.
TEST(StepperField, AnOwnersValueWaitsWhileTheBoxIsBeingEdited)
{
    // The stepper takes an owner's value while it merely has the focus, the smart field does not.
    // A value refused that way is lost, not queued: after the focus leaves, the text is still
    // 1.50, and only the next setValue changes it.
    QWidget window;
    auto* lay = new QVBoxLayout(&window);
    auto* stepper = new NumberStepper(10, 3, 360, 1, true);
    auto* smart = new SmartNumericInputField(1.5, true);
    auto* other = new QLineEdit;
    lay->addWidget(stepper);
    lay->addWidget(smart);
    lay->addWidget(other);
    window.show();
    QApplication::setActiveWindow(&window);
    // Focus changes take effect only in the active window. Without this wait the focus rules below
    // might be tested on fields that never had it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    stepper->lineEdit()->setFocus();
    stepper->setValue(20); // focus alone is not editing here
    EXPECT_EQ(stepper->text(), QStringLiteral("20"));
    smart->lineEdit()->setFocus();
    smart->setValue(2); // here it is
    EXPECT_EQ(smart->text(), QStringLiteral("1.50"));
    other->setFocus();
    EXPECT_EQ(smart->text(), QStringLiteral("1.50"));
    smart->setValue(3);
    EXPECT_EQ(smart->text(), QStringLiteral("3.00"));

    QList<double> reports;
    QObject::connect(smart, &StepperField::changed, &window, [&](double v) { reports << v; });
    emit smart->plusButton()->tapped();
    EXPECT_EQ(reports, QList<double>{4.0});
    // The tap signal is emitted directly, past any check in the button, so the disabled field
    // itself must refuse it. It also makes its text read-only and dims it.
    smart->setFieldEnabled(false);
    emit smart->plusButton()->tapped();
    EXPECT_EQ(reports, QList<double>{4.0});
    EXPECT_TRUE(smart->lineEdit()->isReadOnly());
    EXPECT_EQ(smart->lineEdit()->palette().color(QPalette::Text), SkinMgr::onSurfaceLow());
}

// Follows the menu through the ways it closes and notes which of them the owner hears about.
// Opening and a press outside are reported; a pick, the controller and a window blur close it
// silently.
TEST(ExpandableMenu, CloseGuardAndWhatIsReported)
{
    // With a fixed clock, time moves only through advanceMs, so the edge of the guard can be hit
    // to the millisecond. The clock is shared by the process and is given back at the end.
    corekit::Clock::setFixed(QDateTime::fromMSecsSinceEpoch(1'000'000));
    QWidget window;
    window.resize(600, 600);
    QList<bool> expands;
    QStringList picks;
    ExpandableMenuController controller;
    ExpandableMenu::SelectItem select;
    ExpandableMenu::Options o;
    o.controller = &controller;
    o.onExpandChanged = [&](bool e) { expands << e; };
    o.onSelected = [&](const QString& t) { picks << t; };
    auto* menu = new ExpandableMenu(QStringLiteral("设置"), [&](ExpandableMenu::SelectItem s) {
        // Keeps the callback handed to the menu's content, so the test can pick an entry without
        // building and clicking real rows.
        select = s;
        return new QLabel(QStringLiteral("row"));
    }, o, &window);
    menu->setGeometry(20, 20, 80, 24);
    window.show();

    menu->tapTitle();
    EXPECT_TRUE(menu->isOpen());
    EXPECT_TRUE(menu->opensBelow());
    // An outside press 299 ms after opening is ignored and one at 300 ms closes the menu. This
    // keeps the click that opened the menu from closing it at once.
    corekit::Clock::advanceMs(299);
    menu->pressOutside();
    EXPECT_TRUE(menu->isOpen());
    corekit::Clock::advanceMs(1);
    menu->pressOutside();
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(expands, (QList<bool>{true, false}));

    menu->tapTitle();
    // An empty pick is passed on to the owner as it is, while the title falls back to the menu's
    // own name.
    select(QString());
    EXPECT_EQ(menu->selectedText(), QStringLiteral("设置"));
    EXPECT_EQ(picks, QStringList{QString()});
    menu->tapTitle();
    // No time has passed since the tap, so the guard holds back only outside presses, not the
    // controller. The same is true of the blur below.
    controller.close();
    EXPECT_FALSE(menu->isOpen());
    // The entries are the first opening, the outside close, the opening before the pick and the
    // opening before the controller's close. The last two closings left no false behind.
    EXPECT_EQ(expands, (QList<bool>{true, false, true, true}));

    menu->tapTitle();
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strWindowBlur);
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(expands.size(), 5); // the blur close reports nothing

    // The menu's title now ends at y = 492. The 108 left under it are not enough, so the list
    // opens upwards.
    menu->move(20, 600 - 24 - 108); // 108 below the bottom edge
    menu->tapTitle();
    EXPECT_FALSE(menu->opensBelow());
    corekit::Clock::setSource({});
}

TEST(Sliders, ThreeStopPressesAndRangeDrag)
{
    CustomSlider s({QStringLiteral("慢"), QStringLiteral("正常"), QStringLiteral("快")}, 0);
    s.resize(400, 80);
    QSignalSpy spy(&s, &CustomSlider::changed);
    // With three stops on a width of 400, the first border lies between 129 and 130, not at a
    // plain third of 133.3. A position inside the current stop emits nothing.
    s.updateValueByDx(129);
    EXPECT_EQ(spy.count(), 0); // already stop 0
    s.updateValueByDx(130);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);

    CustomSlider2 r(13, 43, 20);
    r.resize(332, 70);
    QSignalSpy rs(&r, &CustomSlider2::changed);
    // A press reports at once, but dragging changes only the value. The report for the drag comes
    // with endDrag, so an owner is not flooded while the handle moves. Position 316 of 332 already
    // stands for the maximum, 43.
    r.press(r.width() / 2.0);
    EXPECT_EQ(rs.count(), 1);
    r.dragTo(316);
    EXPECT_EQ(r.value(), 43);
    EXPECT_EQ(rs.count(), 1);
    r.endDrag();
    ASSERT_EQ(rs.count(), 2);
    EXPECT_EQ(rs.at(1).at(0).toInt(), 43);
}

TEST(Switch, AutoRefreshAndOwnerDecides)
{
    // With autoRefresh off, the switch leaves the decision to its owner: a tap emits the value
    // still shown, false, and the display changes only when the owner calls setValue.
    CustomSwitchAdvanced::Options manual;
    manual.autoRefresh = false;
    CustomSwitchAdvanced owner(false, manual);
    QSignalSpy spy(&owner, &CustomSwitchAdvanced::changed);
    owner.tap();
    EXPECT_FALSE(owner.shownValue());
    EXPECT_FALSE(spy.at(0).at(0).toBool());
    owner.setValue(true);
    EXPECT_TRUE(owner.shownValue());

    CustomSwitchAdvanced self(false);
    self.tap();
    EXPECT_TRUE(self.shownValue());
    // The owner repeats the value it gave at construction. Were that applied, any rebuild of the
    // owner would undo the user's tap; updateState is the call that does force a value, after a
    // delay.
    self.setValue(false); // the owner's unchanged value does not flip it back
    EXPECT_TRUE(self.shownValue());
    self.updateState(false);
    EXPECT_TRUE(self.shownValue());
    QTRY_VERIFY_WITH_TIMEOUT(!self.shownValue(), 3000);

    auto* gone = new CustomSwitchAdvanced(true);
    gone->updateState(false);
    delete gone; // the late update is bound to the switch
    // Lets the time of the delayed update pass after the delete. An update not tied to the
    // switch's lifetime would reach a destroyed object here.
    PASS_TIMERS_OF(350);
}

// Text scrolls only if it is wider than its box: first the box is 40 narrower than the text, at
// the end 50 wider. Starting and stopping may take an event loop turn, hence the waits.
TEST(Marquee, ScrollsOnlyWhenWiderThanItsBox)
{
    QFont f;
    f.setPixelSize(14);
    const QString text = QStringLiteral("快讯滚动条测试文本，一条比它的框更宽的消息");
    MarqueeText m(text, {f, Qt::black}, 28, 12);
    const double w = QFontMetricsF(f).horizontalAdvance(text);
    m.resize(int(w) - 40, 20);
    m.show();
    QTRY_VERIFY(m.isScrolling());
    EXPECT_DOUBLE_EQ(m.distance(), w + 12);
    // One cycle covers the text width plus the gap of 12 at 28 pixels a second, held between 3 and
    // 60 seconds. A width of 300 gives 312 / 28 × 1000, rounded to 11143 ms; a distance under 84
    // is lifted to 3000.
    EXPECT_EQ(m.cycleMs(), int(std::clamp(std::round((w + 12) / 28 * 1000), 3000.0, 60000.0)));
    m.setConfig(text, {f, Qt::black}, 12); // identical: keeps the animation
    EXPECT_TRUE(m.isScrolling());
    // Any difference in the configuration drops the running animation at once, even one that
    // leaves the width alone, and a later event loop turn starts it again.
    m.setConfig(text, {f, Qt::red}, 12); // colour only: restarts
    EXPECT_FALSE(m.isScrolling());
    QTRY_VERIFY(m.isScrolling());
    m.resize(int(w) + 50, 20);
    QTRY_VERIFY(!m.isScrolling());
}

// Keys are the numbers from the first argument upwards, written as text. A far-off start such as
// 1000 keeps a second batch from clashing with keys already in the list.
QList<ListRow> numberedRows(int from, int count, int height)
{
    QList<ListRow> rows;
    for (int i = from; i < from + count; ++i)
        rows.append({QString::number(i), height});
    return rows;
}

InfiniteListView::RowFactory labelRows()
{
    return [](const QString& key) { return new QLabel(key); };
}

// The owner's done callback is kept in finish, so a load stays open until the test ends it. While
// it is open, further scrolling must not start another, and the footer shows the spinner.
TEST(InfiniteList, LoadsMoreAt80PercentOnceAtATime)
{
    InfiniteListView list(labelRows(), new QLabel(QStringLiteral("没有更多了")));
    list.resize(300, 200);
    int loads = 0;
    std::function<void()> finish;
    list.setOnLoadMore([&](std::function<void()> done) {
        ++loads;
        finish = std::move(done);
    });
    list.insertRows(0, numberedRows(0, 10, 100));
    list.show();
    QScrollBar* bar = list.verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    // Tests both sides of the threshold. With a maximum of 800, for example, position 639 starts
    // nothing and 640 starts a load.
    bar->setValue(int(bar->maximum() * 0.8) - 1);
    EXPECT_EQ(loads, 0);
    bar->setValue(int(std::ceil(bar->maximum() * 0.8)));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(list.footerState(), QStringLiteral("spinner"));
    bar->setValue(bar->maximum());
    EXPECT_EQ(loads, 1);
    finish();
    // The bar already stands at its maximum, so setting it again would send no signal. Calling the
    // handler directly repeats the check after the first load has ended.
    list.handleScroll();
    EXPECT_EQ(loads, 2);
    finish();
    list.setHasMore(false);
    EXPECT_EQ(list.footerState(), QStringLiteral("noMore"));
    list.handleScroll();
    EXPECT_EQ(loads, 2);

    int refreshes = 0;
    list.setOnRefresh([&](std::function<void()> done) {
        ++refreshes;
        finish = std::move(done);
    });
    list.handleOverscroll(-5);
    EXPECT_EQ(refreshes, 0);
    // An overscroll of 5 is too little and 6 is enough. The stronger pull of 20 that follows is
    // ignored because a refresh is still running.
    list.handleOverscroll(-6);
    list.handleOverscroll(-20);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(list.isRefreshing());
    finish();
    EXPECT_FALSE(list.isRefreshing());
}

// A thousand rows exist as data, but only those touching the viewport have widgets. The row
// operations are checked against positions that follow from the heights: 200 / 40 gives five rows
// at the top.
TEST(InfiniteList, OnlyTheRowsInViewAreWidgets)
{
    InfiniteListView list(labelRows(), nullptr);
    list.resize(300, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.insertRows(0, numberedRows(0, 1000, 40));
    // Lists each row that currently has a widget as key@y, with y relative to the viewport.
    const auto shown = [&] {
        QStringList keys;
        for (int i = 0; i < list.itemCount(); ++i)
            if (QWidget* w = list.rowWidget(list.rows().keyAt(i)))
                keys << list.rows().keyAt(i) + QLatin1Char('@') + QString::number(w->y());
        return keys;
    };
    EXPECT_EQ(list.rowWidgetCount(), 5);
    EXPECT_EQ(shown(), (QStringList{"0@0", "1@40", "2@80", "3@120", "4@160"}));
    // Position 20010 is 10 pixels into row 500, which starts at 500 × 40 = 20000. Both ends are
    // cut, so six rows are in view instead of five.
    list.verticalScrollBar()->setValue(20'010);
    EXPECT_EQ(shown(), (QStringList{"500@-10", "501@30", "502@70", "503@110", "504@150", "505@190"}));
    EXPECT_EQ(qobject_cast<QLabel*>(list.rowWidget(QStringLiteral("502")))->text(), QStringLiteral("502"));

    // An update makes the row again; a removal lets its widget go.
    QPointer<QWidget> old = list.rowWidget(QStringLiteral("502"));
    EXPECT_TRUE(list.updateRow(QStringLiteral("502")));
    EXPECT_NE(list.rowWidget(QStringLiteral("502")), old.data());
    EXPECT_TRUE(list.removeRow(QStringLiteral("503")));
    EXPECT_FALSE(list.rowWidget(QStringLiteral("503")));
    // Row 504 stood at 150 and moves up by the 40 of the removed row.
    EXPECT_EQ(list.rowRect(QStringLiteral("504")).top(), 110);
    EXPECT_FALSE(list.removeRow(QStringLiteral("503")));
    EXPECT_FALSE(list.updateRow(QStringLiteral("nope")));
    // The replaced widget may still be waiting for its deferred deletion, so that is flushed
    // before checking that it is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());

    // A new height alone keeps the row's widget and moves the rows below it.
    QWidget* kept = list.rowWidget(QStringLiteral("502"));
    EXPECT_TRUE(list.resizeRow(QStringLiteral("502"), 70));
    EXPECT_EQ(list.rowWidget(QStringLiteral("502")), kept);
    EXPECT_EQ(kept->height(), 70);
    // Row 502 grows from 40 to 70, which pushes row 504 from 110 to 140.
    EXPECT_EQ(list.rowRect(QStringLiteral("504")).top(), 140);
    EXPECT_FALSE(list.resizeRow(QStringLiteral("nope"), 10));
}

// One change to the list, with the scroll position before and after it and the row that must then
// be at the top.
struct PlaceCase {
    const char* name;
    int scrolledTo;                              // scroll position before the change
    std::function<void(InfiniteListView&)> change;
    int scrollAfter;
    const char* firstRowAfter;                   // key of the row at the viewport's top
};
// GoogleTest finds this by argument lookup and prints the case's name on a failure instead of the
// raw bytes of the struct.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class InfiniteListPlace : public ::testing::TestWithParam<PlaceCase> {};

// 100 rows of 40 in a 200 high view.
TEST_P(InfiniteListPlace, TheReaderKeepsTheirPlace)
{
    const PlaceCase& c = GetParam();
    InfiniteListView list(labelRows(), nullptr);
    list.resize(300, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.insertRows(0, numberedRows(0, 100, 40));
    list.verticalScrollBar()->setValue(c.scrolledTo);
    c.change(list);
    EXPECT_EQ(list.verticalScrollBar()->value(), c.scrollAfter);
    // The scroll value is also the content height above the viewport, so looking it up gives the
    // first visible row.
    const int top = list.rows().indexAt(list.verticalScrollBar()->value());
    EXPECT_EQ(list.rows().keyAt(top), QString::fromLatin1(c.firstRowAfter));
}

// At 400 the first visible row is 10, since 10 × 40 = 400. Height added or removed above it shifts
// the scroll by the same amount: a row of 30 gives 430, five rows of 50 give 650, a removal gives
// 360, and growth from 40 to 100 gives 460. An insert exactly at row 10 counts as above. At rest
// at the top nothing is shifted, so a new first row comes into view.
INSTANTIATE_TEST_SUITE_P(Changes, InfiniteListPlace, ::testing::Values(
    PlaceCase{"at_rest_a_new_top_row_shows", 0, [](InfiniteListView& l) { l.insertRow(0, {"new", 30}); }, 0, "new"},
    PlaceCase{"scrolled_a_new_top_row_waits_above", 400, [](InfiniteListView& l) { l.insertRow(0, {"new", 30}); }, 430, "10"},
    PlaceCase{"scrolled_a_page_on_top_waits_above", 400,
              [](InfiniteListView& l) { l.insertRows(0, numberedRows(1000, 5, 50)); }, 650, "10"},
    PlaceCase{"scrolled_an_insert_at_the_first_visible_row", 400,
              [](InfiniteListView& l) { l.insertRow(10, {"new", 30}); }, 430, "10"},
    PlaceCase{"scrolled_an_insert_below_moves_nothing", 400, [](InfiniteListView& l) { l.insertRow(12, {"new", 30}); }, 400, "10"},
    PlaceCase{"scrolled_a_removal_above", 400, [](InfiniteListView& l) { l.removeRow(QStringLiteral("3")); }, 360, "10"},
    PlaceCase{"scrolled_a_row_above_grows", 400, [](InfiniteListView& l) { l.updateRow(QStringLiteral("2"), 100); }, 460, "10"},
    PlaceCase{"scrolled_a_row_above_is_resized", 400, [](InfiniteListView& l) { l.resizeRow(QStringLiteral("2"), 100); }, 460, "10"},
    PlaceCase{"at_rest_a_removal_at_the_top", 0, [](InfiniteListView& l) { l.removeRow(QStringLiteral("0")); }, 0, "1"},
    PlaceCase{"clearing_goes_back_to_the_top", 400,
              [](InfiniteListView& l) {
                  // The three new rows are only 120 high in a view of 200. The old position of 400
                  // must not survive the clearing.
                  l.clearRows();
                  l.insertRows(0, numberedRows(0, 3, 40));
              },
              0, "0"}),
    [](const auto& info) { return std::string(info.param.name); });

// A list built with a painting function draws its rows itself and makes no row widgets. Taps and
// hover are then worked out from the pointer's y: with rows of 50, a click at 120 falls in row 2
// and a move to 170 in row 3.
TEST(InfiniteList, APaintedListPaintsTheRowsInViewAndReportsTaps)
{
    QStringList painted;
    QString hovered;
    InfiniteListView list(
        [&](QPainter& p, const QRect& r, const QString& key, bool hover) {
            painted << key;
            if (hover)
                hovered = key;
            p.fillRect(r, hover ? Qt::blue : Qt::gray);
        },
        nullptr);
    list.resize(300, 200);
    list.insertRows(0, numberedRows(0, 1000, 50));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Showing the list has already painted it. The record is emptied so that the comparison covers
    // exactly the one synchronous repaint that follows.
    painted.clear();
    list.viewport()->repaint();
    EXPECT_EQ(painted, (QStringList{"0", "1", "2", "3"}));
    EXPECT_EQ(list.rowWidgetCount(), 0);

    QSignalSpy taps(&list, &InfiniteListView::rowTapped);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, 120));
    ASSERT_EQ(taps.count(), 1);
    EXPECT_EQ(taps.at(0).at(0).toString(), QStringLiteral("2"));
    QTest::mouseMove(list.viewport(), QPoint(20, 170));
    list.viewport()->repaint();
    EXPECT_EQ(hovered, QStringLiteral("3"));
}

// A row that knows whether the pointer is over it, as a feed row lights up.
class HoverRow : public QLabel {
public:
    bool lit = false;

protected:
    void enterEvent(QEnterEvent*) override { lit = true; }
    void leaveEvent(QEvent*) override { lit = false; }
};

// Rows pushed down under a resting pointer: the row now under it takes the hover and the one
// that moved away loses it, in widget and in painted lists alike.
TEST(InfiniteList, ARowPushedFromUnderARestingPointerLosesItsHover)
{
    QString paintedHover;
    // Answers false for a row without a widget as well, so a row scrolled away or not yet made
    // counts as unlit.
    const auto litRow = [](InfiniteListView& list, const char* key) {
        auto* row = dynamic_cast<HoverRow*>(list.rowWidget(QString::fromLatin1(key)));
        return row && row->lit;
    };
    InfiniteListView widgets([](const QString&) { return new HoverRow; }, nullptr);
    InfiniteListView painted(
        [&](QPainter& p, const QRect& r, const QString& key, bool hover) {
            // Remembers the key last painted as hovered and forgets it when the same key is
            // painted without hover. A row that wrongly kept its hover would therefore stay
            // visible here.
            if (hover)
                paintedHover = key;
            else if (paintedHover == key)
                paintedHover.clear();
            p.fillRect(r, hover ? Qt::blue : Qt::gray);
        },
        nullptr);
    // Without tracking, Qt sends move events only while a button is down, and a painted row has no
    // enter event of its own to rely on.
    painted.viewport()->setMouseTracking(true);
    for (InfiniteListView* list : {&widgets, &painted}) {
        SCOPED_TRACE(list == &widgets ? "widget rows" : "painted rows");
        list->resize(300, 200);
        list->insertRows(0, numberedRows(0, 10, 50));
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
        // The pointer comes from outside and rests over row 1 (50 to 100 down).
        QCursor::setPos(list->mapToGlobal(QPoint(-50, -50)));
        // Together with the step outside just before, this gives a real entry into the list.
        // Position 70 lies inside row 1.
        QCursor::setPos(list->viewport()->mapToGlobal(QPoint(20, 70)));
        if (list == &widgets) {
            WAIT_UNTIL(litRow(widgets, "1"));
        } else {
            // Repaints on every poll, because the painting function is the only place where the
            // hover of a painted list can be seen.
            WAIT_UNTIL((painted.viewport()->repaint(), paintedHover == QStringLiteral("1")));
        }
        // The pointer stays at 70 while the rows move down by 50: row 0 now covers 50 to 100 and
        // takes the hover, and row 1 starts at 100.
        list->insertRow(0, {QStringLiteral("new"), 50});
        if (list == &widgets) {
            // The row pushed down must let the hover go, not only the one now under the pointer take it.
            WAIT_UNTIL(litRow(widgets, "0") && !litRow(widgets, "1"));
            EXPECT_FALSE(litRow(widgets, "new"));
        } else {
            WAIT_UNTIL((painted.viewport()->repaint(), paintedHover == QStringLiteral("0")));
        }
        // Hidden so that it cannot lie under the pointer while the second list is tested.
        list->hide();
    }
}

// A row card that shows one item and acts on the item it shows when tapped.
class ItemCard : public QLabel {
public:
    explicit ItemCard(std::function<void(const QString&)> onTap) : m_onTap(std::move(onTap)) {}
    void bind(const QString& key)
    {
        m_key = key;
        setText(QStringLiteral("item ") + key);
    }
    // Public because binders and checks read which item the card last showed. A tap passes this
    // field and not a key captured at creation, so a reused card acts on its present item.
    QString m_key;

protected:
    // QLabel would leave the press unaccepted and it would travel on to the parent. Accepting it
    // makes the card the receiver of the matching release.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent*) override { m_onTap(m_key); }

private:
    std::function<void(const QString&)> m_onTap;
};

// Scrolls a list whose widgets are reused through a binder and checks text, place, height and tap
// target. Stale content is the danger: a card that kept its old key would look right and act on
// the wrong item, or the other way round.
TEST(InfiniteList, RecycledRowsShowAndActOnTheirNewItem)
{
    QStringList tapped;
    int made = 0, binds = 0;
    bool refuse = false;
    InfiniteListView list(
        [&](const QString& key) {
            ++made;
            auto* card = new ItemCard([&](const QString& k) { tapped << k; });
            card->bind(key);
            return card;
        },
        nullptr);
    list.setRowBinder([&](QWidget* row, const QString& key) {
        // A false return tells the list that this widget cannot be used for the row, so it has to
        // fall back to the factory.
        if (refuse)
            return false;
        ++binds;
        static_cast<ItemCard*>(row)->bind(key);
        return true;
    });
    list.resize(300, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QList<ListRow> rows;
    // Heights repeat as 40, 65 and 90, so a reused widget often needs a new height, and a
    // forgotten resize shows up in the geometry check.
    for (int i = 0; i < 100; ++i)
        rows.append({QString::number(i), 40 + (i % 3) * 25});
    list.insertRows(0, rows);

    // Every row in view shows its own item at its own place and height, whichever widget it got.
    auto rowsShowTheirItems = [&] {
        for (int i = 0; i < list.itemCount(); ++i) {
            const QString key = list.rows().keyAt(i);
            auto* card = static_cast<ItemCard*>(list.rowWidget(key));
            // Rows outside the view have no widget and are passed over.
            if (!card)
                continue;
            if (card->text() != QStringLiteral("item ") + key || card->geometry() != list.rowRect(key) || !card->isVisible())
                return ::testing::AssertionFailure() << "row " << key.toStdString() << " shows " << card->text().toStdString();
        }
        return ::testing::AssertionSuccess();
    };
    QScrollBar* bar = list.verticalScrollBar();
    QHash<QWidget*, QString> firstKeyOf;
    // Steps of 150 in a view of 200 keep some rows across each move while others change, and
    // firstKeyOf notes the first row each widget was seen with.
    for (int v = 0; v <= bar->maximum(); v += 150) {
        bar->setValue(v);
        ASSERT_TRUE(rowsShowTheirItems()) << "at " << v;
        for (int i = 0; i < list.itemCount(); ++i)
            if (QWidget* w = list.rowWidget(list.rows().keyAt(i)); w && !firstKeyOf.contains(w))
                firstKeyOf.insert(w, list.rows().keyAt(i));
    }
    EXPECT_LE(made, 12) << "a few widgets serve the whole list";
    // Together with the few widgets made, this shows that most of the 100 rows were filled through
    // the binder and not by the factory.
    EXPECT_GT(binds, 80);
    EXPECT_LE(list.spareRowWidgetCount(), list.rowWidgetCount() + 2);

    // A tap on a widget that showed another row first acts on the row it shows now.
    bar->setValue(bar->maximum());
    // Takes the row 10 pixels below the top edge, which is certain to have a widget.
    const QString key = list.rows().keyAt(list.rows().indexAt(bar->value() + 10));
    QWidget* card = list.rowWidget(key);
    ASSERT_NE(card, nullptr);
    // If the widget had been made for this very row, the tap below would prove nothing about
    // reuse.
    ASSERT_NE(firstKeyOf.value(card), key) << "the widget was made for another row";
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(tapped, QStringList{key});

    // Away and straight back: a row gets the widget that showed it last, unchanged.
    bar->setValue(0);
    // The spare widgets remember their last item. Coming back must find the one that showed this
    // row instead of filling another.
    bar->setValue(bar->maximum());
    EXPECT_EQ(list.rowWidget(key), card);
    EXPECT_TRUE(rowsShowTheirItems());

    // An item changed while out of view is not shown from its old widget; a refused widget
    // goes and a new one is made.
    bar->setValue(0);
    // The row is out of view, so there is no widget on screen to refresh. The update has to break
    // the link between the row and the spare that last showed it, and the refusing binder then
    // forces a newly made widget.
    list.updateRow(key);
    refuse = true;
    const int before = made;
    bar->setValue(bar->maximum());
    EXPECT_NE(list.rowWidget(key), card);
    EXPECT_GT(made, before);
    EXPECT_TRUE(rowsShowTheirItems());
}

TEST(InfiniteList, AViewportScrolledBackInSmallStepsGetsItsOwnWidgetsBack)
{
    int made = 0, rebinds = 0;
    InfiniteListView list(
        [&](const QString& key) {
            ++made;
            auto* card = new ItemCard([](const QString&) {});
            card->bind(key);
            return card;
        },
        nullptr);
    list.setRowBinder([&](QWidget* row, const QString& key) {
        auto* card = static_cast<ItemCard*>(row);
        // Counts only fills with a different item. Giving a widget its own key again is allowed
        // and costs no visible change.
        if (card->m_key != key)
            ++rebinds;
        card->bind(key);
        return true;
    });
    list.resize(300, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QList<ListRow> rows;
    for (int i = 0; i < 100; ++i)
        rows.append({QString::number(i), 40 + (i % 3) * 25});
    list.insertRows(0, rows);
    QScrollBar* bar = list.verticalScrollBar();
    // From the top, a wheel's steps: a row comes in at one end as another leaves at the other.
    const int page = list.viewport()->height();
    for (int v = 0; v <= page; v += 20)
        bar->setValue(v);
    // On the way down new rows have to be filled, so the count starts only now, for the way back.
    rebinds = 0;
    for (int v = page; v >= 0; v -= 20)
        bar->setValue(v);
    EXPECT_EQ(rebinds, 0) << "the rows scrolled back were filled again";
    EXPECT_LE(list.spareRowWidgetCount(), list.rowWidgetCount() + 2);
    // Bounds what was made by twice the rows in view plus a small margin; with four in view that
    // is 11 widgets.
    EXPECT_LE(made, 2 * list.rowWidgetCount() + 3);
}

// Walks the stored number history through loading, deleting, picking and reloading. The arrow and
// the panel follow the list: both go away with the last entry, and a notification brings new data
// to a field already on screen.
TEST(PhoneField, HistoryDeleteAndReload)
{
    testkit::ScopedTestDirs dirs;
    // Storage is pointed at a temporary test directory before anything is written, so the user's
    // own data is not touched.
    corekit::LocalStorageUtil::init(dirs.supportDir());
    // Mixes text with a plain number and repeats an entry. The number must be read as text, and
    // the repetition is kept.
    corekit::LocalStorageUtil::setData(QStringLiteral("phone_history"), ordered_json::array({"13800000000", 13900000000LL, "13800000000"}));
    QWidget window;
    window.resize(900, 400);
    auto* field = new PhoneInputField(QStringLiteral("+86"), true, &window);
    field->setGeometry(20, 20, 360, 32);
    window.show();
    EXPECT_EQ(field->history(), (QStringList{QStringLiteral("13800000000"), QStringLiteral("13900000000"), QStringLiteral("13800000000")}));
    EXPECT_TRUE(field->isArrowVisible());
    field->showPhoneHistory();
    ASSERT_TRUE(field->historyPanel());
    EXPECT_EQ(field->historyPanel()->width(), 266);
    field->deletePhoneFromHistory(QStringLiteral("13800000000"));
    // Deleting removes only the first match, so the second copy of the number remains, now in last
    // place. The panel stays open because entries are left.
    EXPECT_EQ(field->history(), (QStringList{QStringLiteral("13900000000"), QStringLiteral("13800000000")}));
    EXPECT_TRUE(field->isHistoryShown());
    field->pickHistory(QStringLiteral("13900000000"));
    EXPECT_EQ(field->lineEdit()->text(), QStringLiteral("13900000000"));
    EXPECT_FALSE(field->isHistoryShown());

    corekit::LocalStorageUtil::setData(QStringLiteral("phone_history"), ordered_json::array({"13700000000"}));
    field->loadPhoneHistory();
    field->showPhoneHistory();
    field->deletePhoneFromHistory(QStringLiteral("13700000000"));
    EXPECT_FALSE(field->isHistoryShown());
    EXPECT_FALSE(field->isArrowVisible());

    // A sign-in elsewhere reloads the list of a field on screen.
    corekit::LocalStorageUtil::setData(QStringLiteral("phone_history"), ordered_json::array({"13600000000"}));
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strSavePhoneToHistory);
    EXPECT_TRUE(field->isArrowVisible());
    EXPECT_EQ(field->history(), QStringList{QStringLiteral("13600000000")});

    PhoneInputField off(QStringLiteral("+86"), false);
    // Storage holds a number at this point, so the missing arrow comes from the history being
    // switched off and not from an empty list.
    EXPECT_FALSE(off.isArrowVisible());
    // The expected width is the code's text width at 14 pixels plus 48, held between 60 and 120. A
    // text 25 wide gives 73, one 10 wide is lifted from 58 to 60.
    EXPECT_EQ(off.countryCodeWidth(), std::clamp(QFontMetrics([] { QFont f; f.setPixelSize(14); return f; }())
                                                         .horizontalAdvance(QStringLiteral("+86")) + 48, 60, 120));
}

// A selectable text lays its text out once, when it is next needed; through new texts, new
// widths and a dropped selection it paints, measures and hit-tests as a label that lays out
// at every change.
TEST(SmartSelectableText, PaintsMeasuresAndSelectsAsAPlainLabelThroughChanges)
{
    // The plain QLabel serves as the reference: both widgets go through the same steps in the same
    // order, each step building on the one before, and must agree on selection, height and pixels
    // after every one.
    const QString shortText = QStringLiteral("美联储官员表示，通胀回落仍需时间。");
    const QString longText = QStringLiteral("美联储官员表示，通胀回落仍需时间，市场关注下周公布的就业与物价数据。").repeated(3);
    const QString rich = QStringLiteral("<div style=\"line-height:150%\">解读<br/>• 就业强于预期<br/>• 美元短线走强</div>");
    QFont font;
    font.setPixelSize(15);
    SmartSelectableText text(shortText, true);
    QLabel label(shortText);
    for (QLabel* l : {static_cast<QLabel*>(&text), &label}) {
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        l->setFont(font);
        l->setFixedWidth(300);
        // Gives the widgets the state of shown ones, with layout and painting at work, without a
        // window appearing on screen.
        l->setAttribute(Qt::WA_DontShowOnScreen);
        l->show();
    }
    struct Step {
        const char* name;
        std::function<void(QLabel*, bool smart)> change;
    };
    const auto setText = [](QLabel* l, bool smart, const QString& t) {
        // QLabel::setText is not virtual. Called through the base pointer it would pass by the
        // selectable text's own version, which is the one under test.
        if (smart)
            static_cast<SmartSelectableText*>(l)->setText(t);
        else
            l->setText(t);
    };
    const std::vector<Step> steps = {
        {"shown", [](QLabel*, bool) {}},
        {"a longer text", [&](QLabel* l, bool smart) { setText(l, smart, longText); }},
        {"narrower", [](QLabel* l, bool) { l->setFixedWidth(180); }},
        {"rich text", [&](QLabel* l, bool smart) {
             l->setTextFormat(Qt::RichText);
             setText(l, smart, rich);
         }},
        {"wider again", [](QLabel* l, bool) { l->setFixedWidth(320); }},
        {"selection dropped", [](QLabel* l, bool smart) {
             if (smart)
                 static_cast<SmartSelectableText*>(l)->clearSelection();
             else
                 l->setSelection(0, 0);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(&text, true);
        step.change(&label, false);
        // Hit-tested before anything paints or measures it.
        for (QLabel* l : {static_cast<QLabel*>(&text), &label}) {
            l->setSelection(0, 0); // a press inside a selection would start a drag
            QTest::mousePress(l, Qt::LeftButton, {}, QPoint(3, 6));
            QTest::mouseMove(l, QPoint(120, 6));
            QTest::mouseRelease(l, Qt::LeftButton, {}, QPoint(120, 6));
        }
        // Two empty selections would also be equal, so the drag must first be shown to have
        // selected something.
        EXPECT_FALSE(text.selectedText().isEmpty());
        EXPECT_EQ(text.selectedText(), label.selectedText());
        EXPECT_EQ(text.heightForWidth(250), label.heightForWidth(250));
        // Compares the rendered pixels, selection highlight included, so a layout left over from
        // an earlier text or width would show.
        EXPECT_EQ(text.grab().toImage(), label.grab().toImage());
    }
}

} // namespace

// With row kinds, a row scrolled in takes a spare that last showed its kind when there is one.
TEST(InfiniteList, ARowTakesASpareOfItsKindFirst)
{
    int binds = 0, acrossKinds = 0;
    // Three kinds take turns down the list, so neighbouring rows always differ in kind. A spare
    // picked without regard to kind would often come from the wrong one.
    auto kindOf = [](const QString& key) { return key.toInt() % 3; };
    InfiniteListView list(
        [&](const QString& key) {
            auto* card = new ItemCard([](const QString&) {});
            card->bind(key);
            return card;
        },
        nullptr);
    list.setRowBinder([&](QWidget* row, const QString& key) {
        auto* card = static_cast<ItemCard*>(row);
        ++binds;
        // The card still carries the key of its previous row here, so the comparison has to come
        // before bind overwrites it.
        if (kindOf(card->m_key) != kindOf(key))
            ++acrossKinds;
        card->bind(key);
        return true;
    });
    list.setRowKind(kindOf);
    list.resize(300, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QList<ListRow> rows;
    for (int i = 0; i < 300; ++i)
        rows.append({QString::number(i), 40});
    list.insertRows(0, rows);
    QScrollBar* bar = list.verticalScrollBar();
    for (int v = 0; v <= bar->maximum(); v += list.viewport()->height())
        bar->setValue(v);
    // Makes sure enough reuse took place for the share below to mean something. With 295 binds,
    // for example, at most 28 may cross kinds.
    ASSERT_GT(binds, 50);
    EXPECT_LT(acrossKinds, binds / 10) << acrossKinds << " of " << binds << " binds changed the kind";
}

// With a spare slack, rows of uneven heights scrolled a page at a time come in on the widgets
// of the first pass: the pool does not shrink for a page of tall rows and grow again after.
TEST(InfiniteList, WithASpareSlackAPageScrollOfUnevenRowsMakesNoWidgetsAfterTheFirstPass)
{
    int made = 0;
    InfiniteListView list(
        [&](const QString& key) {
            ++made;
            auto* card = new ItemCard([](const QString&) {});
            card->bind(key);
            return card;
        },
        nullptr);
    list.setRowBinder([&](QWidget* row, const QString& key) {
        static_cast<ItemCard*>(row)->bind(key);
        return true;
    });
    list.setSpareSlack(6);
    list.resize(300, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Runs of short rows and of tall ones: some pages hold two rows, some a dozen.
    QList<ListRow> rows;
    // Tens alternate: rows 0 to 9 are 25, 30 or 35 high, rows 10 to 19 are 150. Row 7 gets 25 + 1
    // × 5 = 30. A page of 300 thus needs two widgets in one place and about ten in another.
    for (int i = 0; i < 200; ++i)
        rows.append({QString::number(i), (i / 10) % 2 ? 150 : 25 + (i % 3) * 5});
    list.insertRows(0, rows);
    QScrollBar* bar = list.verticalScrollBar();
    // Goes down page by page and jumps back to the top, so each pass starts from the same place
    // and visits the same positions.
    auto pass = [&] {
        for (int v = 0; v <= bar->maximum(); v += list.viewport()->height())
            bar->setValue(v);
        bar->setValue(0);
    };
    pass();
    // The first pass may make what the fullest page needs. The slack must then keep those widgets
    // through pages of tall rows, so that the count stays the same.
    const int first = made;
    pass();
    pass();
    EXPECT_EQ(made, first) << "the later passes made widgets";
    // Reuse without new widgets is worth nothing if the content is stale, so the rows in view at
    // the end must each carry their own key.
    for (int i = 0; i < list.itemCount(); ++i) {
        if (auto* card = static_cast<ItemCard*>(list.rowWidget(list.rows().keyAt(i)))) {
            EXPECT_EQ(card->m_key, list.rows().keyAt(i));
        }
    }
}
