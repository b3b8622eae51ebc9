/*
 * Lays out one calendar record with its name, stars, chip and three values, either as one wide row
 * or as a narrow block of several lines. Both public constructors delegate to a third, which
 * measures the values first, because their widths help to choose the form. Only the bookmark
 * variant records its shape and keeps pointers to its labels. A later refill compares shapes and
 * then either rewrites those labels in place or answers false with nothing touched.
 */
#include "app/newsview/newscalendarview.h"

#include "app/calendar/calendarmoreless.h"
#include "app/core/windowutil.h"
#include "app/news/newsettingmag.h"
#include "app/newsview/newsrowlooks.h"
#include "app/newsview/newsrowparts.h"
#include "uikit/controls/smartselectabletext.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/images.h"

#include <algorithm>
#include <cmath>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace app {

namespace {
// What the narrowest form (a float window) leaves the three values.
constexpr int kNarrowValuesWidth = 360;

// The positions 0, 1 and 2 mean the same in valueAt, in the widths and in m_values, so a change of
// order must be made in all of them.
const QString kValueLabels[3] = {QStringLiteral("前值 "), QStringLiteral("预期 "), QStringLiteral("公布 ")};

std::optional<QString> valueAt(const CalendarDateModel* v, int i)
{
    // Null here means the news item has no calendar record; an empty optional from an existing
    // record means that one figure is absent, which callers show as "--".
    if (!v)
        return std::nullopt;
    return i == 0 ? v->strPer : i == 1 ? v->strExpected : v->strPub;
}

QString valueHtml(const CalendarDateModel* v, int i, double size)
{
    const SkinPalette& p = SkinMgr::palette();
    QString html = QStringLiteral("<span style=\"color:%1;font-size:14px\">%2</span>").arg(newsrow::css(p.onSurfaceLow), kValueLabels[i]);
    // Without a record only the label is shown, not even "--". The figure is escaped because the
    // label renders rich text, and it is filled in last so that a percent sign followed by a digit
    // inside it isn't taken for a placeholder.
    if (v)
        html += QStringLiteral("<span style=\"color:%1;font-size:%2px;font-weight:700\">%3</span>")
                    .arg(newsrow::css(i == 2 ? p.onSurface : p.onSurfaceLow))
                    .arg(size)
                    .arg(valueAt(v, i).value_or(QStringLiteral("--")).toHtmlEscaped());
    return html;
}

// 90 wide and 50 apart at the usual sizes; a larger font size widens a value to its
// text and takes the room from the gap first, so no figure is cut.
int valueWidth(const CalendarDateModel* v, int i, const QFont& labelFont, double size)
{
    // Measures with the sizes and the bold weight that valueHtml writes into the markup, since the
    // label's own font doesn't have them. Rounding the size up and adding 4 leaves some slack; if
    // the markup changes, this must follow.
    QFont lf = labelFont, vf = labelFont;
    lf.setPixelSize(14);
    vf.setPixelSize(int(std::ceil(size)));
    vf.setBold(true);
    const int text = QFontMetrics(lf).horizontalAdvance(kValueLabels[i])
        + (v ? QFontMetrics(vf).horizontalAdvance(valueAt(v, i).value_or(QStringLiteral("--"))) : 0);
    return std::max(90, text + 4);
}

// The room a value's box leaves before the next: 50 at the usual 90, less for a wider one.
int valueGap(int valueWidth) { return std::max(12, 140 - valueWidth); }

// The wide row's stars, figures and chip, with a name short enough to read beside them.
int wideRowWidth(const int (&widths)[3])
{
    constexpr int kStars = 80, kGap = 24, kChip = 68, kNameRoom = 160;
    // With three values at the usual 90, each takes 90 + 50 = 140, so the row needs 160 + 80 + 24
    // + 68 + 3 * 140 = 752. A value 130 wide takes 142, as its gap stops shrinking at 12.
    int w = kNameRoom + kStars + kGap + kChip;
    for (int v : widths)
        w += v + valueGap(v);
    return w;
}

// Side by side in thirds; one to a line where a large font size would cut them there.
bool valuesStacked(const CalendarDateModel* v, const QFont& labelFont, double size)
{
    // The widest value decides for all three, since they get equal shares: 120 still fits, as 3 *
    // 120 = 360, while 121 needs 363 and stacks them.
    return std::max({valueWidth(v, 0, labelFont, size), valueWidth(v, 1, labelFont, size), valueWidth(v, 2, labelFont, size)}) * 3
        > kNarrowValuesWidth;
}

void setTextColor(QLabel* l, const QColor& color)
{
    // Skips the palette change, and the repaint it would cause, when a refill brings the same
    // colour.
    if (l->palette().color(QPalette::WindowText) == color)
        return;
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
}
} // namespace

