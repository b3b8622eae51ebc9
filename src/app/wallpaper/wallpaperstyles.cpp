/*
 * Keeps the list of background styles and the selected id, downloads style pictures and renews the
 * selected one once per calendar week. The list is loaded once per object: a remote answer is
 * merged in front of the held list, otherwise the asset replaces it, and finishLoading then
 * releases the queued callers. The weekly refresh chains these steps: wait for the list, download,
 * record the week, and perhaps have the generator set the wallpaper again. The list lives in
 * memory, the selected id and the week in the settings store, and the pictures in files named
 * after their style id. Callbacks may run before the call returns or later, when a reply arrives.
 */
#include "app/wallpaper/wallpaperstyles.h"

#include "app/core/net/diohttps.h"
#include "app/core/net/serviceconfig.h"
#include "app/wallpaper/wallpapergenerator.h"
#include "app/wallpaper/winwallpapermag.h"
#include "corekit/atomicfile.h"
#include "corekit/clock.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace app {
namespace {

using corekit::LogUtils;

constexpr auto kSelectedKey = "wallpaperSelectedStyleId";
constexpr auto kWeekKey = "wallpaperStyleLastRefreshWeek";

// In an array, entries that are not texts or are empty are passed over, so ["", 5, "a"] gives "a".
// A lone text is taken even when empty; null, numbers and objects give none.
std::optional<QString> styleAddress(const ordered_json& v)
{
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (v.is_array())
        for (const ordered_json& e : v)
            if (e.is_string() && !e.get<std::string>().empty())
                return QString::fromStdString(e.get<std::string>());
    return std::nullopt;
}

// A bad item costs only itself and is logged. Anything but an array, including the discarded value
// of a failed parse, gives an empty list.
QList<WallpaperStyleItem> stylesOfArray(const ordered_json& array)
{
    QList<WallpaperStyleItem> out;
    if (!array.is_array())
        return out;
    for (const ordered_json& e : array) {
        if (!e.is_object())
            continue;
        QString error;
        if (auto s = WallpaperStyleItem::fromJson(e, &error))
            out << *s;
        else
            LogUtils::i(QStringLiteral("WallpaperStyleDownloadMag: skip bad item ") + error);
    }
    return out;
}

// An id names a file of ours only when it is a plain file name.
bool isPlainFileName(const QString& id)
{
    // cachedFileForStyle joins the id to the folder path, so a separator of either kind or a dot
    // name would point outside that folder. "ws_1" passes; "a/b" and ".." do not.
    return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..") && !id.contains(QLatin1Char('/'))
           && !id.contains(QLatin1Char('\\')) && !id.contains(QChar(0));
}

} // namespace

// ---- one style ----

WallpaperStyleItem WallpaperStyleItem::systemDefault()
{
    return {QString::fromLatin1(kSystemDefaultId), QStringLiteral("我的风格"), std::nullopt, std::nullopt};
}

// Only the id and the title can reject an item. An unusable address just leaves its field empty,
// so the style is still listed, though downloadStyle then has nothing to fetch. The error text is
// written only on failure.
std::optional<WallpaperStyleItem> WallpaperStyleItem::fromJson(const ordered_json& j, QString* error)
{
    auto fail = [error](const QString& why) -> std::optional<WallpaperStyleItem> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!j.is_object())
        return fail(QStringLiteral("not an object"));
    const auto id = j.find("id");
    if (id == j.end() || !id->is_string())
        return fail(QStringLiteral("\"id\" is not a text"));
    const auto title = j.find("title");
    if (title == j.end() || !title->is_string())
        return fail(QStringLiteral("\"title\" is not a text"));
    WallpaperStyleItem s;
    s.id = QString::fromStdString(id->get<std::string>());
    s.title = QString::fromStdString(title->get<std::string>());
    if (const auto u = j.find("imageUrl"); u != j.end())
        s.imageUrl = styleAddress(*u);
    if (const auto u = j.find("thumbUrl"); u != j.end())
        s.thumbUrl = styleAddress(*u);
    return s;
}

