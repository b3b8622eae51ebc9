// The simulator program as scripts/run starts it: every address the app's configuration and
// pages can open is a page of this host with a title, and sessions survive a restart.
#include "testenv.h"

#include "corekit/jsonfields.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using corekit::jsonfield::stringOf;

namespace {

struct PageGot {
    int status = 0;
    QByteArray body;
};

// Sends one request and waits, with the event loop running, until it finishes or 10 seconds pass.
// The manager lives for a single call, so cookies and connections don't carry over between fetches
// and a session has to be passed in the headers. The status is 0 when no HTTP response came.
PageGot fetchPage(const QString& url, const QByteArray& verb = "GET", const QByteArray& body = {},
          const QList<QPair<QByteArray, QByteArray>>& headers = {})
{
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    for (const auto& [k, v] : headers)
        req.setRawHeader(k, v);
    QNetworkReply* r = nam.sendCustomRequest(req, verb, body);
    EXPECT_TRUE(QTest::qWaitFor([&] { return r->isFinished(); }, 10000));
    PageGot g{r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), r->readAll()};
    delete r;
    return g;
}

// The simulator binary with the project's accounts and alerts, as scripts/run starts it.
class SimProcess {
public:
    explicit SimProcess(const QString& dir, const QStringList& ports = {}) : m_portsFile(dir + QStringLiteral("/sim.ports"))
    {
        // The wait below takes a non-empty file as the sign that the simulator is ready, so one
        // left by an earlier run would end it at once with old values. The tokens file beside it
        // is not removed, which lets a restart in the same directory find it.
        QFile::remove(m_portsFile);
        QStringList args{QStringLiteral("--ports-file"), m_portsFile, QStringLiteral("--accounts"),
                         testkit::fixturePath(QStringLiteral("../tools/sim/data/accounts.json")), QStringLiteral("--alerts"),
                         testkit::fixturePath(QStringLiteral("../tools/sim/data/alerts.json"))};
        m_process.start(testkit::simulatorBinary(), args + ports);
        m_started = m_process.waitForStarted(5000) && QTest::qWaitFor([&] { return QFile(m_portsFile).size() > 0; }, 10000);
        QFile f(m_portsFile);
        if (m_started && f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n')) {
                // Lines have the form name=value and are split at the first '=', so a value may
                // contain more of them. A blank line gives -1 and a line without a name gives 0;
                // both are skipped.
                const int eq = line.indexOf('=');
                if (eq > 0)
                    m_values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
            }
    }
    ~SimProcess()
    {
        // Asks the process to quit and gives it 3 seconds before forcing it. The wait matters for
        // a restart, where the next process takes over the same ports.
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
    }
    // At least one name must have been read from the ports file, since the tests take their
    // addresses from it.
    [[nodiscard]] bool started() const { return m_started && !m_values.isEmpty(); }
    [[nodiscard]] QString value(const char* name) const { return m_values.value(QString::fromLatin1(name)); }
    [[nodiscard]] QString web() const { return value("QUVIO_WEB_URL"); }
    // The same ports, for a restart.
    [[nodiscard]] QStringList portArgs() const
    {
        // Call this after a successful start; value gives an empty string for a name the ports
        // file did not hold.
        return {QStringLiteral("--http-port"), value("QUVIO_SIM_HTTP_PORT"), QStringLiteral("--flash-ws-port"),
                value("QUVIO_SIM_FLASH_WS_PORT"), QStringLiteral("--market-ws-port"), value("QUVIO_SIM_MARKET_WS_PORT"),
                QStringLiteral("--classify-ws-port"), value("QUVIO_SIM_CLASSIFY_WS_PORT")};
    }
    [[nodiscard]] QByteArray output() { return m_process.readAllStandardOutput(); }

private:
    QString m_portsFile;
    QProcess m_process;
    bool m_started = false;
    QMap<QString, QString> m_values;
};