NewsCalendarWidget::NewsCalendarWidget(const NewsModelPtr& model, const QColor& timeColor, NewsItemType place,
                                       QWidget* parent, int width)
    : NewsCalendarWidget(model, timeColor, place, std::nullopt, parent, width)
{
}

NewsCalendarWidget::NewsCalendarWidget(const NewsModelPtr& model, const QColor& timeColor, const QString& bookmarkTime,
                                       QWidget* parent)
    : NewsCalendarWidget(model, timeColor, NewsItemType::eBookmarkNews, std::optional<QString>(bookmarkTime), parent, 0)
{
}

NewsCalendarWidget::NewsCalendarWidget(const NewsModelPtr& model, const QColor& timeColor, NewsItemType place,
                                       const std::optional<QString>& bookmarkTime, QWidget* parent, int width)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("newsCalendar"));
    // Points into the model, so it is used only during construction; refill takes a fresh pointer
    // from the model it is given.
    const CalendarDateModel* v = model->calendarMol ? &*model->calendarMol : nullptr;
    const double size = NewSettingMag::getFontSize();
    auto valueText = [&](int i) {
        auto* l = new QLabel(valueHtml(v, i, size), this);
        l->setObjectName(QStringLiteral("calendarValue"));
        l->setTextFormat(Qt::RichText);
        layOutLabelTextOnceWhenNeeded(l);
        return l;
    };
    QWidget* name = nullptr;
    if (v) {
        const CalendarNameLook look = calendarNameLook(v->iStarNum);
        const QFont f = FontTable::uiFont(size + 1, look.weight);
        m_name = newsrow::textLabel(QFontMetrics(f).elidedText(model->content, Qt::ElideRight, 380), f, look.color, this, false);
        m_name->setObjectName(QStringLiteral("calendarName"));
        name = m_name;
    }
    auto* stars = v ? new IconStar(int(v->iStarNum), this) : nullptr;
    auto* chip = new CalendarMoreLessItem(v, 28, this);
    QLabel* per = valueText(0);
    QLabel* exp = valueText(1);
    QLabel* pub = valueText(2);
    const int widths[] = {valueWidth(v, 0, per->font(), size), valueWidth(v, 1, exp->font(), size),
                          valueWidth(v, 2, pub->font(), size)};
    // The width counts only for eMarketNews, which is why the bookmark constructor can pass 0: its
    // place alone selects the narrow form.
    m_narrow = place == NewsItemType::eFloatNews || place == NewsItemType::eBookmarkNews
               || WindowUtil::instance().isMiniWindow()
               || (place == NewsItemType::eMarketNews && width < wideRowWidth(widths));
    for (QLabel* l : {per, exp, pub})
        l->setAlignment(m_narrow ? Qt::AlignLeft : Qt::AlignRight);
    auto* col = newsrow::column(this, 6);
    if (!m_narrow) {
        col->addWidget(new NewsTimeWidget(*model, timeColor, place, this));
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        if (name) {
            // At a large font size the name takes a second line rather than being cut.
            m_name->setWordWrap(true);
            row->addWidget(name, 1);
        }
        if (stars) {
            stars->setFixedWidth(80);
            row->addWidget(stars);
        }
        row->addSpacing(24);
        int i = 0;
        for (QLabel* l : {per, exp, pub}) {
            // Fixed widths and gaps line the figures up in columns from row to row, as long as
            // each value fits its usual 90.
            l->setFixedWidth(widths[i]);
            row->addWidget(l);
            row->addSpacing(valueGap(widths[i]));
            ++i;
        }
        row->addWidget(chip);
        col->addLayout(row);
        if (!model->hot.isEmpty())
            col->addSpacing(16);
    } else {
        setMaximumWidth(500);
        auto* top = new QHBoxLayout;
        // Three cases: no bookmark time at all gives the usual time widget, a filled one a plain
        // label, and an empty one just a stretch that keeps the stars at the right.
        if (!bookmarkTime)
            top->addWidget(new NewsTimeWidget(*model, timeColor, place, this), 1);
        else if (!bookmarkTime->isEmpty()) {
            m_time = newsrow::textLabel(*bookmarkTime, FontTable::digitFont(13), timeColor, this, false);
            m_time->setObjectName(QStringLiteral("bookmarkTime"));
            top->addWidget(m_time, 1);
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
        const bool stacked = valuesStacked(v, per->font(), size);
        // The cast gives both branches the common base type that the conditional needs. Equal
        // stretch makes thirds when the values stand side by side.
        QBoxLayout* vals = stacked ? static_cast<QBoxLayout*>(new QVBoxLayout) : new QHBoxLayout;
        for (QLabel* l : {per, exp, pub})
            vals->addWidget(l, 1);
        col->addSpacing(2);
        col->addLayout(vals);
        if (!model->hot.isEmpty())
            col->addSpacing(18);
        // Recorded last and only for bookmarks. A widget built by the other constructor has no
        // shape, so refill turns it down.
        if (bookmarkTime) {
            m_bookmarkShape = bookmarkShape(*model, *bookmarkTime, per->font());
            m_stars = stars;
            m_chip = chip;
            m_values[0] = per;
            m_values[1] = exp;
            m_values[2] = pub;
        }
    }
}

