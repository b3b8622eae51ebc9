/*
 * Builds the Qt widgets that show one news record (time, title, folding text, remark buttons,
 * pictures, articles, locked records, calendar figures) together with the font and colour rules
 * they share. The widgets take their content from the NewsModel while they are constructed. A
 * click on a fold link or a note button therefore changes stored state first, the unfolded ids in
 * NewSettingMag or the expanded flags in the model, and then calls back to the owner, which has to
 * rebuild the view. The floating window's look lives in the SubWindowAppearance singleton, whose
 * signal keeps text shadows current. Link remarks and the unlock button report an event before
 * they open a page or dialog.
 */
#include "app/newsview/newsitemviews.h"

#include <algorithm>

#include "app/account/accounthttp.h"
#include "app/account/openwebviewmag.h"
#include "app/newsservices/plusmemberdialog.h"
#include "app/core/collectdatamag.h"
#include "app/core/session.h"
#include "app/core/windowutil.h"
#include "app/calendar/calendarmoreless.h"
#include "app/news/newsettingmag.h"
#include "app/news/plusedition.h"
#include "app/news/voicemag.h"
#include "app/newsview/newsfold.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/timezonedata.h"
#include "uikit/controls/imagescalingwidget.h"
#include "uikit/controls/shotwidget.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/images.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QMouseEvent>
#include <QPushButton>
#include <QPainter>
#include <QPainterPath>
#include <QAbstractButton>
#include <QTextLayout>
#include <QUrl>
#include <QVBoxLayout>

