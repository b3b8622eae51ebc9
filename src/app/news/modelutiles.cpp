#include "app/news/modelutiles.h"

#include "corekit/localstorageutil.h"

#include "corekit/clock.h"
#include "corekit/textscan.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <deque>

namespace app {

namespace {

const QTimeZone& beijingZone()
{
    static const QTimeZone z = QTimeZone(8 * 3600);
    return z;
}

// One pass of an HTML text reader: tags and comments dropped, character references decoded.
QString htmlText(const QString& in)
{
    // Most feed texts hold neither; the pass below would copy them as they are.
    if (!in.contains(u'<') && !in.contains(u'&'))
        return in;
    QString out;
    out.reserve(in.size());
    const qsizetype n = in.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = in.at(i);
        if (c == u'<' && i + 1 < n) {
            const QChar d = in.at(i + 1);
            if (d.isLetter() || d == u'/' || d == u'!' || d == u'?') {
                const bool comment = in.mid(i, 4) == QLatin1String("<!--");
                const qsizetype end = comment ? in.indexOf(QLatin1String("-->"), i + 4) : in.indexOf(u'>', i + 1);
                if (end < 0)
                    break; // an unterminated tag swallows the rest, as a parser does
                i = end + (comment ? 2 : 0);
                continue;
            }
        }
        if (c == u'&') {
            const qsizetype semi = in.indexOf(u';', i + 1);
            if (semi > i + 1 && semi - i <= 10) {
                const QString ref = in.mid(i + 1, semi - i - 1);
                char32_t code = 0;
                if (ref.startsWith(u'#')) {
                    bool ok = false;
                    const uint v = (ref.size() > 1 && (ref.at(1) == u'x' || ref.at(1) == u'X'))
                        ? ref.mid(2).toUInt(&ok, 16) : ref.mid(1).toUInt(&ok, 10);
                    if (ok && v > 0 && v <= 0x10FFFF)
                        code = v;
                } else {
                    static const QHash<QString, char32_t> named = {
                        {QStringLiteral("amp"), U'&'}, {QStringLiteral("lt"), U'<'}, {QStringLiteral("gt"), U'>'},
                        {QStringLiteral("quot"), U'"'}, {QStringLiteral("apos"), U'\''}, {QStringLiteral("nbsp"), 0xA0},
                        {QStringLiteral("ldquo"), 0x201C}, {QStringLiteral("rdquo"), 0x201D},
                        {QStringLiteral("hellip"), 0x2026}, {QStringLiteral("mdash"), 0x2014},
                    };
                    code = named.value(ref, 0);
                }
                if (code != 0) {
                    out += QString::fromUcs4(&code, 1);
                    i = semi;
                    continue;
                }
            }
        }
        out += c;
    }
    return out;
}

QString attrOfFirst(const QString& html, const QString& tag, const QString& attr)
{
    const QRegularExpression tagRe(QStringLiteral("<%1\\b[^>]*>").arg(tag), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = tagRe.match(html);
    if (!m.hasMatch())
        return {};
    const QRegularExpression attrRe(QStringLiteral("\\b%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))").arg(attr),
                                    QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch a = attrRe.match(m.captured(0));
    if (!a.hasMatch())
        return {};
    for (int g = 1; g <= 3; ++g)
        if (a.capturedStart(g) >= 0)
            return htmlText(a.captured(g));
    return {};
}

} // namespace

QStringList ModelUtiles::getImgAndUrlByHTML(const QString& html)
{
    return {attrOfFirst(html, QStringLiteral("a"), QStringLiteral("href")),
            attrOfFirst(html, QStringLiteral("img"), QStringLiteral("src"))};
}

QString ModelUtiles::removeHtmlString(const QString& html)
{
    const QString once = htmlText(html);
    // Plain text comes back as it was, and a second pass would find nothing in it either.
    if (once.constData() == html.constData() && once.size() == html.size())
        return once;
    return htmlText(once);
}

QString ModelUtiles::subTitle(const QString& content)
{
    // The text between the first "【" that is followed by a non-empty "…】" and that "】"
    // (what "【([^】]+)】" finds).
    if (!corekit::textscan::holds(content, u'【'))
        return {};
    for (qsizetype open = content.indexOf(u'【'); open >= 0; open = content.indexOf(u'【', open + 1)) {
        const qsizetype close = content.indexOf(u'】', open + 1);
        if (close < 0)
            return {};
        if (close > open + 1)
            return content.mid(open + 1, close - open - 1);
    }
    return {};
}

namespace {
// "yyyy-MM-dd HH:mm:ss" exactly, the form the feed sends, read without the general pattern.
std::optional<QDateTime> parsePlainBeijingText(const QString& t)
{
    if (t.size() != 19 || t.at(4) != u'-' || t.at(7) != u'-' || t.at(10) != u' ' || t.at(13) != u':'
        || t.at(16) != u':')
        return std::nullopt;
    const char16_t* c = reinterpret_cast<const char16_t*>(t.constData()); // utf16() would copy a literal
    // Two digits from position i; bad when either is not a digit (the unsigned difference of
    // anything else is past 9).
    bool bad = false;
    const auto two = [c, &bad](int i) __attribute__((always_inline)) {
        const unsigned hi = unsigned(c[i]) - u'0';
        const unsigned lo = unsigned(c[i + 1]) - u'0';
        bad |= hi > 9 || lo > 9;
        return int(hi * 10 + lo);
    };
    const int field[6] = {two(0) * 100 + two(2), two(5), two(8), two(11), two(14), two(17)};
    if (bad)
        return std::nullopt;
    const int y = field[0], mo = field[1], d = field[2];
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // As QDate and QTime take them: there is no year 0, and no second 60.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] + (mo == 2 && leap) || field[3] > 23
        || field[4] > 59 || field[5] > 59)
        return std::nullopt;
    // Days since 1970-01-01 of the civil date (the proleptic Gregorian calendar, as QDate).
    const int ya = y - (mo <= 2);
    const int era = ya / 400;
    const int yoe = ya - era * 400;
    const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const qint64 days = qint64(era) * 146097 + doe - 719468;
    // Beijing wall time is UTC+8 all year. A UTC time, as the general reading gives.
    const qint64 secs = days * 86400 + field[3] * 3600 + field[4] * 60 + field[5] - 8 * 3600;
    // Setting the seconds of a copy of a UTC value costs less than fromSecsSinceEpoch(secs, Qt::UTC).
    static const QDateTime utcEpoch = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    QDateTime instant = utcEpoch;
    instant.setSecsSinceEpoch(secs);
    return instant;
}
} // namespace

std::optional<QDateTime> ModelUtiles::parseBeijingText(const QString& text)
{
    if (std::optional<QDateTime> plain = parsePlainBeijingText(text))
        return plain;
    QString t = text.trimmed();
    t.replace(u'T', u' ');
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?: (\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,6}))?)?)?$"));
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int ms = 0;
    if (m.capturedStart(7) >= 0)
        ms = int(m.captured(7).left(3).leftJustified(3, u'0').toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, beijingZone()).toUTC();
}

