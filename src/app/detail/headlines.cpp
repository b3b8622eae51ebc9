/*
 * Loads the headlines of the current symbol and shows them as cards that open the article when
 * tapped. A reply passes through SearchNewsListResponse::fromJson into item records; HeadlinesView
 * keeps these in m_items, gives the list a measured height per item and makes the card widgets
 * when the list asks for them. HeadlineCardLayout works out the geometry for both measuring and
 * painting, so the two agree as long as they use the same width. Row keys are indices into
 * m_items, so items and rows must be cleared and filled together.
 */
#include "app/detail/headlines.h"

#include "app/account/openwebviewmag.h"
#include "app/core/net/diohttps.h"
#include "app/detail/listtab.h"
#include "app/market/marketerror.h"
#include "app/chartdata/chartsession.h"
#include "app/news/modelutiles.h"
#include "corekit/jsonfields.h"
#include "corekit/jsonwrite.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/textlines.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/images.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>

#include <QUrl>
#include <QVBoxLayout>

namespace app::detail {

namespace {

namespace jf = corekit::jsonfield;
using corekit::jsonwrite::putWhenSet;

// ---------------------------------------------------------------- card geometry

constexpr int kCardPad = 12;
constexpr int kPartGap = 6;
constexpr int kBadgeHeight = 16;
constexpr int kTitleLine = 22;
constexpr int kContentLine = 18; // 13 px at 1.4
constexpr int kSourceLine = 16;
constexpr QSize kThumb(120, 80);

QFont headlineTitleFont() { return FontTable::uiFont(15, 600); }
QFont headlineContentFont() { return FontTable::uiFont(13); }
QFont headlineSmallFont() { return FontTable::uiFont(11); }
QFont headlineChipFont() { return FontTable::uiFont(11, 500); }

// Joins source and time, or gives the one that is set. HeadlineCardLayout only asks whether the
// result is empty; paintEvent places the two parts 8 px apart itself.
QString headlineSourceLine(const SearchNewsItemMo& item)
{
    const QString source = item.source.value_or(QString());
    if (!source.isEmpty() && !item.time.isEmpty())
        return source + QStringLiteral("\u2002") + item.time; // the gap of 8
    return source.isEmpty() ? item.time : source;
}

// Where each part of a card goes at a width.
struct HeadlineCardLayout {
    QString badge;
    QRect badgeRect, thumbRect;
    QStringList title, content;
    // A sourceTop of -1 means there is no source line. The other two tops matter only when their
    // text list has lines.
    int titleTop = 0, contentTop = 0, sourceTop = -1;
    int cardHeight = 0;

