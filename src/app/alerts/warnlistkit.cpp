/*
 * Turns alert records into row texts and symbols, and shows them as a scrolling list grouped by
 * symbol code. Callers build groups of rows and pass them to showGroups, which updates an existing
 * list in place or replaces whatever widget stood there. The list keeps its widgets by code and
 * reuses them by position, so a refresh touches just what differs. Each row paints its own text,
 * tag and pencil, and swaps the painted pencil for a real widget once the pointer enters.
 */
#include "app/alerts/warnlistkit.h"

#include "app/alerts/assetheaderwidget.h"

#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/widgets/hoverwidgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QStringList>

namespace app {

QString warnlist::priceRowText(const STWarn& warn, int decimals)
{
    const QString upper = QString::number(warnUnscale(warn.warnMore), 'f', decimals);
    const QString lower = QString::number(warnUnscale(warn.warnLess), 'f', decimals);
    // The bound tests come after the formatting but decide which number is shown, so the
    // placeholder of a missing upper bound does not reach the text.
    if (!warnHasUpperBound(warn.warnMore))
        return QStringLiteral("价格小于 ") + lower;
    if (!warnHasLowerBound(warn.warnLess))
        return QStringLiteral("价格大于 ") + upper;
    return QStringLiteral("价格上限达到 ") + upper + QStringLiteral("，或下限达到 ") + lower;
}

MarketCategoryMo warnlist::symbolFromCode(const QString& fullCode)
{
    const qsizetype first = fullCode.indexOf(QLatin1Char('.'));
    const qsizetype last = fullCode.lastIndexOf(QLatin1Char('.'));
    const QString head = first < 0 ? fullCode : fullCode.left(first);
    // "AB.C.XY" gives name and code "AB" and exchange "XY"; "AB" alone gives an empty exchange.
    // The middle part is dropped.
    MarketCategoryMo s({head, head, last < 0 ? QString() : fullCode.mid(last + 1)});
    s.decimal = 2;
    return s;
}

QString warnlist::indicatorName(const STIndexWarn& warn)
{
    const auto type = warn.indexType();
    // A type number outside the known indicators still gets a row text, with the raw number in it.
    if (!type)
        return QStringLiteral("未知指标(%1)").arg(warn.iIndexType);
    const QString name = indextype::displayName(*type);
    if (warn.vtSetting.isEmpty())
        return name + QStringLiteral("指标");
    QStringList parts;
    for (qint32 v : warn.vtSetting)
        parts << QString::number(v);
    return name + QStringLiteral("指标(") + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

QWidget* warnlist::emptyText(QWidget* parent)
{
    auto* l = new QLabel(QStringLiteral("您尚未设置预警哦"), parent);
    l->setObjectName(QStringLiteral("warnListEmpty"));
    l->setAlignment(Qt::AlignCenter);
    l->setFont(FontTable::uiFont(14));
    l->setMinimumHeight(160);
    SkinMgr::follow(l, [l] {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, SkinMgr::onSurfaceLow());
        l->setPalette(pal);
    });
    return l;
}

QString warnlist::editIconPath()
{
    return SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_modify_icon.svg") : QStringLiteral("assets/svg/modify_icon.svg");
}

namespace {

// The pencil of the skin in use, from the icon cache (rasterised once per size and ratio).
class EditGlyph : public QWidget {
public:
    explicit EditGlyph(QWidget* parent = nullptr) : QWidget(parent)
    {
        setFixedSize(16, 16);
        // The mouse must reach the hover container around the glyph, which handles the tap and the
        // tooltip.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The path is asked for at each paint, so a repaint after a skin change picks up the other
        // pencil.
        SvgIcon::paint(p, warnlist::editIconPath(), QRectF(rect()));
    }
};

// Measuring and painting share this one font, built on first use; with different fonts the tag
// would not sit right behind the text.
const QFont& rowFont()
{
    static const QFont f = FontTable::uiFont(14);
    return f;
}

const QFont& tagFont()
{
    static const QFont f = FontTable::uiFont(11);
    return f;
}

constexpr QMargins kRowMargins(16, 6, 12, 6);
constexpr int kRowSpacing = 8;

} // namespace

QWidget* warnlist::editIcon(std::function<void()> onTap, QWidget* parent)
{
    auto* glyph = new EditGlyph;
    HoverLightContainer::Options o;
    // 4 px on each side of the 16 px glyph make the 24 px of kEditIconBox; the row's geometry
    // relies on the two agreeing.
    o.padding = QMargins(4, 4, 4, 4);
    o.message = QStringLiteral("修改");
    o.onTap = std::move(onTap);
    auto* box = new HoverLightContainer(glyph, o, parent);
    box->setObjectName(QStringLiteral("warnEditIcon"));
    return box;
}

QWidget* warnlist::divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    // A plain frame does not paint its palette's Window colour unless the fill is on, and that
    // colour is the whole line.
    line->setAutoFillBackground(true);
    SkinMgr::follow(line, [line] {
        QPalette pal = line->palette();
        pal.setColor(QPalette::Window, SkinMgr::outLine());
        line->setPalette(pal);
    });
    return line;
}

