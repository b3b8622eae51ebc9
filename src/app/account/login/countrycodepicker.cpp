/*
 * Shows a searchable list of countries on a card and hands the tapped entry to a callback. The
 * list is requested at the end of construction; until it arrives a spinner shows and typed text
 * just waits in the field. After that, each edit filters the full list into the shown one and
 * builds new row widgets. A stack of three pages carries the visible state, and its indices follow
 * the order in which the pages are added. The card does not close itself: a choice and a tap on
 * the close button are both only reported to the owner.
 */
#include "app/account/login/countrycodepicker.h"

#include "uikit/boxstyle.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/widgets/hoverwidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace app {
namespace {

// A turning arc while the list loads.
class PickerSpinner : public QWidget {
public:
    explicit PickerSpinner(QWidget* parent) : QWidget(parent), m_turn(new QVariantAnimation(this))
    {
        // The value runs from 0 to 360 degrees in 900 ms; since both ends look the same, the loop
        // has no visible jump.
        m_turn->setStartValue(0.0);
        m_turn->setEndValue(360.0);
        m_turn->setDuration(900);
        // A count of -1 repeats until stop() is called.
        m_turn->setLoopCount(-1);
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

protected:
    // The animation runs only while the spinner is visible, so a page hidden by the stack causes
    // no repaints.
    void showEvent(QShowEvent*) override { m_turn->start(); }
    void hideEvent(QHideEvent*) override { m_turn->stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(width() / 2.0 - 14, height() / 2.0 - 14, 28, 28);
        p.setPen(QPen(SkinMgr::outLine(), 3));
        p.drawEllipse(r);
        p.setPen(QPen(SkinMgr::primary(), 3, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree, counter-clockwise, so the negated value turns
        // the arc clockwise. At 90 the arc starts at -1440 and spans 1440, a quarter of the ring.
        p.drawArc(r, int(-m_turn->currentValue().toDouble() * 16), 90 * 16);
    }

private:
    QVariantAnimation* m_turn;
};

// One country: the name over "+86 (CN)", the hover fill and the check mark.
class CountryRow : public HoverWidget {
public:
    CountryRow(CountryCode entry, bool marked, std::function<void()> onTap, QWidget* parent)
        : HoverWidget(parent), m_entry(std::move(entry)), m_marked(marked)
    {
        setFixedHeight(56);
        takeTaps(std::move(onTap));
        // rowWidgets recognises a row by this property, so it must be set on each row.
        setProperty("countryCode", m_entry.code);
        setProperty("marked", m_marked);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_hovered)
            paintBox(p, QRectF(rect()).adjusted(8, 2, -8, -2), boxlooks::hoverFill);
        p.setFont(FontTable::uiFont(14, 500));
        p.setPen(SkinMgr::onSurface());
        p.drawText(QRect(20, 8, width() - 80, 22), Qt::AlignLeft | Qt::AlignVCenter, m_entry.name);
        p.setFont(FontTable::uiFont(12, 400));
        p.setPen(SkinMgr::onSurfaceLow());
        p.drawText(QRect(20, 30, width() - 80, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   m_entry.dialCode + QStringLiteral(" (") + m_entry.code + QLatin1Char(')'));
        if (m_marked) {
            // The check mark, drawn: no picture is needed for two strokes.
            p.setPen(QPen(SkinMgr::primary(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // In a row 400 wide and 56 high the centre is (364, 28). The mark then runs from x 357
            // to 372, clear of the text, whose rectangle ends at 340.
            const qreal cx = width() - 36, cy = height() / 2.0;
            const QPointF pts[] = {{cx - 7, cy}, {cx - 2, cy + 5}, {cx + 8, cy - 6}};
            p.drawPolyline(pts, 3);
        }
    }

private:
    CountryCode m_entry;
    bool m_marked;
};

QLabel* pickerLabel(const QString& text, int size, int weight, const QColor& colour, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(FontTable::uiFont(size, weight));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    return l;
}

} // namespace

// The current choice comes in as a dialling code, not as a country, so several rows can match it.
CountryCodePicker::CountryCodePicker(QString currentDialCode, std::function<void(const CountryCode&)> onSelect,
                                     std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), m_current(std::move(currentDialCode)), m_onSelect(std::move(onSelect)), m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("CountryCodePicker"));
    setFixedSize(400, 500);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 16, 0, 12);
    col->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 16, 0);
    header->addWidget(pickerLabel(QStringLiteral("选择国家/地区"), 16, 600, SkinMgr::onSurface(), this));
    header->addStretch(1);
    auto* icon = new TintedSvgIcon(SkinMgr::assetPath(QStringLiteral("assets/svg/svg_close.svg"), QStringLiteral("assets/dark/dark_close.svg")),
                                   QColor(), QSize(20, 20));
    HoverLightContainer::Options o;
    o.padding = {2, 2, 2, 2};
    o.onTap = [this] { tapClose(); };
    auto* close = new HoverLightContainer(icon, o, this);
    close->setObjectName(QStringLiteral("pickerClose"));
    header->addWidget(close);
    col->addLayout(header);

    auto* searchBox = new QWidget(this);
    // paintEvent finds the box by this name to draw its background; with another name the field
    // would have none.
    searchBox->setObjectName(QStringLiteral("searchBox"));
    searchBox->setFixedHeight(36);
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(12, 0, 12, 0);
    searchRow->setSpacing(8);
    auto* glass = new TintedSvgIcon(SkinMgr::assetPath(QStringLiteral("assets/svg/search.svg"), QStringLiteral("assets/dark/dark_search.svg")),
                                    SkinMgr::onSurfaceLow(), QSize(16, 16), searchBox);
    glass->setFixedSize(16, 16);
    m_search = new QLineEdit(searchBox);
    m_search->setFrame(false);
    m_search->setFont(FontTable::uiFont(14, 400));
    m_search->setPlaceholderText(QStringLiteral("搜索国家/地区名称或代码"));
    QPalette pal = m_search->palette();
    // The field is transparent so that the rounded box painted by the card shows through.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, SkinMgr::onSurface());
    pal.setColor(QPalette::PlaceholderText, SkinMgr::onSurfaceLow());
    m_search->setPalette(pal);
    searchRow->addWidget(glass);
    searchRow->addWidget(m_search, 1);
    auto* searchWrap = new QHBoxLayout;
    searchWrap->setContentsMargins(20, 0, 20, 0);
    searchWrap->addWidget(searchBox);
    col->addLayout(searchWrap);
    connect(m_search, &QLineEdit::textChanged, this, [this] { applyFilter(); });

    // The order of the addWidget calls fixes the indices: 0 spinner, 1 empty text, 2 list.
    // loadCountryCodes, rebuildList and shownView rely on them.
    m_views = new QStackedWidget(this);
    m_views->addWidget(new PickerSpinner(m_views));
    auto* empty = pickerLabel(QStringLiteral("未找到匹配的国家/地区"), 14, 400, SkinMgr::onSurface(), m_views);
    empty->setAlignment(Qt::AlignCenter);
    empty->setObjectName(QStringLiteral("emptyText"));
    m_views->addWidget(empty);
    m_scroll = new QScrollArea(m_views);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so rows fill the card without horizontal
    // scrolling.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_views->addWidget(m_scroll);
    col->addWidget(m_views, 1);

    // Comes last, because the load and its answer use m_views, m_search and m_scroll.
    loadCountryCodes();
}

void CountryCodePicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBox(p, QRectF(rect()), BoxStyle{.fill = SkinRole::popUpColor, .radii = allCorners(8)});
    // The box's geometry is relative to its parent, so it is mapped to the card's coordinates
    // before painting.
    if (QWidget* box = findChild<QWidget*>(QStringLiteral("searchBox")))
        paintBox(p, QRectF(box->geometry().translated(box->parentWidget()->mapTo(this, QPoint(0, 0)))),
                 BoxStyle{.fill = SkinRole::onInputLow, .radii = allCorners(4)});
}

// Presses on the card stay here, so the overlay behind does not take them for outside taps.
void CountryCodePicker::mousePressEvent(QMouseEvent* e) { e->accept(); }

// Tells the owner and does nothing else. The test is needed because calling an empty std::function
// throws.
void CountryCodePicker::tapClose()
{
    if (m_onClose)
        m_onClose();
}

void CountryCodePicker::loadCountryCodes()
{
    // While this is set, applyFilter returns early. Otherwise typing during the load would filter
    // an empty list and show the text for no match.
    m_loading = true;
    m_views->setCurrentIndex(0);
    CountryCodeService::instance().getCountryCodes(this, [this](const QList<CountryCode>& list) {
        m_all = list;
        m_loading = false;
        // The index points into m_all, so it must be dropped when the list is replaced. It stays
        // empty if no entry has the current dialling code.
        m_currentIndex.reset();
        for (int i = 0; i < m_all.size(); ++i) {
            if (m_all[i].dialCode == m_current) {
                m_currentIndex = i;
                break;
            }
        }
        // What was typed while the list loaded applies to the list that arrived.
        applyFilter();
    });
}

// Matches any part of the name, dialling code or letter code. For example "86" finds both "+86"
// and "+886", and "cn" finds the code CN. The text is used as typed, spaces included.
QList<CountryCode> CountryCodePicker::filterCountries(const QList<CountryCode>& all, const QString& search)
{
    // An empty text would match every entry anyway; returning the list shares its data instead of
    // building a new one.
    if (search.isEmpty())
        return all;
    QList<CountryCode> out;
    for (const CountryCode& c : all) {
        if (c.name.contains(search, Qt::CaseInsensitive) || c.dialCode.contains(search, Qt::CaseSensitive)
            || c.code.contains(search, Qt::CaseInsensitive))
            out << c;
    }
    return out;
}

void CountryCodePicker::applyFilter()
{
    if (m_loading)
        return;
    m_shown = filterCountries(m_all, m_search->text());
    rebuildList();
}

// Compares dialling codes rather than positions, so with "+1" current both the United States and
// Canada are marked. Before the list arrives there is no index and nothing is marked.
bool CountryCodePicker::isMarked(const CountryCode& entry) const
{
    return m_currentIndex && entry.dialCode == m_all[*m_currentIndex].dialCode;
}

void CountryCodePicker::rebuildList()
{
    // The rows built last stay in the scroll area, hidden behind the empty page, until a later
    // filter finds something.
    if (m_shown.isEmpty()) {
        m_views->setCurrentIndex(1);
        return;
    }
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // The tap handler captures the entry by value, because c refers into m_shown, which the next
    // filter replaces.
    for (const CountryCode& c : std::as_const(m_shown))
        rows->addWidget(new CountryRow(c, isMarked(c), [this, c] { onCountrySelected(c); }, content));
    // Takes up the spare height, so that a short result stays at the top; two rows use just 112
    // pixels.
    rows->addStretch(1);
    // takeWidget gives up ownership, so the old rows are deleted here. On the first run it returns
    // null, which delete ignores.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    // setWidget turns the fill on; the rows sit on the card.
    content->setAutoFillBackground(false);
    m_views->setCurrentIndex(2);
}

QString CountryCodePicker::shownView() const
{
    switch (m_views->currentIndex()) {
    case 0: return QStringLiteral("spinner");
    case 1: return QStringLiteral("empty");
    default: return QStringLiteral("list");
    }
}

// The content's children include its layout, so the cast and the property pick out the rows. They
// come in creation order, which is the shown order; before the first list there is no content and
// the result is empty.
QList<QWidget*> CountryCodePicker::rowWidgets() const
{
    QList<QWidget*> out;
    if (QWidget* content = m_scroll->widget())
        for (QObject* o : content->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && w->property("countryCode").isValid())
                out << w;
    return out;
}

void CountryCodePicker::onCountrySelected(const CountryCode& entry)
{
    // The phone field closes the picker when it takes the choice.
    if (m_onSelect)
        m_onSelect(entry);
}

} // namespace app