    // Places the parts from top to bottom and skips empty ones without leaving a gap. A badge, two
    // title lines, three content lines and the source start at 12, 34, 84 and 144; the text ends
    // at 160 and the padding makes a height of 172.
    HeadlineCardLayout(const SearchNewsItemMo& item, int width)
    {
        const bool thumb = !HeadlinesItem::_pickThumb(item).isEmpty();
        // The thumbnail takes 120 px and a 12 px gap from the text: at width 400 the text gets 244
        // px with it and 376 without. At rowWidth's minimum of 200 there are still 44 px, above
        // the floor of 40, so paintEvent can repeat the sum without the floor.
        const int textWidth = std::max(40, width - 2 * kCardPad - (thumb ? kThumb.width() + 12 : 0));
        int y = kCardPad;
        const auto next = [&y](int height) {
            const int top = y;
            y += height + kPartGap;
            return top;
        };
        badge = HeadlinesItem::badgeOf(item);
        if (!badge.isEmpty()) {
            const int w = badge == QLatin1String("vip") ? 32 : QFontMetrics(headlineChipFont()).horizontalAdvance(badge) + 10;
            badgeRect = QRect(kCardPad, next(kBadgeHeight), w, kBadgeHeight);
        }
        if (!item.title.isEmpty()) {
            title = wrapText(item.title, headlineTitleFont(), textWidth, 2);
            titleTop = next(int(title.size()) * kTitleLine);
        }
        if (!item.content.isEmpty()) {
            content = wrapText(item.content, headlineContentFont(), textWidth, 3);
            contentTop = next(int(content.size()) * kContentLine);
        }
        if (!headlineSourceLine(item).isEmpty())
            sourceTop = next(kSourceLine);
        // Each part adds a gap after itself, so the last one is taken off again. With no parts y
        // still equals the padding and there is no gap to remove.
        const int textBottom = y > kCardPad ? y - kPartGap : y;
        int bottom = textBottom;
        if (thumb) {
            thumbRect = QRect(width - kCardPad - kThumb.width(), kCardPad, kThumb.width(), kThumb.height());
            // QRect::bottom is the last row inside the rectangle, so + 1 gives the edge, 12 + 80 =
            // 92. A card with a single title line would end at 34; the thumbnail stretches that to
            // 92 and the height to 104.
            bottom = std::max(bottom, thumbRect.bottom() + 1);
        }
        cardHeight = bottom + kCardPad;
    }
};

// The card's painted face; the thumbnail is its child.
class HeadlineCardBody : public QWidget {
public:
    HeadlineCardBody(const SearchNewsItemMo& item, int width, QWidget* parent)
        : QWidget(parent), m_item(item), m_layout(item, width)
    {
        // Mouse events pass through to the HoverLightContainer around the body, which handles the
        // tap.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(width, m_layout.cardHeight);
        const QString thumb = HeadlinesItem::_pickThumb(item);
        if (!thumb.isEmpty()) {
            NetworkImageOptions o;
            o.size = kThumb;
            o.cover = true;
            auto* image = new MyCachedNetworkImage(thumb, o, this);
            image->setObjectName(QStringLiteral("headlineThumb"));
            image->setGeometry(m_layout.thumbRect);
            QPainterPath round;
            // The image is a child widget that paints itself, so paintEvent cannot round its
            // corners; a mask does.
            round.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(kThumb)), 6, 6);
            image->setMask(QRegion(round.toFillPolygon().toPolygon()));
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const HeadlineCardLayout& l = m_layout;
        if (l.badge == QLatin1String("vip")) {
            SvgIcon::paint(p, SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_vip.svg") : QStringLiteral("assets/svg/vip.svg"),
                           l.badgeRect);
        } else if (!l.badge.isEmpty()) {
            p.setPen(Qt::NoPen);
            p.setBrush(SkinMgr::primary());
            p.drawRoundedRect(l.badgeRect, 3, 3);
            p.setPen(SkinMgr::onPrimary());
            p.setFont(headlineChipFont());
            p.drawText(l.badgeRect, Qt::AlignCenter, l.badge);
        }
        // Must equal the width the layout wrapped the lines for, since they are drawn here as they
        // are, without wrapping again.
        const int textWidth = width() - 2 * kCardPad - (l.thumbRect.isNull() ? 0 : kThumb.width() + 12);
        p.setPen(SkinMgr::onSurfaceHigh());
        p.setFont(headlineTitleFont());
        for (int i = 0; i < l.title.size(); ++i)
            p.drawText(QRect(kCardPad, l.titleTop + i * kTitleLine, textWidth, kTitleLine), Qt::AlignLeft | Qt::AlignVCenter,
                       l.title[i]);
        p.setPen(SkinMgr::onSurfaceLow());
        p.setFont(headlineContentFont());
        for (int i = 0; i < l.content.size(); ++i)
            p.drawText(QRect(kCardPad, l.contentTop + i * kContentLine, textWidth, kContentLine),
                       Qt::AlignLeft | Qt::AlignVCenter, l.content[i]);
        if (l.sourceTop >= 0) {
            p.setFont(headlineSmallFont());
            const QString source = m_item.source.value_or(QString());
            const QRect line(kCardPad, l.sourceTop, textWidth, kSourceLine);
            if (!source.isEmpty() && !m_item.time.isEmpty()) {
                const int w = QFontMetrics(headlineSmallFont()).horizontalAdvance(source);
                p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, source);
                p.drawText(line.adjusted(w + 8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_item.time);
            } else {
                p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, source.isEmpty() ? m_item.time : source);
            }
        }
    }

private:
    SearchNewsItemMo m_item;
    HeadlineCardLayout m_layout;
};

} // namespace

