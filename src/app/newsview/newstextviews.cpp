#include "app/newsview/newstextviews.h"

#include "app/news/newsettingmag.h"
#include "app/news/voicemag.h"
#include "app/newsservices/pluswidgets.h"
#include "app/newsview/newsfold.h"
#include "app/newsview/newsrowlooks.h"
#include "app/newsview/newsrowparts.h"
#include "app/newsview/subwindowappearance.h"
#include "corekit/localstorageutil.h"
#include "uikit/controls/smartselectabletext.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <algorithm>
#include <array>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QStyle>

namespace app {

// Delegates with isVoicing false, so the label gets neither the voice button nor the extra right
// margin.
NewsTimeWidget::NewsTimeWidget(const NewsModel& model, const QColor& timeColor, NewsItemType place, QWidget* parent)
    : NewsTimeWidget(model, timeColor, place, false, parent)
{
}

// The text, font and colour are set up first, and a row that is not being read aloud stops there
// as a plain label. A VIP record ignores the timeColor passed in.
NewsTimeWidget::NewsTimeWidget(const NewsModel& model, const QColor& timeColor, NewsItemType place, bool isVoicing,
                               QWidget* parent)
    : QLabel(newsTimeText(model), parent)
{
    setObjectName(QStringLiteral("newsTime"));
    setFont(newsTimeFont(place));
    QPalette p = palette();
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
    // Runs once for the current state and again on each playingShownChanged, so the icon follows
    // the player rather than the click. The state is also stored as a property on the button.
    auto show = [voice](bool playing) {
        voice->setIcon(QIcon(playing ? SkinMgr::assetPath(QStringLiteral(":/assets/svg/pause01.svg"),
                                                          QStringLiteral(":/assets/dark/dark_pause01.svg"))
                                     : SkinMgr::assetPath(QStringLiteral(":/assets/svg/pause02.svg"),
                                                          QStringLiteral(":/assets/dark/dark_pause02.svg"))));
        voice->setProperty("playing", playing);
    };
    show(VoiceMag::instance().isPlayingShown());
    // The button is the context object, so Qt drops the connection when the button is destroyed.
    // Without it the longer-lived VoiceMag could call the lambda with a dangling pointer.
    connect(&VoiceMag::instance(), &VoiceMag::playingShownChanged, voice, show);
    connect(voice, &QPushButton::clicked, voice, [] {
        if (VoiceMag::instance().isPlayingShown())
            VoiceMag::instance().pausePlayback();
        else
            VoiceMag::instance().resumeCurrentPlayback();
    });
    m_voice = voice;
    // The text, a gap of 6, then the control.
    setContentsMargins(0, 0, 6 + 16, 0);
    // A fixed horizontal policy keeps the label at its size hint, text plus the 22 pixel margin.
    // If the layout could stretch it, the button, which is placed from the right edge, would drift
    // away from the text.
    setSizePolicy(QSizePolicy::Fixed, sizePolicy().verticalPolicy());
}

// The button is in no layout, so it is placed by hand on each resize: flush right and vertically
// centred. In a label 80 by 20 it lands at x 64, y 2.
void NewsTimeWidget::resizeEvent(QResizeEvent* e)
{
    QLabel::resizeEvent(e);
    if (m_voice)
        m_voice->move(width() - 16, (height() - 16) / 2);
}

// Returns null for an empty title, so callers must check the result before adding it to a layout.
NewsTitleWidget* NewsTitleWidget::make(const NewsModel& model, NewsItemType place, QWidget* parent, int width)
{
    return model.title.isEmpty() ? nullptr : new NewsTitleWidget(model, place, parent, width);
}

namespace {
// A style sheet may colour a label's text as no stand-in does: such rows keep their labels.
bool standInRules(const QWidget* w) { return !w->style()->inherits("QStyleSheetStyle"); }
} // namespace

NewsTitleWidget::NewsTitleWidget(const NewsModel& model, NewsItemType place, QWidget* parent, int width)
    : StandInText(parent), m_place(place)
{
    setObjectName(QStringLiteral("newsTitle"));
    QFont f = newsTitleFont(place);
    f.setWeight(QFont::Weight(newsrow::adaptiveTitleWeight(parent)));
    const QString text = model.title.trimmed();
    // A floating title's label carries the text shadow; badges take their own widgets.
    if (!model.isVip && !model.isPlusExclusive() && width > 0 && !isFloating(place) && standInRules(this)) {
        m_standIn = newsrow::RowTextStandIn(text, false, f, newsTitleColor(model), width, QMargins(0, 0, 0, 3));
        return;
    }
    QHBoxLayout* box = row();
    if (model.isVip) {
        auto* vip = newsrow::textLabel(QStringLiteral("VIP"), FontTable::uiFont(10, 700), SkinMgr::palette().onzviplight, this, false);
        vip->setFixedSize(32, 16);
        vip->setAlignment(Qt::AlignCenter);
        box->addWidget(vip, 0, Qt::AlignTop);
    }
    if (model.isPlusExclusive()) {
        // Centred on the title's first line, which is taller than the badge.
        auto* badge = new NewsPlusWidget;
        auto* slot = new QWidget(this);
        slot->setObjectName(QStringLiteral("newsPlusBadgeSlot"));
        // The slot is as tall as the larger of badge and text line, and the badge is centred
        // inside it. With a badge 14 high and a line of 20, the slot is 20 high and the badge sits
        // at y 3.
        const int line = std::max(badge->height(), QFontMetrics(f).height());
        slot->setFixedSize(badge->width(), line);
        badge->setParent(slot);
        badge->move(0, (line - badge->height()) / 2);
        box->addWidget(slot, 0, Qt::AlignTop);
    }
    // Each badge costs its width plus the layout spacing of 4. With both present the lead is 36 +
    // 44 = 80, so a row width of 300 leaves 220 for the text. The floor of 1 matters because
    // addLabel() takes 0 to mean that the width is not known.
    const int lead = (model.isVip ? 32 + 4 : 0) + (model.isPlusExclusive() ? 40 + 4 : 0);
    addLabel(text, f, newsTitleColor(model), place, width > 0 ? std::max(1, width - lead) : 0);
}

QHBoxLayout* NewsTitleWidget::row()
{
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 3);
    box->setSpacing(4);
    return box;
}

