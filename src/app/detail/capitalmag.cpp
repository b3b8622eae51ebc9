/*
 * Holds one capital-flow target's history and latest value, fed by paged REST requests and by
 * market-socket pushes. initialize() leaves the old room, clears the state and loads the first
 * page; the socket listeners are registered from that load's done callback, and the room is joined
 * when the socket reports open. Every page request carries a pager ticket, and an answer whose
 * ticket no longer holds is dropped. Pages fill m_items, while a push replaces m_latest alone,
 * which the first page seeds if it is still empty. buildListEntries() turns m_items into dated
 * rows for display.
 */
#include "app/detail/capitalmag.h"

#include "app/core/net/servicecall.h"
#include "app/market/marketrequest.h"
#include "app/market/socketfactory.h"
#include "corekit/logutils.h"

#include <QDateTime>
#include <QPointer>
#include <QTimeZone>

namespace app::detail {

namespace {

// The exception's whole text: for a failed transfer that is the request report, which
// describeError shortens to the code and message.
QString capitalErrorText(const std::exception_ptr& e)
{
    try {
        // Rethrowing a null exception_ptr is undefined, so a null one falls through to the text at
        // the end.
        if (e)
            std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

// C++ gives no stack trace: the line ends with the error text.
void capitalLog(const char* where, const QString& error)
{
    corekit::LogUtils::e(QStringLiteral("CapitalMag ") + QLatin1String(where) + QStringLiteral(" error: ") + error);
}

std::optional<QString> capitalConfigText(const QVariantMap& config, const char* key)
{
    const QVariant v = config.value(QLatin1String(key));
    // Only a real string counts: a number such as 600 is treated as absent, not converted to
    // "600".
    if (!v.isValid() || v.isNull() || v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

// Where the page after these values starts: just before the oldest one (0 when it has no time).
std::optional<qint64> capitalTimeBefore(const QList<CapitalFlowItemMo>& values)
{
    if (values.isEmpty())
        return std::nullopt;
    // Pages come newest first, so the last value is the oldest: 1700000000 gives 1699999999, which
    // keeps that value out of the next page.
    const qint64 time = values.last().time.value_or(0);
    return time > 0 ? time - 1 : time;
}

CapitalMag::Socket marketSocket()
{
    CapitalMag::Socket s;
    // The factory is looked up inside each call, so building this struct does not touch it yet.
    s.addOnOpen = [](const void* owner, std::function<void()> f) {
        SocketFactory::instance().addOnMarketOpenCallbackImmediately(owner, std::move(f));
    };
    s.addOnBroadcast = [](const void* owner, std::function<void(int, const QString&)> f) {
        SocketFactory::instance().addOnBroadcastEventCallback(owner, std::move(f));
    };
    s.requestRoom = [](const QString& target, int flag) { SocketFactory::instance().requestDanmakuStockRoom(target, flag); };
    s.removeOnOpen = [](const void* owner) { SocketFactory::instance().removeOnMarketOpenCallback(owner); };
    s.removeOnBroadcast = [](const void* owner) { SocketFactory::instance().removeOnBroadcastEventCallback(owner); };
    return s;
}

} // namespace

void CapitalFlowRepository::fetchCapitalFlowList(const QString& symbol, qint64 time, QObject* context,
                                                 std::function<void(QList<CapitalFlowItemMo>)> done,
                                                 std::function<void(std::exception_ptr)> fail)
{
    ServiceRequest r{ServiceFamily::MarketCapitalFlow, "GET", QStringLiteral("/qry_vpm_data"),
                     {{"symbol", corekit::toStd(symbol)}, {"time", std::to_string(time)}, {"count", std::to_string(kPageSize)}}};
    ServiceCall::send(
        std::move(r), context,
        [done, fail](const ordered_json& data) {
            QList<CapitalFlowItemMo> page;
            // Elements that are not objects are skipped, but one that throws while being read
            // fails the whole page.
            try {
                if (data.is_array())
                    for (const ordered_json& e : data)
                        if (e.is_object())
                            page.push_back(CapitalFlowItemMo::fromJson(e));
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            // Called outside the try, so an exception from the caller's own handler is not
            // reported as a reading failure.
            done(std::move(page));
        },
        fail);
}

CapitalMag& CapitalMag::instance()
{
    // Allocated once and never deleted, so the destructor's socket calls do not run during static
    // destruction at exit.
    static auto* mag = new CapitalMag;
    return *mag;
}

// The socket is chosen by requestRoom alone. A caller that sets it must set the other four
// functions too, since they are called without a check.
CapitalMag::CapitalMag(Fetch fetch, Socket socket, QObject* parent)
    : QObject(parent)
    , m_fetch(fetch ? std::move(fetch) : Fetch(&CapitalFlowRepository::fetchCapitalFlowList))
    , m_socket(socket.requestRoom ? std::move(socket) : marketSocket())
{
}

CapitalMag::~CapitalMag()
{
    // The socket's registries must not call a controller that is gone.
    m_socket.removeOnOpen(this);
    m_socket.removeOnBroadcast(this);
}

void CapitalMag::initialize(const QVariantMap& config)
{
    // The leave names the room joined until now, so it goes before the new target is kept.
    tearDownSocket();
    m_targetCode = capitalConfigText(config, "target_code");
    m_target = capitalConfigText(config, "target");
    m_pager.restart(kNewest);
    // The number ties the callback below to this call: if another initialize() comes first, the
    // older one must not register listeners for a target that has been replaced.
    const quint64 start = ++m_start;
    m_loading = m_loaded = false;
    m_error.reset();
    m_items.clear();
    m_latest.reset();
    m_inRoom = false;
    emit changed();
    QPointer<CapitalMag> self(this);
    loadFirstPage([self, start] {
        if (self && start == self->m_start)
            self->setupSocket();
    });
}

bool CapitalMag::follows(const QVariantMap& config) const
{
    // Before the first initialize both members are empty optionals, which would equal those of a
    // config without the two keys; the counter rules that match out.
    return m_start > 0 && m_targetCode == capitalConfigText(config, "target_code")
           && m_target == capitalConfigText(config, "target");
}

void CapitalMag::loadFirstPage(std::function<void()> done)
{
    if (!_configValid()) {
        // Without a code nothing is fetched, yet the load counts as finished and done still runs,
        // so initialize() goes on to the socket, whose room depends on m_target only.
        m_error = QStringLiteral("当前品种未配置资金流向");
        m_loading = false;
        m_loaded = true;
        m_pager.stop();
        emit changed();
        if (done)
            done();
        return;
    }
    // A page still under way belongs to the list being replaced.
    const bool hadMore = m_pager.hasMore();
    m_pager.restart(kNewest);
    const auto ticket = *m_pager.begin();
    m_loading = true;
    m_error.reset();
    emit changed();
    QPointer<CapitalMag> self(this);
    // The ticket is tested again here because a latestChanged() slot, run just before, may have
    // started another load or deleted the controller.
    const auto finish = [self, ticket, done] {
        if (!self || !self->m_pager.holds(ticket))
            return;
        self->m_loading = false;
        self->m_loaded = true;
        emit self->changed();
        if (done)
            done();
    };
    m_fetch(
        *m_targetCode, m_pager.next(), this,
        [self, ticket, finish](QList<CapitalFlowItemMo> page) {
            if (!self || !self->m_pager.holds(ticket))
                return;
            self->m_items = page;
            // A refresh leaves an existing latest value alone; the page's first, newest item is
            // used only when there is none.
            const bool latestSet = !self->m_latest && !page.isEmpty();
            if (latestSet)
                self->m_latest = page.front();
            // A full page means there may be more: 20 values keep the list open, 19 end it.
            self->m_pager.arrived(capitalTimeBefore(page), page.size() >= CapitalFlowRepository::kPageSize);
            if (latestSet)
                emit self->latestChanged();
            finish();
        },
        [self, ticket, hadMore, finish](std::exception_ptr e) {
            if (!self || !self->m_pager.holds(ticket))
                return;
            capitalLog("loadFirstPage", capitalErrorText(e));
            self->m_error = QStringLiteral("资金流向数据加载失败");
            // A failed refresh keeps the list it was to replace, and that list's place.
            if (self->m_items.isEmpty())
                self->m_pager.failed();
            else
                self->m_pager.arrived(capitalTimeBefore(self->m_items), hadMore);
            finish();
        });
}

void CapitalMag::loadMore(std::function<void()> done)
{
    // No ticket is taken without a code or before a first page has filled the list; done then runs
    // at once, so a waiting caller is released.
    const auto ticket = !_configValid() || m_items.isEmpty() ? std::nullopt : m_pager.begin();
    if (!ticket) {
        if (done)
            done();
        return;
    }
    emit changed();
    QPointer<CapitalMag> self(this);
    const auto finish = [self, ticket = *ticket, done] {
        if (!self || !self->m_pager.holds(ticket))
            return;
        emit self->changed();
        if (done)
            done();
    };
    m_fetch(
        *m_targetCode, m_pager.next(), this,
        [self, ticket = *ticket, finish](QList<CapitalFlowItemMo> page) {
            if (!self || !self->m_pager.holds(ticket))
                return;
            self->m_items << page;
            // An empty page has no oldest value to continue from, so it ends the list.
            if (page.isEmpty())
                self->m_pager.arrivedLast();
            else
                self->m_pager.arrived(capitalTimeBefore(page), page.size() >= CapitalFlowRepository::kPageSize);
            finish();
        },
        [self, ticket = *ticket, finish](std::exception_ptr e) {
            if (!self || !self->m_pager.holds(ticket))
                return;
            // A failed further page is only logged: m_error stays as it was and the rows already
            // loaded remain.
            capitalLog("loadMore", capitalErrorText(e));
            self->m_pager.failed();
            finish();
        });
}

void CapitalMag::setupSocket()
{
    // Both callbacks hold a bare this. They are registered under this as owner, the key by which
    // tearDownSocket() and the destructor remove them.
    m_socket.addOnOpen(this, [this] { _onSocketOpen(); });
    m_socket.addOnBroadcast(this, [this](int type, const QString& text) {
        if (type == kValueType)
            _handleCapitalFlowSocketData(text);
    });
}

void CapitalMag::_onSocketOpen()
{
    // After a reconnect the socket joins the remembered room itself.
    if (!_roomValid() || m_inRoom)
        return;
    try {
        m_socket.requestRoom(*m_target, 1);
        // Set only once the request has returned, so after a throw the next open event tries
        // again.
        m_inRoom = true;
    } catch (const std::exception& e) {
        capitalLog("_onSocketOpen enter room", QString::fromUtf8(e.what()));
    }
}

void CapitalMag::_handleCapitalFlowSocketData(const QString& payload)
{
    try {
        const auto parsed = corekit::parseJsonText(payload.toStdString());
        if (!parsed.ok() || !parsed.value.is_object())
            return;
        // If reading throws, the previous value stays. The history in m_items is not touched, so
        // only latestChanged() is sent.
        m_latest = CapitalFlowItemMo::fromJson(parsed.value);
        emit latestChanged();
    } catch (const std::exception& e) {
        capitalLog("_handleCapitalFlowSocketData", QString::fromUtf8(e.what()));
    }
}

void CapitalMag::tearDownSocket()
{
    if (_roomValid() && m_inRoom) {
        try {
            m_socket.requestRoom(*m_target, 0);
        } catch (const std::exception& e) {
            capitalLog("tearDownSocket leave room", QString::fromUtf8(e.what()));
        }
    }
    // Cleared even if the leave request threw, and the listeners are removed in a try of their
    // own, so a failed leave does not keep them registered.
    m_inRoom = false;
    try {
        m_socket.removeOnOpen(this);
        m_socket.removeOnBroadcast(this);
    } catch (const std::exception& e) {
        capitalLog("tearDownSocket remove listener", QString::fromUtf8(e.what()));
    }
}

QList<CapitalFlowListEntry> CapitalMag::buildListEntries() const
{
    QList<CapitalFlowListEntry> rows;
    std::optional<qint64> lastDay;
    for (const CapitalFlowItemMo& item : m_items) {
        // Days of the Beijing calendar, which the rows' times are shown in.
        const QTimeZone beijing(8 * 3600);
        // A fixed offset of eight hours decides the day, whatever the machine's zone:
        // 1700000000000 is 22:13:20 UTC on 14 November but 06:13:20 on the 15th here, so its day
        // is 1699977600000.
        const QDate date = QDateTime::fromMSecsSinceEpoch(item.timeMill, QTimeZone::utc()).toTimeZone(beijing).date();
        const qint64 day = QDateTime(date, QTime(0, 0), beijing).toMSecsSinceEpoch();
        // An empty lastDay differs from every day, so the first item gets a date line. Only
        // neighbours are compared, so the items must already be in time order.
        if (day != lastDay) {
            rows.push_back({true, day, std::nullopt});
            lastDay = day;
        }
        rows.push_back({false, day, item});
    }
    return rows;
}

} // namespace app::detail
