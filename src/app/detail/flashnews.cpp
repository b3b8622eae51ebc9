/*
 * Loads a symbol's flash news page by page and shows it as a list of measured rows. The view takes
 * the symbol from its chart session, clears the list and lets m_paging request pages through
 * m_fetch; the repository turns each feed element into a news model, and append() adds the rows. A
 * row's key is its item's index in m_items written as text, so items are only added at the end or
 * cleared together with the rows. The symbol must be known before a refresh does anything.
 */
#include "app/detail/flashnews.h"

#include "app/core/net/diohttps.h"
#include "app/detail/listtab.h"
#include "app/market/marketerror.h"
#include "app/chartdata/chartsession.h"
#include "app/news/flashvisibility.h"
#include "app/newsview/newsitem.h"
#include "corekit/console.h"
#include "corekit/jsonfields.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/skinmgr.h"

#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace app::detail {

namespace {

namespace jf = corekit::jsonfield;

// The feed's row, as the market tab shows it: no entry animation, never voiced.
NewsItem::Options flashRowOptions(int width)
{
    // The same options serve to build a row and to measure it, so the reserved height fits the
    // widget.
    NewsItem::Options o;
    o.itemType = NewsItemType::eMarketNews;
    o.skipAnimation = true;
    o.isVoicing = false;
    o.width = width;
    return o;
}

} // namespace

// ---------------------------------------------------------------- repository

ServiceRequest FlashNewsRepository::flashNewsRequest(qint64 offset, const QString& symbol)
{
    ordered_json query = {{"type", "flash"}, {"symbol", corekit::toStd(symbol)}};
    // Offset 0 stands for the first page and is left out of the query.
    if (offset > 0)
        query["offset"] = offset;
    return {ServiceFamily::DetailSearch, "GET", QStringLiteral("/market"), std::move(query)};
}

ordered_json FlashNewsRepository::_convertToNewsModelFormat(const ordered_json& e)
{
    // Reshapes a raw feed element into the layout makeNewsModel() is given. Fields are normalised
    // at the top level, and the content goes under "data".
    ordered_json out = ordered_json::object();
    const ordered_json* id = jf::member(e, "id");
    out["id"] = !jf::isNull(id) ? corekit::toStd(jf::textForm(*id)) : std::string();
    out["time"] = "";
    // The first of these keys with a non-null value wins, in this order; with none of them the
    // time stays an empty string.
    for (const char* key : {"time", "display_datetime", "publish_time"}) {
        if (const ordered_json* t = jf::member(e, key); !jf::isNull(t)) {
            out["time"] = *t;
            break;
        }
    }
    const ordered_json* data = jf::member(e, "data");
    const bool hasData = data && data->is_object();
    const ordered_json* type = jf::member(e, "type");
    // A flash counts as a calendar entry only when its data object names a country; it then gets
    // type 1, and everything else gets 0.
    const bool calendar = !jf::isNull(type) && corekit::toStd(jf::textForm(*type)) == "flash" && hasData && !jf::isNull(jf::member(*data, "country"));
    out["type"] = calendar ? 1 : 0;
    // Integers pass unchanged and booleans become 1 or 0; a value of another kind, such as a
    // string, is left out.
    if (const ordered_json* imp = jf::member(e, "important"); imp) {
        if (imp->is_number_integer())
            out["important"] = *imp;
        else if (imp->is_boolean())
            out["important"] = imp->get<bool>() ? 1 : 0;
    }
    const ordered_json* action = jf::member(e, "action");
    out["action"] = action ? *action : ordered_json(1);
    if (const ordered_json* hot = jf::member(e, "hot"); !jf::isNull(hot))
        out["hot"] = corekit::toStd(jf::textForm(*hot));

    ordered_json d = ordered_json::object();
    // A data object is taken over whole. Without one, the content is gathered from the element's
    // own fields, where the first mobile thumbnail goes before "pic" and "link" before
    // "web_redirect_url".
    if (hasData) {
        d = *data;
    } else {
        for (const char* key : {"content", "title"})
            if (const ordered_json* v = jf::member(e, key); !jf::isNull(v))
                d[key] = *v;
        const ordered_json* thumbs = jf::member(e, "mobile_thumbs");
        if (thumbs && thumbs->is_array() && !thumbs->empty())
            d["pic"] = thumbs->front();
        else if (const ordered_json* pic = jf::member(e, "pic"); !jf::isNull(pic))
            d["pic"] = *pic;
        if (const ordered_json* tag = jf::member(e, "tag"); !jf::isNull(tag))
            d["tag"] = *tag;
        if (const ordered_json* link = jf::member(e, "link"); !jf::isNull(link))
            d["link"] = *link;
        else if (const ordered_json* redirect = jf::member(e, "web_redirect_url"); !jf::isNull(redirect))
            d["link"] = *redirect;
    }
    if (const ordered_json* level = jf::member(e, "vip_level"); !jf::isNull(level))
        d["vip_level"] = *level;
    // Written after vip_level, so "vip" wins when both are present: vip_level 1 with vip 2 gives
    // 2. Either one also replaces a vip_level that came inside data.
    if (const ordered_json* vip = jf::member(e, "vip"); !jf::isNull(vip))
        d["vip_level"] = *vip;
    out["data"] = std::move(d);
    if (const ordered_json* remark = jf::member(e, "remark"); remark && remark->is_array())
        out["remark"] = *remark;
    return out;
}