QString signInByPassword(const SimProcess& sim, const char* mobile, const char* password)
{
    // The login route is given the MD5 hex digest of the password, in place of the password
    // itself. A reply without data or a token yields an empty string, which the callers assert
    // against.
    const QByteArray md5 = QCryptographicHash::hash(password, QCryptographicHash::Md5).toHex();
    const ordered_json login = corekit::parseJson(
        fetchPage(sim.value("QUVIO_USER_URL") + QStringLiteral("/login"), "POST",
              corekit::dumpJson(ordered_json{{"mobile", mobile}, {"password", md5.toStdString()}})).body);
    if (!login.is_object() || !login.contains("data"))
        return {};
    return stringOf(login["data"], "token").value_or(QString());
}

// Every web address a page link of the JSON names ("url", "link", "web_redirect_url"; not
// pictures).
void collectUrls(const ordered_json& j, QStringList& out)
{
    // Walks the tree depth first and appends to out without clearing it, so several documents can
    // be gathered in one list, duplicates included. Numbers, nulls and strings under other keys
    // end the walk.
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            const bool linkKey = it.key() == "url" || it.key() == "link" || it.key() == "web_redirect_url";
            // A link key that holds an object or array takes the else branch and is searched like
            // any other value.
            if (linkKey && it->is_string()) {
                const QString s = QString::fromStdString(it->get<std::string>()).trimmed();
                // Relative paths and other schemes are not collected.
                if (s.startsWith(QLatin1String("http://")) || s.startsWith(QLatin1String("https://")))
                    out << s;
            } else {
                collectUrls(*it, out);
            }
        }
    } else if (j.is_array()) {
        for (const auto& v : j)
            collectUrls(v, out);
    }
}

// The hosts a page's text names.
QStringList hostsIn(const QByteArray& body)
{
    QStringList hosts;
    // The captured host stops at a colon, so the port is left out: host:8080/a gives host. That
    // lets the result be compared with QUrl::host, which has no port either.
    static const QRegularExpression re(QStringLiteral("https?://([^/\"'<>\\s:]+)"));
    for (auto it = re.globalMatch(QString::fromUtf8(body)); it.hasNext();)
        hosts << it.next().captured(1);
    return hosts;
}

} // namespace