QDateTime ModelUtiles::beiJingTimeToUtc(const std::optional<QString>& text)
{
    if (text) {
        if (auto plain = parsePlainBeijingText(*text))
            return *std::move(plain); // whole seconds already
        if (auto t = parseBeijingText(*text)) {
            QDateTime whole = *t;
            // Whole seconds; the feed's plain form has them already.
            if (const QTime time = whole.time(); time.msec() != 0)
                whole.setTime(QTime(time.hour(), time.minute(), time.second()));
            return whole;
        }
    }
    const QDateTime now = corekit::Clock::now().toUTC();
    return QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), QTimeZone::utc());
}

QString ModelUtiles::toBeijingText(const QDateTime& instant, bool withMs)
{
    return instant.toTimeZone(beijingZone())
        .toString(withMs ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {
// The default is a literal: returning it allocates nothing. Every record reads the web
// base, so an unset variable is found without converting anything.
QString envOr(const char* name, const QString& def)
{
    if (qEnvironmentVariableIsEmpty(name))
        return def;
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? def : v;
}
} // namespace

namespace {
QString readWebBase() { return envOr("ORVANTA_WEB_BASE_URL", QStringLiteral("https://www.quvio.com")); }
// Every record's share link starts with the web base, so it is read once, not per record.
QString& cachedWebBase()
{
    static QString base = readWebBase();
    return base;
}
// The share prefix that records take is a view of text that is never freed (a reload keeps
// the old text for the records read under it): copying it into a record counts no
// references, and no record outlives the text it points at.
QString keptSharePrefixOf(const QString& base)
{
    static auto* kept = new std::deque<QString>;
    kept->push_back(base + QStringLiteral("/flash/detail.html?id="));
    return QString::fromRawData(kept->back().constData(), kept->back().size());
}
QString& cachedSharePrefix()
{
    static QString prefix = keptSharePrefixOf(cachedWebBase());
    return prefix;
}
} // namespace

QString NewsUrls::webBase() { return cachedWebBase(); }
QString NewsUrls::flashSharePrefix() { return cachedSharePrefix(); }
void NewsUrls::reloadWebBase()
{
    cachedWebBase() = readWebBase();
    cachedSharePrefix() = keptSharePrefixOf(cachedWebBase());
}
QString NewsUrls::articleBase() { return envOr("ORVANTA_ARTICLE_BASE_URL", QStringLiteral("https://article.quvio.com")); }
QString NewsUrls::articlePagePrefix() { return envOr("ORVANTA_ARTICLE_PAGE_PREFIX", QStringLiteral("https://article.quvio.com/article/")); }
QString NewsUrls::staticBase() { return envOr("ORVANTA_STATIC_BASE_URL", QStringLiteral("https://static.quvio.com")); }
namespace {
// Environment variable, then settings key, then the default.
QString configured(const char* env, const char* key, const char* def)
{
    const QString e = qEnvironmentVariable(env);
    if (!e.isEmpty())
        return e;
    const QString stored = corekit::LocalStorageUtil::getString(QString::fromLatin1(key)).value_or(QString());
    return stored.isEmpty() ? QString::fromLatin1(def) : stored;
}
} // namespace

QString NewsUrls::appDownloadPage()
{
    return configured("ORVANTA_APP_DOWNLOAD_URL", "news_app_download_url", "https://www.quvio.com/download");
}
QString NewsUrls::weiboShareHost() { return configured("ORVANTA_WEIBO_SHARE_HOST", "news_weibo_share_host", "service.weibo.com"); }
QString NewsUrls::flashSite() { return configured("ORVANTA_FLASH_SITE_URL", "news_flash_site_url", "https://flash.quvio.com"); }
QString NewsUrls::newsSite() { return configured("ORVANTA_NEWS_SITE_URL", "news_news_site_url", "https://news.quvio.com"); }
QString NewsUrls::miniProgramLinkPrefix()
{
    return configured("ORVANTA_MINIPRO_LINK_PREFIX", "news_minipro_link_prefix", "https://minipro.quvio.com/link");
}
QString NewsUrls::miniProgramPage() { return webBase() + QStringLiteral("/minipro/index.html"); }

} // namespace app