namespace app {

namespace {
const QColor kRed(0xFFE14454);
const QColor kGreen(0xFF49AA76);

// HexArgb keeps the alpha, so translucent colours survive in style sheets and rich text: red at
// alpha 128 becomes "#80ff0000".
QString css(const QColor& c) { return c.name(QColor::HexArgb); }

// Makes plain record text fit for a rich text label. Escaping must come before the line breaks are
// replaced, or the inserted tags would be escaped too: "a<b\nc" gives "a&lt;b<br>c".
QString richEscape(const QString& text)
{
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return out;
}

// The layout installs itself on w, so w must not have a layout yet. Margins are zeroed because the
// style's default ones would indent nested columns again at every level.
QVBoxLayout* column(QWidget* w, int spacing = 0)
{
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

// PlainText makes markup in record text appear literally instead of being interpreted. The colour
// goes through the palette, which leaves callers free to add a style sheet of their own, as the
// article tag does.
QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent, bool wrap = true)
{
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->setWordWrap(wrap);
    l->setTextFormat(Qt::PlainText);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

QString elided(const QString& text, const QFont& font, int width, int lines) { return elidedLines(text, font, width, lines); }

// Picks a heavier title on dense screens: a ratio of 1.5 or more gives 900, 1.25 gives 700, and a
// null widget counts as 1.0. Callers read it once, while building their font.
int adaptiveTitleWeight(const QWidget* w)
{
    return (w ? w->devicePixelRatioF() : 1.0) >= 1.5 ? 900 : 700;
}
// The unlock button of a locked record, drawn in the skin's membership colours (a plain
// push button stays bright white on the dark skin).
class UnlockButton : public QAbstractButton {
public:
    // The caption is kept in the base class, where paintEvent fetches it with text(). A skin
    // change needs no more than a repaint, because the colours are looked up anew on each paint.
    UnlockButton(const QString& text, bool plus, QWidget* parent) : QAbstractButton(parent), m_plus(plus)
    {
        setText(text);
        SkinMgr::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor fill = m_plus ? SkinMgr::onpluslight() : SkinMgr::zvip();
        const QColor ink = m_plus ? SkinMgr::blendOver(SkinMgr::onPrimary(), fill) : SkinMgr::blendOver(SkinMgr::onzvip(), fill);
        QPainterPath path;
        // A radius of half the height rounds both ends fully; a button 24 high gets a radius of
        // 12.
        path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.fillPath(path, fill);
        p.setPen(ink);
        p.setFont(FontTable::uiFont(12, 600));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_plus;
};

} // namespace

// Returns at most `lines` lines joined by '\n'. The text is laid out with QTextLayout rather than
// cut by character count, so the breaks follow the font and the width.
QString elidedLines(const QString& text, const QFont& font, int width, int lines)
{
    // Broken as a label breaks it: at the text's own line breaks and never before a closing
    // mark such as "。"; the last of `lines` lines ends in "..." when the text is longer.
    QString t = text;
    // QTextLayout breaks at LineSeparator, not at '\n'. The swap is one character for one, so the
    // spans recorded below index t correctly.
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(t, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    QList<QPair<int, int>> spans;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A zero or negative width is raised to 1, so that the layout still has a usable line
        // width.
        line.setLineWidth(std::max(1, width));
        spans << qMakePair(line.textStart(), line.textLength());
        // One line beyond the limit is enough to prove that the text overflows, so a long text is
        // not laid out to its end.
        if (spans.size() > lines)
            break;
    }
    layout.endLayout();
    auto lineText = [&](const QPair<int, int>& span) {
        QString l = t.mid(span.first, span.second);
        // The separator belongs to the line it ends. It is removed here because join() adds its
        // own newline, which would otherwise leave a blank line.
        while (l.endsWith(QChar::LineSeparator))
            l.chop(1);
        return l;
    };
    QStringList out;
    for (int i = 0; i < std::min<int>(lines, int(spans.size())); ++i)
        out << lineText(spans.at(i));
    // The check on `out` covers a limit of 0, where spans.at(lines - 1) would be out of range; the
    // result is then an empty string.
    if (spans.size() > lines && !out.isEmpty()) {
        // The tail runs from the last visible line to the end of the text, with its breaks turned
        // into spaces. The "..." is appended by hand because elidedText adds a mark only when it
        // cuts. With two lines, "a\nb\nc" gives the tail "b c...", which stays whole if it fits
        // the width.
        QString tail = t.mid(spans.at(lines - 1).first);
        tail.replace(QChar::LineSeparator, QLatin1Char(' '));
        out.last() = QFontMetrics(font).elidedText(tail + QStringLiteral("..."), Qt::ElideRight, width);
    }
    return out.join(QLatin1Char('\n'));
}

// --- looks ---

bool isFloating(NewsItemType place) { return place == NewsItemType::eFloatNews; }

// Later rules win. An important record colours both text and time; Plus or VIP then replaces the
// text colour alone, so an important VIP record keeps the important colour on its time. Plus is
// tested before VIP, so a record that is both looks like Plus.
NewsRowColors newsRowColors(const NewsModel& m)
{
    const SkinPalette& p = SkinMgr::palette();
    NewsRowColors c{p.onSurface, p.onSurfaceLow};
    if (m.important > 0)
        c.text = c.time = p.important;
    if (m.isPlusExclusive())
        c.text = p.onpluslight;
    else if (m.isVip)
        c.text = p.onzviplight;
    return c;
}

QFont newsTimeFont(NewsItemType place) { return FontTable::digitFont(isFloating(place) ? 14 : 15, 700); }

// Titles in the floating window use the reader's font size as it is, elsewhere one more: a setting
// of 16 gives 16 or 17.
QFont newsTitleFont(NewsItemType place)
{
    const double size = NewSettingMag::getFontSize() + (isFloating(place) ? 0 : 1);
    return FontTable::uiFont(size, 700);
}

// Same precedence as newsRowColors: Plus, then VIP, then important, then the skin's default. The
// default on the dark skin is white at alpha 230, about 90 percent opaque.
QColor newsTitleColor(const NewsModel& m)
{
    const SkinPalette& p = SkinMgr::palette();
    QColor c = SkinMgr::isDark() ? QColor(255, 255, 255, 230) : QColor(Qt::black);
    if (m.important > 0)
        c = p.important;
    if (m.isPlusExclusive())
        c = p.onpluslight;
    else if (m.isVip)
        c = p.onzviplight;
    return c;
}

// Bold applies to ordinary records only; one with a non-zero importance keeps weight 400 even when
// isBold is set.
QFont newsContentFont(const NewsModel& m)
{
    return FontTable::uiFont(NewSettingMag::getFontSize(), m.isBold && m.important == 0 ? 700 : 400);
}

// textColor, the row colour chosen by the caller, counts only for important records. Others use
// the skin's text colour or black, and Plus or VIP overrides both.
QColor newsContentColor(const NewsModel& m, const QColor& textColor)
{
    const SkinPalette& p = SkinMgr::palette();
    QColor c = SkinMgr::isDark() ? p.onSurface : QColor(Qt::black);
    if (m.important >= 1)
        c = textColor;
    if (m.isPlusExclusive())
        c = p.onpluslight;
    else if (m.isVip)
        c = p.onzviplight;
    return c;
}

// The result is a finished string. NewsTimeWidget takes it at construction, so that label does not
// follow a later time zone change by itself.
QString newsTimeText(const NewsModel& m)
{
    corekit::TimeZoneData tz;
    tz.updateTimeZone();
    return tz.formatTime(m.sourceTime);
}

bool viewerIsPlusMember() { return Session::current().membershipCode() == 4; }

// Accepts http and https addresses that name a host. Surrounding blanks are ignored, strict
// parsing refuses malformed input, and a bare "https:" fails for lack of a host, as does a host
// name written without a scheme.
bool isWebAddress(const QString& url)
{
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !u.host().isEmpty();
}

// Returns false, with a log entry, when the address is refused. True means that it was passed to
// the launcher, not that a page has opened.
bool launchWebAddress(const QString& url)
{
    if (!isWebAddress(url)) {
        corekit::LogUtils::e(QStringLiteral("不是网页地址，不打开: ") + url);
        return false;
    }
    // Trimmed again so that the launched string is the one isWebAddress judged.
    UrlLauncher::onLaunchUrl(url.trimmed());
    return true;
}

// Two thresholds: 2 stars give the normal colour at weight 400, 3 give red at 400, and 4 or more
// give red at 700.
CalendarNameLook calendarNameLook(qint64 stars)
{
    return {stars >= 3 ? kRed : SkinMgr::palette().onSurfaceHigh, stars >= 4 ? 700 : 400};
}


// --- time, title, text ---

SubWindowAppearance& SubWindowAppearance::instance()
{
    // Created on first use and shared from then on, so all widgets that listen to its signals
    // listen to the same object.
    static SubWindowAppearance a;
    return a;
}

// Like the other setters here, it returns early on an unchanged value, so listeners hear of real
// changes only and a listener that sets the same value again cannot start a loop.
void SubWindowAppearance::setFontShadow(bool on)
{
    if (on == m_fontShadow)
        return;
    m_fontShadow = on;
    emit fontShadowChanged(on);
}

void SubWindowAppearance::setBackgroundOpacity(double v)
{
    // v == v is false only for NaN, which becomes fully opaque. Without this test NaN would pass
    // through clamp, compare unequal to everything and emit on each call. Other values are
    // limited, so 1.7 becomes 1.0 and -0.2 becomes 0.0.
    const double clamped = v == v ? std::clamp(v, 0.0, 1.0) : 1.0;
    if (clamped == m_backgroundOpacity)
        return;
    m_backgroundOpacity = clamped;
    emit backgroundOpacityChanged(clamped);
}

void SubWindowAppearance::setCardColorMode(bool on)
{
    if (on == m_cardColorMode)
        return;
    m_cardColorMode = on;
    emit cardColorModeChanged(on);
}

void SubWindowAppearance::setOnlyPushImportant(bool on)
{
    if (on == m_onlyPushImportant)
        return;
    m_onlyPushImportant = on;
    emit onlyPushImportantChanged(on);
}

// Goes through the setters, so a signal is sent for just those settings that differ from their
// defaults.
void SubWindowAppearance::reset()
{
    setFontShadow(false);
    setBackgroundOpacity(1.0);
    setCardColorMode(true);
    setOnlyPushImportant(false);
}

// Gives a label in the floating window a text shadow and keeps it in step with the setting. A null
// label or another place is left untouched, so callers need not check first.
void followFontShadow(QWidget* label, NewsItemType place)
{
    if (!label || !isFloating(place))
        return;
    // Setting a new effect deletes the label's previous one, so repeated switching does not pile
    // up effects; nullptr removes the shadow.
    auto apply = [label](bool on) {
        if (!on) {
            label->setGraphicsEffect(nullptr);
            return;
        }
        auto* shadow = new QGraphicsDropShadowEffect(label);
        // The shadow is about half opaque on the dark skin and a tenth on the light one. The skin
        // is read at the moment the shadow is made.
        shadow->setColor(QColor(0, 0, 0, SkinMgr::isDark() ? 128 : 26));
        shadow->setOffset(0, 1);
        shadow->setBlurRadius(1);
        label->setGraphicsEffect(shadow);
    };
    // The signal reports changes only, so the current value has to be applied once by hand.
    apply(SubWindowAppearance::instance().fontShadow());
    // With the label as context object the connection ends when the label is destroyed, so the
    // pointer captured in apply is never used after that.
    QObject::connect(&SubWindowAppearance::instance(), &SubWindowAppearance::fontShadowChanged, label, apply);
}

NewsTimeWidget::NewsTimeWidget(const NewsModel& model, const QColor& timeColor, NewsItemType place, QWidget* parent)
    : NewsTimeWidget(model, timeColor, place, false, parent)
{
}

// The variant with an optional play/pause control inside the label. The control is a child button
// placed by resizeEvent, not by a layout, and the label reserves room for it through its right
// margin.
NewsTimeWidget::NewsTimeWidget(const NewsModel& model, const QColor& timeColor, NewsItemType place, bool isVoicing,
                               QWidget* parent)
    : QLabel(newsTimeText(model), parent)
{
    setObjectName(QStringLiteral("newsTime"));
    setFont(newsTimeFont(place));
    QPalette p = palette();
    // The time of a VIP record takes the VIP colour whatever the caller passed.
    p.setColor(QPalette::WindowText, model.isVip ? SkinMgr::palette().onzviplight : timeColor);
    setPalette(p);
    if (!isVoicing)
        return;
    auto* voice = new QPushButton(this);
    voice->setObjectName(QStringLiteral("voiceButton"));
    voice->setFixedSize(16, 16);
    voice->setFlat(true);
    voice->setCursor(Qt::PointingHandCursor);
    voice->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
    voice->setIconSize(QSize(16, 16));
    // Sets the icon and the "playing" property together, so the property tells which state the
    // button shows.
    auto show = [voice](bool playing) {
        voice->setIcon(QIcon(playing ? SkinMgr::assetPath(QStringLiteral(":/assets/svg/pause01.svg"),
                                                          QStringLiteral(":/assets/dark/dark_pause01.svg"))
                                     : SkinMgr::assetPath(QStringLiteral(":/assets/svg/pause02.svg"),
                                                          QStringLiteral(":/assets/dark/dark_pause02.svg"))));
        voice->setProperty("playing", playing);
    };
    // Shows the present state first, since the signal connected next reports later changes only.
    show(VoiceMag::instance().isPlayingShown());
    connect(&VoiceMag::instance(), &VoiceMag::playingShownChanged, voice, show);
    // The click asks VoiceMag for its state instead of remembering one here. The icon is not
    // touched either; it changes when playingShownChanged arrives, so buttons on several records
    // stay in agreement.
    connect(voice, &QPushButton::clicked, voice, [] {
        if (VoiceMag::instance().isPlayingShown())
            VoiceMag::instance().pausePlayback();
        else
            VoiceMag::instance().resumeCurrentPlayback();
    });
    m_voice = voice;
    // The text, a gap of 6, then the control.
    setContentsMargins(0, 0, 6 + 16, 0);
    // A fixed horizontal policy holds the label at its text width plus the 22 reserved, so the
    // control stays next to the time instead of drifting to the far edge of a wide row.
    setSizePolicy(QSizePolicy::Fixed, sizePolicy().verticalPolicy());
}

void NewsTimeWidget::resizeEvent(QResizeEvent* e)
{
    QLabel::resizeEvent(e);
    // Keeps the button at the right edge, centred vertically: a label of 100 by 20 puts it at x
    // 84, y 2. Labels built without voice have no button to move.
    if (m_voice)
        m_voice->move(width() - 16, (height() - 16) / 2);
}

// Returns nullptr for a record without a title, so callers must test the result before adding it
// to a layout.
NewsTitleWidget* NewsTitleWidget::make(const NewsModel& model, NewsItemType place, QWidget* parent)
{
    return model.title.isEmpty() ? nullptr : new NewsTitleWidget(model, place, parent);
}

NewsTitleWidget::NewsTitleWidget(const NewsModel& model, NewsItemType place, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("newsTitle"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 3);
    row->setSpacing(4);
    if (model.isVip) {
        auto* vip = textLabel(QStringLiteral("VIP"), FontTable::uiFont(10, 700), SkinMgr::palette().onzviplight, this, false);
        vip->setFixedSize(32, 16);
        vip->setAlignment(Qt::AlignCenter);
        row->addWidget(vip, 0, Qt::AlignTop);
    }
    // The Plus badge stands beside the title when there is one; NewsContentTextWidget::form shows
    // it next to the text only for records without a title.
    if (model.isPlusExclusive())
        row->addWidget(new NewsPlusWidget(this), 0, Qt::AlignTop);
    QFont f = newsTitleFont(place);
    // The weight from newsTitleFont is replaced according to the parent's screen density. Without
    // a parent it stays 700.
    f.setWeight(QFont::Weight(adaptiveTitleWeight(parent)));
    m_label = textLabel(model.title.trimmed(), f, newsTitleColor(model), this);
    // In the floating window the title takes no text interaction, so a drag across it does not
    // select text.
    m_label->setTextInteractionFlags(isFloating(place) ? Qt::NoTextInteraction : Qt::TextSelectableByMouse);
    followFontShadow(m_label, place);
    row->addWidget(m_label, 1);
}

// Builds the rich text for a possibly folded body. If the text exceeds maxLines it is cut and
// followed by "..." and an "expand" link, otherwise it is returned whole. It creates no widget, so
// form() and the HideText constructor can both use it and get the same cut for the same input.
QString HideText::html(const QString& text, const QFont& font, const QColor& color, int maxLines, qreal maxWidth,
                       qreal reservedWidth, bool* foldedOut, int* shownOut)
{
    // The reserved width, such as that of a badge in the same row, is taken off before measuring.
    // maxWidth must not be negative, because std::clamp requires its lower bound not to exceed the
    // upper one.
    const qreal measure = std::clamp(maxWidth - reservedWidth, 0.0, maxWidth);
    QFont linkFont = font;
    linkFont.setWeight(QFont::Normal);
    const QString link = css(SkinMgr::palette().primary);
    const bool folded = newsfold::overflows(text, font, measure, maxLines);
    // The cut depends on the expand label and its font as well, so that the link can share the
    // last line with the text.
    const int shown = folded ? newsfold::fontNum(text, font, newsfold::kExpandLabel, linkFont, maxLines, measure) : int(text.size());
    // The text is cut before it is escaped, so an entity is never split: the first two characters
    // of "a<b" give "a&lt;". Passing both values in one arg() call also keeps a "%1" inside the
    // news text from being taken as a placeholder.
    QString out = QStringLiteral("<span style=\"color:%1\">%2</span>").arg(css(color), richEscape(text.left(shown)));
    if (folded)
        out += QStringLiteral("<span style=\"color:%1\">...</span><a href=\"expand\" style=\"color:%2;text-decoration:none\">%3</a>")
                   .arg(css(color), link, newsfold::kExpandLabel.toHtmlEscaped());
    // Both outputs are optional; form() leaves them out because it needs the markup alone.
    if (foldedOut)
        *foldedOut = folded;
    if (shownOut)
        *shownOut = shown;
    return out;
}

HideText::HideText(QString text, QFont font, QColor color, int maxLines, qreal maxWidth, qreal reservedWidth,
                   std::function<void()> onExpand, QWidget* parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("hideText"));
    setFont(font);
    setWordWrap(true);
    setTextFormat(Qt::RichText);
    setText(html(text, font, color, maxLines, maxWidth, reservedWidth, &m_folded, &m_shown));
    // The target is not examined, since "expand" is the one link html() writes and escaped record
    // text cannot add another. An empty callback is allowed.
    connect(this, &QLabel::linkActivated, this, [cb = std::move(onExpand)](const QString&) {
        if (cb)
            cb();
    });
}

// Decides how the body is shown, without building widgets: Folded with an expand link, Unfolded
// with a collapse link, or the plain text when it is short or folding is off. The constructor
// builds its label from this result.
NewsContentTextWidget::Form NewsContentTextWidget::form(const NewsModel& model, const QColor& textColor, int width)
{
    Form f;
    // Without a title there is no title row to carry the Plus badge, so it moves in front of the
    // text.
    f.badge = model.isPlusExclusive() && model.title.isEmpty();
    const QString content = model.content.trimmed();
    f.font = newsContentFont(model);
    const QColor color = newsContentColor(model, textColor);
    // Folding is on until the setting has been stored as false.
    const bool stack = corekit::LocalStorageUtil::getBool(QStringLiteral("bNewsStack")).value_or(true);
    // The badge narrows the text, which can push a borderline body over the fold limit. A very
    // small width is held at 0.
    const qreal measure = std::max<qreal>(0, width - (f.badge ? newsfold::kBadgeReserve : 0));
    const bool isLong = stack && newsfold::isLongContent(content, f.font, measure);
    // An id in the stack list means that the reader has unfolded this record, so a long body folds
    // only while its id is absent.
    if (isLong && !NewSettingMag::getStackIDFlag(model.id)) {
        f.mode = Mode::Folded;
        // The full width and the reserve are passed separately because HideText::html subtracts
        // the reserve itself; passing `measure` would subtract it twice.
        f.html = HideText::html(content, f.font, color, newsfold::kFoldedLines, width, f.badge ? newsfold::kBadgeReserve : 0);
        return f;
    }
    // The text has been escaped, so the collapse link appended below is the only link in this
    // label.
    f.html = QStringLiteral("<span style=\"color:%1\">%2</span>").arg(css(color), richEscape(content));
    if (isLong) {
        f.mode = Mode::Unfolded;
        f.html += QStringLiteral("<a href=\"fold\" style=\"color:%1;text-decoration:none\">%2</a>")
                      .arg(css(SkinMgr::palette().primary), newsfold::kCollapseLabel.toHtmlEscaped());
    }
    return f;
}

NewsContentTextWidget::NewsContentTextWidget(const NewsModelPtr& model, const QColor& textColor, NewsItemType place,
                                             int width, std::function<void()> onChanged, QWidget* parent)
    : QWidget(parent), m_model(model), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("newsContent"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const Form f = form(*model, textColor, width);
    if (f.badge)
        row->addWidget(new NewsPlusWidget(this), 0, Qt::AlignTop);
    m_mode = f.mode;
    if (f.mode == Mode::Folded) {
        // HideText works out the cut by itself, so its font, width and reserve must equal those
        // used in form(); otherwise the label could disagree with the chosen mode.
        m_label = new HideText(model->content.trimmed(), f.font, newsContentColor(*model, textColor), newsfold::kFoldedLines,
                               width, f.badge ? newsfold::kBadgeReserve : 0, [this] { toggle(); }, this);
    } else {
        m_label = new QLabel(this);
        m_label->setFont(f.font);
        m_label->setWordWrap(true);
        m_label->setTextFormat(Qt::RichText);
        // Text in the remaining mode carries no link, so it needs no handler.
        if (f.mode == Mode::Unfolded)
            connect(m_label, &QLabel::linkActivated, this, [this](const QString&) { toggle(); });
        m_label->setText(f.html);
    }
    // Links stay clickable in the floating window as well, since the expand and collapse links
    // depend on it; only selecting text is left out there.
    m_label->setTextInteractionFlags(isFloating(place) ? Qt::LinksAccessibleByMouse
                                                        : Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    followFontShadow(m_label, place);
    row->addWidget(m_label, 1);
}

// Flips the stored fold state and tells the owner. The label and m_mode are not updated here, so
// onChanged has to lead to a rebuild before the reader sees the other form. The state is kept by
// record id, which is why it outlives this widget.
void NewsContentTextWidget::toggle()
{
    if (NewSettingMag::getStackIDFlag(m_model->id))
        NewSettingMag::removeStackID(m_model->id);
    else
        NewSettingMag::addStackID(m_model->id);
    if (m_onChanged)
        m_onChanged();
}

// --- remarks ---

NewsRemarkBtnWidget::NewsRemarkBtnWidget(const QString& iconAsset, const QString& title, bool showIcon,
                                         int arrowQuarterTurns, bool isPlus, std::function<void()> onTap, QWidget* parent)
    : QLabel(parent), m_title(title), m_showIcon(showIcon), m_turns(arrowQuarterTurns), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("remarkButton"));
    const SkinPalette& p = SkinMgr::palette();
    // Foreground and background are picked as a pair by isPlus. The caption uses the foreground at
    // 80 percent, while the icon keeps its full strength.
    const QColor fg = isPlus ? p.onpluslight : p.primary;
    const QColor bg = isPlus ? p.pluslight : p.primaryLight;
    QColor text = fg;
    text.setAlphaF(0.8f);
    // The arrow is drawn as a mark in the foreground colour.
    const QString arrow = arrowQuarterTurns == 4 ? QStringLiteral("▾") : QStringLiteral("▸");
    setText(title + QLatin1Char(' ') + arrow);
    setFont(FontTable::uiFont(12, 400));
    // The height is fixed before the icon is placed, because the icon's position is computed from
    // height(): (25 - 18) / 2 gives y 3.
    setFixedHeight(25);
    setCursor(Qt::PointingHandCursor);
    // The kind's icon sits in the left padding: 6, the 18-wide icon, 3.
    int padLeft = 6;
    if (showIcon) {
        QWidget* icon = MyImage::asset(iconAsset, {QSize(18, 18), fg}, this);
        icon->setObjectName(QStringLiteral("remarkIcon"));
        // The icon lies on top of the label; letting mouse events through makes a click on it
        // count as a click on the button.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        icon->move(6, (height() - 18) / 2);
        padLeft += 18 + 3;
    }
    // The icon is not part of the label's text, so the left padding has to clear it: 6 without an
    // icon, 6 + 18 + 3 = 27 with one.
    setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:2px;padding:0 6px 0 %3px;}")
                      .arg(css(text), css(bg))
                      .arg(padLeft));
}

