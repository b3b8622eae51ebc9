/*
 * Puts the simulator together: one HTTP server whose requests all pass through a shared route
 * table, with three WebSocket services beside it. The constructor installs the services' routes
 * and wires the callbacks between them; start binds the ports and only then hands out base
 * addresses, because these contain the HTTP port. A request becomes an HttpCall, is dispatched,
 * and is answered at once, after a delay or byte by byte. portsFileText lists the resulting
 * addresses as NAME=value lines, so it is of use only after start.
 */
#include "simserver.h"

#include "tradetimefiles.h"

#include "corekit/jsonfields.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QMimeDatabase>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <zlib.h>

namespace sim {

namespace {
// A one-colour RGB PNG, written by hand (the simulator has no image library).
QByteArray solidPng(int w, int h, quint32 argb)
{
    // PNG stores its numbers with the high byte first: a width of 180 is written as 00 00 00 B4.
    auto be = [](QByteArray& b, quint32 v) {
        for (int i = 3; i >= 0; --i)
            b.append(char((v >> (8 * i)) & 0xff));
    };
    // A chunk is length, type, body and checksum. The length counts the body alone, while the
    // checksum covers type and body, which is why those two are joined first.
    auto chunk = [&](QByteArray& out, const char* type, const QByteArray& body) {
        be(out, quint32(body.size()));
        QByteArray typed = QByteArray(type) + body;
        out += typed;
        be(out, quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
    };
    QByteArray raw;
    for (int y = 0; y < h; ++y) {
        // Each row begins with its filter byte, 0 for unfiltered pixels; without it a decoder
        // would take the first red value for the filter.
        raw.append('\0');
        // The top byte, alpha, is left out: 0xFF3D7BD9 gives the bytes 3D 7B D9.
        for (int x = 0; x < w; ++x)
            raw.append(char((argb >> 16) & 0xff)).append(char((argb >> 8) & 0xff)).append(char(argb & 0xff));
    }
    // The buffer is sized for the worst case. compress then writes the real length back into size,
    // and the resize cuts off the unused tail.
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray z(qsizetype(size), Qt::Uninitialized);
    compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()));
    z.resize(qsizetype(size));
    QByteArray ihdr;
    be(ihdr, quint32(w));
    be(ihdr, quint32(h));
    // The length is given because the literal contains zero bytes, at which a plain string
    // conversion would stop.
    ihdr += QByteArray("\x08\x02\x00\x00\x00", 5);
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}
} // namespace

namespace {

// The names are in upper case to match the verbs the route table stores. A method not listed
// becomes "OTHER", which can still reach a "*" route.
QByteArray methodText(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}

} // namespace

// Keeps each posted array as one batch. A body that is not an array is refused with HTTP 400 and
// changes nothing, so lastHeaders stays that of the last accepted batch.
HttpReply LogService::post(const HttpCall& call)
{
    const ordered_json batch = call.json();
    if (!batch.is_array())
        return HttpReply::json({{"status", 400}, {"message", "body must be a JSON array"}, {"data", nullptr}}, 400);
    m_batches << batch;
    lastHeaders = call.headers;
    // Called after the batch is stored, so a callback that asks for recordCount finds it included.
    if (onPost)
        onPost(batch);
    return HttpReply::envelope(nullptr);
}

HttpReply LogService::list() const
{
    ordered_json all = ordered_json::array();
    // The batches stay separate: posts of three and two records come back as an array of two
    // arrays, while recordCount gives 5.
    for (const auto& b : m_batches)
        all.push_back(b);
    return HttpReply::envelope(all);
}

HttpReply LogService::clearAll()
{
    m_batches.clear();
    return HttpReply::envelope(nullptr);
}

void LogService::install(RouteTable& routes)
{
    // The handlers capture this, so the service has to live as long as the table may call them.
    routes.add("POST", QString::fromLatin1(kRoute), [this](const HttpCall& c) { return post(c); });
    routes.add("GET", QStringLiteral("/__sim/log"), [this](const HttpCall&) { return list(); });
    routes.add("DELETE", QStringLiteral("/__sim/log"), [this](const HttpCall&) { return clearAll(); });
}

int LogService::recordCount() const
{
    int n = 0;
    for (const auto& b : m_batches)
        n += int(b.size());
    return n;
}

