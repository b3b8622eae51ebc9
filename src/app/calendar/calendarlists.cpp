/*
 * Draws one day of the calendar for a given kind as a list of group bars and item rows, or as
 * cards in the mini window. A date enters through the constructor or a date-change post; if the
 * kind's manager does not hold it, it is requested, and a later post triggers a redraw. Each
 * redraw copies the models from the manager, reorders them by group, flattens them into entries,
 * and then shows the prompt, the status page or the rows. Row widgets hold only an entry index and
 * call back into the list for painting, geometry and taps, so entries, models and rows must be
 * rebuilt together. Heights are reserved before painting, so the measuring and painting code share
 * the same margins and must change in step.
 */
#include "app/calendar/calendarlists.h"

#include "app/account/userinfomag.h"
#include "app/calendar/calendaralarmpanel.h"
#include "app/calendar/calendarclockmanager.h"
#include "app/calendar/calendardamag.h"
#include "app/calendar/calendarevmag.h"
#include "app/calendar/calendarabview.h"
#include "app/calendar/calendarfilterpanel.h"
#include "app/calendar/calendarmorelessitem.h"
#include "app/calendar/calendarstockmags.h"
#include "app/core/windowutil.h"
#include "corekit/clock.h"
#include "corekit/timezonedata.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/images.h"
#include "uikit/widgets/mycontainer.h"
#include "uikit/widgets/popuppanel.h"
#include "uikit/widgets/statusviews.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QSvgRenderer>
#include <QTextLayout>

namespace app {

using corekit::NotifyKey;

namespace {

// Pixel sizes shared by measuring and painting: entryHeight reserves bars and rows with them, and
// the paint code lays out inside. CalendarDayList::paintEvent uses a literal 36, equal to kBarH,
// so change the two together.
constexpr int kBarH = 36;
constexpr int kRowH = 58;
constexpr int kTimeW = 58;
constexpr int kHeaderH = 40;

// The fixed columns of the table rows and their header, left to right.
struct DayColumns {
    // chip and remind stay null rectangles for kinds that lack those columns.
    QRect time, title, stars, prev, cons, actual, chip, remind;
};

// Splits a row into columns: the fixed ones keep their widths and the title takes what is left.
// For Data at width 1000 the fixed parts are 606, so the title gets 394; it starts at x 70, the
// stars at 476, the chip at 820 and the reminder at 926. The reminder ends at 988, which leaves
// the 12 pixel right margin.
DayColumns dayColumns(CalendarListKind kind, const QRect& r)
{
    const bool chip = kind != CalendarListKind::Futures;
    const bool remind = kind == CalendarListKind::Data;
    // Each optional column costs a 24 pixel gap plus its own width. These sums must match the
    // steps taken at the end of the function, or the last column misses the right margin.
    const int tail = 12 + (chip ? 24 + 82 : 0) + (remind ? 24 + 62 : 0);
    const int fixed = kTimeW + 12 + 12 + 80 * 4 + tail;
    // Below the minimum the columns are not squeezed further. A Data row narrower than 666 keeps a
    // 60 pixel title and its right-hand columns run past the edge; on very wide rows the title
    // stops at 500 and the spare space stays at the right.
    const int titleW = std::clamp(r.width() - fixed, 60, 500);
    DayColumns c;
    int x = r.x();
    c.time = QRect(x, r.y(), kTimeW, r.height());
    x += kTimeW + 12;
    c.title = QRect(x, r.y(), titleW, r.height());
    x += titleW + 12;
    c.stars = QRect(x, r.y(), 80, r.height());
    x += 80;
    c.prev = QRect(x, r.y(), 80, r.height());
    x += 80;
    c.cons = QRect(x, r.y(), 80, r.height());
    x += 80;
    c.actual = QRect(x, r.y(), 80, r.height());
    x += 80;
    // Optional columns come after the fixed ones, so leaving one out changes the title's width but
    // not the order of the columns before it.
    if (chip) {
        x += 24;
        c.chip = QRect(x, r.y(), 82, r.height());
        x += 82;
    }
    if (remind) {
        x += 24;
        c.remind = QRect(x, r.y(), 62, r.height());
    }
    return c;
}

// The texts follow the field order of DayColumns and stop early for kinds with fewer columns: six
// for Futures, eight for Data, seven for the rest. A new column needs a text here at the matching
// position.
QStringList headerTexts(CalendarListKind kind)
{
    if (kind == CalendarListKind::Futures)
        return {QStringLiteral("时间"), QStringLiteral("数据"), QStringLiteral("重要性"), QStringLiteral("前值"),
                QStringLiteral("预测值"), QStringLiteral("公布值")};
    if (kind == CalendarListKind::Data)
        return {QStringLiteral("时间"), QStringLiteral("数据"), QStringLiteral("重要性"), QStringLiteral("前值"),
                QStringLiteral("预测值"), QStringLiteral("公布值"), QStringLiteral("影响"), QStringLiteral("提醒")};
    return {QStringLiteral("时间"), QStringLiteral("事件"), QStringLiteral("重要性"), QStringLiteral("前值"),
            QStringLiteral("预期"), QStringLiteral("公布"), QStringLiteral("影响")};
}

// The column header of the table layouts.
class DayListHeader : public QWidget {
public:
    // Takes its column positions from dayColumns, as the rows do, so headings and cells line up as
    // long as header and rows have the same width.
    DayListHeader(CalendarListKind kind, QWidget* parent) : QWidget(parent), m_kind(kind)
    {
        setObjectName(QStringLiteral("calendarHeader"));
        setFixedHeight(kHeaderH);
    }
    [[nodiscard]] QStringList texts() const { return headerTexts(m_kind); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), SkinMgr::surfaceLight());
        p.setFont(FontTable::uiFont(14));
        p.setPen(SkinMgr::onSurfaceLow());
        const DayColumns c = dayColumns(m_kind, rect());
        const QStringList t = texts();
        // Value headings are right-aligned because paintDataRow right-aligns the numbers beneath
        // them.
        const QList<std::pair<QRect, Qt::Alignment>> cols = {
            {c.time, Qt::AlignCenter}, {c.title, Qt::AlignLeft | Qt::AlignVCenter},
            {c.stars, Qt::AlignLeft | Qt::AlignVCenter}, {c.prev, Qt::AlignRight | Qt::AlignVCenter},
            {c.cons, Qt::AlignRight | Qt::AlignVCenter}, {c.actual, Qt::AlignRight | Qt::AlignVCenter},
            {c.chip, Qt::AlignCenter}, {c.remind, Qt::AlignCenter}};
        // Texts and columns pair up by index. The shorter text list ends the loop, so the null
        // rectangles of absent columns are not drawn into.
        for (int i = 0; i < t.size() && i < cols.size(); ++i)
            p.drawText(cols[i].first, int(cols[i].second),
                       p.fontMetrics().elidedText(t[i], Qt::ElideRight, cols[i].first.width()));
    }

private:
    CalendarListKind m_kind;
};