// ---------------------------------------------------------------- records

SearchNewsDataBean SearchNewsDataBean::fromJson(const ordered_json& j)
{
    SearchNewsDataBean d;
    if (!j.is_object())
        return d;
    d.pic = jf::textFormOf(j, "pic");
    d.content = jf::textFormOf(j, "content");
    d.title = jf::textFormOf(j, "title");
    d.source = jf::textFormOf(j, "source");
    d.name = jf::textFormOf(j, "name");
    d.vipLevel = jf::lenientInt(jf::present(j, "vip_level"));
    return d;
}

ordered_json SearchNewsDataBean::toJson() const
{
    ordered_json j = ordered_json::object();
    putWhenSet(j, "pic", pic);
    putWhenSet(j, "content", content);
    putWhenSet(j, "title", title);
    putWhenSet(j, "source", source);
    putWhenSet(j, "name", name);
    putWhenSet(j, "vip_level", vipLevel);
    return j;
}

// Takes out everything between angle brackets, brackets included, and then the outer blanks. A
// bracket that is opened but never closed stays in the text, and entities are not decoded.
QString SearchNewsItemMo::_stripHtmlIfNeeded(const QString& text)
{
    if (text.isEmpty())
        return text;
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"), QRegularExpression::MultilineOption);
    return QString(text).remove(tag).trimmed();
}

QString SearchNewsItemMo::_extractTitleFromContent(const QString& text)
{
    if (text.isEmpty())
        return text;
    const QString plain = _stripHtmlIfNeeded(text);
    // Up to 50 characters stay whole; 51 are cut to 50 plus three dots. Stripping comes first, so
    // tags neither use up the 50 nor get cut in half.
    return plain.size() <= 50 ? plain : plain.left(50) + QStringLiteral("...");
}

// Reads an item whose fields may sit at the top level, under several names, or in a nested data
// object. For title and content the nested value wins unless it is missing or empty; for source it
// is the other way round, and data only fills the gap.
SearchNewsItemMo SearchNewsItemMo::fromJson(const ordered_json& j)
{
    SearchNewsItemMo m;
    m.id = jf::textFormOf(j, jf::firstKey(j, {"id", "news_id", "flash_id"})).value_or(QString());
    if (const ordered_json* d = jf::present(j, "data"); d && d->is_object())
        m.data = SearchNewsDataBean::fromJson(*d);
    const QString dataTitle = m.data ? m.data->title.value_or(QString()) : QString();
    m.title = !dataTitle.isEmpty() ? dataTitle : jf::textFormOf(j, jf::firstKey(j, {"title", "name", "summary"})).value_or(QString());
    const QString dataContent = m.data ? m.data->content.value_or(QString()) : QString();
    m.content = !dataContent.isEmpty() ? dataContent : jf::textFormOf(j, jf::firstKey(j, {"content", "description"})).value_or(QString());
    m.time = jf::textFormOf(j, jf::firstKey(j, {"time", "display_datetime", "publish_time", "created_at"})).value_or(QString());
    m.source = jf::textFormOf(j, "source");
    if (!m.source && m.data)
        m.source = m.data->source;
    // The offset may come as a number or as text. Text is trimmed and must be a number as a whole:
    // 15 with blanks around it gives 15, while 15a leaves the offset unset.
    if (const ordered_json* o = jf::present(j, "offset")) {
        if (o->is_number())
            m.offset = jf::lenientInt(jf::present(j, "offset"));
        else if (o->is_string()) {
            bool ok = false;
            const qint64 n = QString::fromStdString(o->get<std::string>()).trimmed().toLongLong(&ok);
            if (ok)
                m.offset = n;
        }
    }
    m.vip = jf::lenientInt(jf::present(j, "vip"));
    m.eliteVip = jf::lenientInt(jf::present(j, "elite_vip"));
    if (const ordered_json* tags = jf::present(j, "reveal_tags"); tags && tags->is_array()) {
        QStringList out;
        for (const ordered_json& t : *tags) {
            QString s;
            // A tag may be an object with a name, a string, or another value taken as its JSON
            // text. Out of an object with a name, a blank string and the number 7, the list keeps
            // the name and 7.
            if (t.is_object() && jf::present(t, "name"))
                s = *jf::textFormOf(t, "name");
            else
                s = QString::fromStdString(t.is_string() ? t.get<std::string>() : t.dump());
            s = s.trimmed();
            if (!s.isEmpty())
                out << s;
        }
        if (!out.isEmpty())
            m.revealTags = out;
    }
    m.webThumbs = jf::textListOf(j, "web_thumbs");
    m.mobileThumbs = jf::textListOf(j, "mobile_thumbs");
    m.webRedirectUrl = jf::textFormOf(j, "web_redirect_url");
    // An item that has only content gets its title from the start of it. _extractTitleFromContent
    // strips the text itself, so this can run before the content is stripped.
    if (m.title.isEmpty() && !m.content.isEmpty())
        m.title = _extractTitleFromContent(m.content);
    m.content = _stripHtmlIfNeeded(m.content);
    return m;
}