FlashNewsResponse FlashNewsRepository::readFlashNews(const std::optional<ordered_json>& body)
{
    FlashNewsResponse page;
    // No body gives an empty page without an offset, whereas a malformed body throws and
    // fetchFlashNews() reports it as a failure.
    if (!body)
        return page;
    ordered_json j = *body;
    // The reply may be JSON wrapped in a string, which is parsed once more here.
    if (j.is_string()) {
        auto parsed = corekit::parseJsonText(j.get<std::string>());
        if (!parsed.ok())
            throw jf::FormatError("not JSON: " + parsed.errorText.toStdString());
        j = parsed.value;
    }
    if (!j.is_object())
        throw jf::FormatError("the reply is not a JSON object");
    // The list is looked for under data first, then at the top level. If neither holds an array,
    // the page is empty rather than an error.
    const ordered_json* list = nullptr;
    if (const ordered_json* data = jf::member(j, "data"); data && data->is_object()) {
        if (const ordered_json* l = jf::member(*data, "list"); l && l->is_array())
            list = l;
    }
    if (!list) {
        if (const ordered_json* l = jf::member(j, "list"); l && l->is_array())
            list = l;
    }
    if (!list)
        return page;
    for (const ordered_json& e : *list) {
        if (!e.is_object())
            continue;
        // The offset moves even when the element cannot be read.
        if (auto n = jf::intOrIntText(e, "offset"))
            page.nextOffset = n;
        // Each element has its own try, so one that cannot be converted is logged and skipped
        // while the rest of the page survives.
        try {
            NewsModelPtr item = makeNewsModel(_convertToNewsModelFormat(e));
            item->title = item->vipTitle;
            // A VIP item is marked locked if at least one of its remarks is locked or its content
            // holds the marker text. This comes before the gate below, which therefore sees the
            // final newsType.
            if (item->isVip) {
                bool locked = false;
                if (item->remarkList)
                    for (const RemarkModel& r : *item->remarkList)
                        locked = locked || r.locked;
                if (locked || item->content.contains(QStringLiteral("Quviovip专享快讯")))
                    item->newsType = NewsType::eVpiLock;
            }
            if (FlashVisibilityPolicy::passesVipGate(*item))
                page.items.push_back(std::move(item));
        } catch (const std::exception& ex) {
            corekit::Console::debug(QStringLiteral("转换 NewsModel 失败: ") + QString::fromUtf8(ex.what()) + QStringLiteral(", item: ")
                                    + QString::fromStdString(e.dump()));
        }
    }
    return page;
}

void FlashNewsRepository::fetchFlashNews(qint64 offset, const QString& symbol, QObject* context,
                                         std::function<void(FlashNewsResponse)> done,
                                         std::function<void(const QString& error)> fail)
{
    DioHttps::instance().call(
        flashNewsRequest(offset, symbol), context,
        [done, fail](const ordered_json& body) {
            FlashNewsResponse page;
            try {
                page = readFlashNews(body);
            } catch (const std::exception& e) {
                fail(QString::fromUtf8(e.what()));
                return;
            }
            // Outside the try, so an exception thrown by the receiver does not also trigger fail.
            done(std::move(page));
        },
        // A failed request is a failed page, not the end of the list.
        [fail](const std::exception_ptr& e) { fail(describeError(e)); });
}

// ---------------------------------------------------------------- view