// The seed is read from m_options because the options parameter has been moved from by then.
// Members are initialised in the order the class declares them, so m_options has to be declared
// ahead of the sockets.
SimServer::SimServer(SimOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_http(std::make_unique<QHttpServer>()),
      m_flash(new FlashSocketService(m_options.seed, this)), m_market(new MarketSocketService(m_options.seed, this)),
      m_classify(new ClassifySocketService(this))
{
    installServices();

    // Nothing is registered with QHttpServer itself, so every request ends up here and the route
    // table alone decides, including for routes added later.
    m_http->setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        HttpCall call;
        call.method = methodText(request.method());
        call.path = request.url().path();
        call.query = request.query();
        call.headers = request.headers();
        call.body = request.body();
        const HttpReply reply = m_routes.dispatch(call).value_or(HttpReply::notFound());
        // Holds its own copy of the reply, since with a delay it runs after this handler has
        // returned.
        auto send = [reply](QHttpServerResponder&& r) {
            QHttpServerResponse response(reply.contentType, reply.body, QHttpServerResponder::StatusCode(reply.status));
            for (const auto& [name, value] : reply.headers)
                response.addHeader(name, value);
            response.write(std::move(r));
        };
        if (reply.trickleMs > 0) {
            trickle(std::move(responder), reply);
            return;
        }
        if (reply.delayMs <= 0) {
            send(std::move(responder));
            return;
        }
        // A responder can only be moved, and a lambda's captured values are const, so it is kept
        // behind a shared pointer and moved out of that when the timer fires.
        auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
        QTimer::singleShot(reply.delayMs, this, [send, held] { send(std::move(*held)); });
    });
}

SimServer::~SimServer() = default;

// Lets a client set a route's faults over HTTP. The path has to be the one the route was added
// with, so for a prefix route the prefix itself. It is not checked against the table: a fault for
// an unknown path is accepted and waits until such a route is called.
HttpReply SimServer::routeControl(const HttpCall& call)
{
    const ordered_json j = call.json();
    const ordered_json* path = j.is_object() ? corekit::jsonfield::member(j, "path") : nullptr;
    if (!path || !path->is_string())
        return HttpReply::badRequest(QStringLiteral("path missing"));
    const QString route = QString::fromStdString(path->get<std::string>());
    // Only a JSON true counts; a missing key, 1 or "true" reads as false.
    const auto flag = [&j](const char* key) {
        const ordered_json* v = corekit::jsonfield::member(j, key);
        return v && v->is_boolean() && v->get<bool>();
    };
    // Clearing comes first so that one request can both clear and set: "clear" with "failNext" 2
    // leaves exactly two failures queued, whatever was there before.
    if (flag("clear"))
        m_routes.clearFaults(route);
    // Limited to 0 to 60000 ms: -5 becomes 0, which turns trickling off, and 100000 becomes 60000.
    if (const ordered_json* ms = corekit::jsonfield::member(j, "trickleMs"); ms && ms->is_number_integer())
        m_routes.setTrickle(route, int(std::clamp<qint64>(ms->get<qint64>(), 0, 60000)));
    if (const ordered_json* n = corekit::jsonfield::member(j, "failNext"); n && n->is_number_integer())
        m_routes.failNext(route, int(std::clamp<qint64>(n->get<qint64>(), 0, 1000)));
    // This reply carries 500 only in its body and has HTTP status 200, unlike the failNext
    // default, which is a real HTTP 500. It stays until the faults are cleared.
    if (flag("busy"))
        m_routes.setFailure(route, HttpReply::json({{"status", 500}, {"message", "server busy, try later"}, {"data", nullptr}}));
    return HttpReply::envelope(nullptr);
}