void NewsRemarkBtnWidget::mouseReleaseEvent(QMouseEvent* e)
{
    // Acts on release and only inside the button, so a press can be called off by dragging away.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        click();
}

// The text of `hot` itself selects both chip colours, together with the skin in force when the
// chip is made.
QLabel* makeHotChip(const QString& hot, QWidget* parent)
{
    auto* chip = new QLabel(hot, parent);
    chip->setObjectName(QStringLiteral("hotChip"));
    chip->setFixedSize(25, 25);
    chip->setAlignment(Qt::AlignCenter);
    chip->setFont(FontTable::uiFont(12, 600));
    chip->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:2px;}")
                            .arg(css(NewSettingMag::getHotColor(hot, SkinMgr::isDark())),
                                 css(NewSettingMag::getHotBgColor(hot, SkinMgr::isDark()))));
    return chip;
}

// Lays out a record's remarks from top to bottom: pictures, then a bar with the hot chip and
// buttons, then the opened notes. The buttons act on the remarks inside the model, not on copies.
NewsRemarkWidget::NewsRemarkWidget(const NewsModelPtr& model, std::function<void(bool)> onExpandChanged,
                                   const QString& hot, NewsItemType place, QWidget* parent)
    : QWidget(parent), m_model(model), m_onExpandChanged(std::move(onExpandChanged)), m_place(place)
{
    setObjectName(QStringLiteral("newsRemarks"));
    auto* col = column(this, 0);
    // A record without remarks leaves an empty column with no margin, and the hot chip is not
    // drawn by this widget.
    if (!model->remarkList || model->remarkList->isEmpty())
        return;
    col->setContentsMargins(0, 4, 0, 0);
    const bool isPlus = model->isPlusExclusive();
    // Plus links are hidden in one case only: the viewer is a Plus member and the enhanced edition
    // is switched off.
    const bool showPlusLinks = !viewerIsPlusMember() || PlusEditionMag::instance().uiShowEnhancedEdition();
    // A reference is needed here: the click handlers keep pointers to these elements so that
    // _menuCallback can change them. The list must not be resized or replaced while the buttons
    // exist, or those pointers would dangle.
    QList<RemarkModel>& remarks = *model->remarkList;
    QStringList pics;
    QList<QWidget*> chips; // in the order shown: the list reversed
    for (RemarkModel& r : remarks) {
        // A remark without a kind is treated as a link, here and in _menuCallback; the two
        // defaults must agree so that looks and behaviour match.
        const QuvioZhuType kind = r.eQuviozhuType.value_or(QuvioZhuType::eLinkType);
        if (r.strTitle && !r.strTitle->isEmpty()) {
            RemarkModel* rp = &r;
            if (kind == QuvioZhuType::ePlusLinkType) {
                if (showPlusLinks) {
                    auto* b = new NewsPlusLinkRemarkBtnWidget(*r.strTitle, [this, rp] { _menuCallback(*rp); }, this);
                    // Prepending reverses the order: remarks A, B, C appear as C, B, A.
                    // m_plusLinks and m_buttons are filled the same way.
                    m_plusLinks.prepend(b);
                    chips.prepend(b);
                }
            } else {
                // Only a content remark that has text opens in place, so it gets the downward
                // arrow (4). The others get the arrow to the right (3), and topics go without an
                // icon.
                const bool note = kind == QuvioZhuType::eContentType && !r.strContent.isEmpty();
                auto* b = new NewsRemarkBtnWidget(r.strIcon, *r.strTitle, kind != QuvioZhuType::eTopicType, note ? 4 : 3,
                                                  isPlus, [this, rp] { _menuCallback(*rp); }, this);
                m_buttons.prepend(b);
                chips.prepend(b);
            }
        }
        // Pictures are collected whether or not the remark has a title, and unlike the buttons
        // they keep the list's order.
        if (kind == QuvioZhuType::eflashPis)
            pics += r.pics;
    }
    if (!pics.isEmpty()) {
        auto* strip = new QWidget(this);
        auto* row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 7, 0, hot.isEmpty() ? 0 : 12);
        row->setSpacing(12);
        for (const QString& pic : pics) {
            auto* img = new ImageScalingWidget(pic, 180, 120, strip);
            img->setCursor(Qt::PointingHandCursor);
            row->addWidget(img);
            ++m_pictures;
        }
        row->addStretch(1);
        col->addWidget(strip);
    }
    if (!chips.isEmpty()) {
        auto* bar = new QWidget(this);
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(0, 0, isFloating(place) ? 0 : 132, 0);
        row->setSpacing(8);
        if (!hot.isEmpty())
            row->addWidget(makeHotChip(hot, bar));
        // The buttons were created before it was known whether a bar is needed, so they move from
        // this widget to the bar here.
        for (QWidget* b : std::as_const(chips)) {
            b->setParent(bar);
            row->addWidget(b);
        }
        row->addStretch(1);
        col->addWidget(bar);
    }
    const SkinPalette& p = SkinMgr::palette();
    // Notes follow the list's order, below all buttons. The expanded flag sits in the model, so an
    // open note is shown again when the widget is rebuilt.
    for (const RemarkModel& r : remarks) {
        if (!r.expanded)
            continue;
        m_notes << r.strContent;
        auto* note = textLabel(r.strContent, FontTable::uiFont(14, 400), isPlus ? p.onpluslight : p.onSurface, this);
        note->setObjectName(QStringLiteral("remarkNote"));
        note->setContentsMargins(8, 6, 8, 6);
        // Without this the Window colour set in the palette would not be painted behind the note.
        note->setAutoFillBackground(true);
        QPalette np = note->palette();
        np.setColor(QPalette::Window, isPlus ? p.pluslight : p.newTopColor);
        note->setPalette(np);
        col->addWidget(note);
    }
}