MarketCategoryMo warnlist::symbolFor(const QHash<QString, MarketCategoryMo>& known, const QString& code)
{
    const auto it = known.constFind(code);
    return it != known.cend() ? *it : symbolFromCode(code);
}

warnlist::WarnRow::WarnRow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("warnRow"));
    setAttribute(Qt::WA_Hover);
    // The fixed height keeps rows at their size hint; spare room in the list goes to the closing
    // stretch instead.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void warnlist::WarnRow::setRow(const ListRow& row)
{
    // The callback is taken before the early return: it may carry another alert, or newer values
    // of the same one, even when text and tag look the same.
    m_onEdit = row.onEdit;
    if (row.text == m_text && row.fired == m_fired)
        return;
    m_text = row.text;
    m_fired = row.fired;
    update();
}

QSize warnlist::WarnRow::sizeHint() const
{
    const int h = std::max(QFontMetrics(rowFont()).height(), kEditIconBox);
    // A text 100 px wide asks for 16 + 100 + 8 + 24 + 12 = 160 px. The height is at least 6 + 24 +
    // 6 = 36, more if the font is taller than the icon box.
    return {kRowMargins.left() + QFontMetrics(rowFont()).horizontalAdvance(m_text) + kRowSpacing + kEditIconBox + kRowMargins.right(),
            kRowMargins.top() + h + kRowMargins.bottom()};
}

QRect warnlist::WarnRow::iconRect() const
{
    // Anchored to the right edge: in a row of 414 x 36 the box starts at x = 414 - 12 - 24 = 378
    // and y = 6.
    return {width() - kRowMargins.right() - kEditIconBox, (height() - kEditIconBox) / 2, kEditIconBox, kEditIconBox};
}

QRect warnlist::WarnRow::tagRect() const
{
    if (!m_fired)
        return {};
    const QFontMetrics fm(tagFont());
    // The tag follows the text: behind one 100 px wide it starts at 16 + 100 + 8 = 124. Its 12
    // extra px leave 6 on either side of the centred label.
    const int textRight = kRowMargins.left() + QFontMetrics(rowFont()).horizontalAdvance(m_text);
    const QSize box(fm.horizontalAdvance(QStringLiteral("已提醒")) + 12, fm.height() + 2);
    return {textRight + kRowSpacing, (height() - box.height()) / 2, box.width(), box.height()};
}

QWidget* warnlist::WarnRow::editIcon()
{
    if (!m_icon) {
        m_icon = warnlist::editIcon(
            [this] {
                // m_onEdit is read at the tap, not when the icon is built, so a later setRow needs
                // no new icon.
                if (m_onEdit)
                    m_onEdit();
            },
            this);
        m_icon->setGeometry(iconRect());
        // A child made under an already visible parent stays hidden until shown. The update after
        // it clears the painted pencil, which paintEvent leaves out once m_icon is set.
        m_icon->show();
        update(iconRect());
    }
    return m_icon;
}

void warnlist::WarnRow::enterEvent(QEnterEvent* event)
{
    editIcon();
    QWidget::enterEvent(event);
}

void warnlist::WarnRow::resizeEvent(QResizeEvent* event)
{
    // The row has no layout, so the icon has to be moved by hand to stay at the right edge.
    if (m_icon)
        m_icon->setGeometry(iconRect());
    QWidget::resizeEvent(event);
}

void warnlist::WarnRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(rowFont());
    p.setPen(SkinMgr::onSurface());
    // The text box ends 8 px before the icon, 354 px wide in a row of 414; longer text is clipped
    // there.
    const QRect textBox(kRowMargins.left(), 0, width() - kRowMargins.left() - kRowMargins.right() - kEditIconBox - kRowSpacing,
                        height());
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, m_text);
    if (m_fired) {
        const QRect tag = tagRect();
        p.fillRect(tag, SkinMgr::primary());
        p.setFont(tagFont());
        p.setPen(SkinMgr::onPrimary());
        p.drawText(tag, Qt::AlignCenter, QStringLiteral("已提醒"));
    }
    // Taking the 4 px padding off the 24 px box leaves the 16 px square the glyph widget will
    // cover, so the pencil does not jump on the first hover.
    if (!m_icon) {
        // Until the pointer comes by, the row draws the icon where its hover box will be.
        SvgIcon::paint(p, editIconPath(), QRectF(iconRect().marginsRemoved(QMargins(4, 4, 4, 4))));
    }
}