// Sends the status line and headers at once and leaves the body to a repeating timer, one byte a
// tick: 500 bytes at 20 ms take 10 seconds. The caller gets control back immediately, so other
// requests are served meanwhile.
void SimServer::trickle(QHttpServerResponder&& responder, const HttpReply& reply)
{
    // A whole reply's length up front, so the client waits for every byte; a client that
    // gives up closes the socket, and the rest is never sent.
    responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    responder.writeHeader("Content-Type", reply.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    for (const auto& [name, value] : reply.headers)
        responder.writeHeader(name, value);
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    // The socket may be deleted between two ticks; the guarded pointer then turns null and the
    // timer stops instead of touching it.
    const QPointer<QTcpSocket> socket = held->socket();
    auto timer = new QTimer(this);
    auto sent = std::make_shared<qsizetype>(0);
    // The body is copied into the lambda because reply refers to an object of the caller that is
    // gone by the first tick.
    connect(timer, &QTimer::timeout, this, [timer, held, socket, sent, body = reply.body] {
        // The null test must come before the state is asked for. An empty body ends here on the
        // first tick. Deleting the timer also destroys this lambda, and with it the last hold on
        // the responder.
        if (!socket || socket->state() != QAbstractSocket::ConnectedState || *sent >= body.size()) {
            timer->deleteLater();
            return;
        }
        held->writeBody(body.constData() + *sent, 1);
        ++*sent;
    });
    timer->start(reply.trickleMs);
}

// Runs once, from the constructor, before any port is open, so no request meets a half-filled
// table. The callbacks capture this and look up their target when called. The feeds are created
// here because they need the sockets, and each has to exist before its routes are installed.
void SimServer::installServices()
{
    m_accounts.install(m_routes);
    // The captcha page's passes count at the sms route too.
    m_accounts.ticketCheck = [this](const QString& ticket, const QString& randstr) { return m_webPages.takeTicket(ticket, randstr); };
    m_log.install(m_routes);
    m_flashFeed = new FlashFeed(*m_flash, m_options.seed, this);
    m_flashFeed->install(m_routes);
    // The services given this pointer share one identity object, so what one of them changes there
    // the others see.
    m_flashFeed->identity = &m_identity;
    m_calendarFeed = new CalendarFeed(*m_flash, this);
    m_calendarFeed->install(m_routes);
    m_calendarFeed->pushFlash = [this](const ordered_json& item) { m_flashFeed->pushItem(1000, item); };
    m_marketFeed = new MarketFeed(*m_market, m_options.seed, this);
    m_marketFeed->install(m_routes);
    m_marketFeed->identity = &m_identity;
    m_alerts = new AlertService(*m_market, *m_marketFeed, this);
    m_alerts->install(m_routes);
    m_marketRest.install(m_routes);
    // priceOf counts in millionths, so 2650500000 becomes 2650.5. The order book names bare pairs
    // and the feed full codes, hence the suffix: "XAUUSD" is looked up as "XAUUSD.GOODS".
    m_marketRest.livePrice = [this](const QString& pair) { return double(m_marketFeed->priceOf(pair + QStringLiteral(".GOODS"))) / 1e6; };
    m_delta.install(m_routes);
    m_userConfig.install(m_routes);
    m_userConfig.identity = &m_identity;
    m_hotStocks.install(m_routes);
    m_classify->install(m_routes);
    m_comments.install(m_routes);
    m_comments.identity = &m_identity;
    m_community.install(m_routes);
    m_community.identity = &m_identity;
    // A function and not a string, because the port is unknown until start has run; the services
    // that take a plain string get theirs there.
    m_community.filesBase = [this] { return httpBase() + QStringLiteral("/files"); };
    // The path decides size and colour: one containing "avatar" gets 48 by 48, any other 240 by
    // 180.
    for (const QString& path : CommunityService::picturePaths())
        addFile(path, solidPng(path.contains(QLatin1String("avatar")) ? 48 : 240, path.contains(QLatin1String("avatar")) ? 48 : 180,
                               path.contains(QLatin1String("avatar")) ? 0xFFB07A3C : 0xFF5073CC));
    m_wallpaperStyles.install(m_routes);
    m_bookmarks.install(m_routes);
    m_bookmarks.identity = &m_identity;
    // A bookmark keeps the item's own copy, as the feed sent it.
    m_bookmarks.payloadFor = [this](const QString& itemId, const QString& itemType) {
        // For any other item type the result is a null JSON value, as there is no sent copy to
        // look up.
        return itemType.compare(QLatin1String("flash"), Qt::CaseInsensitive) == 0 ? m_flashFeed->sentItem(itemId) : ordered_json();
    };
    m_webPages.install(m_routes);
    m_webPages.identity = &m_identity;
    m_detail.identity = &m_identity;
    m_detail.install(m_routes);
    // Takes a full code, so unlike the order book's callback it adds no suffix.
    m_detail.livePrice = [this](const QString& code) { return double(m_marketFeed->priceOf(code)) / 1e6; };
    // As a prefix route it leaves the part after "/files/" in call.rest, which is what serveFile
    // looks up.
    m_routes.addPrefix("GET", QStringLiteral("/files/"), [this](const HttpCall& c) { return serveFile(c); });
    m_routes.add("POST", QStringLiteral("/__sim/route"), [this](const HttpCall& c) { return routeControl(c); });
    addTradeTimeFiles(*this);
    // The flash mix's pictures; the client asks for them with its size suffix.
    const quint32 colours[] = {0xFF3D7BD9, 0xFFE1A844, 0xFF49AA76};
    // Counts pictures, not files: the four names of one picture share a colour, and the colours
    // repeat after three pictures.
    int n = 0;
    for (const QString& path : FlashFeed::picturePaths()) {
        const QByteArray png = solidPng(180, 120, colours[n++ % 3]);
        for (const char* suffix : {"", "/mini", "/lite", "/lite/lite"})
            addFile(path + QLatin1String(suffix), png);
    }
    // The voice speakers' samples and avatars (plain and selected), where the app's
    // catalogue names them under the media and image hosts.
    static const char* const roles[] = {"xiaochen", "yunyang", "xiaotong", "yunlong"};
    for (const char* role : roles)
        addFile(QStringLiteral("assets/media/voice-%1.wav").arg(QLatin1String(role)), FlashFeed::silentWav(0.6));
    static const char* const avatars[] = {"O90MGRfo_eg9EMN1nE1cb", "PTw7YR_ozm1aZpcUNBhDt", "AAG80b9g12MF_0AitV-JW",
                                          "x9Thh1e8J9gXpT7fYeHC1", "AHPfzY5OIMQ8ivwrQ86O0", "dcqDLWRS7jRBm_POHeBOH",
                                          "ch_QfirHpV2_07g989YI-", "nUVFEwv3TjDWXyZIOEaTW"};
    // Per speaker: its plain colour, then a deeper one for the selected avatar.
    const quint32 avatarColours[] = {0xFFF2A7BC, 0xFFD0486E, 0xFF9CC1F0, 0xFF3668C4,
                                     0xFFF6C98F, 0xFFD98A1E, 0xFF9ED9B5, 0xFF2E9A5C};
    // Names and colours share the index, so both arrays must keep their eight entries in step:
    // even positions are plain, odd ones selected.
    for (int i = 0; i < 8; ++i)
        addFile(QStringLiteral("event/26/05/%1.png").arg(QLatin1String(avatars[i])), solidPng(64, 64, avatarColours[i]));
    // The headline cards' thumbnails.
    const quint32 thumbColours[] = {0xFFD9A13D, 0xFF3D7BD9, 0xFF49AA76, 0xFFB05AD0};
    for (int i = 0; i < DetailService::headlinePicturePaths().size(); ++i)
        addFile(DetailService::headlinePicturePaths()[i], solidPng(240, 160, thumbColours[i % 4]));
    // The calendar's small flags, one colour each.
    int flag = 0;
    // Each flag adds a fixed step to the colour: the first is 2040A0, the second 2B59A7. From the
    // 22nd on the sum outgrows 24 bits, which does no harm because solidPng ignores the top byte.
    for (const QString& path : CalendarFeed::flagPaths())
        addFile(path, solidPng(22, 14, 0xFF000000u | quint32(0x2040A0 + 0x0B1907 * flag++)));
}

bool SimServer::loadAccounts(const QString& path, QString* error)
{
    if (!m_accounts.loadAccounts(path, error))
        return false;
    // Set only after a successful load; a failed one leaves the identity's rule as it was.
    m_identity.marketLoginNeedsKnownToken = true;
    return true;
}

bool SimServer::loadAlertSeeds(const QString& path, QString* error)
{
    // The lookup sees just the accounts m_accounts holds when it runs, so loadAccounts belongs
    // before this call.
    return m_alerts->loadSeedFile(path, [this](const QString& mobile) { return m_accounts.userId(mobile); }, error);
}

// Call it once, after loadAccounts: the users are read here, and with seedEveryItem a second call
// would append them to seedAuthors again.
bool SimServer::start()
{
    // Every seeded discussion carries something each account has said.
    if (m_comments.seedEveryItem)
        for (const auto& [uid, nick] : m_accounts.users())
            m_comments.seedAuthors.append({uid, nick});
    // An option of 0 lets the system choose a free port, so the returned number is kept, not the
    // requested one. A result of 0 means the listen failed.
    m_httpPort = m_http->listen(QHostAddress::LocalHost, m_options.httpPort);
    m_flashPort = m_flash->listen(m_options.flashWsPort);
    m_marketPort = m_market->listen(m_options.marketWsPort);
    m_classifyPort = m_classify->listen(m_options.classifyWsPort);
    // These addresses can be built only now, because httpBase contains the port just bound.
    m_flashFeed->filesBase = httpBase() + QStringLiteral("/files");
    m_flashFeed->articleBase = httpBase() + QStringLiteral("/article/");
    m_wallpaperStyles.filesBase = httpBase() + QStringLiteral("/files");
    m_calendarFeed->filesBase = m_flashFeed->filesBase;
    m_bookmarks.filesBase = m_flashFeed->filesBase;
    m_detail.filesBase = m_flashFeed->filesBase;
    m_marketRest.webBase = httpBase();
    m_detail.articleBase = m_flashFeed->articleBase;
    // All four listens have been tried by this point, so a false result can come with some ports
    // open.
    return m_httpPort != 0 && m_flashPort != 0 && m_marketPort != 0 && m_classifyPort != 0;
}

QString SimServer::httpBase() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_httpPort); }
QString SimServer::flashWsUrl() const { return QStringLiteral("ws://127.0.0.1:%1").arg(m_flashPort); }
QString SimServer::marketWsUrl() const { return QStringLiteral("ws://127.0.0.1:%1/").arg(m_marketPort); }
QString SimServer::classifyWsUrl() const { return QStringLiteral("ws://127.0.0.1:%1/flash_ws").arg(m_classifyPort); }