// Writes id, title, content and time even when they are empty, and the optional fields through
// putWhenSet. The keys are ones that fromJson reads, but content has already lost its tags.
ordered_json SearchNewsItemMo::toJson() const
{
    ordered_json j = ordered_json::object();
    j["id"] = id.toStdString();
    putWhenSet(j, "data", data);
    j["title"] = title.toStdString();
    j["content"] = content.toStdString();
    j["time"] = time.toStdString();
    putWhenSet(j, "source", source);
    putWhenSet(j, "offset", offset);
    putWhenSet(j, "vip", vip);
    putWhenSet(j, "elite_vip", eliteVip);
    putWhenSet(j, "reveal_tags", revealTags);
    putWhenSet(j, "web_thumbs", webThumbs);
    putWhenSet(j, "mobile_thumbs", mobileThumbs);
    putWhenSet(j, "web_redirect_url", webRedirectUrl);
    return j;
}

// Accepts a JSON object or a string that holds one. Text that does not parse throws, while a
// missing body or another shape gives an empty list.
SearchNewsListResponse SearchNewsListResponse::fromJson(const std::optional<ordered_json>& body)
{
    SearchNewsListResponse out;
    if (!body)
        return out;
    ordered_json j = *body;
    if (j.is_string()) {
        auto parsed = corekit::parseJsonText(j.get<std::string>());
        if (!parsed.ok())
            throw jf::FormatError("not JSON: " + parsed.errorText.toStdString());
        j = parsed.value;
    }
    if (!j.is_object())
        return out;
    // Points into j, so j must stay unchanged until the loop below is done. The list under data is
    // preferred, and a top-level list is the fallback.
    const ordered_json* list = nullptr;
    if (const ordered_json* data = jf::present(j, "data"); data && data->is_object())
        if (const ordered_json* l = jf::present(*data, "list"); l && l->is_array())
            list = l;
    if (!list)
        if (const ordered_json* l = jf::present(j, "list"); l && l->is_array())
            list = l;
    if (!list)
        return out;
    for (const ordered_json& e : *list)
        if (e.is_object())
            out.items.push_back(SearchNewsItemMo::fromJson(e));
    return out;
}

// ---------------------------------------------------------------- repository

ServiceRequest HeadlinesRepository::headlinesRequest(const QString& symbol)
{
    // Carries no offset or page number, which is why the view's page handler returns no position
    // to go on from.
    return {ServiceFamily::DetailSearch, "GET", QStringLiteral("/market"),
            ordered_json{{"type", "reference"}, {"symbol", corekit::toStd(symbol)}}};
}