// Handles a click on any remark button. Link kinds report an event and open the page, content
// remarks open or close their note, and the remaining kinds do nothing.
void NewsRemarkWidget::_menuCallback(RemarkModel& remark)
{
    const QuvioZhuType kind = remark.eQuviozhuType.value_or(QuvioZhuType::eLinkType);
    switch (kind) {
    case QuvioZhuType::eLinkType:
    case QuvioZhuType::ePlusLinkType:
    case QuvioZhuType::eTopicType:
    case QuvioZhuType::eQuotes: {
        const QString title = remark.strTitle.value_or(QString());
        // A button captioned merely "related links" says nothing about its target, so the record's
        // own title is used for the page and the event instead.
        const QString pageTitle = title.contains(QStringLiteral("相关链接")) ? m_model->title : title;
        const QString link = remark.strLink.value_or(QString());
        // Returns before the event is reported, so a remark without a link leaves no trace in the
        // statistics.
        if (link.isEmpty())
            return;
        const QString id = remark.id ? QString::number(*remark.id) : QString();
        ordered_json opp = ordered_json::object();
        // A missing id is sent as JSON null in the event, while the page launcher below receives
        // an empty string.
        opp["id"] = remark.id ? ordered_json(*remark.id) : ordered_json(nullptr);
        opp["source_type"] = "flash";
        opp["url"] = link.toStdString();
        opp["is_vip"] = Session::current().isVip();
        CollectDataMag::instance().addEventDataForNewsItem(pageTitle, isFloating(m_place), QStringLiteral("1"), opp,
                                                           QStringLiteral("注类型"));
        OpenWebViewMag::instance().launchQuvioWebViewForNewsItem(isFloating(m_place), id, link, pageTitle);
        return;
    }
    case QuvioZhuType::eContentType: {
        if (remark.strContent.isEmpty())
            return;
        // Must be read before the loop, which clears the clicked remark's flag along with the
        // rest. With A open, a click on B gives open = true and leaves B alone open; a second
        // click on B gives false and leaves everything closed.
        const bool open = !remark.expanded;
        for (RemarkModel& r : *m_model->remarkList)
            r.expanded = false;
        remark.expanded = open;
        // The note itself is not created here; the owner has to rebuild the remarks to show or
        // remove it.
        if (m_onExpandChanged)
            m_onExpandChanged(open);
        return;
    }
    default: return;
    }
}

