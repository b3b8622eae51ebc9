/*
 * Keeps the favourite stocks in one list and fills it, for a signed-in user, from the server's
 * config, else from the copy in local storage, else from the hot stocks; a guest skips the server.
 * ensureLoaded drives that chain through callbacks, with m_serverRequested, m_localLoaded and
 * m_server recording how far it got. Every successful edit changes m_favorites, saves the local
 * copy, fires the change event and then calls upload. m_generation rises with each account change,
 * and replies compare the number they captured with it, so a late answer for the previous account
 * cannot fill the new one's list.
 */
#include "app/quotes/favoritemag.h"

#include "app/core/session.h"
#include "app/quotes/marketstockfilterutil.h"
#include "app/quotes/quotesevents.h"
#include "corekit/console.h"
#include "corekit/eventbus.h"
#include "corekit/localstorageutil.h"
#include "corekit/jsonfields.h"

#include <utility>

namespace app {
namespace {

void favoriteLine(const QString& text) { corekit::Console::out(QStringLiteral(" [FavoriteMag] ") + text); }

QString dumpText(const std::optional<ordered_json>& v)
{
    return v ? QString::fromUtf8(corekit::dumpJson(*v)) : QStringLiteral("null");
}

// A text reply holds JSON; anything else is taken as it came.
std::optional<ordered_json> decoded(const std::optional<ordered_json>& reply)
{
    // Malformed text gives nullopt, the same as no reply; a value that is already parsed passes
    // through and its type is left for the caller to check.
    if (reply && reply->is_string()) {
        const corekit::JsonParseResult r = corekit::parseJsonText(reply->get<std::string>(), corekit::JsonLimits::network());
        return r.ok() ? std::optional<ordered_json>(r.value) : std::nullopt;
    }
    return reply;
}

// Leaked at exit on purpose: a QObject must not die after the application object.
FavoriteMag*& appFavoriteMag()
{
    // Returned by reference so that instance() can fill the pointer and resetForTests() can clear
    // it.
    static FavoriteMag* mag = nullptr;
    return mag;
}

} // namespace

FavoriteMag& FavoriteMag::instance()
{
    FavoriteMag*& mag = appFavoriteMag();
    if (!mag)
        mag = new FavoriteMag;
    return *mag;
}

// The pointer is nulled before the delete runs, so the next instance() builds a new object; with
// none made yet this deletes null, which does nothing.
void FavoriteMag::resetForTests() { delete std::exchange(appFavoriteMag(), nullptr); }

FavoriteMag::FavoriteMag(std::shared_ptr<QuotationDao> dao, QObject* parent) : QObject(parent), m_dao(std::move(dao))
{
    // The session as it stands now is the baseline onSessionChanged compares with, so a first
    // signal that brings the same token and user resets nothing.
    m_token = Session::current().token();
    m_userId = Session::current().userId();
    connect(&Session::current(), &Session::changed, this, &FavoriteMag::onSessionChanged);
    m_usage = [](const QString& opn, const QString& pn, const UsageEventArgs& args) {
        CollectDataMag::instance().addEventData(opn, pn, args);
    };
}

// Three outcomes: "guest" when signed out, the user id when known, and an empty text when signed
// in before the user record has arrived. Callers treat empty as "owner unknown" and neither read
// nor write the stored copy.
QString FavoriteMag::currentOwner()
{
    const Session& s = Session::current();
    if (!s.isSignedIn())
        return QString::fromLatin1(kGuestOwner);
    return s.userId();
}

QStringList FavoriteMag::hotStocksQuoteCodes() const
{
    QStringList codes;
    for (const MineChooseRef& r : m_hotStocks)
        codes << r->codeWithEx();
    return codes;
}

bool FavoriteMag::isFavorite(const QString& fullCode) const
{
    return std::any_of(m_favorites.cbegin(), m_favorites.cend(), [&](const MineChooseRef& r) { return r->codeWithEx() == fullCode; });
}

void FavoriteMag::onSessionChanged()
{
    const Session& s = Session::current();
    const QString token = s.token();
    const QString userId = s.userId();
    // A user id going from empty to known under the same token is not an account change. For
    // example token "t" with id "" and then "u1" skips this branch and reaches the one below,
    // while "u1" to "u2" resets even if the token stayed the same.
    if (token != m_token || (!m_userId.isEmpty() && userId != m_userId)) {
        m_token = token;
        m_userId = userId;
        resetForToken();
        ensureLoaded();
        return;
    }
    if (m_userId.isEmpty() && !userId.isEmpty()) {
        // The user record arrived for the token held: the stored copy may be read now.
        m_userId = userId;
        // When the server's list was already applied, m_localLoaded is true and the stored copy is
        // not needed. Otherwise ensureLoaded runs again; the config request is not repeated, as
        // m_serverRequested is still set, and it goes on to the stored copy.
        if (s.isSignedIn() && !m_localLoaded)
            ensureLoaded();
    }
}

void FavoriteMag::resetForToken()
{
    // Must rise before anything is loaded again: replies still on their way hold the old number
    // and are recognised by it. m_hotStocks is kept, since the hot list does not belong to an
    // account.
    ++m_generation;
    m_serverRequested = false;
    m_localLoaded = false;
    m_uploadPending = false;
    m_server = Server::NotAsked;
    // Listeners are told only when there was something to clear.
    const bool had = !m_favorites.isEmpty();
    m_favorites.clear();
    if (had)
        changed();
}

void FavoriteMag::ensureLoaded(Done done)
{
    // Callers without a failure road are told the part is over, as always.
    ensureLoaded(done, [done](const LoadError&) {
        if (done)
            done();
    });
}

void FavoriteMag::ensureLoaded(Done done, Failed failed)
{
    // Captured now and compared in each callback, as the account may change while a request is
    // out.
    const quint64 gen = m_generation;
    if (!Session::current().isSignedIn()) {
        // A guest's edits are stored under the owner "guest": the list they made comes back;
        // only an empty or another owner's copy gives way to the hot stocks.
        loadStoredCopy();
        if (!m_favorites.isEmpty()) {
            if (done)
                done();
            return;
        }
        if (!m_hotStocks.isEmpty()) {
            // A guest's hot stocks are shown but not stored; the guest copy is written only by an
            // edit.
            fillFromHotStocks(false);
        } else if (!m_hotLoading) {
            loadHotStocks(gen, [this, gen, done, failed](const std::optional<LoadError>& error) {
                if (gen == m_generation)
                    fillFromHotStocks(false);
                finishLoad(error, done, failed);
            });
            return;
        }
        if (done)
            done();
        return;
    }
    if (!m_serverRequested) {
        // Set before the request goes out, so later calls in the same generation do not send it
        // again. Pending is what lets failConfig record the outcome.
        m_serverRequested = true;
        m_server = Server::Pending;
        requestMarketChooseConfig([this, gen, done, failed](const MineChooseList* rows, const QString& error) {
            // The account changed meanwhile: the caller is told it is over so it does not wait
            // forever, and nothing of the new account's state is touched.
            if (gen != m_generation) {
                if (done)
                    done();
                return;
            }
            // A failed config request is only logged, not passed to failed; the stored copy and
            // the hot stocks still get their turn.
            if (!rows)
                favoriteLine(QStringLiteral("requestMarketChooseConfig failed, fallback: ") + error);
            afterServerStep(gen, done, failed);
        });
        return;
    }
    afterServerStep(gen, done, failed);
}

void FavoriteMag::finishLoad(const std::optional<LoadError>& error, const Done& done, const Failed& failed) const
{
    // A load error matters only when there is nothing to show. With a stored or server list in
    // place, or without a failure callback, the caller gets done instead.
    if (error && m_favorites.isEmpty() && failed) {
        failed(*error);
        return;
    }
    if (done)
        done();
}

void FavoriteMag::afterServerStep(quint64 gen, Done done, Failed failed)
{
    // Comes before the hot stocks, which fill only an empty list; the other way round they would
    // take the place of the user's own copy. After a successful server read it returns at once,
    // because applyServerRows has set m_localLoaded.
    loadStoredCopy();
    if (!m_hotStocks.isEmpty()) {
        favoriteLine(QStringLiteral("使用缓存的热门数据，数量: ") + QString::number(m_hotStocks.size()));
        fillFromHotStocks(true);
        if (done)
            done();
        return;
    }
    // Another call already has the hot stocks on the way, so no second request is sent and this
    // caller is not held up for it.
    if (m_hotLoading) {
        if (done)
            done();
        return;
    }
    // Asked for even when favourites are present, as hotStocksQuoteCodes serves the same cache;
    // fillFromHotStocks then leaves the list alone.
    loadHotStocks(gen, [this, gen, done, failed](const std::optional<LoadError>& error) {
        if (gen == m_generation)
            fillFromHotStocks(true);
        finishLoad(error, done, failed);
    });
}

void FavoriteMag::loadStoredCopy()
{
    // One attempt per generation. The flag is set before reading, so an empty, foreign or
    // unreadable copy is not tried again until resetForToken clears it. The return for an unknown
    // owner leaves it unset, which lets onSessionChanged try once the user id is there.
    if (m_localLoaded)
        return;
    const QString owner = currentOwner();
    if (owner.isEmpty())
        return; // a token without its user record yet: whose copy it is cannot be told
    m_localLoaded = true;
    try {
        const std::optional<ordered_json> list = corekit::LocalStorageUtil::getList(QString::fromLatin1(kStoreKey));
        if (!list || !list->is_array() || list->empty())
            return;
        const QString storedOwner = corekit::LocalStorageUtil::getString(QString::fromLatin1(kOwnerKey)).value_or(QString());
        // There is one stored list with one owner beside it, not one list per account. After a
        // switch from "u1" to "u2" the copy still says "u1" and is passed over, until u2's first
        // save replaces both.
        if (storedOwner != owner) {
            favoriteLine(QStringLiteral("本地自选不属于当前用户，未加载"));
            return;
        }
        m_favorites = filterExcludedCnyAStocks(quoterows::readStored(*list));
        favoriteLine(QStringLiteral("本地加载自选成功，数量: ") + QString::number(m_favorites.size()));
        changed();
    } catch (const std::exception& e) {
        favoriteLine(QStringLiteral("本地加载自选失败: ") + QString::fromUtf8(e.what()));
    }
}

void FavoriteMag::loadHotStocks(quint64 gen, HotDone done)
{
    static const QString kStack = QStringLiteral("FavoriteMag::ensureLoaded > FavoriteMag::loadHotStocks");
    m_hotLoading = true;
    m_dao->getHotStocks(this, [this, gen, done](std::optional<ordered_json> reply) {
        Q_UNUSED(gen);
        // Cleared before the reply is examined, so a failed request can be followed by another.
        m_hotLoading = false;
        std::optional<LoadError> error;
        try {
            if (!reply || !(reply->is_string() || reply->is_object())) {
                const QString text = QStringLiteral("响应格式错误: ") + quoterows::kindOf(reply);
                favoriteLine(text);
                error = LoadError{text, kStack};
            } else {
                const std::optional<ordered_json> body = decoded(reply);
                // Thrown to reach the catch below, which turns it into the LoadError the caller
                // gets.
                if (!body || !body->is_object())
                    throw corekit::jsonfield::FormatError("hot stocks reply is no object");
                // Cleared only once the body has proved to be an object; a bad reply leaves the
                // earlier hot stocks in place.
                m_hotStocks.clear();
                const ordered_json* items = nullptr;
                // Three shapes are accepted: {"data":[...]}, {"data":{"list":[...]}} and
                // {"list":[...]}. A "data" key decides alone: if it holds neither form, a
                // top-level "list" is not looked at, and the result is an empty hot list without
                // an error.
                if (body->contains("data")) {
                    const ordered_json& data = (*body)["data"];
                    if (data.is_array())
                        items = &data;
                    else if (data.is_object() && data.contains("list") && data["list"].is_array())
                        items = &data["list"];
                } else if (body->contains("list") && (*body)["list"].is_array()) {
                    // items points into body, so it is valid only inside this block.
                    items = &(*body)["list"];
                }
                if (items)
                    for (const ordered_json& item : *items)
                        if (MineChooseRef row = quoterows::readHotItem(item))
                            m_hotStocks << row;
            }
        } catch (const std::exception& e) {
            favoriteLine(QStringLiteral("获取热门数据失败: ") + QString::fromUtf8(e.what()));
            favoriteLine(QStringLiteral("堆栈: loadHotStocks"));
            error = LoadError{QStringLiteral("获取热门数据失败: ") + QString::fromUtf8(e.what()), kStack};
        }
        // Called on success and failure alike, whatever the generation; the callers compare it
        // themselves before they fill the list.
        if (done)
            done(error);
    });
}

void FavoriteMag::fillFromHotStocks(bool persist)
{
    // Hot stocks never replace or join existing favourites; they stand in for an empty list only.
    if (!m_favorites.isEmpty() || m_hotStocks.isEmpty())
        return;
    MineChooseList rows;
    for (const MineChooseRef& r : filterExcludedCnyAStocks(m_hotStocks))
        rows << copyRow(*r);
    m_favorites = rows;
    favoriteLine(QStringLiteral("自选为空，已用热门数据填充，数量: ") + QString::number(rows.size()) + QStringLiteral("，persist: ") +
         (persist ? QStringLiteral("true") : QStringLiteral("false")));
    // The filled list is kept locally for a signed-in user but is not uploaded from here; it
    // reaches the server only with a later upload.
    if (persist && Session::current().isSignedIn())
        saveStoredCopy();
    changed();
}

void FavoriteMag::saveStoredCopy()
{
    const QString owner = currentOwner();
    if (owner.isEmpty()) {
        favoriteLine(QStringLiteral("用户信息未就绪，自选未保存到本地"));
        return;
    }
    try {
        // List and owner belong together: loadStoredCopy refuses the list unless the owner beside
        // it matches, so a change to one write needs the other.
        corekit::LocalStorageUtil::setData(QString::fromLatin1(kStoreKey), quoterows::writeStored(m_favorites));
        corekit::LocalStorageUtil::setData(QString::fromLatin1(kOwnerKey), corekit::toStd(owner));
    } catch (const std::exception& e) {
        favoriteLine(QStringLiteral("本地保存自选失败: ") + QString::fromUtf8(e.what()));
    }
}

void FavoriteMag::changed() { corekit::EventBusManager::fire(FavoriteStocksChangedEvent{}); }

void FavoriteMag::addFavorite(const MineChooseRef& row)
{
    if (!row || row->codeWithEx().isEmpty() || shouldExcludeCnyAStockByCode(row->codeWithEx()))
        return;
    const QString full = row->codeWithEx();
    // Adding a stock that is already there moves it to the top with the new row's data: [A, B, C]
    // plus C becomes [C, A, B]. This keeps each code from appearing twice.
    m_favorites.removeIf([&](const MineChooseRef& r) { return r->codeWithEx() == full; });
    m_favorites.prepend(row);
    favoriteLine(QStringLiteral("添加自选股票到第一个位置: ") + row->name() + QStringLiteral(" (") + full + QLatin1Char(')'));
    // Saved locally first, so the edit is kept even when upload declines or fails.
    saveStoredCopy();
    changed();
    trackUsage(QStringLiteral("添加自选"), *row);
    upload();
}

bool FavoriteMag::removeFavorite(const QString& fullCode)
{
    const auto it = std::find_if(m_favorites.cbegin(), m_favorites.cend(), [&](const MineChooseRef& r) { return r->codeWithEx() == fullCode; });
    if (it == m_favorites.cend())
        return false;
    // Holds the row beyond its removal from the list, because the usage event below still needs
    // its name and code.
    const MineChooseRef found = *it;
    m_favorites.removeIf([&](const MineChooseRef& r) { return r->codeWithEx() == fullCode; });
    favoriteLine(QStringLiteral("删除自选股票: ") + fullCode);
    saveStoredCopy();
    changed();
    trackUsage(QStringLiteral("删除自选"), *found);
    upload();
    return true;
}

void FavoriteMag::pinToTop(const QString& fullCode)
{
    const auto it = std::find_if(m_favorites.cbegin(), m_favorites.cend(), [&](const MineChooseRef& r) { return r->codeWithEx() == fullCode; });
    if (it == m_favorites.cend()) {
        favoriteLine(QStringLiteral("置顶失败：未找到股票 ") + fullCode);
        return;
    }
    if (it == m_favorites.cbegin()) {
        favoriteLine(QStringLiteral("股票已在顶部: ") + fullCode);
        return;
    }
    // Copied before the erase, which invalidates the iterator. Pinning C in [A, B, C] gives [C, A,
    // B].
    const MineChooseRef row = *it;
    m_favorites.erase(it);
    m_favorites.prepend(row);
    favoriteLine(QStringLiteral("置顶自选股票: ") + row->name() + QStringLiteral(" (") + fullCode + QLatin1Char(')'));
    saveStoredCopy();
    changed();
    upload();
}

bool FavoriteMag::updateFavoritesOrder(const MineChooseList& rows)
{
    // A stale list of the same length could drop a new favourite or bring back a removed one.
    QStringList now;
    for (const MineChooseRef& r : m_favorites)
        now << r->codeWithEx();
    QStringList given;
    // A null row counts as an empty code instead of being dereferenced.
    for (const MineChooseRef& r : rows)
        given << (r ? r->codeWithEx() : QString());
    // Sorted copies compare which codes are present, not their order. With [A, B, C] held, [C, A,
    // B] is accepted, while [A, B, D] and [A, A, B] are refused although their length is right.
    QStringList a = now, b = given;
    a.sort();
    b.sort();
    if (rows.size() != m_favorites.size() || a != b) {
        favoriteLine(QStringLiteral("更新顺序失败：列表长度不匹配"));
        return false;
    }
    m_favorites = rows;
    favoriteLine(QStringLiteral("更新自选股票顺序，数量: ") + QString::number(rows.size()));
    saveStoredCopy();
    changed();
    upload();
    return true;
}

void FavoriteMag::upload()
{
    if (!Session::current().isSignedIn())
        return;
    // An edit is not sent while the account's server copy is in doubt, since the upload carries
    // the whole list and would overwrite favourites that were never read.
    if (!uploadAllowed()) {
        favoriteLine(QStringLiteral("未读到服务器自选，本次修改只保存在本地，未上传"));
        return;
    }
    // One upload at a time. Edits made meanwhile only set the flag, so three edits during one
    // upload lead to a single further upload, which carries the list as it is by then.
    if (m_uploading) {
        m_uploadPending = true;
        return;
    }
    m_uploading = true;
    ++m_uploadsStarted;
    const QString text = QString::fromUtf8(corekit::dumpJson(quoterows::writeServer(m_favorites)));
    m_dao->saveUserConfig(text, this, [this](std::optional<ordered_json> reply) {
        if (reply)
            favoriteLine(QStringLiteral("upload marketChoose ok: ") + dumpText(reply));
        else {
            favoriteLine(QStringLiteral("upload marketChoose failed: no reply"));
            favoriteLine(QStringLiteral("stack: upload"));
        }
        // Released on failure as well, or no later edit could be sent. A failed upload is not
        // repeated by itself; only an edit that came in meanwhile starts another.
        m_uploading = false;
        if (m_uploadPending) {
            m_uploadPending = false;
            upload();
        }
    });
}

void FavoriteMag::trackUsage(const QString& mn, const MineChooseMo& row)
{
    if (!m_usage)
        return;
    ordered_json opp = ordered_json::object();
    opp["code"] = corekit::toStd(codeOf(row.codeWithEx()));
    opp["exchange"] = corekit::toStd(exchangeOf(row.codeWithEx()));
    UsageEventArgs args;
    args.mn = mn;
    args.opo = row.name();
    // The object is sent as JSON text inside a string value, not as a nested object.
    args.opp = ordered_json(std::string(corekit::dumpJson(opp).constData()));
    m_usage(QStringLiteral("1"), QStringLiteral("自选管理"), args);
}

void FavoriteMag::failConfig(const ConfigDone& done, const QString& error, bool noCopy)
{
    // Only a pending read can turn into a failure, so a list already read keeps its Read state.
    // NoCopy is kept apart from Failed: there the account is known to have nothing stored yet.
    if (m_server == Server::Pending)
        m_server = noCopy ? Server::NoCopy : Server::Failed;
    done(nullptr, error);
}

// Works in two steps: the config list names the marketChoose entry, and that entry's url is then
// fetched for the rows. done gets the rows, or null with an error text.
void FavoriteMag::requestMarketChooseConfig(ConfigDone done)
{
    const quint64 gen = m_generation;
    m_dao->getUserConfigList(this, [this, gen, done](std::optional<ordered_json> reply) {
        if (gen != m_generation) {
            // Calls done directly and not failConfig, as m_server may by now be Pending for the
            // new account and must not be marked as failed by the old one's reply.
            done(nullptr, QStringLiteral("[FavoriteMag] token changed"));
            return;
        }
        favoriteLine(QStringLiteral("user-config config/list response: ") + dumpText(reply));
        const std::optional<ordered_json> body = decoded(reply);
        if (!body || !body->is_object())
            return failConfig(done, QStringLiteral("[FavoriteMag] config/list 响应格式错误: ") + quoterows::kindOf(body ? body : reply));
        if (!body->contains("data") || !(*body)["data"].is_array())
            return failConfig(done, QStringLiteral("[FavoriteMag] config/list 响应缺少 data(List)"));
        const ordered_json* entry = nullptr;
        // The first entry with the name wins; items that are not objects are passed over.
        for (const ordered_json& e : (*body)["data"])
            if (e.is_object() && corekit::jsonfield::textFormOf(e, "name").value_or(QString()) == QLatin1String(QuotationDao::kMarketChoose)) {
                entry = &e;
                break;
            }
        // No entry: the account has no copy yet, and its first upload creates one.
        if (!entry)
            return failConfig(done, QStringLiteral("[FavoriteMag] config/list 未找到 name=marketChoose"), true);
        const QString url = corekit::jsonfield::textFormOf(*entry, "url").value_or(QString());
        if (url.isEmpty())
            return failConfig(done, QStringLiteral("[FavoriteMag] marketChoose.url 为空"));
        m_dao->requestConfigUrl(url, this, [this, gen, done](std::optional<ordered_json> config) {
            // Checked again, because the account can also change during this second request.
            if (gen != m_generation) {
                done(nullptr, QStringLiteral("[FavoriteMag] token changed"));
                return;
            }
            // The rows may come as a JSON array or as text holding one; both end in
            // applyServerRows.
            if (config && config->is_string()) {
                const std::optional<ordered_json> list = decoded(config);
                if (!list || !list->is_array())
                    return failConfig(done, QStringLiteral("[FavoriteMag] marketChoose 配置不是 List"));
                return applyServerRows(*list, done);
            }
            if (!config || !config->is_array())
                return failConfig(done, QStringLiteral("[FavoriteMag] marketChoose 配置响应格式错误: ") + quoterows::kindOf(config));
            applyServerRows(*config, done);
        });
    });
}

void FavoriteMag::applyServerRows(const ordered_json& list, const ConfigDone& done)
{
    const MineChooseList rows = filterExcludedCnyAStocks(quoterows::readServer(list));
    m_favorites = rows;
    // Keeps loadStoredCopy from later putting the local copy over the server's list.
    m_localLoaded = true;
    m_server = Server::Read;
    // Replaces the local copy too, so local rows the server does not have are dropped.
    saveStoredCopy();
    changed();
    // The pointer refers to a local list: it is valid only during the call, and a callback that
    // needs the rows later must copy them.
    done(&rows, {});
}

} // namespace app