void HeadlinesRepository::fetchHeadlines(const QString& symbol, QObject* context, std::function<void(HeadlinesResponse)> done,
                                         std::function<void(const QString& error)> fail)
{
    DioHttps::instance().call(
        headlinesRequest(symbol), context,
        [done, fail](const ordered_json& body) {
            HeadlinesResponse page;
            try {
                page = SearchNewsListResponse::fromJson(body);
            } catch (const std::exception& e) {
                fail(QString::fromUtf8(e.what()));
                return;
            }
            // Stays outside the try, so an exception thrown by done is not reported through fail
            // as a bad reply.
            done(std::move(page));
        },
        // A failed request is a failed page, not an empty one.
        [fail](const std::exception_ptr& e) { fail(describeError(e)); });
}

// ---------------------------------------------------------------- card

QString HeadlinesItem::badgeOf(const SearchNewsItemMo& item)
{
    // A card has one badge, chosen in the order elite, vip, first reveal tag. An unset level does
    // not equal 1 and falls through to the next test.
    if (item.eliteVip == 1)
        return QStringLiteral("精英");
    if (item.vip == 1)
        return QStringLiteral("vip");
    if (item.revealTags && !item.revealTags->isEmpty())
        return item.revealTags->front();
    return {};
}

QString HeadlinesItem::_pickThumb(const SearchNewsItemMo& item)
{
    // Mobile thumbnails come first, then web ones, then the picture in data. An empty result means
    // the card has no thumbnail and its text takes the full width.
    if (item.mobileThumbs && !item.mobileThumbs->isEmpty())
        return item.mobileThumbs->front();
    if (item.webThumbs && !item.webThumbs->isEmpty())
        return item.webThumbs->front();
    if (item.data && item.data->pic && !item.data->pic->isEmpty())
        return *item.data->pic;
    return {};
}

QString HeadlinesItem::articleUrl(const SearchNewsItemMo& item)
{
    // The redirect address is used only for an item without web thumbnails; otherwise the details
    // page is opened by id.
    const bool webThumbs = item.webThumbs && !item.webThumbs->isEmpty();
    if (!webThumbs && item.webRedirectUrl && !item.webRedirectUrl->isEmpty())
        return *item.webRedirectUrl;
    // The id is percent-encoded so that a character such as & cannot end the parameter early: a&b
    // is sent as a%26b.
    return NewsUrls::newsSite() + QStringLiteral("/webapp/details.html?id=") + QString::fromLatin1(QUrl::toPercentEncoding(item.id))
           + QStringLiteral("&type=news");
}

void HeadlinesItem::open() const { OpenWebViewMag::instance().launchQuvioWebView(m_item.id, articleUrl(m_item)); }

// Runs the card's own layout without making a widget, so the list knows the height beforehand.
// kGap is added here and in the constructor, and the two sums must stay equal or cards would
// overlap or drift apart.
int HeadlinesItem::measureHeight(const SearchNewsItemMo& item, int width) { return HeadlineCardLayout(item, width).cardHeight + kGap; }

HeadlinesItem::HeadlinesItem(SearchNewsItemMo item, int width, QWidget* parent) : QWidget(parent), m_item(std::move(item))
{
    setObjectName(QStringLiteral("HeadlinesItem"));
    auto* body = new HeadlineCardBody(m_item, width, nullptr);
    HeadlinesItem* self = this;
    HoverLightContainer::Options o;
    o.padding = {};
    o.borderRadius = 8;
    // The container with this handler is a child of the item and is destroyed with it, so a raw
    // pointer is enough.
    o.onTap = [self] { self->open(); };
    auto* card = new HoverLightContainer(body, std::move(o), this);
    card->setGeometry(0, 0, width, body->height());
    setFixedSize(width, body->height() + kGap);
}

// ---------------------------------------------------------------- view