TEST(SimAddresses, EveryAddressTheAppOpensIsAPageOfThisHostWithATitle)
{
    QTemporaryDir dir;
    SimProcess sim(dir.path());
    ASSERT_TRUE(sim.started());
    const QString web = sim.web();
    const QString host = QUrl(web).host();
    ASSERT_EQ(host, QStringLiteral("127.0.0.1"));

    // As the app's screens build them on the web host.
    QStringList addresses;
    for (const char* path :
         {"/", "/vip/second", "/privacy/index.html#/quvio_desktop/agreement", "/privacy/index.html#/quvio_desktop/privacy",
          "/about/licence.html#telecom", "/about/licence.html#record", "/about/licence.html#security",
          "/about/licence.html#service", "/login/index.html?clientid=1&redirect=quviodesktop&dark=0",
          "/vip_quote_board/index.html#/?symbol=XAUUSD&night=1&groupId=gold_g1&type=vip&night=1",
          "/vip/payment/index.html", "/vip/payment/index.html#/?tab=elite", "/vip/vip_benefit_intro/index.html",
          "/vip/vip_benefit_intro/index.html#/?tab=挂单分布", "/vip_payment/index.html#/pc?p=desktop",
          "/plus/payment/index.html", "/vip_black_gold/index.html", "/activities/super_vip/index.html",
          "/activities/vip_propaganda_page/index.html#/", "/activities/2023/6/fundbomb/index.html#/",
          "/minipro/index.html#pages/a?x=1", "/topic/quvio_important_news.html?from=web_homepage", "/home/index.html",
          "/market/index.html?page=marketChart&symbol=XAUUSD.GOODS", "/flash/detail.html?id=sim1",
          "/webapp/details.html?id=h2&type=news", "/activities/2025/indicator_intro/index.html",
          "/app_pages/pages/AIPaint/index.html?first=qushi", "/app_pages/pages/AIPaint/index.html?first=feibo",
          "/app_pages/pages/AIPaint/index.html?first=vpc", "/search?keyword=%E9%BB%84%E9%87%91", "/data"})
        addresses << web + QString::fromUtf8(path);
    // Each indicator tutorial has its own title.
    QSet<QString> tutorialTitles;
    const QStringList tutorialTypes{QStringLiteral("capital_flow"), QStringLiteral("smc"), QStringLiteral("silver_bullet"),
                                    QStringLiteral("delta_divergence"), QStringLiteral("radar"), QStringLiteral("pinbar"),
                                    QStringLiteral("chip_peak"), QStringLiteral("pregnancyline"), QStringLiteral("swallowing")};
    for (const QString& type : tutorialTypes)
        addresses << web + QStringLiteral("/activities/2025/indicator_intro/index.html?type=") + type;
    // This path ends in indicator_intro/test/index.html, so its title stays out of the tutorial
    // titles counted below.
    addresses << web + QStringLiteral("/activities/2025/indicator_intro/test/index.html?type=capital_flow");
    // The files host's pages.
    addresses << sim.value("QUVIO_FILES_URL") + QStringLiteral("/quvioclient/dist/feedback/index.html?dark=1")
              << sim.value("QUVIO_FILES_URL") + QStringLiteral("/release/index.html");

    // Every address of the seeded configuration (the PRO tab's header, the watch tool, the
    // futures tab), the topic chips and the links of flash items and bookmarks.
    QStringList configured;
    collectUrls(corekit::parseJson(fetchPage(sim.value("QUVIO_FILES_URL") + QStringLiteral("/app-configs.json")).body), configured);
    collectUrls(corekit::parseJson(fetchPage(sim.value("QUVIO_MARKET_URL")
                                         + QStringLiteral("/vip/quote/header/config/app?code=XAUUSD&exchange=GOODS")).body),
                configured);
    // The lower bounds here and below keep the test from passing on nothing: a failed fetch would
    // add no addresses, and the final loop would have less to check.
    EXPECT_GE(configured.size(), 3) << configured.join(QLatin1Char(' ')).toStdString();
    QStringList chips;
    collectUrls(corekit::parseJson(fetchPage(sim.value("QUVIO_FILES_URL") + QStringLiteral("/json/index/slide_204.json")).body), chips);
    EXPECT_GE(chips.size(), 5);
    // A link under the mini-program prefix is opened as the web host's mini-program page.
    for (QString& chip : chips) {
        // Such a chip names another host and would fail the host check below. Its path query value
        // moves into the fragment, so path=pages/a becomes /minipro/index.html#pages/a on the web
        // host.
        const QUrl link(chip);
        if (link.host() == QLatin1String("minipro.quvio.com"))
            chip = web + QStringLiteral("/minipro/index.html#") + QUrlQuery(link).queryItemValue(QStringLiteral("path"));
    }
    QStringList links;
    const QString token = signInByPassword(sim, "13800000002", "sim-pass-2");
    ASSERT_FALSE(token.isEmpty());
    for (int page = 0; page < 8; ++page) {
        const ordered_json rows = corekit::parseJson(
            fetchPage(sim.value("QUVIO_FLASH_URL") + QStringLiteral("/get_flash_list?max_time=2026-12-17%2012:00:00")).body);
        // Links are taken from the remark field alone; other links in a row are not part of this
        // check.
        ordered_json remarks = ordered_json::array();
        ASSERT_TRUE(rows.is_object() && rows.contains("data") && rows["data"].is_array());
        for (const auto& row : rows["data"])
            if (row.is_object() && row.contains("remark"))
                remarks.push_back(row["remark"]);
        collectUrls(remarks, links);
    }
    collectUrls(corekit::parseJson(fetchPage(sim.value("QUVIO_BOOKMARK_URL") + QStringLiteral("/v1/bookmarks"), "GET", {},
                                         {{"x-token", token.toUtf8()}, {"x-version", "1.0"}, {"x-app-id", "test"}}).body),
                links);
    EXPECT_GE(links.size(), 2) << "related links of items and bookmarks";
    // The detail tabs' headline cards and flash items.
    const QString http = QStringLiteral("http://127.0.0.1:") + sim.value("QUVIO_SIM_HTTP_PORT");
    // Remembered so that the four detail requests, two types for two symbols, must bring at least
    // three links by themselves, whatever the flash items and bookmarks gave.
    const qsizetype beforeDetail = links.size();
    for (const char* type : {"reference", "flash"})
        for (const char* symbol : {"XAUUSD.GOODS", "XAGUSD.GOODS"})
            collectUrls(corekit::parseJson(fetchPage(http + QStringLiteral("/market?type=%1&symbol=%2&offset=0")
                                                                .arg(QLatin1String(type), QLatin1String(symbol))).body),
                        links);
    EXPECT_GE(links.size() - beforeDetail, 3) << "links of the detail tabs";
    addresses << configured << chips << links;

    // The checks inside are EXPECTs, so one run reports every failing address by name instead of
    // stopping at the first.
    for (const QString& address : addresses) {
        const QUrl url(address);
        const std::string what = address.toStdString();
        EXPECT_EQ(url.host(), host) << what;
        // A fragment is for the browser and isn't part of an HTTP request, so it is cut off here
        // and checked against the body further down.
        const PageGot got = fetchPage(url.adjusted(QUrl::RemoveFragment).toString());
        EXPECT_EQ(got.status, 200) << what;
        const auto title = QRegularExpression(QStringLiteral("<title>([^<]+)</title>")).match(QString::fromUtf8(got.body));
        EXPECT_TRUE(title.hasMatch() && !title.captured(1).trimmed().isEmpty()) << what;
        // The whole body is scanned, scripts and plain text included, so a page that merely
        // mentions an outside web address fails too.
        for (const QString& named : hostsIn(got.body)) {
            EXPECT_EQ(named, host) << what << " names " << named.toStdString();
        }
        // A page that shows one section by fragment holds the section the address names.
        const QString fragment = url.fragment().section(QLatin1Char('/'), -1);
        // The section is the part after the last slash: /quvio_desktop/agreement gives agreement,
        // while telecom, having no slash, stays whole. The body must hold an id of that name.
        if (url.path() == QLatin1String("/privacy/index.html") || url.path() == QLatin1String("/about/licence.html")) {
            EXPECT_TRUE(got.body.contains("id=\"" + fragment.toUtf8() + "\"")) << what;
        }
        // The tutorial page opened without a query is left out. The set merges equal titles, so
        // two types sharing one would leave it smaller than the list of nine types.
        if (url.path().endsWith(QLatin1String("indicator_intro/index.html")) && url.hasQuery())
            tutorialTitles << title.captured(1);
    }
    EXPECT_EQ(tutorialTitles.size(), tutorialTypes.size()) << "one title per indicator tutorial";
}

