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
} // namespace

NewsCalendarWidget::NewsCalendarWidget(const NewsModelPtr& model, const QColor& timeColor, NewsItemType place,
                                       QWidget* parent)
    : NewsCalendarWidget(model, timeColor, place, std::nullopt, parent)
{
}

NewsCalendarWidget::NewsCalendarWidget(const NewsModelPtr& model, const QColor& timeColor, const QString& bookmarkTime,
                                       QWidget* parent)
    : NewsCalendarWidget(model, timeColor, NewsItemType::eBookmarkNews, std::optional<QString>(bookmarkTime), parent)
{
}

NewsCalendarWidget::NewsCalendarWidget(const NewsModelPtr& model, const QColor& timeColor, NewsItemType place,
                                       const std::optional<QString>& bookmarkTime, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("newsCalendar"));
    const SkinPalette& p = SkinMgr::palette();
    const CalendarDateModel* v = model->calendarMol ? &*model->calendarMol : nullptr;
    // The market detail's side column is as narrow as a float window: the wide row would clip there.
    m_narrow = place == NewsItemType::eFloatNews || place == NewsItemType::eBookmarkNews
               || place == NewsItemType::eMarketNews || WindowUtil::instance().isMiniWindow();
    const double size = NewSettingMag::getFontSize();
    auto valueText = [&](const QString& label, const std::optional<QString>& value, const QColor& valueColor) {
        QString html = QStringLiteral("<span style=\"color:%1;font-size:14px\">%2</span>").arg(newsrow::css(p.onSurfaceLow), label);
        if (v)
            html += QStringLiteral("<span style=\"color:%1;font-size:%2px;font-weight:700\">%3</span>")
                        .arg(newsrow::css(valueColor))
                        .arg(size)
                        .arg(value.value_or(QStringLiteral("--")).toHtmlEscaped());
        auto* l = new QLabel(html, this);
        l->setObjectName(QStringLiteral("calendarValue"));
        l->setTextFormat(Qt::RichText);
        l->setAlignment(m_narrow ? Qt::AlignLeft : Qt::AlignRight);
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
    QLabel* per = valueText(QStringLiteral("前值 "), v ? v->strPer : std::nullopt, p.onSurfaceLow);
    QLabel* exp = valueText(QStringLiteral("预期 "), v ? v->strExpected : std::nullopt, p.onSurfaceLow);
    QLabel* pub = valueText(QStringLiteral("公布 "), v ? v->strPub : std::nullopt, p.onSurface);
    // 90 wide and 50 apart at the usual sizes; a larger font size widens a value to its
    // text and takes the room from the gap first, so no figure is cut.
    auto valueWidth = [&](QLabel* l, const QString& label, const std::optional<QString>& value) {
        QFont lf = l->font(), vf = l->font();
        lf.setPixelSize(14);
        vf.setPixelSize(int(std::ceil(size)));
        vf.setBold(true);
        const int text = QFontMetrics(lf).horizontalAdvance(label)
            + (v ? QFontMetrics(vf).horizontalAdvance(value.value_or(QStringLiteral("--"))) : 0);
        return std::max(90, text + 4);
    };
    const int widths[] = {valueWidth(per, QStringLiteral("前值 "), v ? v->strPer : std::nullopt),
                          valueWidth(exp, QStringLiteral("预期 "), v ? v->strExpected : std::nullopt),
                          valueWidth(pub, QStringLiteral("公布 "), v ? v->strPub : std::nullopt)};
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
            l->setFixedWidth(widths[i]);
            row->addWidget(l);
            row->addSpacing(std::max(12, 140 - widths[i]));
            ++i;
        }
        row->addWidget(chip);
        col->addLayout(row);
        if (!model->hot.isEmpty())
            col->addSpacing(16);
    } else {
        setMaximumWidth(500);
        auto* top = new QHBoxLayout;
        if (!bookmarkTime)
            top->addWidget(new NewsTimeWidget(*model, timeColor, place, this), 1);
        else if (!bookmarkTime->isEmpty()) {
            auto* time = newsrow::textLabel(*bookmarkTime, FontTable::digitFont(13), timeColor, this, false);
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
        // Side by side in thirds; one to a line where a large font size would cut them there.
        const bool stacked = std::max({widths[0], widths[1], widths[2]}) * 3 > kNarrowValuesWidth;
        QBoxLayout* vals = stacked ? static_cast<QBoxLayout*>(new QVBoxLayout) : new QHBoxLayout;
        for (QLabel* l : {per, exp, pub})
            vals->addWidget(l, 1);
        col->addSpacing(2);
        col->addLayout(vals);
        if (!model->hot.isEmpty())
            col->addSpacing(18);
    }
}

} // namespace app