HeadlinesView::HeadlinesView(QWidget* parent, Fetch fetch)
    : QWidget(parent), m_fetch(fetch ? std::move(fetch) : Fetch(&HeadlinesRepository::fetchHeadlines))
{
    setObjectName(QStringLiteral("HeadlinesView"));
    setAutoFillBackground(true);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    m_frame = new ListTabScaffold(
        [this](const QString& key) -> QWidget* {
            // The key is the index that the page handler wrote into the row; one without an item
            // gives no widget.
            const int i = key.toInt();
            if (i < 0 || i >= m_items.size())
                return nullptr;
            return new HeadlinesItem(m_items[i], rowWidth());
        },
        QStringLiteral("暂无相关头条"), this);
    box->addWidget(m_frame);
    m_frame->setOnRetry([this] { _initSymbolAndLoad(); });
    m_frame->setOnRefresh([this] { _refresh(); });
    m_paging.attach(this, m_frame,
                    {[this](const bool&, auto onPage, auto onError) {
                         m_fetch(m_code, this, std::move(onPage), std::move(onError));
                     },
                     [this](HeadlinesResponse& page) -> Paging::Next {
                         // New rows are numbered on from the items already held: with 20 held, 5
                         // more get the keys 20 to 24. The width they are measured at is kept for
                         // resizeEvent to compare with.
                         const int first = int(m_items.size());
                         m_items << page.items;
                         m_measuredWidth = rowWidth();
                         QList<ListRow> rows;
                         for (int i = first; i < m_items.size(); ++i)
                             rows.push_back({QString::number(i), HeadlinesItem::measureHeight(m_items[i], m_measuredWidth)});
                         list()->insertRows(list()->itemCount(), rows);
                         return {};
                     },
                     [this] { return int(m_items.size()); }, [this] { return !m_code.isEmpty(); }, {},
                     QStringLiteral("加载头条失败，请稍后重试"), QStringLiteral("[HeadlinesView] "), true});
    list()->setOnRefresh([this](std::function<void()> done) { _refresh(std::move(done)); });

    SkinMgr::follow(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, SkinMgr::surface());
        setPalette(pal);
        // Cards paint their badge per skin: make the ones in view again.
        for (int i = 0; i < m_items.size(); ++i)
            list()->updateRow(QString::number(i));
    });
    showState();
    // Runs once control is back in the event loop, when the view can already sit inside the chart
    // session whose symbol is looked up.
    QTimer::singleShot(0, this, [this] { _initSymbolAndLoad(); });
}

InfiniteListView* HeadlinesView::list() const { return m_frame->list(); }

int HeadlinesView::rowWidth() const
{
    // While the list is hidden its viewport may not have its final width, so the width is
    // estimated as the frame's less the scroll bar's. The minimum of 200 px covers a view that has
    // no real size yet.
    const int w = list()->isVisible() ? list()->viewport()->width()
                                      : m_frame->width() - list()->verticalScrollBar()->sizeHint().width();
    return std::max(200, w);
}

void HeadlinesView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = rowWidth();
    // Heights depend on how the text wraps, so a new width means measuring the items again. With
    // no items the width is not stored, because the next page sets m_measuredWidth itself.
    if (w == m_measuredWidth || m_items.isEmpty())
        return;
    m_measuredWidth = w;
    for (int i = 0; i < m_items.size(); ++i)
        list()->updateRow(QString::number(i), HeadlinesItem::measureHeight(m_items[i], w));
}

void HeadlinesView::_initSymbolAndLoad()
{
    // Retry calls this instead of _refresh, so a symbol that could not be found before is looked
    // up again.
    const QString code = ChartSessionScope::symbolFullCodeOf(this);
    if (code.isEmpty()) {
        m_paging.setError(QStringLiteral("未获取到当前品种，无法加载头条"));
        return;
    }
    m_code = code;
    _refresh();
}

void HeadlinesView::_refresh(std::function<void()> finished)
{
    // finished has to run here too, or the list that started the refresh would not learn that it
    // is over.
    if (m_code.isEmpty()) {
        if (finished)
            finished();
        return;
    }
    // A page still under way belongs to the list being replaced.
    m_items.clear();
    // Rows are dropped with the items, since a row left behind would have a key that points past
    // the end of m_items or at a different item.
    list()->clearRows();
    m_paging.restart(false, std::move(finished));
}

void HeadlinesView::_loadMore(std::function<void()> finished) { m_paging.loadMore(std::move(finished)); }

void HeadlinesView::showState() { m_paging.showState(); }

} // namespace app::detail