ordered_json WallpaperStyleItem::toJson() const
{
    ordered_json j = ordered_json::object();
    j["id"] = id.toStdString();
    j["title"] = title.toStdString();
    // A missing address is written as null rather than left out; fromJson reads null back as none,
    // so a round trip keeps the item equal.
    j["imageUrl"] = imageUrl ? ordered_json(imageUrl->toStdString()) : ordered_json(nullptr);
    j["thumbUrl"] = thumbUrl ? ordered_json(thumbUrl->toStdString()) : ordered_json(nullptr);
    return j;
}

// ---- the manager ----

WallpaperStyleDownloadMag& WallpaperStyleDownloadMag::instance()
{
    static WallpaperStyleDownloadMag mag(WallpaperGenerator::instance());
    return mag;
}

// The list starts with the system default, so styles() and findById() have an answer before any
// load. m_context is the receiver for requests that belong to the manager rather than to a caller.
WallpaperStyleDownloadMag::WallpaperStyleDownloadMag(WallpaperGenerator& generator)
    : m_generator(&generator), m_styles{WallpaperStyleItem::systemDefault()}, m_context(std::make_unique<QObject>())
{
}

WallpaperStyleDownloadMag::~WallpaperStyleDownloadMag() = default;

QList<WallpaperStyleItem> WallpaperStyleDownloadMag::parseStylesFromJsonString(const QString& text)
{
    // The last argument turns exceptions off: malformed text gives a discarded value, which is
    // neither object nor array and so ends as an empty list. Both a bare array and an object with
    // "styles" are accepted.
    const ordered_json j = ordered_json::parse(text.toStdString(), nullptr, false);
    if (j.is_object()) {
        const auto it = j.find("styles");
        return it == j.end() ? QList<WallpaperStyleItem>() : stylesOfArray(*it);
    }
    return stylesOfArray(j);
}

QList<WallpaperStyleItem> WallpaperStyleDownloadMag::parseStylesFromRemoteResponse(const ordered_json& body)
{
    const ordered_json* level = &body;
    // "data" stands twice because the answer nests one inside the other. A missing step at any
    // level gives an empty list, which sends loadStyles to the asset.
    for (const char* key : {"data", "data", "formData", "wallpaper", "styles"}) {
        if (!level->is_object())
            return {};
        const auto it = level->find(key);
        if (it == level->end())
            return {};
        level = &*it;
    }
    return stylesOfArray(*level);
}

// With remote a, b and held ws_systemDefault, a, the result is a, b, ws_systemDefault, and the
// remote version of a is the one kept. Ids repeated within one list are dropped in the same way.
QList<WallpaperStyleItem> WallpaperStyleDownloadMag::mergeInFront(const QList<WallpaperStyleItem>& remote,
                                                                  const QList<WallpaperStyleItem>& held)
{
    QList<WallpaperStyleItem> out;
    QStringList taken;
    for (const QList<WallpaperStyleItem>* list : {&remote, &held})
        for (const WallpaperStyleItem& s : *list)
            if (!taken.contains(s.id)) {
                taken << s.id;
                out << s;
            }
    return out;
}

void WallpaperStyleDownloadMag::ensureStylesLoaded(QObject* context, std::function<void()> done)
{
    // After the load the callback runs inside this call, so callers must be ready for that before
    // they ask.
    if (m_load == Load::Done) {
        if (done)
            done();
        return;
    }
    // Whether a context was given is noted now, since a null QPointer cannot later tell "none
    // given" from "destroyed since". The caller is queued and the state set to Running before the
    // load starts, so a load that ends at once still finds the waiter.
    m_waiters.append({context != nullptr, QPointer<QObject>(context), std::move(done)});
    if (m_load == Load::NotStarted) {
        m_load = Load::Running;
        loadStyles();
    }
}

