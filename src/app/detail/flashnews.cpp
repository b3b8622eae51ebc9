#include "app/detail/flashnews.h"

#include "app/core/net/diohttps.h"
#include "app/core/net/serviceconfig.h"
#include "app/detail/detailheaders.h"
#include "app/market/chartsession.h"
#include "app/news/flashvisibility.h"
#include "app/newsview/newsitem.h"
#include "corekit/console.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace app::detail {

namespace {

const ordered_json* flashMember(const ordered_json& j, const char* key)
{
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

bool flashPresent(const ordered_json* v) { return v && !v->is_null(); }

std::string flashText(const ordered_json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

std::optional<qint64> flashOffsetOf(const ordered_json& v)
{
    if (v.is_number_integer())
        return v.get<qint64>();
    if (v.is_number())
        return qint64(v.get<double>());
    if (v.is_string()) {
        bool ok = false;
        const qint64 n = QString::fromStdString(v.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

corekit::HeaderMap flashHeaders()
{
    corekit::HeaderMap h = detailCommonHeaders(QStringLiteral("1.0.1"));
    h.set(QStringLiteral("Content-Type"), QStringLiteral("application/json; charset=utf-8"));
    h.set(QStringLiteral("User-Agent"), QStringLiteral("quvio_desktop_1.0.0"));
    h.set(QStringLiteral("x-app-id"), ServiceConfig::appId(HeaderFamily::Market));
    return h;
}

QToolButton* flashIconButton(QWidget* parent, const QString& tip, int size)
{
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(tip);
    b->setFixedSize(size + 8, size + 8);
    b->setIconSize(QSize(size, size));
    return b;
}

// The feed's row, as the market tab shows it: no entry animation, never voiced.
NewsItem::Options flashRowOptions(int width)
{
    NewsItem::Options o;
    o.itemType = NewsItemType::eMarketNews;
    o.skipAnimation = true;
    o.isVoicing = false;
    o.width = width;
    return o;
}

} // namespace

// ---------------------------------------------------------------- repository

QString FlashNewsRepository::flashNewsUrl(qint64 offset, const QString& symbol)
{
    // A query component, with the space sent as "+".
    QString code = QString::fromLatin1(QUrl::toPercentEncoding(symbol));
    code.replace(QStringLiteral("%20"), QStringLiteral("+"));
    QString url = ServiceConfig::url(ServiceHost::SearchApi, QStringLiteral("/market")) + QStringLiteral("?type=flash&symbol=") + code;
    if (offset > 0)
        url += QStringLiteral("&offset=") + QString::number(offset);
    return url;
}

ordered_json FlashNewsRepository::_convertToNewsModelFormat(const ordered_json& e)
{
    ordered_json out = ordered_json::object();
    const ordered_json* id = flashMember(e, "id");
    out["id"] = flashPresent(id) ? flashText(*id) : std::string();
    out["time"] = "";
    for (const char* key : {"time", "display_datetime", "publish_time"}) {
        if (const ordered_json* t = flashMember(e, key); flashPresent(t)) {
            out["time"] = *t;
            break;
        }
    }
    const ordered_json* data = flashMember(e, "data");
    const bool hasData = data && data->is_object();
    const ordered_json* type = flashMember(e, "type");
    const bool calendar = flashPresent(type) && flashText(*type) == "flash" && hasData && flashPresent(flashMember(*data, "country"));
    out["type"] = calendar ? 1 : 0;
    if (const ordered_json* imp = flashMember(e, "important"); imp) {
        if (imp->is_number_integer())
            out["important"] = *imp;
        else if (imp->is_boolean())
            out["important"] = imp->get<bool>() ? 1 : 0;
    }
    const ordered_json* action = flashMember(e, "action");
    out["action"] = action ? *action : ordered_json(1);
    if (const ordered_json* hot = flashMember(e, "hot"); flashPresent(hot))
        out["hot"] = flashText(*hot);

    ordered_json d = ordered_json::object();
    if (hasData) {
        d = *data;
    } else {
        for (const char* key : {"content", "title"})
            if (const ordered_json* v = flashMember(e, key); flashPresent(v))
                d[key] = *v;
        const ordered_json* thumbs = flashMember(e, "mobile_thumbs");
        if (thumbs && thumbs->is_array() && !thumbs->empty())
            d["pic"] = thumbs->front();
        else if (const ordered_json* pic = flashMember(e, "pic"); flashPresent(pic))
            d["pic"] = *pic;
        if (const ordered_json* tag = flashMember(e, "tag"); flashPresent(tag))
            d["tag"] = *tag;
        if (const ordered_json* link = flashMember(e, "link"); flashPresent(link))
            d["link"] = *link;
        else if (const ordered_json* redirect = flashMember(e, "web_redirect_url"); flashPresent(redirect))
            d["link"] = *redirect;
    }
    if (const ordered_json* level = flashMember(e, "vip_level"); flashPresent(level))
        d["vip_level"] = *level;
    if (const ordered_json* vip = flashMember(e, "vip"); flashPresent(vip))
        d["vip_level"] = *vip;
    out["data"] = std::move(d);
    if (const ordered_json* remark = flashMember(e, "remark"); remark && remark->is_array())
        out["remark"] = *remark;
    return out;
}

FlashNewsResponse FlashNewsRepository::readFlashNews(const std::optional<ordered_json>& body)
{
    FlashNewsResponse page;
    if (!body)
        return page;
    ordered_json j = *body;
    if (j.is_string()) {
        auto parsed = corekit::parseJsonText(j.get<std::string>());
        if (!parsed.ok())
            throw std::runtime_error("not JSON: " + parsed.errorText.toStdString());
        j = parsed.value;
    }
    if (!j.is_object())
        throw std::runtime_error("the reply is not a JSON object");
    const ordered_json* list = nullptr;
    if (const ordered_json* data = flashMember(j, "data"); data && data->is_object()) {
        if (const ordered_json* l = flashMember(*data, "list"); l && l->is_array())
            list = l;
    }
    if (!list) {
        if (const ordered_json* l = flashMember(j, "list"); l && l->is_array())
            list = l;
    }
    if (!list)
        return page;
    for (const ordered_json& e : *list) {
        if (!e.is_object())
            continue;
        // The offset moves even when the element cannot be read.
        if (const ordered_json* off = flashMember(e, "offset"); off)
            if (auto n = flashOffsetOf(*off))
                page.nextOffset = n;
        try {
            NewsModelPtr item = makeNewsModel(_convertToNewsModelFormat(e));
            item->title = item->vipTitle;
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
    DioOptions o;
    o.headers = flashHeaders();
    o.showResponse = false;
    DioHttps::instance().request(flashNewsUrl(offset, symbol), DioMethod::Get, std::move(o), context,
                                 [done, fail](std::optional<ordered_json> body) {
                                     FlashNewsResponse page;
                                     try {
                                         page = readFlashNews(body);
                                     } catch (const std::exception& e) {
                                         fail(QString::fromUtf8(e.what()));
                                         return;
                                     }
                                     done(std::move(page));
                                 });
}

// ---------------------------------------------------------------- view

FlashNewsView::FlashNewsView(QWidget* parent, Fetch fetch)
    : QWidget(parent), m_fetch(fetch ? std::move(fetch) : Fetch(&FlashNewsRepository::fetchFlashNews))
{
    setObjectName(QStringLiteral("FlashNewsView"));
    setAutoFillBackground(true);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(this);
    box->addWidget(content);
    m_stack = new QStackedLayout(content);

    m_spinner = new KitSpinner(content);
    m_stack->addWidget(m_spinner);

    m_errorPane = new QWidget(content);
    auto* ev = new QVBoxLayout(m_errorPane);
    ev->addStretch();
    m_errorText = new QLabel(m_errorPane);
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setFont(FontTable::uiFont(14));
    ev->addWidget(m_errorText);
    ev->addSpacing(8);
    m_retry = new QPushButton(QStringLiteral("重试"), m_errorPane);
    m_retry->setCursor(Qt::PointingHandCursor);
    connect(m_retry, &QPushButton::clicked, this, [this] { _initSymbolAndLoad(); });
    ev->addWidget(m_retry, 0, Qt::AlignHCenter);
    ev->addStretch();
    m_stack->addWidget(m_errorPane);

    m_empty = new QLabel(QStringLiteral("暂无相关快讯"), content);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(FontTable::uiFont(14));
    m_stack->addWidget(m_empty);

    m_listPane = new QWidget(content);
    auto* lv = new QVBoxLayout(m_listPane);
    lv->setContentsMargins(0, 0, 0, 0);
    auto* footer = new QLabel(QStringLiteral("没有更多了"));
    footer->setAlignment(Qt::AlignCenter);
    footer->setFont(FontTable::uiFont(12));
    footer->setFixedHeight(40);
    m_list = new InfiniteListView(
        [this](const QString& key) -> QWidget* {
            const int i = key.toInt();
            if (i < 0 || i >= m_items.size())
                return nullptr;
            NewsItem::Options o = flashRowOptions(rowWidth());
            o.onLayoutChanged = [this, key] {
                const int at = key.toInt();
                if (at >= 0 && at < m_items.size())
                    m_list->resizeRow(key, NewsItem::measureHeight(m_items[at], flashRowOptions(rowWidth())));
            };
            return new NewsItem(m_items[i], std::move(o));
        },
        footer, m_listPane);
    m_list->setOnLoadMore([this](std::function<void()> done) { _loadMore(std::move(done)); });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _handleScroll(); });
    lv->addWidget(m_list);
    m_top = flashIconButton(m_listPane, QString(), 30);
    m_top->setFixedSize(30, 30);
    connect(m_top, &QToolButton::clicked, this, [this] {
        auto* anim = new QPropertyAnimation(m_list->verticalScrollBar(), "value", this);
        anim->setDuration(400);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        anim->setEndValue(0);
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    });
    m_refresh = flashIconButton(m_listPane, QStringLiteral("刷新"), 22);
    connect(m_refresh, &QToolButton::clicked, this, [this] { _refresh(); });
    m_stack->addWidget(m_listPane);

    SkinMgr::follow(this, [this, footer] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, SkinMgr::surface());
        setPalette(pal);
        const QString low = QStringLiteral("color: %1;").arg(SkinMgr::onSurfaceLow().name());
        m_errorText->setStyleSheet(low);
        m_empty->setStyleSheet(low);
        footer->setStyleSheet(low);
        m_retry->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
                                   .arg(SkinMgr::primary().name()));
        m_top->setIcon(QIcon(SkinMgr::isDark() ? QStringLiteral(":/assets/dark/dark_onTop.png")
                                               : QStringLiteral(":/assets/image/upTop_01.png")));
        m_refresh->setIcon(QIcon(SvgIcon::pixmap(QStringLiteral("assets/svg/refresh.svg"), QSize(22, 22), devicePixelRatioF(), SkinMgr::onSurfaceLow())));
    });
    showState();
    // The first load starts after the first frame.
    QTimer::singleShot(0, this, [this] { _initSymbolAndLoad(); });
}

int FlashNewsView::rowWidth() const { return std::max(200, m_list->viewport()->width()); }

void FlashNewsView::_initSymbolAndLoad()
{
    const QString code = ChartSessionScope::symbolFullCodeOf(this);
    if (code.isEmpty()) {
        m_error = QStringLiteral("未获取到当前品种，无法加载快讯");
        showState();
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
    ++m_generation;
    m_items.clear();
    m_list->clearRows();
    m_offset = 0;
    m_hasMore = true;
    m_error.reset();
    m_firstLoading = true;
    m_loading = false;
    _loadMore();
}

void FlashNewsView::append(const QList<NewsModelPtr>& items)
{
    const int first = int(m_items.size());
    m_items << items;
    QList<ListRow> rows;
    const NewsItem::Options o = flashRowOptions(rowWidth());
    for (int i = first; i < m_items.size(); ++i)
        rows.push_back({QString::number(i), NewsItem::measureHeight(m_items[i], o)});
    m_list->insertRows(m_list->itemCount(), rows);
}

void FlashNewsView::_loadMore(std::function<void()> finished)
{
    if (m_loading || !m_hasMore || m_code.isEmpty()) {
        if (finished)
            finished();
        return;
    }
    m_loading = true;
    m_error.reset();
    const quint64 generation = m_generation;
    QPointer<FlashNewsView> self(this);
    const auto end = [self, finished] {
        if (!self)
            return;
        self->m_loading = false;
        self->m_firstLoading = false;
        self->m_list->setHasMore(self->m_hasMore);
        self->showState();
        if (finished)
            finished();
    };
    m_fetch(
        m_offset, m_code, this,
        [self, generation, end](FlashNewsResponse page) {
            if (!self || generation != self->m_generation)
                return;
            if (page.items.isEmpty()) {
                self->m_hasMore = false;
            } else {
                self->append(page.items);
                if (page.nextOffset && *page.nextOffset != self->m_offset)
                    self->m_offset = *page.nextOffset;
                else
                    self->m_hasMore = false;
            }
            end();
        },
        [self, generation, end](const QString& why) {
            if (!self || generation != self->m_generation)
                return;
            corekit::Console::debug(QStringLiteral("[FlashNewsView] ") + why);
            self->m_error = QStringLiteral("加载快讯失败，请稍后重试");
            end();
        });
    showState();
}

void FlashNewsView::_handleScroll()
{
    const bool shown = m_list->verticalScrollBar()->value() > 300;
    if (shown != m_topShown) {
        m_topShown = shown;
        update();
    }
    placeOverlays();
}

void FlashNewsView::showState()
{
    const bool rows = !m_items.isEmpty();
    if (m_firstLoading && !rows)
        m_stack->setCurrentWidget(m_spinner);
    else if (m_error && !rows) {
        m_errorText->setText(*m_error);
        m_stack->setCurrentWidget(m_errorPane);
    } else if (!rows)
        m_stack->setCurrentWidget(m_empty);
    else
        m_stack->setCurrentWidget(m_listPane);
    placeOverlays();
}

void FlashNewsView::placeOverlays()
{
    m_top->setVisible(m_topShown);
    m_refresh->setVisible(!m_topShown && m_items.size() > 10);
    const int w = m_listPane->width();
    m_top->move(w - 24 - m_top->width(), m_listPane->height() - 24 - m_top->height());
    // The icon sits 10 from the top and 15 from the right edge.
    m_refresh->move(w - 15 - m_refresh->width() + (m_refresh->width() - 22) / 2, 10 - (m_refresh->height() - 22) / 2);
    m_top->raise();
    m_refresh->raise();
}

void FlashNewsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

} // namespace app::detail