// A row of the list: painted by its list, with a flag picture over it.
class DayListRow : public QWidget {
public:
    // Keeps an index into the list's entries, not the data itself. The index has meaning only
    // until the entries are rebuilt, which is why redraw clears the rows on every path.
    DayListRow(CalendarDayList* list, int entry) : m_list(list), m_entry(entry)
    {
        setMouseTracking(true);
        const QString url = list->flagUrl(entry);
        // A null address marks an entry with no picture, such as a bar or an A-share row, and
        // m_flag then stays null.
        if (!url.isNull()) {
            m_flag = new FlagWidget(url, this);
            // Lets clicks on the flag fall through to the row, so they reach tapEntry with row
            // coordinates.
            m_flag->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        // Made anew with the skin, whose pictures it shows.
        SkinMgr::follow(this, [this] {
            // This callback is the one place the button is made. Deleting a null pointer is
            // harmless on the first run, and the QPointer drops to null by itself if the button
            // goes away by another route.
            delete m_reminder;
            m_reminder = m_list->makeReminderButton(m_entry, this);
            placeChildren();
            // A child added to a parent that is already on screen stays hidden until it is shown.
            // The pointer is null for entries without a reminder.
            if (m_reminder)
                m_reminder->show();
        });
    }

protected:
    void resizeEvent(QResizeEvent*) override { placeChildren(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        m_list->paintEntry(p, rect(), m_entry, m_hover);
    }
    void enterEvent(QEnterEvent*) override { setHover(true); }
    void leaveEvent(QEvent*) override { setHover(false); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The position is relative to the row, and tapEntry tests it against a rectangle that also
        // starts at the origin.
        if (e->button() == Qt::LeftButton)
            m_list->tapEntry(m_entry, e->position().toPoint());
    }

private:
    // Runs on every resize and after the button is remade. Both rectangles come from the list, so
    // the widgets sit where the paint code leaves room for them.
    void placeChildren()
    {
        if (m_flag)
            m_flag->setGeometry(m_list->flagRect(rect(), m_entry));
        if (m_reminder)
            m_reminder->setGeometry(m_list->reminderRect(QRect(QPoint(0, 0), size())));
    }
    void setHover(bool h)
    {
        m_hover = h;
        update();
    }
    CalendarDayList* m_list;
    int m_entry;
    FlagWidget* m_flag = nullptr;
    QPointer<QWidget> m_reminder;
    bool m_hover = false;
};

// Returns true once it meets a character other than a digit, a colon or a dot: "21:30" gives
// false, "待定" gives true and an empty text gives false. dataTimeFont takes the smaller size on
// true.
bool isPlainTimeText(const QString& s)
{
    for (QChar c : s)
        if (!c.isDigit() && c != u':' && c != u'.')
            return true;
    return false;
}

// A missing value and an empty one look the same to the reader: both become two dashes.
QString orDashes(const std::optional<QString>& s) { return s && !s->isEmpty() ? *s : QStringLiteral("--"); }

QColor mainText() { return SkinMgr::onSurface(); }

// Name, two spaces, the unit in smaller type; up to `lines` lines.
void paintTitle(QPainter& p, const QRect& r, const QString& name, const QString& unit, bool strong, int lines)
{
    QFont nameFont = FontTable::uiFont(16);
    QFont unitFont = FontTable::uiFont(12);
    QString text = name;
    if (!unit.isEmpty())
        text += QStringLiteral("  ") + unit;
    // One layout carries both type sizes, so name and unit wrap together as a single text. The
    // ranges count characters: name "CPI" with unit "%" gives "CPI  %", where 0 to 2 take the name
    // format and the two spaces plus the unit take the other.
    QTextLayout layout(text, nameFont);
    QList<QTextLayout::FormatRange> formats;
    QTextCharFormat nf;
    nf.setForeground(strong ? SkinMgr::important() : mainText());
    formats.append({0, int(name.size()), nf});
    if (!unit.isEmpty()) {
        QTextCharFormat uf;
        uf.setFont(unitFont);
        uf.setForeground(strong ? SkinMgr::important() : SkinMgr::onSurfaceLow());
        formats.append({int(name.size()), int(text.size() - name.size()), uf});
    }
    layout.setFormats(formats);
    layout.beginLayout();
    double y = 0;
    QList<QTextLine> made;
    // Ends at the line limit or when the text runs out, at which point createLine returns an
    // invalid line.
    while (made.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides where the line breaks and must be set before the height is read.
        line.setLineWidth(r.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
        made << line;
    }
    layout.endLayout();
    // True when the last line made stops short of the text's end. With 40 characters and a limit
    // of two lines, a second line that starts at 15 and holds 12 ends at 27, so the text is cut.
    const bool cut = !made.isEmpty() && made.last().textStart() + made.last().textLength() < text.size();
    // Centres the lines actually made. If they are taller than the rectangle, top lies above it
    // and the clip set below trims the overflow.
    const double top = r.y() + (r.height() - y) / 2;
    p.save();
    p.setClipRect(r);
    for (int i = 0; i < made.size(); ++i) {
        // A layout line would just stop at the break with no sign of missing text. The last line
        // is therefore drawn as everything from its start to the end of the text, elided to the
        // width, on the same baseline. This piece uses the name's font and colour throughout.
        if (cut && i == made.size() - 1) {
            p.setFont(nameFont);
            p.setPen(strong ? SkinMgr::important() : mainText());
            const QString rest = text.mid(made[i].textStart());
            p.drawText(QPointF(r.x(), top + made[i].y() + made[i].ascent()),
                       p.fontMetrics().elidedText(rest, Qt::ElideRight, r.width()));
        } else {
            made[i].draw(&p, QPointF(r.x(), top));
        }
    }
    p.restore();
}

// Gives the height of word-wrapped text, counted in whole lines. With a line spacing of 20 and a
// measured height of 50, ceil gives 3 lines and 60 pixels; a factor of 1.6 makes that 96. The
// minimum of one line keeps room for an empty text.
int paragraphHeight(const QString& text, const QFont& font, int width, int maxLines, double lineFactor = 1.0)
{
    // A row measured at a very small width can leave nothing for its text; one line is reserved
    // instead of wrapping at a zero or negative width.
    if (width <= 0)
        return QFontMetrics(font).height();
    QFontMetrics fm(font);
    // The box is tall enough that only the width limits the text, so the result shows how many
    // lines wrapping needs.
    const QRect b = fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text);
    const int lines = std::clamp(int(std::ceil(double(b.height()) / fm.lineSpacing())), 1, maxLines);
    return int(lines * fm.lineSpacing() * lineFactor);
}

void paintParagraph(QPainter& p, const QRect& r, const QString& text, const QFont& font, const QColor& c)
{
    p.setFont(font);
    p.setPen(c);
    // entryHeight measures with the same word-wrap flag through paragraphHeight. Changing the wrap
    // mode here alone would make the reserved heights wrong.
    p.drawText(r, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, text);
}

// Draws five stars, the first `count` filled and the rest outlined. Zero or a negative count fills
// none and more than five fills all. Each star advances by size + 1, so size 12 gives steps of 13,
// the figure paintEventRow uses to reserve room.
void paintStars(QPainter& p, QPoint at, int count, int size, std::optional<QColor> filled)
{
    for (int i = 0; i < 5; ++i) {
        const QRectF box(at.x() + i * (size + 1), at.y(), size, size);
        QPainterPath star;
        const QPointF c = box.center();
        const double ro = size / 2.0, ri = ro * 0.45;
        // Ten corners, 36 degrees apart and starting at the top, alternate between the outer and
        // inner radius. For size 12 these are 6 and 2.7.
        for (int k = 0; k < 10; ++k) {
            const double a = -M_PI / 2 + k * M_PI / 5;
            const double rr = (k % 2) ? ri : ro;
            const QPointF pt(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
            k ? star.lineTo(pt) : star.moveTo(pt);
        }
        star.closeSubpath();
        if (i < count) {
            p.setPen(Qt::NoPen);
            p.setBrush(filled.value_or(QColor(0xFFF5AB22)));
        } else {
            p.setPen(QPen(SkinMgr::onSurfaceLow(), 1));
            p.setBrush(Qt::NoBrush);
        }
        p.drawPath(star);
    }
}

// affectChipLook decides from the model whether there is a chip and how it looks; nothing is drawn
// when it says no.
void paintChip(QPainter& p, const QRect& area, const CalendarDateModel& m)
{
    const AffectChipLook l = affectChipLook(&m);
    if (!l.shown)
        return;
    // QRect::center rounds down, and the added 1 makes up for it. A column at x 820 of width 82
    // has its centre at 860, so the box starts at 827 and ends at 895, with 7 pixels left on each
    // side.
    const QRect box(area.center().x() - 34 + 1, area.center().y() - 12 + 1, 68, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(l.background);
    p.drawRoundedRect(box, 2, 2);
    p.setFont(FontTable::uiFont(12, 700));
    p.setPen(l.textColor);
    p.drawText(box, Qt::AlignCenter, l.text);
}

void logLine(const QString& s) { corekit::LogUtils::i(s); }

} // namespace

// Builds the pages first, then the subscriptions, then loads by kind. That order matters because
// the loading step can end in redraw, which uses the header, the status page and the list. The
// report callback receives the date text whenever the list settles on a day.
CalendarDayList::CalendarDayList(CalendarListKind kind, bool narrow, QString dateText, DateReport report, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_narrow(narrow), m_date(std::move(dateText)), m_report(std::move(report))
{
    setObjectName(QStringLiteral("CalendarDayList"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // Kinds with value columns get a header. It is made even in the mini window, where redraw only
    // hides it, so a switch of layout needs no new widget.
    const bool table = kind == CalendarListKind::Data || kind == CalendarListKind::Futures ||
                       kind == CalendarListKind::HKStock || kind == CalendarListKind::USStock;
    if (table) {
        m_header = new DayListHeader(kind, this);
        v->addWidget(m_header);
    }
    // Holds three pages, one visible at a time: prompt, status and rows. redraw chooses the page
    // and notes the choice in m_state.
    m_body = new QStackedLayout;
    v->addLayout(m_body, 1);

    // The sign-in prompt.
    m_prompt = new QWidget(this);
    m_prompt->setObjectName(QStringLiteral("calendarSignIn"));
    {
        auto* pv = new QVBoxLayout(m_prompt);
        pv->addStretch(1);
        auto* text = new QLabel(kind == CalendarListKind::Futures ? QStringLiteral("请先登录后查看期货日历")
                                                                   : QStringLiteral("请先登录后查看财经日历"),
                                m_prompt);
        text->setFont(FontTable::uiFont(16, 700));
        text->setAlignment(Qt::AlignCenter);
        auto* button = new QPushButton(QStringLiteral("立即登录"), m_prompt);
        button->setObjectName(QStringLiteral("calendarLoginButton"));
        button->setFixedSize(185, 45);
        button->setFont(FontTable::uiFont(15, 700));
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this] { UserInfoMag::showLoginPage(this); });
        SkinMgr::follow(m_prompt, [text, button] {
            QColor hover = SkinMgr::primary();
            hover.setAlphaF(0.9f);
            text->setStyleSheet(QStringLiteral("color:%1;").arg(mainText().name(QColor::HexArgb)));
            button->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:%2;border:none;border-radius:22px;}"
                                                 "QPushButton:hover{background:%3;}")
                                      .arg(SkinMgr::onPrimary().name(QColor::HexArgb),
                                           SkinMgr::primary().name(QColor::HexArgb), hover.name(QColor::HexArgb)));
        });
        pv->addWidget(text);
        pv->addSpacing(24);
        pv->addWidget(button, 0, Qt::AlignHCenter);
        pv->addStretch(1);
    }
    m_body->addWidget(m_prompt);

    m_status = new QWidget(this);
    m_status->setObjectName(QStringLiteral("calendarStatus"));
    // The layout stays empty here; redraw fills it and replaces its content each time the day has
    // no rows.
    new QVBoxLayout(m_status);
    m_body->addWidget(m_status);

    auto* footer = new QWidget;
    footer->setFixedHeight(1);
    // Row keys are "r" plus the entry index, as redraw builds them: "r12" loses its first letter
    // and becomes entry 12.
    m_list = new InfiniteListView([this](const QString& key) -> QWidget* { return new DayListRow(this, key.mid(1).toInt()); },
                                  footer, this);
    // A day is loaded whole, so there is no further page to fetch at the end of the list.
    m_list->setHasMore(false);
    m_list->setObjectName(QStringLiteral("calendarRows"));
    m_body->addWidget(m_list);

    // The holiday list does not follow the date bar; it is fetched once, further down in this
    // constructor.
    addNotify(NotifyKey::ON_DATE_CHANGE, [this](const QVariant& d) {
        if (m_kind != CalendarListKind::Holiday)
            _getRequestDate(d.toDateTime());
    });
    // Events and holidays have their own arrival key, while data, futures and all three stock
    // kinds share one. The handler therefore ignores the payload and lets redraw read this kind's
    // manager for m_date.
    const NotifyKey arrival = kind == CalendarListKind::Event     ? NotifyKey::strUpadeCalendarEvent
                              : kind == CalendarListKind::Holiday ? NotifyKey::strUpadeCalendarHoliday
                                                                  : NotifyKey::strUpadeCalendarDate;
    addNotify(arrival, [this](const QVariant&) {
        if (m_kind == CalendarListKind::HKStock)
            logLine(QStringLiteral("-----------刷新港股日历数据-----------"));
        else if (m_kind == CalendarListKind::USStock)
            logLine(QStringLiteral("-----------刷新美股日历数据-----------"));
        // Must come before redraw, which shows the spinner for a day without rows while this flag
        // is set and the empty notice once it is clear.
        m_loading = false;
        redraw();
    });
    if (kind == CalendarListKind::Event)
        // A variety change re-labels nothing here, but a data post after a release may move times.
        addNotify(NotifyKey::strUpadeCalendarDate, [this](const QVariant&) { redraw(); });
    if (kind != CalendarListKind::AStock && kind != CalendarListKind::Holiday)
        addNotify(NotifyKey::strCalendarFilter, [this](const QVariant&) {
            // Data and Event lists keep their loading state through a filter change, so a day
            // still waiting for its reply goes on showing the spinner. The other kinds drop it.
            if (m_kind != CalendarListKind::Data && m_kind != CalendarListKind::Event)
                m_loading = false;
            redraw();
        });
    addNotify(NotifyKey::strChangeTimeZone, [this](const QVariant&) { redraw(); });
    SkinMgr::follow(this, [this] {
        // The space under the last row is the list's ground too.
        QPalette pal = m_list->viewport()->palette();
        pal.setColor(QPalette::Window, SkinMgr::surface());
        m_list->viewport()->setPalette(pal);
        m_list->viewport()->setAutoFillBackground(true);
        update();
    });

    // Macro data and events wait for the week load or a date change; the others load their
    // day now, holidays once per creation.
    if (kind == CalendarListKind::Holiday) {
        // A missing or malformed date falls back to today in Beijing. m_date is then rewritten
        // from the parsed date, so the report and the request use the same text.
        QDate d = QDate::fromString(m_date, QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            d = corekit::TimeZoneData::beijingNow().date();
        m_date = d.toString(QStringLiteral("yyyy-MM-dd"));
        if (m_report)
            m_report(m_date);
        CalendarHoMag::instance().sendReqRiliHolidayBySocket(m_date);
    } else if (kind == CalendarListKind::Futures || kind == CalendarListKind::AStock ||
               kind == CalendarListKind::HKStock || kind == CalendarListKind::USStock) {
        QDate d = QDate::fromString(m_date, QStringLiteral("yyyy-MM-dd"));
        // This call sets m_date, reports it, requests the day if needed and redraws, so the
        // constructor returns right after it to avoid drawing twice.
        _getRequestDate(QDateTime(d.isValid() ? d : corekit::TimeZoneData::beijingNow().date(), QTime(0, 0)));
        return;
    } else if (kind == CalendarListKind::Event && isHeld(m_date)) {
        // The day is already held, so if it yields no rows it must read as empty and not as
        // loading.
        m_loading = false;
    }
    // First drawing for Data, Event and Holiday; the other kinds have already drawn through
    // _getRequestDate.
    redraw();
}

CalendarDayList::~CalendarDayList() = default;

// Asks for the window state on each call instead of storing it, so the answer can change between
// two calls. m_cardsBuilt remembers the layout the current rows were measured for. A shares keep
// the row layout in both windows.
bool CalendarDayList::cards() const
{
    return WindowUtil::instance().isMiniWindow() && m_kind != CalendarListKind::AStock;
}

// Checked at each redraw, so signing in takes effect with the next one.
bool CalendarDayList::needsSignIn() const
{
    return (m_kind == CalendarListKind::Data || m_kind == CalendarListKind::Futures) &&
           !UserInfoMag::instance().isLoggedIn();
}

// Tells whether the manager can serve the day without a request. It speaks of the day as a whole:
// a held day may still give no rows.
bool CalendarDayList::isHeld(const QString& date) const
{
    switch (m_kind) {
    case CalendarListKind::Data: return CalendarDaMag::instance().isDateHasData(date);
    case CalendarListKind::Event: return CalendarEvMag::instance().isDateHasData(date);
    case CalendarListKind::Futures: return CalendarFuMag::instance().isDateHasData(date);
    // Takes no date: for A shares, holding data for one day counts as holding it for whatever day
    // is asked.
    case CalendarListKind::AStock: return CalendarAStockMag::instance().isDateHasData();
    case CalendarListKind::HKStock: return CalendarHKStockMag::instance().isDateHasData(date);
    case CalendarListKind::USStock: return CalendarUSStockMag::instance().isDateHasData(date);
    case CalendarListKind::Holiday: return false;
    }
    return false;
}

// Starts the request and returns nothing; the result is picked up by the arrival handler set in
// the constructor. Holidays do nothing here because the constructor sends their request itself.
void CalendarDayList::request(const QString& date)
{
    switch (m_kind) {
    case CalendarListKind::Data: CalendarDaMag::instance().reqRiliByDateBySocket(date); break;
    case CalendarListKind::Event: CalendarEvMag::instance().sendReqRiliEvBySocket(date); break;
    case CalendarListKind::Futures: CalendarFuMag::instance().reqFuturesByDateBySocket(date); break;
    case CalendarListKind::AStock: CalendarAStockMag::instance().reqAStockByDateBySocket(date); break;
    case CalendarListKind::HKStock: CalendarHKStockMag::instance().reqHKStockByDateBySocket(date); break;
    case CalendarListKind::USStock: CalendarUSStockMag::instance().reqUSStockByDateBySocket(date); break;
    case CalendarListKind::Holiday: break;
    }
}

// The single entry for a change of day. m_date is set before anything is looked up, since redraw
// reads the day from it, including when an earlier request is answered later.
void CalendarDayList::_getRequestDate(const QDateTime& day)
{
    const QString text = day.date().toString(QStringLiteral("yyyy-MM-dd"));
    if (m_report)
        m_report(text);
    m_date = text;
    if (isHeld(text)) {
        static const QHash<int, QString> held = {
            {int(CalendarListKind::Data), QStringLiteral("该日期已有数据，不重复请求: ")},
            {int(CalendarListKind::Futures), QStringLiteral("该日期已有期货数据，不重复请求: ")},
            {int(CalendarListKind::AStock), QStringLiteral("该日期已有A股数据，不重复请求: ")},
            {int(CalendarListKind::HKStock), QStringLiteral("该日期已有港股数据，不重复请求: ")},
            {int(CalendarListKind::USStock), QStringLiteral("该日期已有美股数据，不重复请求: ")}};
        // Events have no text in the table, so a held event day is not logged; they log on the
        // request branch instead.
        if (held.contains(int(m_kind)))
            logLine(held.value(int(m_kind)) + text);
        m_loading = false;
    } else {
        if (m_kind == CalendarListKind::Event)
            logLine(QStringLiteral("该日期没有数据，请求: ") + text);
        // Set before the request goes out. If the arrival post came during the call, setting the
        // flag afterwards would undo the handler's work and leave an empty day on the spinner.
        m_loading = true;
        request(text);
    }
    redraw();
}

// Rebuilds the whole view from the managers and can be called at any time. All four model lists
// are cleared and at most one is filled, and buildEntries and tapEntry rely on this when they pick
// their branch by which list is not empty.
void CalendarDayList::redraw()
{
    m_data.clear();
    m_events.clear();
    m_holidays.clear();
    m_astocks.clear();
    if (m_header)
        m_header->setVisible(!cards());
    if (needsSignIn()) {
        m_state = QStringLiteral("prompt");
        // Entries go together with the rows, so no row is left with an index into data that has
        // been cleared.
        m_entries.clear();
        m_list->clearRows();
        m_body->setCurrentWidget(m_prompt);
        return;
    }
    // The getters return an optional. A day the manager does not have becomes an empty list and
    // ends up on the status page.
    switch (m_kind) {
    case CalendarListKind::Data: m_data = CalendarDaMag::instance().getCalenDateModel(m_date).value_or(QList<CalendarDateModel>{}); break;
    case CalendarListKind::Futures: m_data = CalendarFuMag::instance().getFilteredFutures(m_date).value_or(QList<CalendarDateModel>{}); break;
    case CalendarListKind::HKStock: m_data = CalendarHKStockMag::instance().getFilteredHKStocks(m_date).value_or(QList<CalendarDateModel>{}); break;
    case CalendarListKind::USStock: m_data = CalendarUSStockMag::instance().getFilteredUSStocks(m_date).value_or(QList<CalendarDateModel>{}); break;
    case CalendarListKind::Event: m_events = CalendarEvMag::instance().getFilteredEvents(m_date).value_or(QList<CalendarEventModel>{}); break;
    case CalendarListKind::Holiday: m_holidays = CalendarHoMag::instance()._holidayList; break;
    case CalendarListKind::AStock: m_astocks = CalendarAStockMag::instance().getCalenAStockModel().value_or(QList<CalendarAStockModel>{}); break;
    }
    // Also puts the model list into group order, so it must run before heights are measured or
    // rows made.
    buildEntries();
    if (m_entries.isEmpty()) {
        m_state = m_loading ? QStringLiteral("spinner") : QStringLiteral("empty");
        auto* lay = m_status->layout();
        // takeAt hands over the layout item, and deleting that item does not delete its widget, so
        // both are deleted. Without this, old spinners and notices would pile up.
        while (QLayoutItem* it = lay->takeAt(0)) {
            delete it->widget();
            delete it;
        }
        lay->addWidget(LoadBottom::renderBottom(m_loading, m_status));
        m_list->clearRows();
        m_body->setCurrentWidget(m_status);
        return;
    }
    m_state = QStringLiteral("rows");
    // The keys start again at "r0" on each rebuild, so old rows must go first or they would stand
    // for entries that have changed.
    m_list->clearRows();
    // Before the first layout the viewport can be only a few pixels wide, and measuring against
    // that would wrap the texts into very tall rows. The fallback is the widget's width, but at
    // least 414. resizeEvent measures again once the real width is known.
    const int w = m_list->viewport()->width() > 50 ? m_list->viewport()->width() : std::max(width(), 414);
    QList<ListRow> rows;
    for (int i = 0; i < m_entries.size(); ++i)
        rows.append({QStringLiteral("r%1").arg(i), entryHeight(i, w)});
    m_list->insertRows(0, rows);
    // Recorded so that resizeEvent can tell whether the reserved heights still hold.
    m_builtWidth = w;
    m_cardsBuilt = cards();
    m_body->setCurrentWidget(m_list);
}

// Flattens the groups into a single list of bars and items. Two groups with two items and one item
// become bar, item 0, item 1, bar, item 2. The item number indexes the reordered model list, and
// bars carry -1.
void CalendarDayList::buildEntries()
{
    m_entries.clear();
    auto addItemsOf = [this](const QString& title, const QList<int>& idx, bool barred) {
        if (barred)
            m_entries.append({Entry::Bar, title, -1, false, false});
        // The first item of a group is the one that starts out with its time shown.
        for (int k = 0; k < idx.size(); ++k) {
            Entry e{Entry::Item, title, idx[k], k == 0, k == 0};
            m_entries.append(e);
        }
    };
    // The list takes the grouped order; each group gets its bar and rows.
    auto regroup = [&addItemsOf](auto& list, const auto& groups) {
        std::remove_reference_t<decltype(list)> ordered;
        for (const auto& g : groups) {
            QList<int> idx;
            for (const auto& item : g.items) {
                // The size before the append is the index the item is about to get. Swapping these
                // two steps would shift every row by one.
                idx << int(ordered.size());
                ordered << item;
            }
            addItemsOf(g.title, idx, true);
        }
        // The member list takes the grouped order the indices were made for; in its old order,
        // rows would show the wrong records.
        list = ordered;
    };
    if (!m_data.isEmpty()) {
        const QList<CalendarGroup> groups = CalendarDateModel::groupCalendarItems(m_data);
        // The grouped copies carry the records; the rows index into the grouped order.
        QList<CalendarDateModel> ordered;
        for (const CalendarGroup& g : groups) {
            // Only these two groups get a bar. Items of other groups follow directly, and their
            // title is kept in the entry without being drawn.
            const bool barred = g.title == QStringLiteral("半小时内公布") || g.title == QStringLiteral("以下未公布");
            if (barred)
                m_entries.append({Entry::Bar, g.title, -1, false, false});
            for (int k = 0; k < g.items.size(); ++k) {
                Entry e{Entry::Item, g.title, int(ordered.size()), k == 0, k == 0};
                // Among published items the time is repeated whenever the minute changes: 20:30,
                // 20:30, 21:00 shows, hides, shows. In the other groups only the first row shows
                // it. Seconds are ignored.
                if (k > 0 && g.title == QStringLiteral("已公布")) {
                    const QTime a = g.items[k].tdTime.time(), b = g.items[k - 1].tdTime.time();
                    e.showTime = a.hour() != b.hour() || a.minute() != b.minute();
                }
                ordered << g.items[k];
                m_entries.append(e);
            }
        }
        m_data = ordered;
    } else if (!m_events.isEmpty()) {
        regroup(m_events, CalendarEventModel::groupCalendarEventItems(m_events));
    } else if (!m_holidays.isEmpty()) {
        regroup(m_holidays, CalendarHolidayModel::groupCalendarEventItems(m_holidays));
    } else if (!m_astocks.isEmpty()) {
        regroup(m_astocks, CalendarAStockModel::groupCalendarAStockItems(m_astocks));
    }
}

// Returns the height reserved for an entry at the given width. Each branch adds up the margins and
// lines its paint method uses, so a change on one side needs the same change on the other.
int CalendarDayList::entryHeight(int entry, int width) const
{
    const Entry& e = m_entries[entry];
    if (e.type == Entry::Bar)
        return kBarH;
    const bool card = cards();
    switch (m_kind) {
    case CalendarListKind::Data:
    case CalendarListKind::Futures:
    case CalendarListKind::HKStock:
    case CalendarListKind::USStock: {
        if (!card)
            return kRowH;
        const CalendarDateModel& m = m_data[e.item];
        // Measured at the width paintDataCard gives the title: 32 for the side margins and 80 more
        // where a chip stands beside it. The limit of three lines matches too.
        const int titleH = paragraphHeight(m.strIndicatorName.value_or(QString()) + QStringLiteral("  ") + m.strUnit,
                                           FontTable::uiFont(16), width - 32 - (hasChip() ? 80 : 0), 3);
        // All parts except the title come to 89, so a title of 42 makes a card of 131.
        // paintDataCard subtracts the same parts to get the 42 back.
        return 12 + 24 + 8 + titleH + 8 + 24 + 12 + 1;
    }
    case CalendarListKind::Event: {
        const CalendarEventModel& ev = m_events[e.item];
        // The row layout takes off the fixed parts: the time column up to x 83, the flag with its
        // gaps, and the room for stars and reminder at the right.
        const int textW = card ? width - 32 : width - 83 - 34 - 24 - 180;
        const int h = paragraphHeight(ev.eventContent.value_or(QString()), FontTable::uiFont(16), textW, 10);
        // In the row layout a short text keeps the minimum height and a long one grows the row: 21
        // pixels of text give 59, and 63 give 88. The last pixel is the separator line.
        return card ? 12 + 24 + 8 + h + 12 + 1 : std::max(kRowH, h + 24) + 1;
    }
    case CalendarListKind::Holiday: {
        const CalendarHolidayModel& hd = m_holidays[e.item];
        const int noteW = card ? width - 32 : width - 16 - 34 - 300 - 24;
        // Card notes reserve 1.6 times the line spacing, rows the plain spacing.
        const int h = paragraphHeight(hd.strExchangeNote.value_or(QString()), FontTable::uiFont(16), noteW, 10, card ? 1.6 : 1.0);
        return card ? 12 + 26 + 8 + h + 12 + 1 : std::max(kRowH, h + 24) + 1;
    }
    // The extra pixel holds the separator; paintAStockRow leaves it out when it centres the time
    // and region.
    case CalendarListKind::AStock: return kRowH + 1;
    }
    return kRowH;
}

QString CalendarDayList::flagUrl(int entry) const
{
    // value() returns a copy, and a default entry for an index out of range; the const reference
    // keeps that copy alive to the end of the function.
    const Entry& e = m_entries.value(entry);
    if (e.type != Entry::Item)
        return QString();
    switch (m_kind) {
    case CalendarListKind::Data:
    case CalendarListKind::Futures:
    case CalendarListKind::HKStock:
    case CalendarListKind::USStock: return m_data[e.item].strFlagUrl.value_or(QStringLiteral(""));
    case CalendarListKind::Event: return m_events[e.item].flagUrl.value_or(QStringLiteral(""));
    case CalendarListKind::Holiday: return m_holidays[e.item].flagUrl.value_or(QStringLiteral(""));
    case CalendarListKind::AStock: return QString();
    }
    return QString();
}

// Places the flag relative to the row's own corner. Cards put it at the top left, ahead of the
// text at x 48 (16 + 24 + 8). The row layouts centre it vertically: a 14 pixel flag in a 59 pixel
// row starts at 29 - 7 = 22.
QRect CalendarDayList::flagRect(const QRect& row, int entry) const
{
    const bool card = cards();
    const bool big = card || m_kind == CalendarListKind::HKStock || m_kind == CalendarListKind::USStock;
    const QSize s = big ? QSize(24, 24) : QSize(22, 14);
    if (card)
        return QRect(QPoint(16, 12), s);
    switch (m_kind) {
    case CalendarListKind::Event: return QRect(QPoint(83 + 12, row.height() / 2 - s.height() / 2), s);
    case CalendarListKind::Holiday: return QRect(QPoint(16, row.height() / 2 - s.height() / 2), s);
    default: {
        const DayColumns c = dayColumns(m_kind, row);
        Q_UNUSED(entry);
        // Sits at the start of the title column. paintDataRow moves the title right by the flag's
        // width plus 8, so these sizes must agree with the ones there.
        return QRect(QPoint(c.title.x(), row.height() / 2 - s.height() / 2), s);
    }
    }
}

// Used both to place the button and to test taps. On cards it follows the time text: 16 margin, 24
// flag, 8 gap and 60 for the time put it at x 108.
QRect CalendarDayList::reminderRect(const QRect& row) const
{
    if (cards())
        return QRect(16 + 24 + 8 + 60, 12 + 2, 20, 20);
    const DayColumns c = dayColumns(m_kind, row);
    return QRect(c.remind.center().x() - 31, row.y(), 62, 57);
}

// Returns a new button owned by `parent`, or null when the kind has no reminder or the entry is
// not a valid item of m_data. The row must therefore handle null.
QWidget* CalendarDayList::makeReminderButton(int entry, QWidget* parent)
{
    const Entry& e = m_entries.value(entry);
    if (!hasReminder() || e.type != Entry::Item || e.item < 0 || e.item >= m_data.size())
        return nullptr;
    const QString icon = reminderIcon(m_data[e.item]);
    HoverableSvgIcon::Options o;
    o.size = QSize(14, 15);
    o.normalImage = SkinMgr::assetPath(QStringLiteral("assets/svg/lock01.svg"), QStringLiteral("assets/dark/dark_notice.svg"));
    o.hoverImage = QStringLiteral("assets/svg/lock02.svg");
    // The icon states are fixed when the button is made. After a reminder is changed, redraw makes
    // the rows anew and the buttons with them.
    o.isSelected = icon == QLatin1String("lock02");
    o.bIsDone = icon == QLatin1String("lock00");
    o.doneImage = SkinMgr::assetPath(QStringLiteral("assets/svg/lock00.svg"), QStringLiteral("assets/dark/dark_lock00.svg"));
    const int item = e.item;
    QPointer<CalendarDayList> self(this);
    // Captures the item number by value, since the entry is local to this function, and a guarded
    // pointer in case the list is gone when the tap arrives. openDataReminder checks the range
    // again.
    o.onTap = [self, item] {
        if (self)
            self->openDataReminder(item);
    };
    auto* button = new HoverableSvgIcon(o, parent);
    button->setObjectName(QStringLiteral("reminderButton"));
    return button;
}

QRect CalendarDayList::chipRect(const QRect& row) const
{
    if (cards())
        return QRect(row.width() - 16 - 68, 12 + 24 + 8, 68, 25);
    return dayColumns(m_kind, row).chip;
}

// A reminder needs an unpublished item with a valid time still ahead. Eight hours are added to
// tdTime before it is compared with the Beijing wall clock, so 12:30 in the model counts as 20:30.
// The comparison is strict: at 20:30 exactly it is too late.
bool CalendarDayList::reminderEnabled(const CalendarDateModel& m)
{
    return m.iPubState == CalendarPublicState::Unpublic && m.tdTime.isValid() && m.iPubTimeUnix.value_or(0) != 0 &&
           corekit::TimeZoneData::beijingWallNow() < m.tdTime.addSecs(8 * 3600);
}

QString CalendarDayList::reminderIcon(const CalendarDateModel& m) const
{
    // Checked first, so an item whose time has passed shows as done even if a reminder was once
    // set for it.
    if (!reminderEnabled(m))
        return QStringLiteral("lock00");
    QList<qint64> leads;
    const QString text = CalendarClockManager::_getInstance().getCalenderWarringTime(m.iDataId.value_or(0), leads,
                                                                                   CalendarReminderKind::Data);
    // An empty text means no reminder is stored for this id. The lead times are filled in by the
    // call but not needed here.
    return text.isEmpty() ? QStringLiteral("lock01") : QStringLiteral("lock02");
}

// Needs a usable time at least one full minute away. Whole-number division drops the remainder: 59
// seconds give 0 and fail, 60 give 1 and pass, and past times fail as well. Unlike
// reminderEnabled, it compares the event time with no shift.
bool CalendarDayList::eventRemindable(const CalendarEventModel& e)
{
    if (!e.hasTime || e.iTimeUnix == 0 || !e.eventTime.isValid())
        return false;
    return corekit::TimeZoneData::beijingWallNow().secsTo(e.eventTime) / 60 >= 1;
}

QString CalendarDayList::eventReminderText(const CalendarEventModel& e) const
{
    // The call wants a place for the lead times; only the text is used, and an empty one means no
    // reminder is set.
    QList<qint64> leads;
    return CalendarClockManager::_getInstance().getCalenderWarringTime(e.id.value_or(0), leads, CalendarReminderKind::Event);
}

void CalendarDayList::openDataReminder(int item)
{
    // Asks again whether a reminder is possible, because time has passed since the button was
    // drawn and the item may have come out or begun meanwhile.
    if (item < 0 || item >= m_data.size() || !reminderEnabled(m_data[item]))
        return;
    // A copy, so that building the panel's input does not depend on m_data, which each redraw
    // replaces.
    const CalendarDateModel m = m_data[item];
    QList<qint64> leads;
    (void)CalendarClockManager::_getInstance().getCalenderWarringTime(m.iDataId.value_or(0), leads, CalendarReminderKind::Data);
    CalendarAlarmPanel::Input in;
    in.iId = m.iDataId.value_or(0);
    in.iPubTime = m.iPubTimeUnix.value_or(0);
    // A stored reminder opens with its first lead time; without one the model's own iClock is the
    // starting value.
    in.iAheadTime = leads.isEmpty() ? m.iClock : leads.first();
    in.strMsg = m.strIndicatorName.value_or(QString());
    in.strKey = m_date;
    in.kind = CalendarReminderKind::Data;
    in.dateModel = m;
    QPointer<CalendarDayList> self(this);
    // The panel reports back after a change, and the redraw remakes the reminder buttons with
    // their new state. The guarded pointer covers a list that has been closed in between.
    in.onChanged = [self](qint64) {
        if (self)
            self->redraw();
    };
    CommonPopupPanel::Options o;
    o.title = QStringLiteral("添加提醒");
    o.fWidth = 414;
    CommonPopupPanel::push(this, new CalendarAlarmPanel(in), o);
}

// Takes the same steps as openDataReminder on the event list, with eventRemindable as the gate.
// Lookup and panel must both get the Event kind.
void CalendarDayList::openEventReminder(int item)
{
    if (item < 0 || item >= m_events.size() || !eventRemindable(m_events[item]))
        return;
    const CalendarEventModel ev = m_events[item];
    QList<qint64> leads;
    (void)CalendarClockManager::_getInstance().getCalenderWarringTime(ev.id.value_or(0), leads, CalendarReminderKind::Event);
    CalendarAlarmPanel::Input in;
    in.iId = ev.id.value_or(0);
    in.iPubTime = ev.iTimeUnix;
    in.iAheadTime = leads.isEmpty() ? ev.iClock : leads.first();
    in.strMsg = ev.eventContent.value_or(QString());
    in.strKey = m_date;
    in.kind = CalendarReminderKind::Event;
    QPointer<CalendarDayList> self(this);
    in.onChanged = [self](qint64) {
        if (self)
            self->redraw();
    };
    CommonPopupPanel::Options o;
    o.title = QStringLiteral("添加提醒");
    CommonPopupPanel::push(this, new CalendarAlarmPanel(in), o);
}

void CalendarDayList::openVarietyPopup() { CalendarABView::pop(this); }

void CalendarDayList::tapEntry(int entry, QPoint pos)
{
    const Entry& e = m_entries.value(entry);
    if (e.type != Entry::Item)
        return;
    // Rebuilds the row's rectangle at the origin because the tap position is relative to the row.
    // This relies on rows spanning the full viewport width.
    const QRect row(0, 0, m_list->viewport()->width(), entryHeight(entry, m_list->viewport()->width()));
    if (!m_data.isEmpty()) {
        if (hasReminder() && reminderRect(row).contains(pos))
            return openDataReminder(e.item);
        // Only an explicit 0 blocks the popup; a missing value or any other number lets the tap
        // through.
        if (hasChip() && chipRect(row).contains(pos) && !(m_data[e.item].iShowAffect && *m_data[e.item].iShowAffect == 0))
            return openVarietyPopup();
    } else if (!m_events.isEmpty()) {
        // The event reminder is painted, not a widget, so its tap area is set here: the right end
        // of the top line on cards, and a 100 pixel strip over the full height in rows.
        // openEventReminder drops taps on events that can no longer be reminded of.
        const QRect btn = cards() ? QRect(row.width() - 16 - 80, 12, 80, 24) : QRect(row.width() - 16 - 100, 0, 100, row.height());
        if (btn.contains(pos))
            openEventReminder(e.item);
    }
}

void CalendarDayList::paintEntry(QPainter& p, const QRect& r, int entry, bool hovered) const
{
    // The ground is filled before the index is checked, so a row whose entry no longer exists
    // comes out blank instead of reading past the list.
    p.fillRect(r, SkinMgr::surface());
    if (entry < 0 || entry >= m_entries.size())
        return;
    const Entry& e = m_entries[entry];
    if (e.type == Entry::Bar) {
        // Recognised by the same title text buildEntries compares with; if that text changes, both
        // places must follow.
        const bool soon = e.title == QStringLiteral("半小时内公布");
        const bool astock = m_kind == CalendarListKind::AStock;
        p.fillRect(r, soon ? SkinMgr::primaryLight() : astock ? SkinMgr::surfaceLight() : SkinMgr::background());
        p.setFont(FontTable::uiFont(14, 700));
        p.setPen(soon ? QColor(0xFF5073CC) : astock ? mainText() : SkinMgr::onBackgroundHigh());
        p.drawText(r.adjusted(16, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter, e.title);
        return;
    }
    switch (m_kind) {
    case CalendarListKind::Data:
    case CalendarListKind::Futures:
    case CalendarListKind::HKStock:
    case CalendarListKind::USStock:
        cards() ? paintDataCard(p, r, e, hovered) : paintDataRow(p, r, e, hovered);
        break;
    case CalendarListKind::Event: paintEventRow(p, r, e); break;
    case CalendarListKind::Holiday: paintHolidayRow(p, r, e); break;
    case CalendarListKind::AStock: paintAStockRow(p, r, e); break;
    }
}

namespace {

QString dataTimeText(CalendarListKind kind, const CalendarDateModel& m)
{
    // US stock rows prefer the status text and fall back to the shown time when it is empty.
    if (kind == CalendarListKind::USStock && !m.strTimeStatus.isEmpty())
        return m.strTimeStatus;
    return m.strShowTime;
}

QFont dataTimeFont(CalendarListKind kind, const CalendarDateModel& m)
{
    // Texts with words get 13 instead of 15, so that they fit the narrow time column.
    const int size = isPlainTimeText(m.strShowTime) ? 13 : 15;
    return kind == CalendarListKind::USStock ? FontTable::uiFont(size, 600) : FontTable::digitFont(size, 600);
}

} // namespace

void CalendarDayList::paintDataRow(QPainter& p, const QRect& r, const Entry& e, bool hovered) const
{
    const CalendarDateModel& m = m_data[e.item];
    const DayColumns c = dayColumns(m_kind, r);
    // The line above a row starts at the left edge only when the row shows its time. Otherwise it
    // starts after the time column, so rows sharing a time look like one merged cell.
    p.fillRect(QRect(e.showTime ? r.x() : r.x() + kTimeW, r.y(), r.width(), 1), SkinMgr::surfaceLight());
    p.fillRect(QRect(c.time.right(), r.y(), 1, r.height()), SkinMgr::surfaceLight());
    if (e.showTime) {
        p.setFont(dataTimeFont(m_kind, m));
        p.setPen(SkinMgr::onSurfaceLow());
        p.drawText(c.time, Qt::AlignCenter, dataTimeText(m_kind, m));
    }
    // Three stars or more turn the title and the values to the important colour.
    const bool strong = m.iStarNum >= 3;
    // Matches the widths flagRect uses in the row layout, so the title starts 8 pixels after the
    // flag.
    const int flagW = (m_kind == CalendarListKind::HKStock || m_kind == CalendarListKind::USStock) ? 24 : 22;
    paintTitle(p, c.title.adjusted(flagW + 8, 4, 0, -4), m.strIndicatorName.value_or(QString()), m.strUnit, strong, 2);
    IconStar::paintRow(p, QPoint(c.stars.x(), c.stars.center().y() - 6), int(m.iStarNum));
    p.setFont(FontTable::digitFont(16));
    const QColor low = strong ? SkinMgr::important() : SkinMgr::onSurfaceLow();
    p.setPen(low);
    p.drawText(c.prev, Qt::AlignRight | Qt::AlignVCenter, orDashes(m.strPer));
    p.drawText(c.cons, Qt::AlignRight | Qt::AlignVCenter, orDashes(m.strConsensus));
    p.setPen(strong ? SkinMgr::important() : mainText());
    p.drawText(c.actual, Qt::AlignRight | Qt::AlignVCenter, orDashes(m.strPub));
    if (hasChip())
        paintChip(p, c.chip, m);
    // The reminder button is a widget of the row (makeReminderButton).
    Q_UNUSED(hovered);
}

// Works downward with y: time and stars, then title and chip, then the three values. The flag and
// the reminder button are child widgets, so their places are left free here.
void CalendarDayList::paintDataCard(QPainter& p, const QRect& r, const Entry& e, bool hovered) const
{
    const CalendarDateModel& m = m_data[e.item];
    int y = r.y() + 12;
    p.setFont(dataTimeFont(m_kind, m));
    p.setPen(SkinMgr::onSurfaceLow());
    p.drawText(QRect(16 + 24 + 8, y, 60, 24), Qt::AlignLeft | Qt::AlignVCenter, dataTimeText(m_kind, m));
    Q_UNUSED(hovered);
    IconStar::paintRow(p, QPoint(r.width() - 16 - 64, y + 6), int(m.iStarNum));
    y += 24 + 8;
    // The reverse of the sum in entryHeight: a card of 131 less 44 above and 45 below leaves 42
    // for the title.
    const int titleH = r.height() - (12 + 24 + 8) - (8 + 24 + 12 + 1);
    paintTitle(p, QRect(16, y, r.width() - 32 - (hasChip() ? 80 : 0), titleH), m.strIndicatorName.value_or(QString()),
               m.strUnit, m.iStarNum >= 3, 3);
    if (hasChip())
        paintChip(p, QRect(r.width() - 16 - 68, y, 68, std::max(25, titleH)), m);
    y += titleH + 8;
    // At width 414 the inner 382 gives cells of 127 that start at 16, 143 and 270.
    const int third = (r.width() - 32) / 3;
    const QList<std::tuple<QString, QString, Qt::Alignment, QColor>> parts = {
        {QStringLiteral("前值 "), orDashes(m.strPer), Qt::AlignLeft, SkinMgr::onSurfaceLow()},
        {QStringLiteral("预期 "), orDashes(m.strConsensus), Qt::AlignLeft, SkinMgr::onSurfaceLow()},
        {QStringLiteral("公布 "), orDashes(m.strPub), Qt::AlignRight, mainText()}};
    for (int i = 0; i < 3; ++i) {
        const auto& [label, value, align, colour] = parts[i];
        const QRect cell(16 + i * third, y, third, 24);
        QFont lf = FontTable::uiFont(14), vf = FontTable::digitFont(16, 600);
        const int lw = QFontMetrics(lf).horizontalAdvance(label), vw = QFontMetrics(vf).horizontalAdvance(value);
        // Label and value move as a pair. For the right-aligned cell their joint width is taken
        // off the right edge, so the value ends there and the label still stands directly before
        // it.
        const int x = align == Qt::AlignRight ? cell.right() - lw - vw : cell.x();
        p.setFont(lf);
        p.setPen(SkinMgr::onSurfaceLow());
        p.drawText(QRect(x, y, lw, 24), Qt::AlignLeft | Qt::AlignVCenter, label);
        p.setFont(vf);
        p.setPen(colour);
        // Two spare pixels keep the last glyph from being clipped when it draws slightly wider
        // than its advance.
        p.drawText(QRect(x + lw, y, vw + 2, 24), Qt::AlignLeft | Qt::AlignVCenter, value);
    }
    p.fillRect(QRect(r.x(), r.bottom(), r.width(), 1), SkinMgr::surfaceLight());
}

void CalendarDayList::paintEventRow(QPainter& p, const QRect& r, const Entry& e) const
{
    const CalendarEventModel& ev = m_events[e.item];
    const bool strong = ev.star.value_or(0) >= 3;
    const bool card = cards();
    const QString time = ev.strShowTime;
    // The stars and the reminder button at the right.
    auto starsAndButton = [&](int right, int midY) {
        // x moves left from the right edge as each part is placed. With right at 398 and a label
        // 24 wide, the label starts at 374, the icon at 358 and the stars at 285.
        int x = right;
        // Without a reminder this whole block takes no room, and the stars move up to the right
        // edge.
        if (eventRemindable(ev)) {
            const QString rem = eventReminderText(ev);
            // A set reminder shows its own text in the primary colour; otherwise the label is the
            // plain offer to add one.
            const QString label = rem.isEmpty() ? QStringLiteral("提醒") : rem;
            p.setFont(FontTable::uiFont(12));
            const int tw = p.fontMetrics().horizontalAdvance(label);
            x -= tw;
            p.setPen(rem.isEmpty() ? QColor(0xFFA1A4B3) : SkinMgr::primary());
            p.drawText(QRect(x, midY - 10, tw, 20), Qt::AlignCenter, label);
            x -= 16;
            p.drawImage(QRectF(x, midY - 7, 14, 15), QImage(QStringLiteral(":/assets/image/remLock01.png")));
            x -= 8;
        }
        // Five stars of size 12 at a step of 13, the spacing paintStars uses.
        x -= 5 * 13;
        paintStars(p, QPoint(x, midY - 6), int(ev.star.value_or(0)), 12, strong ? std::optional<QColor>(SkinMgr::important()) : std::nullopt);
    };
    if (card) {
        p.setFont(FontTable::digitFont(15));
        p.setPen(SkinMgr::onSurfaceLow());
        p.drawText(QRect(16 + 24 + 8, r.y() + 12, 80, 24), Qt::AlignLeft | Qt::AlignVCenter, time);
        starsAndButton(r.width() - 16, r.y() + 24);
        // The 44 is the top part from entryHeight (12 + 24 + 8), and the 13 is the bottom margin
        // plus the separator line.
        paintParagraph(p, QRect(16, r.y() + 44, r.width() - 32, r.height() - 44 - 13), ev.eventContent.value_or(QString()),
                       FontTable::uiFont(16), strong ? SkinMgr::important() : mainText());
        p.fillRect(QRect(r.x(), r.bottom(), r.width(), 1), SkinMgr::surfaceLight());
        return;
    }
    p.setFont(FontTable::digitFont(15));
    p.setPen(SkinMgr::onSurfaceLow());
    p.drawText(QRect(12, r.y(), kTimeW, r.height()), Qt::AlignCenter, time);
    p.fillRect(QRect(83, r.y(), 1, r.height()), SkinMgr::surfaceLight());
    // Follows the line at 83, the flag at 95 with its width of 22, and a gap of 12, so the text
    // starts at 129. The flag's place comes from flagRect.
    const int textX = 83 + 12 + 22 + 12;
    paintParagraph(p, QRect(textX, r.y() + 12, r.width() - textX - 200, r.height() - 25), ev.eventContent.value_or(QString()),
                   FontTable::uiFont(16), strong ? SkinMgr::important() : mainText());
    starsAndButton(r.width() - 16, r.center().y());
    p.fillRect(QRect(r.x(), r.bottom(), r.width(), 1), SkinMgr::surfaceLight());
}

void CalendarDayList::paintHolidayRow(QPainter& p, const QRect& r, const Entry& e) const
{
    const CalendarHolidayModel& h = m_holidays[e.item];
    QColor strongText = SkinMgr::onSurfaceHigh();
    strongText.setAlphaF(0.8f);
    if (cards()) {
        paintParagraph(p, QRect(16 + 24 + 8, r.y() + 12, 300, 26), h.strCountryName.value_or(QString()), FontTable::uiFont(16),
                       SkinMgr::onSurfaceLow());
        // The note starts at 46, not 44 as on event cards, because the country name's line is 26
        // high here. entryHeight reserves the same 26.
        paintParagraph(p, QRect(16, r.y() + 46, r.width() - 32, r.height() - 46 - 13), h.strExchangeNote.value_or(QString()),
                       FontTable::uiFont(16), strongText);
        p.fillRect(QRect(r.x(), r.bottom(), r.width(), 1), SkinMgr::surfaceLight());
        return;
    }
    paintParagraph(p, QRect(16 + 22 + 12, r.y() + 12, 300, r.height() - 25), h.strCountryName.value_or(QString()),
                   FontTable::uiFont(16), SkinMgr::onSurfaceLow());
    // The country name has a fixed width of 300, so the notes of all rows start at x 350 whatever
    // the name's length.
    const int noteX = 16 + 22 + 12 + 300;
    paintParagraph(p, QRect(noteX, r.y() + 12, r.width() - noteX - 16, r.height() - 25), h.strExchangeNote.value_or(QString()),
                   FontTable::uiFont(16), strongText);
    p.fillRect(QRect(r.x(), r.bottom(), r.width(), 1), SkinMgr::surfaceLight());
}

void CalendarDayList::paintAStockRow(QPainter& p, const QRect& r, const Entry& e) const
{
    const CalendarAStockModel& a = m_astocks[e.item];
    const int n = int(a.star.value_or(0));
    QString time = a.strTime();
    // The field can hold different JSON types, and get<std::string>() throws on anything but a
    // string, so the type is checked first. A status of "待定" replaces the time.
    if (a.timeStatus && a.timeStatus->is_string() && QString::fromStdString(a.timeStatus->get<std::string>()).trimmed() == QStringLiteral("待定"))
        time = QStringLiteral("待定");
    p.setFont(FontTable::uiFont(14));
    p.setPen(SkinMgr::onSurfaceLow());
    p.drawText(QRect(16, r.y(), 50, r.height() - 1), Qt::AlignLeft | Qt::AlignVCenter, time);
    p.setPen(mainText());
    p.drawText(QRect(16 + 50, r.y(), 80, r.height() - 1), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(a.strRegion(), Qt::ElideRight, 76));
    // Stars of size 16 at a step of 17 run from x 146 to 230, which leaves a gap before the event
    // text at 246.
    paintStars(p, QPoint(16 + 130, r.center().y() - 8), n, 16, n >= 3 ? QColor(0xFFF44336) : QColor(0xFFFFC107));
    paintParagraph(p, QRect(16 + 130 + 100, r.y() + 4, r.width() - 16 - 230 - 16, r.height() - 9), a.event.value_or(QString()),
                   FontTable::uiFont(16), n >= 3 ? SkinMgr::important() : mainText());
    p.fillRect(QRect(r.x(), r.bottom(), r.width(), 1), SkinMgr::surfaceLight());
}

void CalendarDayList::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Row heights follow the width (wrapped texts) and the layout (cards or rows).
    const int w = m_list->viewport()->width();
    // Only the rows page has measured heights, so the other pages need no rebuild. The limit of 50
    // is the one redraw uses for a viewport that is not laid out yet, and comparing with the built
    // width skips resizes that change only the height.
    if (m_state == QLatin1String("rows") && ((w > 50 && w != m_builtWidth) || m_cardsBuilt != cards()))
        redraw();
}

// Fills the ground behind the children. The line at x 83 repeats the one paintEventRow draws in
// each row, so the two must move together.
void CalendarDayList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), SkinMgr::surface());
    // The event table's line between times and flags stays put while the list scrolls.
    if (m_kind == CalendarListKind::Event && !cards() && m_state == QLatin1String("rows"))
        p.fillRect(QRect(83, 36, 1, height() - 36), SkinMgr::surfaceLight());
}

} // namespace app