// Needs row() to have run first, since it adds the label to the existing horizontal layout.
QLabel* NewsTitleWidget::addLabel(const QString& text, const QFont& font, const QColor& color, NewsItemType place, int width)
{
    m_label = newsrow::textLabel(text, font, color, this);
    if (width > 0)
        static_cast<newsrow::RowText*>(m_label)->setRowWidth(width);
    m_label->setTextInteractionFlags(isFloating(place) ? Qt::NoTextInteraction : Qt::TextSelectableByMouse);
    followFontShadow(m_label, place);
    static_cast<QHBoxLayout*>(layout())->addWidget(m_label, 1);
    return m_label;
}

void NewsTitleWidget::makeLabel(int rowWidth)
{
    row();
    addLabel(m_standIn.text(), m_standIn.labelFont(), m_standIn.color(), m_place, rowWidth);
}

QLabel* NewsTitleWidget::label() const { return madeLabel(); }

// Measures the text at maxWidth less reservedWidth and, when it overflows maxLines, cuts it and
// adds "..." and the expand link. With maxWidth 300 and 44 reserved, it measures at 256. When
// nothing is cut, the count written to shownOut is the full text length.
QString HideText::html(const QString& text, const QFont& font, const QColor& color, int maxLines, qreal maxWidth,
                       qreal reservedWidth, bool* foldedOut, int* shownOut)
{
    const qreal measure = std::clamp(maxWidth - reservedWidth, 0.0, maxWidth);
    QFont linkFont = font;
    linkFont.setWeight(QFont::Normal);
    const QString link = newsrow::css(SkinMgr::palette().primary);
    const bool folded = newsfold::overflows(text, font, measure, maxLines);
    // fontNum is given the link's label and font as well as the line limit, because the link has
    // to share the last lines with the text.
    const int shown = folded ? newsfold::fontNum(text, font, newsfold::kExpandLabel, linkFont, maxLines, measure) : int(text.size());
    // The text is cut before it is escaped, so a cut cannot land inside an entity such as
    // &amp;amp;. Passing both values in one arg() call also keeps a "%1" inside the news text from
    // being taken as a placeholder.
    QString out = QStringLiteral("<span style=\"color:%1\">%2</span>").arg(newsrow::css(color), newsrow::richEscape(text.left(shown)));
    if (folded)
        out += QStringLiteral("<span style=\"color:%1\">...</span><a href=\"expand\" style=\"color:%2;text-decoration:none\">%3</a>")
                   .arg(newsrow::css(color), link, newsfold::kExpandLabel.toHtmlEscaped());
    if (foldedOut)
        *foldedOut = folded;
    if (shownOut)
        *shownOut = shown;
    return out;
}