// --- picture, article, group article, locks ---

NewsImageWidget::NewsImageWidget(const NewsModelPtr& model, const QColor& timeColor, const QString& hot,
                                 NewsItemType place, QWidget* parent)
    : QWidget(parent)
{
    Q_UNUSED(place);
    setObjectName(QStringLiteral("newsImage"));
    setCursor(Qt::PointingHandCursor);
    auto* col = column(this, 4);
    col->addWidget(new NewsTimeWidget(*model, timeColor, place, this));
    auto* img = new MyCachedNetworkImage(model->advImageUrl, {}, this);
    img->setFixedSize(180, 120);
    col->addWidget(img);
    col->addWidget(new NewsRemarkWidget(model, {}, hot, NewsItemType::eNomalNews, this));
}

NewsArticlWidget::NewsArticlWidget(const NewsModelPtr& model, const QColor& textColor, std::function<void()> onOpen,
                                   int width, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("newsArticle"));
    // 110 beside the picture, taller when large type needs it: the text is never cut away.
    setMinimumHeight(110 + 7);
    // The text column sits to the right of a picture 180 wide with a gap of 12, the same figures
    // that are subtracted when the text width is computed.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 7, 0, 0);
    row->setSpacing(12);
    auto* pic = new MyCachedNetworkImage(model->picUrl, {}, this);
    pic->setFixedSize(180, 110);
    // The handler holds the model by value and writes to it, so the failed address stays cleared
    // after this widget is gone.
    connect(pic, &MyCachedNetworkImage::stateChanged, this, [model](MyCachedNetworkImage::State s) {
        if (s == MyCachedNetworkImage::State::Error)
            model->picUrl.clear(); // later builds show the error form without a new request
    });
    row->addWidget(pic, 0, Qt::AlignTop);
    auto* right = new QWidget(this);
    auto* col = column(right, 8);
    const QFont font = FontTable::uiFont(NewSettingMag::getFontSize(), 700);
    QString title = model->title.trimmed();
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    // The texts are cut to the box beside the picture.
    const int textW = std::max(40, width - 180 - 12);
    // The title starts with the whole text width and gives some up only if a tag shares its line.
    int titleW = textW;
    if (!model->tag.isEmpty()) {
        // Any tag that contains "VIP" is shortened to that word and drawn without a background;
        // other tags are white on a red plate.
        const bool vip = model->tag.contains(QStringLiteral("VIP"));
        auto* tag = textLabel(vip ? QStringLiteral("VIP") : model->tag, FontTable::uiFont(11, 400),
                              vip ? SkinMgr::palette().onzviplight : QColor(Qt::white), right, false);
        tag->setObjectName(vip ? QStringLiteral("articleVip") : QStringLiteral("articleTag"));
        tag->setFixedHeight(16);
        tag->setStyleSheet(vip ? QString() : QStringLiteral("QLabel{background:%1;border-radius:2px;padding:0 6px;}").arg(css(kRed)));
        titleRow->addWidget(tag, 0, Qt::AlignTop);
        // The tag and the spacing of 4 come off the title's width, with a floor of 40. For a width
        // of 500 the text gets 500 - 180 - 12 = 308, and a tag 40 wide leaves 264 for the title.
        titleW = std::max(40, textW - tag->sizeHint().width() - 4);
    }
    // Cut to two lines beforehand, because a wrapping label would otherwise grow in height with
    // the title.
    titleRow->addWidget(textLabel(elided(title, font, titleW, 2), font, textColor, right), 1);
    col->addLayout(titleRow);
    const QFont sumFont = FontTable::uiFont(NewSettingMag::getFontSize(), 400);
    auto* summary = textLabel(elided(model->articl.value_or(QString()), sumFont, textW, 2), sumFont, textColor, right);
    summary->setObjectName(QStringLiteral("articleSummary"));
    col->addWidget(summary, 1);
    auto* more = new NewsRemarkBtnWidget(RemarkModel::kDefaultIcon, QStringLiteral("查看更多"), true, 3, false,
                                         std::move(onOpen), right);
    more->setObjectName(QStringLiteral("articleMore"));
    col->addWidget(more, 0, Qt::AlignLeft);
    row->addWidget(right, 1);
}