warnlist::GroupedList::GroupedList(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("warnListScroll"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    m_body = new QWidget;
    m_bodyCol = new QVBoxLayout(m_body);
    m_bodyCol->setContentsMargins(0, 0, 0, 8);
    m_bodyCol->setSpacing(0);
    // The stretch takes the spare height and holds the groups at the top; it has to remain the
    // last item, so groups are inserted by index and not appended.
    m_bodyCol->addStretch(1);
    setWidget(m_body);
    // The body lies on its host's ground (setWidget turns its fill on).
    m_body->setAutoFillBackground(false);
    // The rows read the skin when they paint.
    SkinMgr::follow(this, [this] { m_body->update(); });
}

// Builds a group's box with header and line but leaves it out of the body's layout. A new code
// makes the order in setGroups differ from m_order, and that step places the box.
warnlist::GroupedList::Shown warnlist::GroupedList::makeGroup(const ListGroup& g)
{
    Shown shown;
    shown.box = new QWidget(m_body);
    shown.box->setObjectName(QStringLiteral("warnGroup"));
    shown.box->setProperty("fullCode", g.code);
    shown.col = new QVBoxLayout(shown.box);
    shown.col->setContentsMargins(0, 0, 0, 8);
    shown.col->setSpacing(0);
    setHeader(shown, g.symbol, g.code);
    shown.col->addWidget(divider(shown.box));
    return shown;
}

void warnlist::GroupedList::setHeader(Shown& shown, const MarketCategoryMo& symbol, const QString& code)
{
    // The header test matters on the first call, when the default symbol could equal the given
    // one. Later a header is rebuilt just for a changed symbol, and goes in at index 0 to stay
    // above the line.
    if (shown.header && shown.symbol == symbol)
        return;
    delete shown.header;
    shown.symbol = symbol;
    shown.header = new AssetHeaderWidget(symbol, code, shown.box);
    shown.col->insertWidget(0, shown.header);
}

// Works by code: drops the groups that are gone, creates or refreshes the listed ones, then
// reorders if needed. Each code should occur once, as groupByCode delivers them; a second group of
// the same code would overwrite the first one's rows.
void warnlist::GroupedList::setGroups(const QList<ListGroup>& groups)
{
    QStringList order;
    order.reserve(groups.size());
    for (const ListGroup& g : groups)
        order << g.code;
    // Groups no longer listed go.
    for (auto it = m_groups.begin(); it != m_groups.end();) {
        if (!order.contains(it.key())) {
            // Deleting the box takes its header, line and rows along as children, so the entry
            // with their pointers must go too.
            delete it->box;
            it = m_groups.erase(it);
        } else {
            ++it;
        }
    }
    for (const ListGroup& g : groups) {
        auto it = m_groups.find(g.code);
        if (it == m_groups.end())
            it = m_groups.insert(g.code, makeGroup(g));
        // Taken after the possible insert, because inserting into a QHash can invalidate
        // references to its entries.
        Shown& shown = *it;
        setHeader(shown, g.symbol, g.code);
        // Rows are matched by position, not by alert. Going from three rows to two deletes the
        // last widget and gives the first two their new content.
        while (shown.rows.size() > g.rows.size())
            delete shown.rows.takeLast();
        while (shown.rows.size() < g.rows.size()) {
            auto* row = new WarnRow(shown.box);
            shown.col->addWidget(row);
            shown.rows << row;
        }
        for (qsizetype i = 0; i < g.rows.size(); ++i)
            shown.rows[i]->setRow(g.rows[i]);
    }
    if (order != m_order) {
        // Put the groups in the new order ahead of the closing stretch.
        for (const QString& code : std::as_const(order))
            m_bodyCol->removeWidget(m_groups[code].box);
        // With the groups taken out above, just the stretch is left, and inserting at 0, 1, 2 and
        // so on pushes it to the end again.
        for (qsizetype i = 0; i < order.size(); ++i) {
            m_bodyCol->insertWidget(int(i), m_groups[order[i]].box);
            m_groups[order[i]].box->show();
        }
        m_order = order;
    }
    // As tall as the groups need within the list's 500 (less its tab bar), then it scrolls.
    setMinimumHeight(qMin(m_body->sizeHint().height(), 456));
}

QWidget* warnlist::groupedList(const QList<ListGroup>& groups, QWidget* parent)
{
    auto* list = new GroupedList(parent);
    list->setGroups(groups);
    return list;
}

void warnlist::showGroups(QWidget*& content, const QList<ListGroup>& groups, QVBoxLayout* col, QWidget* parent)
{
    // The cast also fails for a null content, so the first call and a shown empty text both go on
    // to build a list. content is a reference: the caller's pointer moves to the new widget and
    // does not keep the deleted one.
    if (auto* list = qobject_cast<GroupedList*>(content)) {
        list->setGroups(groups);
        return;
    }
    delete content;
    content = groupedList(groups, parent);
    col->addWidget(content, 1);
}

} // namespace app