// html() fills m_folded and m_shown through its out pointers, so both match the text being shown.
// The link handler ignores the address because "expand" is the only link that html() writes.
HideText::HideText(QString text, QFont font, QColor color, int maxLines, qreal maxWidth, qreal reservedWidth,
                   std::function<void()> onExpand, QWidget* parent)
    : RowText(parent)
{
    setObjectName(QStringLiteral("hideText"));
    setRowWidth(std::max(1, int(maxWidth - reservedWidth)));
    setFont(font);
    setWordWrap(true);
    setTextFormat(Qt::RichText);
    setText(html(text, font, color, maxLines, maxWidth, reservedWidth, &m_folded, &m_shown));
    layOutLabelTextOnceWhenNeeded(this);
    connect(this, &QLabel::linkActivated, this, [cb = std::move(onExpand)](const QString&) {
        if (cb)
            cb();
    });
}

// Refreshes the font, text and fold state only. The row width and the expand callback stay as the
// constructor set them.
void HideText::setContent(const QString& text, const QFont& font, const QColor& color, int maxLines, qreal maxWidth,
                          qreal reservedWidth)
{
    setFont(font);
    setText(html(text, font, color, maxLines, maxWidth, reservedWidth, &m_folded, &m_shown));
    layOutLabelTextOnceWhenNeeded(this);
}

void HideText::resizeEvent(QResizeEvent* e) { RowText::resizeEvent(e); }

namespace {
// The fold rule's reading of a text: a list works it out for the row it measures, and the row
// it then makes asks again.
bool longContent(const QString& text, const QFont& font, qreal width)
{
    // One remembered answer together with the inputs that produced it. The initial width of -1
    // cannot match a lookup, since form() never passes a width below 0.
    struct Reading {
        QString text;
        QFont font;
        qreal width = -1;
        bool isLong = false;
    };
    // Four slots reused in turn: a fifth different text overwrites the first, and a hit does not
    // extend a slot's life. The statics have no lock, so calls must stay on one thread.
    static std::array<Reading, 4> last;
    static size_t next = 0;
    for (const Reading& r : last)
        if (r.width == width && r.text == text && r.font == font)
            return r.isLong;
    Reading& r = last[next];
    next = (next + 1) % last.size();
    r = {text, font, width, newsfold::isLongContent(text, font, width)};
    return r.isLong;
}
} // namespace