void SimServer::addFile(const QString& path, const QByteArray& bytes) { m_files.insert(path, bytes); }

// Looks among the files held in memory first and then, if a folder was given, on disk, so an added
// file hides one of the same name in the folder. Whatever cannot be found or read gets the same
// 404.
HttpReply SimServer::serveFile(const HttpCall& call) const
{
    // Cleaning folds inner steps away, so "a/../b" becomes "b", and steps that lead out end up in
    // front: "a/../../x" becomes "../x" and is refused below.
    const QString rel = QDir::cleanPath(call.rest);
    if (rel.isEmpty() || rel.startsWith(QLatin1String("..")) || rel.startsWith(QLatin1Char('/'))
        || rel.contains(QLatin1String("/../")))
        return HttpReply::notFound();
    // Judged by the name alone, since a file held in memory has nothing on disk to inspect.
    const QString type = QMimeDatabase().mimeTypeForFile(rel, QMimeDatabase::MatchExtension).name();
    auto it = m_files.constFind(rel);
    if (it != m_files.constEnd())
        return HttpReply::text(it.value(), 200, type.toUtf8());
    if (m_options.filesDir.isEmpty())
        return HttpReply::notFound();
    // The canonical path has links resolved and is empty for something that does not exist, which
    // the check below relies on.
    const QString root = QFileInfo(m_options.filesDir).canonicalFilePath();
    const QFileInfo fi(root + QLatin1Char('/') + rel);
    const QString real = fi.canonicalFilePath();
    // Comparing resolved paths refuses a link that points outside the folder. The added slash
    // matters: without it "/data/files-old/x" would pass for the root "/data/files". The last test
    // turns away directories.
    if (root.isEmpty() || real.isEmpty() || !real.startsWith(root + QLatin1Char('/')) || !fi.isFile())
        return HttpReply::notFound();
    // Opens the resolved path that was compared, not the requested one.
    QFile f(real);
    if (!f.open(QIODevice::ReadOnly))
        return HttpReply::notFound();
    return HttpReply::text(f.readAll(), 200, type.toUtf8());
}