NewsGroupArticleWidget::NewsGroupArticleWidget(const NewsModelPtr& model, NewsItemType place, QWidget* parent)
    : QWidget(parent), m_model(model), m_place(place)
{
    setObjectName(QStringLiteral("newsGroupArticle"));
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, SkinMgr::palette().surfaceLight);
    setPalette(pal);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 0, 8);
    row->setSpacing(14);
    auto* pic = new MyCachedNetworkImage(model->picUrl, {}, this);
    pic->setFixedSize(90, 55);
    row->addWidget(pic, 0, Qt::AlignTop);
    auto* right = new QWidget(this);
    auto* col = column(right, 8);
    col->setContentsMargins(0, 0, 12, 12);
    const double size = NewSettingMag::getFontSize();
    col->addWidget(textLabel(model->groupArticl.value_or(QString()).trimmed(), FontTable::uiFont(size, 500),
                             SkinMgr::palette().onSurface, right));
    const QFont f = FontTable::uiFont(size - 1, 400);
    const QString text = model->articl.value_or(QString());
    // The summary is limited to two lines of 400 in the mini window only; in the normal window it
    // wraps at full length.
    col->addWidget(textLabel(WindowUtil::instance().isMiniWindow() ? elided(text, f, 400, 2) : text, f,
                             SkinMgr::palette().onSurface, right));
    row->addWidget(right, 1);
}

void NewsGroupArticleWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OpenWebViewMag::instance().launchQuvioWebViewForNewsItem(isFloating(m_place), m_model->id, m_model->advLink);
}

// The form shown in place of a locked record: its time, its title and an unlock button. m_plus is
// fixed here and selects the looks as well as the path taken in unlock().
NewsVipWidget::NewsVipWidget(const NewsModelPtr& model, const QColor& timeColor, NewsItemType place, QWidget* parent)
    : QWidget(parent), m_model(model), m_place(place), m_plus(model->isPlusExclusive())
{
    setObjectName(QStringLiteral("newsLock"));
    const SkinPalette& p = SkinMgr::palette();
    auto* col = column(this, 5);
    col->addWidget(new NewsTimeWidget(*model, m_plus ? timeColor : p.onSurfaceLow, place, this));
    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    row->setSpacing(8);
    QFont f = FontTable::uiFont(NewSettingMag::getFontSize() + 1, 700);
    f.setWeight(QFont::Weight(adaptiveTitleWeight(parent)));
    if (m_plus) {
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new NewsPlusWidget(line));
        // The title is cut to two lines at a fixed 400, independent of the actual row width.
        auto* title = textLabel(elided(model->uiVipTitle(), f, 400, 2), f, p.onpluslight, line);
        title->setObjectName(QStringLiteral("lockTitle"));
        row->addWidget(title, 1);
    } else {
        // The VIP form is a filled panel with padding of 16, whereas the Plus form is a bare row
        // that starts with the badge.
        row->setContentsMargins(16, 16, 16, 16);
        line->setAutoFillBackground(true);
        QPalette lp = line->palette();
        lp.setColor(QPalette::Window, p.zviplight);
        line->setPalette(lp);
        auto* title = textLabel(QStringLiteral("VIP ") + elided(model->uiVipTitle(), f, 400, 2), f, p.onzviplight, line);
        title->setObjectName(QStringLiteral("lockTitle"));
        row->addWidget(title, 1);
    }
    auto* btn = new UnlockButton(m_plus ? QStringLiteral("解锁 PLUS") : QStringLiteral("解锁 VIP"), m_plus, line);
    btn->setObjectName(QStringLiteral("unlockButton"));
    btn->setFixedSize(m_plus ? 125 : 91, m_plus ? 24 : 25);
    btn->setCursor(Qt::PointingHandCursor);
    connect(btn, &QPushButton::clicked, this, &NewsVipWidget::unlock);
    row->addWidget(btn);
    col->addWidget(line);
}

// Reports the click first and then opens the Plus dialog or the VIP payment page, so the event is
// recorded even if the reader goes no further.
void NewsVipWidget::unlock()
{
    static const std::string kEventUrl = "quvio://desktop/flash";
    ordered_json opp = ordered_json::object();
    opp["source_type"] = "flash";
    opp["id"] = m_model->id.toStdString();
    if (m_plus) {
        opp["exclusive_to"] = "plus";
        opp["url"] = kEventUrl;
        opp["is_plus"] = viewerIsPlusMember() ? 1 : 0;
    } else {
        opp["url"] = kEventUrl;
        opp["is_vip"] = Session::current().isVip() ? 1 : 0;
    }
    // The parameters are turned into text and wrapped again, so the event carries one JSON string
    // here, whereas _menuCallback passes a JSON object.
    CollectDataMag::instance().addEventDataForNewsItem(QStringLiteral("内容块"), isFloating(m_place), QStringLiteral("1"),
                                                       ordered_json(opp.dump()));
    if (m_plus) {
        PlusMemberDialog::show(this, QStringLiteral("解锁 PLUS"));
    } else {
        OpenWebViewMag::instance().launchQuvioWebViewForNewsItem(
            isFloating(m_place), m_model->id, AccountHosts::url(AccountHost::Web, QStringLiteral("/vip_payment/index.html#/pc?p=desktop")));
    }
}