// Works out mode, font and rich text without creating a widget. The skin colours are written into
// the html and the stack flag is read here, so a Form goes stale when either changes.
NewsContentTextWidget::Form NewsContentTextWidget::form(const NewsModel& model, const QColor& textColor, int width)
{
    Form f;
    // The badge leads the content only when there is no title, as the title line carries it
    // otherwise.
    f.badge = model.isPlusExclusive() && model.title.isEmpty();
    const QString content = model.content.trimmed();
    f.font = newsContentFont(model);
    const QColor color = newsContentColor(model, textColor);
    // Folding counts as switched on when the setting has never been stored.
    const bool stack = corekit::LocalStorageUtil::getBool(QStringLiteral("bNewsStack")).value_or(true);
    const qreal measure = std::max<qreal>(0, width - (f.badge ? newsfold::kBadgeReserve : 0));
    const bool isLong = stack && longContent(content, f.font, measure);
    if (isLong && !NewSettingMag::getStackIDFlag(model.id)) {
        f.mode = Mode::Folded;
        // Passes the full width with the reserve beside it, because HideText::html does the
        // subtraction itself. Passing measure here would take the badge off twice.
        f.html = HideText::html(content, f.font, color, newsfold::kFoldedLines, width, f.badge ? newsfold::kBadgeReserve : 0);
        return f;
    }
    f.html = QStringLiteral("<span style=\"color:%1\">%2</span>").arg(newsrow::css(color), newsrow::richEscape(content));
    if (isLong) {
        f.mode = Mode::Unfolded;
        f.html += QStringLiteral("<a href=\"fold\" style=\"color:%1;text-decoration:none\">%2</a>")
                      .arg(newsrow::css(SkinMgr::palette().primary), newsfold::kCollapseLabel.toHtmlEscaped());
    }
    return f;
}

NewsContentTextWidget::NewsContentTextWidget(const NewsModelPtr& model, const QColor& textColor, NewsItemType place,
                                             int width, std::function<void()> onChanged, QWidget* parent)
    : StandInText(parent), m_model(model), m_onChanged(std::move(onChanged)), m_textColor(textColor), m_place(place), m_width(width)
{
    setObjectName(QStringLiteral("newsContent"));
    Form f = form(*model, textColor, width);
    m_mode = f.mode;
    // A floating text's label carries the text shadow; the badge takes its own widget.
    if (!f.badge && width > 0 && !isFloating(place) && standInRules(this)) {
        m_standIn = newsrow::RowTextStandIn(f.html, true, f.font, QColor(), width, QMargins());
        m_form = std::move(f);
        return;
    }
    addLabel(f);
}

// Creates the layout, so it may run only once per widget. A folded form builds a HideText from the
// raw content, which works out the cut again and so knows its own fold state; the other modes use
// f.html as it is.
void NewsContentTextWidget::addLabel(const Form& f)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (f.badge)
        row->addWidget(new NewsPlusWidget(this), 0, Qt::AlignTop);
    const int width = m_width;
    if (f.mode == Mode::Folded) {
        m_label = new HideText(m_model->content.trimmed(), f.font, newsContentColor(*m_model, m_textColor), newsfold::kFoldedLines,
                               width, f.badge ? newsfold::kBadgeReserve : 0, [this] { toggle(); }, this);
    } else {
        auto* label = new newsrow::RowText(this);
        label->setRowWidth(std::max(1, width - (f.badge ? int(newsfold::kBadgeReserve) : 0)));
        m_label = label;
        m_label->setFont(f.font);
        m_label->setWordWrap(true);
        m_label->setTextFormat(Qt::RichText);
        // A Whole text contains no link, so only the unfolded form needs the handler.
        if (f.mode == Mode::Unfolded)
            connect(m_label, &QLabel::linkActivated, this, [this](const QString&) { toggle(); });
        m_label->setText(f.html);
    }
    // Links stay clickable even in a floating place, where selection is off; otherwise expand and
    // collapse could not be used there.
    m_label->setTextInteractionFlags(isFloating(m_place) ? Qt::LinksAccessibleByMouse
                                                          : Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    followFontShadow(m_label, m_place);
    row->addWidget(m_label, 1);
}

// Ignores the row width it is offered, because the stored form was worked out for m_width. The
// form is released afterwards, while mode() still answers from m_mode.
void NewsContentTextWidget::makeLabel(int)
{
    addLabel(m_form);
    m_form = {};
}

QLabel* NewsContentTextWidget::textLabel() const { return madeLabel(); }

// Flips the flag for this news id and leaves the label and m_mode untouched. The new state shows
// only once the owner reacts to m_onChanged, for instance by making the row again.
void NewsContentTextWidget::toggle()
{
    if (NewSettingMag::getStackIDFlag(m_model->id))
        NewSettingMag::removeStackID(m_model->id);
    else
        NewSettingMag::addStackID(m_model->id);
    if (m_onChanged)
        m_onChanged();
}

} // namespace app