QStringList SimServer::serviceEnvNames()
{
    return {QStringLiteral("QUVIO_MAIN_URL"), QStringLiteral("QUVIO_USER_URL"), QStringLiteral("QUVIO_FLASH_URL"),
            QStringLiteral("QUVIO_FLASH_EXTRAS_URL"), QStringLiteral("QUVIO_MARKET_URL"),
            QStringLiteral("QUVIO_LOG_URL"), QStringLiteral("QUVIO_FILES_URL"), QStringLiteral("QUVIO_FLASH_WS_URL"),
            QStringLiteral("QUVIO_MARKET_WS_URL"), QStringLiteral("QUVIO_MARKET_DINGPAN_URL"),
            QStringLiteral("QUVIO_MARKET_ORDER_URL"), QStringLiteral("QUVIO_MARKET_INDICATORS_URL"),
            QStringLiteral("QUVIO_MARKET_MSG_URL"), QStringLiteral("QUVIO_MARKET_CAPITALFLOW_URL"),
            QStringLiteral("QUVIO_USERCONFIG_URL"),
            QStringLiteral("QUVIO_CLASSIFY_WS_URL"), QStringLiteral("QUVIO_REFERENCE_URL"),
            QStringLiteral("QUVIO_COMMENT_URL"), QStringLiteral("QUVIO_REMOTE_CONFIG_URL"),
            QStringLiteral("QUVIO_CALENDAR_URL"), QStringLiteral("QUVIO_BOOKMARK_URL"),
            QStringLiteral("QUVIO_SEARCH_API_URL"), QStringLiteral("QUVIO_COMMUNITY_URL")};
}