// Collects whatever decides which widgets and spacings the narrow form has: record or none, time
// or none, stacked or not, remark or none, and the font size. A new condition in the narrow layout
// that depends on the model or the settings belongs here too, or refill would keep an outdated
// layout.
NewsCalendarWidget::Shape NewsCalendarWidget::bookmarkShape(const NewsModel& model, const QString& bookmarkTime, const QFont& valueFont)
{
    const CalendarDateModel* v = model.calendarMol ? &*model.calendarMol : nullptr;
    const double size = NewSettingMag::getFontSize();
    return {v != nullptr, !bookmarkTime.isEmpty(), valuesStacked(v, valueFont, size), !model.hot.isEmpty(), size};
}

bool NewsCalendarWidget::refill(const NewsModelPtr& model, const QColor& timeColor, const QString& bookmarkTime)
{
    // The order matters: m_values is filled only together with the shape, so the shape is tested
    // before a label's font is read. Nothing is changed before this test passes, so after a false
    // the caller still has the old content whole.
    if (!m_bookmarkShape || !model || bookmarkShape(*model, bookmarkTime, m_values[0]->font()) != *m_bookmarkShape)
        return false;
    const CalendarDateModel* v = model->calendarMol ? &*model->calendarMol : nullptr;
    const double size = m_bookmarkShape->fontSize;
    // Equal shapes mean that m_time exists exactly when the new time isn't empty.
    if (m_time) {
        m_time->setText(bookmarkTime);
        setTextColor(m_time, timeColor);
    }
    // Equal shapes also mean that a record now implies one at construction, so m_name and m_stars
    // are set. The weight depends on the star count, so the font is renewed before the name is cut
    // with it.
    if (v) {
        const CalendarNameLook look = calendarNameLook(v->iStarNum);
        const QFont f = FontTable::uiFont(size + 1, look.weight);
        m_name->setFont(f);
        m_name->setText(QFontMetrics(f).elidedText(model->content, Qt::ElideRight, 380));
        setTextColor(m_name, look.color);
        m_stars->setCount(int(v->iStarNum));
    }
    m_chip->setValue(v);
    // The labels keep their places and only get new text. The stacking needs no second look, as it
    // was part of the compared shape.
    for (int i = 0; i < 3; ++i) {
        m_values[i]->setText(valueHtml(v, i, size));
        layOutLabelTextOnceWhenNeeded(m_values[i]);
    }
    return true;
}

} // namespace app