TEST(SimAddresses, ATokenIssuedBeforeARestartOnTheSamePortsStillNamesItsAccount)
{
    QTemporaryDir dir;
    QString token;
    QStringList ports;
    {
        // The inner scope ends the first process before the second starts, which frees the ports
        // about to be reused. Both use the same directory, where the tokens file is kept.
        SimProcess first(dir.path());
        ASSERT_TRUE(first.started());
        token = signInByPassword(first, "13800000002", "sim-pass-2");
        ASSERT_FALSE(token.isEmpty());
        ports = first.portArgs();
    }
    SimProcess again(dir.path(), ports);
    ASSERT_TRUE(again.started());
    const PageGot info = fetchPage(again.value("QUVIO_USER_URL") + QStringLiteral("/userinfo"), "GET", {}, {{"x-token", token.toUtf8()}});
    EXPECT_EQ(info.status, 200);
    // The nickname identifies the account, so a 200 that described another user would not pass.
    EXPECT_EQ(corekit::parseJson(info.body)["data"]["nick"], "钻石VIP");
    // A token that was never issued stays unknown.
    EXPECT_EQ(fetchPage(again.value("QUVIO_USER_URL") + QStringLiteral("/userinfo"), "GET", {}, {{"x-token", "simtok-x-1"}}).status, 401);
    // The kept tokens are the owner's alone.
    EXPECT_EQ(QFile(dir.path() + QStringLiteral("/sim.ports.tokens")).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
}