void WallpaperStyleDownloadMag::loadStyles()
{
    // A null body stands for a failed request. A failed, malformed or empty answer falls through
    // to the asset, and each path ends in finishLoading. The state therefore becomes Done even
    // when only the system default is left, and this object does not try again.
    auto loaded = [this](const ordered_json* body) {
            if (!body || !body->is_object()) {
                LogUtils::i(QStringLiteral("WallpaperStyleDownloadMag: remote response invalid"));
            } else {
                const QList<WallpaperStyleItem> remote = parseStylesFromRemoteResponse(*body);
                if (!remote.isEmpty()) {
                    // Merging with the held list is what keeps the system default available when
                    // the remote list does not name it.
                    m_styles = mergeInFront(remote, m_styles);
                    LogUtils::i(QStringLiteral("WallpaperStyleDownloadMag: loaded ") + QString::number(remote.size())
                                + QStringLiteral(" styles from remote"));
                    finishLoading();
                    return;
                }
                LogUtils::i(QStringLiteral("WallpaperStyleDownloadMag: remote styles empty"));
            }
            QFile f(assetPath);
            if (!f.open(QIODevice::ReadOnly)) {
                LogUtils::i(QStringLiteral("WallpaperStyleDownloadMag: asset load failed ") + f.errorString());
                m_styles = {WallpaperStyleItem::systemDefault()};
            } else {
                const QList<WallpaperStyleItem> builtIn = parseStylesFromJsonString(QString::fromUtf8(f.readAll()));
                // Unlike a remote list, the asset's list replaces the held one as it stands; the
                // system default is put in only when parsing yields nothing.
                m_styles = builtIn.isEmpty() ? QList<WallpaperStyleItem>{WallpaperStyleItem::systemDefault()} : builtIn;
                LogUtils::i(QStringLiteral("WallpaperStyleDownloadMag: loaded ") + QString::number(m_styles.size())
                            + QStringLiteral(" styles from asset"));
            }
            finishLoading();
    };
    DioHttps::instance().call(
        {ServiceFamily::WallpaperStyles, "GET", QStringLiteral("/configuration/getById"), ordered_json{{"id", "1612"}}},
        m_context.get(), [loaded](const ordered_json& body) { loaded(&body); },
        [loaded](const std::exception_ptr&) { loaded(nullptr); });
}

void WallpaperStyleDownloadMag::finishLoading()
{
    m_load = Load::Done;
    // The queue is emptied before the callbacks run. One that calls ensureStylesLoaded again sees
    // Done and is answered at once, without touching the list being walked.
    const QList<Waiter> waiters = std::exchange(m_waiters, {});
    for (const Waiter& w : waiters)
        if (w.done && (!w.guarded || w.context))
            w.done();
}

// An empty stored id counts as no choice, so callers get the system default's id instead of an
// empty text.
QString WallpaperStyleDownloadMag::selectedStyleId() const
{
    const QString id = corekit::LocalStorageUtil::getString(QString::fromLatin1(kSelectedKey)).value_or(QString());
    return id.isEmpty() ? QString::fromLatin1(WallpaperStyleItem::kSystemDefaultId) : id;
}

// Stores the choice without fetching anything. Until the picture is on disk,
// backgroundFileForComposition returns none.
void WallpaperStyleDownloadMag::setSelectedStyleId(const QString& id)
{
    corekit::LocalStorageUtil::setData(QString::fromLatin1(kSelectedKey), id.toStdString());
}

std::optional<WallpaperStyleItem> WallpaperStyleDownloadMag::findById(const QString& id) const
{
    for (const WallpaperStyleItem& s : m_styles)
        if (s.id == id)
            return s;
    return std::nullopt;
}

QString WallpaperStyleDownloadMag::getStyleDownloadDirectory() const
{
    const QString dir = WinWallpaperMag::wallpapersDirectory() + QStringLiteral("/style_backgrounds");
    // mkpath also creates missing parents and accepts a folder that already exists, so it can run
    // on each call.
    QDir().mkpath(dir);
    return dir;
}

