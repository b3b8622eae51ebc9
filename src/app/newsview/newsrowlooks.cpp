/*
 * Works out the fonts, colours and texts of the news rows from the record, the skin palette and
 * the reader's font size. Nothing is kept between calls, so a change of skin or size shows the
 * next time a row asks. elidedLines cuts a text to a number of lines with Qt's own line breaking,
 * and launchWebAddress passes an address to the system browser only once isWebAddress accepts it.
 */
#include "app/newsview/newsrowlooks.h"

#include "app/core/session.h"
#include "app/news/newsettingmag.h"
#include "app/newsview/newsrowparts.h"
#include "corekit/logutils.h"
#include "corekit/timezonedata.h"
#include "uikit/controls/shotwidget.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <algorithm>
#include <QTextLayout>
#include <QUrl>

namespace app {

QString elidedLines(const QString& text, const QFont& font, int width, int lines)
{
    // Broken as a label breaks it: at the text's own line breaks and never before a closing
    // mark such as "。"; the last of `lines` lines ends in "..." when the text is longer.
    QString t = text;
    // QTextLayout breaks at a line separator, not at '\n'. One character replaces one, so the
    // spans taken below still index t.
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(t, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    QList<QPair<int, int>> spans;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        spans << qMakePair(line.textStart(), line.textLength());
        // One line past the limit is enough to know that the text is longer.
        if (spans.size() > lines)
            break;
    }
    layout.endLayout();
    auto lineText = [&](const QPair<int, int>& span) {
        QString l = t.mid(span.first, span.second);
        while (l.endsWith(QChar::LineSeparator))
            l.chop(1);
        return l;
    };
    QStringList out;
    for (int i = 0; i < std::min<int>(lines, int(spans.size())); ++i)
        out << lineText(spans.at(i));
    // The tail runs from the start of the last kept line to the end of the text, so the cut line
    // fills its width. With lines at 0 the list is empty, and that check keeps spans.at(-1) from
    // being read.
    if (spans.size() > lines && !out.isEmpty()) {
        QString tail = t.mid(spans.at(lines - 1).first);
        tail.replace(QChar::LineSeparator, QLatin1Char(' '));
        out.last() = QFontMetrics(font).elidedText(tail + QStringLiteral("..."), Qt::ElideRight, width);
    }
    return out.join(QLatin1Char('\n'));
}

// --- looks ---

bool isFloating(NewsItemType place) { return place == NewsItemType::eFloatNews; }

NewsRowColors newsRowColors(const NewsModel& m)
{
    const SkinPalette& p = SkinMgr::palette();
    NewsRowColors c{p.onSurface, p.onSurfaceLow};
    if (m.important > 0)
        c.text = c.time = p.important;
    // Only the text colour is replaced here: a VIP item with important at 1 has onzviplight text
    // beside a time in the important colour.
    if (m.isPlusExclusive())
        c.text = p.onpluslight;
    else if (m.isVip)
        c.text = p.onzviplight;
    return c;
}

QFont newsTimeFont(NewsItemType place) { return FontTable::digitFont(isFloating(place) ? 14 : 15, 700); }

QFont newsTitleFont(NewsItemType place)
{
    // A size setting of 15 gives 16 in a list row and 15 in a floating one.
    const double size = NewSettingMag::getFontSize() + (isFloating(place) ? 0 : 1);
    return FontTable::uiFont(size, 700);
}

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

QFont newsContentFont(const NewsModel& m)
{
    // isBold counts only while important is exactly 0: a bold item with important at 1 is drawn at
    // 400.
    return FontTable::uiFont(NewSettingMag::getFontSize(), m.isBold && m.important == 0 ? 700 : 400);
}

QColor newsContentColor(const NewsModel& m, const QColor& textColor)
{
    const SkinPalette& p = SkinMgr::palette();
    QColor c = SkinMgr::isDark() ? p.onSurface : QColor(Qt::black);
    // The caller's textColor is used from important 1 up, and the Plus and VIP colours below still
    // replace it.
    if (m.important >= 1)
        c = textColor;
    if (m.isPlusExclusive())
        c = p.onpluslight;
    else if (m.isVip)
        c = p.onzviplight;
    return c;
}

QString newsTimeText(const NewsModel& m)
{
    corekit::TimeZoneData tz;
    tz.updateTimeZone();
    return tz.formatTime(m.sourceTime);
}

bool viewerIsPlusMember() { return Session::current().membershipCode() == 4; }

bool isWebAddress(const QString& url)
{
    // Strict parsing turns a malformed address down instead of repairing it, and an http scheme
    // with no host fails the last check.
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !u.host().isEmpty();
}

bool launchWebAddress(const QString& url)
{
    if (!isWebAddress(url)) {
        corekit::LogUtils::e(QStringLiteral("不是网页地址，不打开: ") + url);
        return false;
    }
    // Trimmed as in the check, so what opens is what was checked.
    UrlLauncher::onLaunchUrl(url.trimmed());
    return true;
}

CalendarNameLook calendarNameLook(qint64 stars)
{
    // Two stars give the normal colour at 400, three give red at 400, four give red at 700.
    return {stars >= 3 ? newsrow::kRed : SkinMgr::palette().onSurfaceHigh, stars >= 4 ? 700 : 400};
}

} // namespace app