FlashNewsView::FlashNewsView(QWidget* parent, Fetch fetch)
    : QWidget(parent), m_fetch(fetch ? std::move(fetch) : Fetch(&FlashNewsRepository::fetchFlashNews))
{
    setObjectName(QStringLiteral("FlashNewsView"));
    setAutoFillBackground(true);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    m_frame = new ListTabScaffold(
        [this](const QString& key) -> QWidget* {
            // The key is the item's index. The range check covers a key that no longer has an item
            // after the list was cleared.
            const int i = key.toInt();
            if (i < 0 || i >= m_items.size())
                return nullptr;
            NewsItem::Options o = flashRowOptions(rowWidth());
            // The callback keeps the key, not the item, and looks it up again when the layout
            // changes, because m_items may have been replaced since the row was made.
            o.onLayoutChanged = [this, key] {
                const int at = key.toInt();
                if (at >= 0 && at < m_items.size())
                    list()->resizeRow(key, NewsItem::measureHeight(m_items[at], flashRowOptions(rowWidth())));
            };
            return new NewsItem(m_items[i], std::move(o));
        },
        QStringLiteral("暂无相关快讯"), this);
    box->addWidget(m_frame);
    // Retry looks the symbol up again, since its absence may have been the error; refresh reuses
    // the m_code already found.
    m_frame->setOnRetry([this] { _initSymbolAndLoad(); });
    m_frame->setOnRefresh([this] { _refresh(); });
    // The flash tab's icon sits 10 from the top and 15 from the right edge.
    m_frame->setRefreshAt(22, 10, 15);
    m_paging.attach(this, m_frame,
                    {[this](const qint64& offset, auto onPage, auto onError) {
                         m_fetch(offset, m_code, this, std::move(onPage), std::move(onError));
                     },
                     [this](FlashNewsResponse& page) -> Paging::Next {
                         // The items are added before the next offset is handed back; a page
                         // without items returns no offset.
                         if (page.items.isEmpty())
                             return {};
                         append(page.items);
                         return {page.nextOffset};
                     },
                     [this] { return int(m_items.size()); }, [this] { return !m_code.isEmpty(); }, {},
                     QStringLiteral("加载快讯失败，请稍后重试"), QStringLiteral("[FlashNewsView] "), false});

    SkinMgr::follow(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, SkinMgr::surface());
        setPalette(pal);
        // Rows take their colours when made: the ones in view are made again in the new skin,
        // the others are made in it when they come into view.
        for (int i = 0; i < m_items.size(); ++i)
            if (list()->rowWidget(QString::number(i)))
                list()->updateRow(QString::number(i));
    });
    showState();
    // The first load starts after the first frame.
    QTimer::singleShot(0, this, [this] { _initSymbolAndLoad(); });
}

InfiniteListView* FlashNewsView::list() const { return m_frame->list(); }
QToolButton* FlashNewsView::topButton() const { return m_frame->topButton(); }
QToolButton* FlashNewsView::refreshButton() const { return m_frame->refreshButton(); }
QPushButton* FlashNewsView::retryButton() const { return m_frame->retryButton(); }
QLabel* FlashNewsView::emptyLabel() const { return m_frame->emptyLabel(); }
QLabel* FlashNewsView::errorLabel() const { return m_frame->errorLabel(); }

int FlashNewsView::rowWidth() const
{
    // The list is laid out only once it shows; before that, the frame's width less the bar.
    const int w = list()->isVisible() ? list()->viewport()->width()
                                      : m_frame->width() - list()->verticalScrollBar()->sizeHint().width();
    // The floor keeps rows measurable while the frame is still tiny: a frame of 150 less a bar of
    // 15 would give 135, and 200 is used.
    return std::max(200, w);
}

void FlashNewsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rows are measured at one width; a new width measures them again.
    const int w = rowWidth();
    // With no items the width is not recorded here; append() records it when it measures the first
    // rows.
    if (w == m_measuredWidth || m_items.isEmpty())
        return;
    m_measuredWidth = w;
    const NewsItem::Options o = flashRowOptions(w);
    for (int i = 0; i < m_items.size(); ++i)
        list()->updateRow(QString::number(i), NewsItem::measureHeight(m_items[i], o));
}

void FlashNewsView::_initSymbolAndLoad()
{
    const QString code = ChartSessionScope::symbolFullCodeOf(this);
    if (code.isEmpty()) {
        // m_code is left as it was, and the retry button runs this lookup again.
        m_paging.setError(QStringLiteral("未获取到当前品种，无法加载快讯"));
        return;
    }
    m_code = code;
    _refresh();
}

void FlashNewsView::_refresh()
{
    if (m_code.isEmpty())
        return;
    // A page still under way belongs to the list being replaced.
    m_items.clear();
    // Rows and items are cleared together, before the restart, so the new first page starts again
    // at key "0".
    list()->clearRows();
    m_paging.restart(0);
}

void FlashNewsView::append(const QList<NewsModelPtr>& items)
{
    // New keys continue from the old count: with 20 items held, a page of 15 gets "20" to "34".
    // m_items grows before the rows are inserted because the row factory finds its item there by
    // key.
    const int first = int(m_items.size());
    m_items << items;
    QList<ListRow> rows;
    // Recorded so that a later resize to this same width measures nothing again.
    m_measuredWidth = rowWidth();
    const NewsItem::Options o = flashRowOptions(m_measuredWidth);
    for (int i = first; i < m_items.size(); ++i)
        rows.push_back({QString::number(i), NewsItem::measureHeight(m_items[i], o)});
    list()->insertRows(list()->itemCount(), rows);
}

void FlashNewsView::_loadMore(std::function<void()> finished) { m_paging.loadMore(std::move(finished)); }

void FlashNewsView::showState() { m_paging.showState(); }

} // namespace app::detail