QString WallpaperStyleDownloadMag::getStyleDownloadPathDisplay() const { return QDir::toNativeSeparators(getStyleDownloadDirectory()); }

std::optional<QString> WallpaperStyleDownloadMag::cachedFileForStyle(const QString& id) const
{
    if (!isPlainFileName(id))
        return std::nullopt;
    // The name depends on the id alone, so a new download replaces the style's earlier picture,
    // and ".jpg" is used whatever the address ends in.
    return getStyleDownloadDirectory() + QLatin1Char('/') + id + QStringLiteral(".jpg");
}

bool WallpaperStyleDownloadMag::isFetchableUrl(const QString& address)
{
    // Strict mode rejects malformed text instead of repairing it. A relative path fails for want
    // of a scheme, and a scheme without a host fails the last test.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// The checks come before any network use, and one that fails answers before this call returns.
// Otherwise the answer comes from the transfer's callback.
void WallpaperStyleDownloadMag::downloadStyle(const WallpaperStyleItem& style, QObject* context,
                                              std::function<void(std::optional<QString>)> done)
{
    auto answer = [done](std::optional<QString> file) {
        if (done)
            done(std::move(file));
    };
    if (!style.imageUrl) {
        answer(std::nullopt);
        return;
    }
    // Remote lists name the address: "file:" and "qrc:" would read our own disk.
    if (!isFetchableUrl(*style.imageUrl)) {
        LogUtils::i(QStringLiteral("WallpaperStyleDownloadMag: 无效 URL ") + *style.imageUrl);
        answer(std::nullopt);
        return;
    }
    const std::optional<QString> file = cachedFileForStyle(style.id);
    if (!file) {
        answer(std::nullopt);
        return;
    }
    QNetworkAccessManager* nam = m_nam.get();
    if (!nam) {
        answer(std::nullopt);
        return;
    }
    // The reply may come after the caller's style object is gone, so the callback holds copies of
    // the id, the file path and the answer.
    const QString id = style.id;
    corekit::HttpTransfer::start(
        nam, QUrl(*style.imageUrl), "GET", {}, {}, downloadTimeouts, context ? context : m_context.get(),
        [id, file, answer](const corekit::TransferResult& r) {
            // Tested ahead of the general failure so that the log names the status. Only 200
            // counts: a 204 or 206 is refused as well, since its body is not the whole picture.
            if (r.hasReply && r.status != 200) {
                LogUtils::i(QStringLiteral("WallpaperStyleDownloadMag: HTTP ") + QString::number(r.status)
                            + QStringLiteral(" for ") + id);
                answer(std::nullopt);
                return;
            }
            if (!r.ok()) {
                LogUtils::i(QStringLiteral("WallpaperStyleDownloadMag: download failed ") + r.errorText);
                answer(std::nullopt);
                return;
            }
            QString error;
            // Whole or not at all: a torn picture would be drawn every time.
            if (!corekit::writeFileReplacing(*file, r.body, &error)) {
                LogUtils::i(QStringLiteral("WallpaperStyleDownloadMag: download failed ") + error);
                answer(std::nullopt);
                return;
            }
            LogUtils::i(QStringLiteral("WallpaperStyleDownloadMag: saved ") + *file);
            answer(*file);
        },
        false);
}

std::optional<QString> WallpaperStyleDownloadMag::backgroundFileForComposition() const
{
    const QString id = selectedStyleId();
    // The system default is settled before any path is built, so this case does not create the
    // download folder.
    if (id == QLatin1String(WallpaperStyleItem::kSystemDefaultId))
        return std::nullopt;
    const std::optional<QString> file = cachedFileForStyle(id);
    if (file && QFileInfo(*file).isFile())
        return file;
    return std::nullopt;
}

QString WallpaperStyleDownloadMag::weekTag(const QDateTime& moment)
{
    // Calendar days: a clock change in the week does not move the Monday.
    const QDate d = moment.date();
    // Qt numbers Monday 1 and Sunday 7, so a Thursday moves by 1 - 4 = -3 days, a Sunday by -6 and
    // a Monday by 0.
    return d.addDays(1 - d.dayOfWeek()).toString(QStringLiteral("yyyy-MM-dd"));
}

void WallpaperStyleDownloadMag::refreshCurrentStyleForWeekIfNeeded(std::optional<QDateTime> now, QObject* context,
                                                                   std::function<void(bool)> done)
{
    const bool guarded = context != nullptr;
    QPointer<QObject> alive(context);
    // The inner steps run on m_context, not on the caller's context. If the caller is destroyed,
    // the refresh still completes and only its answer is dropped.
    auto answer = [done, guarded, alive](bool r) {
        if (done && (!guarded || alive))
            done(r);
    };
    // The week turns at Beijing's Monday midnight, as the calendar it shows.
    const QDateTime moment = now.value_or(corekit::Clock::now()).toOffsetFromUtc(8 * 3600);
    // The shift to UTC+8 must come first: Sunday 17:00 UTC is already Monday 01:00 there and
    // belongs to the new week.
    const QString tag = weekTag(moment);
    const QString last = corekit::LocalStorageUtil::getString(QString::fromLatin1(kWeekKey)).value_or(QString());
    if (tag == last) {
        answer(false);
        return;
    }
    // Affects the log only. A change of week first seen on another day than Monday is a late
    // catch-up; an empty last tag means no week was recorded yet.
    if (moment.date().dayOfWeek() != 1 && !last.isEmpty())
        LogUtils::i(QStringLiteral("WallpaperStyleDownloadMag: weekly refresh补偿触发, last=") + last
                    + QStringLiteral(", current=") + tag);
    ensureStylesLoaded(m_context.get(), [this, tag, answer] {
        const QString id = selectedStyleId();
        const std::optional<WallpaperStyleItem> style = findById(id);
        // With nothing to fetch, as for the system default, the week is still recorded, so later
        // calls that week stop at the tag comparison.
        if (!style || !style->imageUrl) {
            corekit::LocalStorageUtil::setData(QString::fromLatin1(kWeekKey), tag.toStdString());
            LogUtils::i(QStringLiteral("WallpaperStyleDownloadMag: weekly refresh skipped, selected=") + id);
            answer(false);
            return;
        }
        downloadStyle(*style, m_context.get(), [this, id, tag, answer](std::optional<QString> file) {
            // The week is left unrecorded here, so the next call tries the download again.
            if (!file) {
                LogUtils::i(QStringLiteral("WallpaperStyleDownloadMag: weekly refresh failed, style=") + id);
                answer(false);
                return;
            }
            // Recorded before the wallpaper is set, so trouble in that later step does not cause
            // another download this week.
            corekit::LocalStorageUtil::setData(QString::fromLatin1(kWeekKey), tag.toStdString());
            LogUtils::i(QStringLiteral("WallpaperStyleDownloadMag: weekly refresh success, style=") + id
                        + QStringLiteral(", week=") + tag);
            const bool enabled =
                corekit::LocalStorageUtil::getBool(QStringLiteral("enableDesktopWallpaper")).value_or(false);
            // The new picture is already on disk, so the answer is true even when the desktop
            // wallpaper is off or the generator is busy setting one.
            if (!enabled || m_generator->isSettingWallpaper) {
                answer(true);
                return;
            }
            // The selection is read again here because the user may have changed it during the
            // download. The answer is true whatever the generator returns, as it reports the
            // download.
            m_generator->setWallpaper(backgroundFileForComposition(), false, m_context.get(),
                                      [answer](std::optional<QString>) { answer(true); });
        });
    });
}

} // namespace app