// Builds the text from the addresses in force now; before start the ports in it are not yet the
// bound ones.
QString SimServer::portsFileText() const
{
    QString out;
    for (const QString& name : serviceEnvNames()) {
        // The HTTP base is the default, so a name added to serviceEnvNames needs a branch only if
        // its service sits under a path or on a socket. Path branches append to the base, socket
        // branches replace it.
        QString value = httpBase();
        if (name == QLatin1String("QUVIO_FILES_URL"))
            value += QStringLiteral("/files");
        else if (name == QLatin1String("QUVIO_COMMENT_URL"))
            value += CommentService::kBase;
        else if (name == QLatin1String("QUVIO_FLASH_WS_URL"))
            value = flashWsUrl();
        else if (name == QLatin1String("QUVIO_MARKET_WS_URL"))
            value = marketWsUrl();
        else if (name == QLatin1String("QUVIO_CLASSIFY_WS_URL"))
            value = classifyWsUrl();
        else if (name == QLatin1String("QUVIO_COMMUNITY_URL"))
            value += QStringLiteral("/community");
        out += name + QLatin1Char('=') + value + QLatin1Char('\n');
    }
    // The web pages the app opens: the data site and the search site.
    out += QStringLiteral("QUVIO_DATA_URL=%1/data\nQUVIO_SEARCH_PREFIX=%1/search?keyword=\n").arg(httpBase());
    // The web base of the news links and the web mini window's home tab; its pages (host
    // 127.0.0.1) count as the service's own, so their tabs show this icon.
    out += QStringLiteral("ORVANTA_WEB_BASE_URL=%1\nQUVIO_HOME_PAGE_URL=%1/home/index.html\n"
                          "QUVIO_OWN_DOMAIN=127.0.0.1\nQUVIO_ICON_URL=%1/favicon.ico\n")
               .arg(httpBase());
    // The article pages that flash items link to.
    out += QStringLiteral("ORVANTA_ARTICLE_BASE_URL=%1\nORVANTA_ARTICLE_PAGE_PREFIX=%1/article/\n").arg(httpBase());
    // The voice speakers' samples and avatars.
    out += QStringLiteral("ORVANTA_MEDIA_BASE_URL=%1/files\nORVANTA_IMAGE_BASE_URL=%1/files\n").arg(httpBase());
    // The article pages of the headlines tab.
    out += QStringLiteral("ORVANTA_NEWS_SITE_URL=%1\n").arg(httpBase());
    // The login cookie's host: an IP address takes an exact-host cookie.
    out += QStringLiteral("QUVIO_COOKIE_DOMAIN=127.0.0.1\n");
    // These are the bound ports, so they are right even where the options asked for 0.
    out += QStringLiteral("QUVIO_SIM_HTTP_PORT=%1\nQUVIO_SIM_FLASH_WS_PORT=%2\nQUVIO_SIM_MARKET_WS_PORT=%3\n"
                          "QUVIO_SIM_CLASSIFY_WS_PORT=%4\n")
               .arg(m_httpPort)
               .arg(m_flashPort)
               .arg(m_marketPort)
               .arg(m_classifyPort);
    return out;
}

} // namespace sim