// --- calendar value ---

NewsCalendarWidget::NewsCalendarWidget(const NewsModelPtr& model, const QColor& timeColor, NewsItemType place,
                                       QWidget* parent)
    : NewsCalendarWidget(model, timeColor, place, std::nullopt, parent)
{
}

// An engaged bookmarkTime, even an empty one, suppresses the record's own time; the public variant
// without it passes nullopt and shows that time.
NewsCalendarWidget::NewsCalendarWidget(const NewsModelPtr& model, const QColor& timeColor, const QString& bookmarkTime,
                                       QWidget* parent)
    : NewsCalendarWidget(model, timeColor, NewsItemType::eBookmarkNews, std::optional<QString>(bookmarkTime), parent)
{
}

// Builds the parts first and then arranges them in a wide row or a narrow stack. Without calendar
// data there is no name and no stars, and the three figures show their captions alone.
NewsCalendarWidget::NewsCalendarWidget(const NewsModelPtr& model, const QColor& timeColor, NewsItemType place,
                                       const std::optional<QString>& bookmarkTime, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("newsCalendar"));
    const SkinPalette& p = SkinMgr::palette();
    // Points into the model and is used during construction only. Null means that the record has
    // no calendar data.
    const CalendarDateModel* v = model->calendarMol ? &*model->calendarMol : nullptr;
    // The market detail's side column is as narrow as a float window: the wide row would clip there.
    m_narrow = place == NewsItemType::eFloatNews || place == NewsItemType::eBookmarkNews
               || place == NewsItemType::eMarketNews || WindowUtil::instance().isMiniWindow();
    const double size = NewSettingMag::getFontSize();
    // Makes one caption with its figure. Without calendar data only the caption appears; with data
    // but no figure it shows "--". m_narrow must be set before this runs, since it decides the
    // alignment.
    auto valueText = [&](const QString& label, const std::optional<QString>& value, const QColor& valueColor) {
        QString html = QStringLiteral("<span style=\"color:%1;font-size:14px\">%2</span>").arg(css(p.onSurfaceLow), label);
        // The figure is inserted last on purpose: chained arg() calls scan the result again, and
        // figures may contain a percent sign, as "3.2%" does.
        if (v)
            html += QStringLiteral("<span style=\"color:%1;font-size:%2px;font-weight:700\">%3</span>")
                        .arg(css(valueColor))
                        .arg(size)
                        .arg(value.value_or(QStringLiteral("--")).toHtmlEscaped());
        auto* l = new QLabel(html, this);
        l->setObjectName(QStringLiteral("calendarValue"));
        l->setTextFormat(Qt::RichText);
        l->setAlignment(m_narrow ? Qt::AlignLeft : Qt::AlignRight);
        return l;
    };
    QWidget* name = nullptr;
    if (v) {
        const CalendarNameLook look = calendarNameLook(v->iStarNum);
        const QFont f = FontTable::uiFont(size + 1, look.weight);
        // The name is a single line cut at 380, so long names do not push the figures out of the
        // row.
        m_name = textLabel(QFontMetrics(f).elidedText(model->content, Qt::ElideRight, 380), f, look.color, this, false);
        m_name->setObjectName(QStringLiteral("calendarName"));
        name = m_name;
    }
    auto* stars = v ? new IconStar(int(v->iStarNum), this) : nullptr;
    auto* chip = new CalendarMoreLessItem(v, 28, this);
    QLabel* per = valueText(QStringLiteral("前值 "), v ? v->strPer : std::nullopt, p.onSurfaceLow);
    QLabel* exp = valueText(QStringLiteral("预期 "), v ? v->strExpected : std::nullopt, p.onSurfaceLow);
    QLabel* pub = valueText(QStringLiteral("公布 "), v ? v->strPub : std::nullopt, p.onSurface);
    auto* col = column(this, 6);
    if (!m_narrow) {
        col->addWidget(new NewsTimeWidget(*model, timeColor, place, this));
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        if (name)
            row->addWidget(name, 1);
        if (stars) {
            stars->setFixedWidth(80);
            row->addWidget(stars);
        }
        row->addSpacing(24);
        // Fixed widths make the figures of records listed below one another line up in columns.
        // The three take 3 * (90 + 50) = 420, to which the stars add 80 when present.
        for (QLabel* l : {per, exp, pub}) {
            l->setFixedWidth(90);
            row->addWidget(l);
            row->addSpacing(50);
        }
        row->addWidget(chip);
        col->addLayout(row);
        if (!model->hot.isEmpty())
            col->addSpacing(16);
    } else {
        setMaximumWidth(500);
        auto* top = new QHBoxLayout;
        // Three cases: no bookmark time shows the record's own time, a non-empty one shows that
        // text, and an empty one leaves a stretch so that the stars still sit at the right edge.
        if (!bookmarkTime)
            top->addWidget(new NewsTimeWidget(*model, timeColor, place, this), 1);
        else if (!bookmarkTime->isEmpty()) {
            auto* time = textLabel(*bookmarkTime, FontTable::digitFont(13), timeColor, this, false);
            time->setObjectName(QStringLiteral("bookmarkTime"));
            top->addWidget(time, 1);
        } else {
            top->addStretch(1);
        }
        if (stars)
            top->addWidget(stars);
        col->addLayout(top);
        auto* mid = new QHBoxLayout;
        if (name)
            mid->addWidget(name, 1);
        mid->addWidget(chip);
        col->addLayout(mid);
        auto* vals = new QHBoxLayout;
        // Equal stretch factors share the narrow width evenly among the figures instead of the
        // fixed columns of the wide row.
        for (QLabel* l : {per, exp, pub})
            vals->addWidget(l, 1);
        col->addSpacing(2);
        col->addLayout(vals);
        if (!model->hot.isEmpty())
            col->addSpacing(18);
    }
}

} // namespace app
