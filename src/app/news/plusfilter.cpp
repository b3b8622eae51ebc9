/*
 * Turns a plus member's filter settings into a pass or reject decision for each news item, and
 * keeps those settings in step with the account. Edits go into a draft, saveDraft copies it to the
 * saved config and local storage, and the main list and history requests read only the saved one.
 * The bridge reloads or clears the config when the login changes and posts a notification if it
 * differs. The kinds catalogue is fetched once on demand, with callers queued until the reply
 * arrives.
 */
#include "app/news/plusfilter.h"

#include "app/core/net/diohttps.h"
#include "app/news/newsmag.h"
#include "app/core/session.h"
#include "app/news/newsmodel.h"
#include "app/news/newssupport.h"
#include "corekit/localstorageutil.h"
#include "corekit/jsonfields.h"
#include "corekit/logutils.h"
#include "corekit/net/httptransfer.h"
#include "corekit/notifycenter.h"

#include <QHash>

namespace app {

using namespace corekit::jsonfield;
using corekit::LogUtils;

// Only the exact text "any" selects that mode; a missing value or other spelling such as "ANY"
// falls back to all.
PlusFilterMatchMode PlusFilterMatchModeText::fromWire(const std::optional<QString>& text)
{
    return text && *text == QLatin1String("any") ? PlusFilterMatchMode::any : PlusFilterMatchMode::all;
}

QString PlusFilterMatchModeText::toWire(PlusFilterMatchMode m)
{
    return m == PlusFilterMatchMode::any ? QStringLiteral("any") : QStringLiteral("all");
}

QStringList PlusFlashFilterConfig::normalisedKeywords(const QStringList& words)
{
    QStringList out;
    for (const QString& w : words) {
        const QString t = w.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

// Keywords are trimmed before they count, so a list holding only blanks is no filter. This agrees
// with passesFields, which drops the same blanks.
bool PlusFlashFilterConfig::hasActiveFilter() const
{
    auto anyWord = [](const QStringList& l) {
        return std::any_of(l.begin(), l.end(), [](const QString& w) { return !w.trimmed().isEmpty(); });
    };
    return !excludeKinds.isEmpty() || !includeKinds.isEmpty() || anyWord(excludeKeywords) || anyWord(includeKeywords);
}

namespace {
ordered_json intArray(const QList<qint64>& l)
{
    ordered_json a = ordered_json::array();
    for (qint64 v : l)
        a.push_back(v);
    return a;
}
ordered_json textArray(const QStringList& l)
{
    ordered_json a = ordered_json::array();
    for (const QString& v : l)
        a.push_back(v.toStdString());
    return a;
}
// An entry's text read as an integer; none when it does not read.
template <class J>
std::optional<qint64> positiveId(const J& v)
{
    // Zero, negative numbers and unreadable text all give none, so "12" yields 12 while "0", "-3"
    // and "abc" are skipped by the callers.
    bool ok = false;
    const qint64 n = textForm(v).toLongLong(&ok);
    if (!ok || n <= 0)
        return std::nullopt;
    return n;
}
template <class J>
QList<qint64> kindIdsOf(const J& kinds)
{
    // Gathers each object's own id and its cids in first-seen order without repeats:
    // [{"id":3,"cids":[5,3]},{"id":5}] gives 3, 5. Entries that are not objects are passed over.
    QList<qint64> out;
    if (!kinds.is_array())
        return out;
    auto add = [&out](const J& v) {
        if (const std::optional<qint64> n = positiveId(v); n && !out.contains(*n))
            out << *n;
    };
    for (const J& e : kinds) {
        if (!e.is_object())
            continue;
        if (const J* id = member(e, "id"))
            add(*id);
        if (const J* cids = member(e, "cids"); cids && cids->is_array())
            for (const J& c : *cids)
                add(c);
    }
    return out;
}
QList<qint64> parseIntList(const ordered_json* v)
{
    // A null pointer or a value that is not an array gives an empty list, and a bad entry is
    // dropped without losing the rest. Repeats are kept here, unlike in kindIdsOf.
    QList<qint64> out;
    if (v && v->is_array())
        for (const ordered_json& e : *v)
            if (auto n = positiveId(e))
                out << *n;
    return out;
}
QStringList parseStringList(const ordered_json* v)
{
    QStringList out;
    if (v && v->is_array())
        for (const ordered_json& e : *v)
            out << textForm(e);
    return out;
}
bool containsWord(const QStringList& words, const QString& title, const QString& content)
{
    // One word found in either text is enough, and case matters. Callers must pass normalised
    // words: an empty one is contained in every string and would match every item.
    for (const QString& w : words)
        if (title.contains(w) || content.contains(w))
            return true;
    return false;
}
using newssupport::isPlusMember;
} // namespace

ordered_json PlusFlashFilterConfig::toJson() const
{
    ordered_json j = ordered_json::object();
    j["match_mode"] = PlusFilterMatchModeText::toWire(matchMode).toStdString();
    j["include_kinds"] = intArray(includeKinds);
    j["exclude_kinds"] = intArray(excludeKinds);
    j["include_keywords"] = textArray(normalisedKeywords(includeKeywords));
    j["exclude_keywords"] = textArray(normalisedKeywords(excludeKeywords));
    return j;
}

// Anything but an object gives the default config, and a missing field leaves just its own list
// empty. Keywords are taken as they stand; trimming happens in toJson and when matching.
PlusFlashFilterConfig PlusFlashFilterConfig::fromJson(const ordered_json& j)
{
    PlusFlashFilterConfig c;
    if (!j.is_object())
        return c;
    const ordered_json* mode = member(j, "match_mode");
    c.matchMode = PlusFilterMatchModeText::fromWire(isNull(mode) ? std::nullopt : std::optional<QString>(textForm(*mode)));
    c.includeKinds = parseIntList(member(j, "include_kinds"));
    c.excludeKinds = parseIntList(member(j, "exclude_kinds"));
    c.includeKeywords = parseStringList(member(j, "include_keywords"));
    c.excludeKeywords = parseStringList(member(j, "exclude_keywords"));
    return c;
}

size_t qHash(const PlusFlashFilterConfig& c, size_t seed)
{
    return qHashMulti(seed, int(c.matchMode), c.includeKinds, c.excludeKinds, c.includeKeywords, c.excludeKeywords);
}

QList<qint64> PlusFlashFilterMatcher::extractKindIds(const ordered_json& kinds) { return kindIdsOf(kinds); }
QList<qint64> PlusFlashFilterMatcher::extractKindIds(const corekit::FlatValue& kinds) { return kindIdsOf(kinds); }

bool PlusFlashFilterMatcher::passes(const PlusFlashFilterConfig& config, const NewsModel& item)
{
    return passesFields(config, item.content, item.kindIds, item.title);
}

bool PlusFlashFilterMatcher::passesFields(const PlusFlashFilterConfig& config, const QString& content,
                                          const QList<qint64>& kindIds, const QString& title)
{
    // Exclusions are tested before inclusions, so an excluded kind or word rejects an item even if
    // an include rule also matches it.
    if (!config.hasActiveFilter())
        return true;
    auto carries = [&](const QList<qint64>& l) {
        return std::any_of(l.begin(), l.end(), [&](qint64 k) { return kindIds.contains(k); });
    };
    if (!config.excludeKinds.isEmpty() && carries(config.excludeKinds))
        return false;
    const QStringList exclude = PlusFlashFilterConfig::normalisedKeywords(config.excludeKeywords);
    if (!exclude.isEmpty() && containsWord(exclude, title, content))
        return false;
    const QStringList include = PlusFlashFilterConfig::normalisedKeywords(config.includeKeywords);
    const bool kindExists = !config.includeKinds.isEmpty();
    const bool kindHolds = kindExists && carries(config.includeKinds);
    const bool wordExists = !include.isEmpty();
    const bool wordHolds = wordExists && containsWord(include, title, content);
    // The mode joins the two include groups; within a group one hit is enough. With kinds [3] and
    // the word "oil", an item of kind 3 that lacks "oil" passes in any mode and is rejected in all
    // mode.
    if (config.matchMode == PlusFilterMatchMode::any) {
        // Needed when only exclusions are set: both flags are then false, and the return below
        // would reject every item that survived them.
        if (!kindExists && !wordExists)
            return true;
        return kindHolds || wordHolds;
    }
    // A group with no rules cannot reject, so each test first asks whether the group exists.
    if (kindExists && !kindHolds)
        return false;
    if (wordExists && !wordHolds)
        return false;
    return true;
}

// ---- kinds

PlusFilterKinds& PlusFilterKinds::instance()
{
    static PlusFilterKinds s;
    return s;
}

// Builds a new map on each call, so callers should hold on to the result inside a loop. If an id
// occurs twice, the later item wins.
QHash<qint64, PlusFilterKindItem> PlusFilterKinds::byId()
{
    QHash<qint64, PlusFilterKindItem> map;
    for (const PlusFilterKindItem& i : instance().m_items)
        map.insert(i.id, i);
    return map;
}

// Returns none when "items" is missing or not an array, which differs from a valid empty list. An
// object without a numeric id throws and so fails the whole reply, while an item with an empty
// name is merely left out.
std::optional<QList<PlusFilterKindItem>> PlusFilterKinds::parseItems(const ordered_json& reply)
{
    const ordered_json* items = reply.is_object() ? member(reply, "items") : nullptr;
    if (!items || !items->is_array())
        return std::nullopt;
    QList<PlusFilterKindItem> out;
    for (const ordered_json& e : *items) {
        if (!e.is_object())
            continue;
        const ordered_json* id = member(e, "id");
        if (!id || !id->is_number())
            throw FormatError("kind without a numeric \"id\"");
        PlusFilterKindItem item;
        // A fractional id is cut toward zero, so 7.0 and 7.9 both become 7.
        item.id = id->is_number_integer() ? id->get<qint64>() : qint64(id->get<double>());
        if (const ordered_json* n = member(e, "name"))
            item.name = textForm(*n);
        if (!item.name.isEmpty())
            out << item;
    }
    return out;
}

// The callback runs at once if the kinds are loaded; otherwise it waits for the running or newly
// started fetch. It is also called after a failed fetch, so it must not assume that there are
// items.
void PlusFilterKinds::ensureLoaded(std::function<void()> done)
{
    PlusFilterKinds& k = instance();
    if (k.m_loaded) {
        if (done)
            done();
        return;
    }
    if (done)
        k.m_waiters << std::move(done);
    if (!k.m_loading)
        k.fetch();
}

void PlusFilterKinds::fetch()
{
    // Set before the request starts so that further ensureLoaded calls join this fetch and do not
    // send their own.
    m_loading = true;
    auto arrived = [this](const ordered_json* body) {
        try {
            // A null body stands for a failed request and takes the same path as a malformed one.
            // m_loaded then stays false, so a later ensureLoaded tries again.
            const std::optional<QList<PlusFilterKindItem>> items = body ? parseItems(*body) : std::nullopt;
            if (!items) {
                LogUtils::e(QStringLiteral("[PlusFilterKinds] invalid response, will retry later"));
            } else {
                m_items = *items;
                m_loaded = true;
                emit changed();
            }
        } catch (const std::exception& e) {
            LogUtils::e(QStringLiteral("[PlusFilterKinds] fetch failed: ") + QString::fromUtf8(e.what()));
        }
        // Both the flag and the waiter list are reset before the callbacks run. A callback that
        // calls ensureLoaded after a failure can then start a new fetch and queue itself without
        // altering the list being looped over.
        m_loading = false;
        const auto waiters = std::exchange(m_waiters, {});
        for (const auto& w : waiters)
            w();
    };
    DioHttps::instance().call({ServiceFamily::FlashFiles, "GET", QStringLiteral("/json/flash_subscription_categories.json")},
                              this, [arrived](const ordered_json& body) { arrived(&body); },
                              [arrived](const std::exception_ptr&) { arrived(nullptr); });
}

void PlusFilterKinds::resetForTests()
{
    // A fetch still in flight would answer the next waiters with its old failure.
    corekit::HttpTransfer::dropAllOf(this);
    m_items.clear();
    m_loaded = false;
    m_loading = false;
    m_waiters.clear();
}

// ---- store

PlusFilterMag& PlusFilterMag::instance()
{
    static PlusFilterMag s;
    return s;
}

bool PlusFilterMag::isEligible() { return isPlusMember(); }

void PlusFilterMag::beginEditing()
{
    // Edits left unsaved from an earlier session are dropped here.
    m_draft = m_saved;
    emit changed();
}

void PlusFilterMag::updateDraft(const PlusFlashFilterConfig& config)
{
    m_draft = config;
    emit changed();
}

// Does nothing for an ineligible account, so neither the saved config nor the store changes. After
// a save the two paths exclude each other: with bReset the flash login is resent if a handler is
// set, otherwise the filter notification is posted.
void PlusFilterMag::saveDraft(bool bReset)
{
    if (!isEligible())
        return;
    m_saved = m_draft;
    corekit::LocalStorageUtil::setData(kStoreKey, m_saved.toRequestData());
    emit changed();
    if (bReset) {
        if (resendFlashLogin)
            resendFlashLogin();
    } else {
        corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strPlusFilterChanged);
    }
}

void PlusFilterMag::resetDraft()
{
    m_draft = {};
    // The counts belong to the old filter, so they go before saveDraft emits changed() and
    // listeners read them.
    m_shown.reset();
    m_filtered.reset();
    saveDraft(true);
}

// The draft is replaced in both branches, so unsaved edits are lost. The result tells whether the
// saved config differs from before, which the bridge uses to decide on its notification.
bool PlusFilterMag::syncWithAuth()
{
    const PlusFlashFilterConfig before = m_saved;
    if (isEligible())
        loadFromLocal();
    else
        clearInMemory();
    const bool changedNow = !(before == m_saved);
    if (changedNow)
        emit changed();
    return changedNow;
}

void PlusFilterMag::loadFromLocal()
{
    const std::optional<ordered_json> stored = corekit::LocalStorageUtil::getMap(kStoreKey);
    m_saved = stored ? PlusFlashFilterConfig::fromJson(*stored) : PlusFlashFilterConfig{};
    m_draft = m_saved;
}

void PlusFilterMag::clearInMemory()
{
    // Only memory is cleared; the stored entry remains, and loadFromLocal brings it back once the
    // account is eligible again.
    m_saved = {};
    m_draft = {};
    m_shown.reset();
    m_filtered.reset();
}

void PlusFilterMag::updateCounts(std::optional<qint64> shown, std::optional<qint64> filtered)
{
    if (isEligible()) {
        m_shown = shown;
        m_filtered = filtered;
    } else {
        m_shown.reset();
        m_filtered.reset();
    }
    emit changed();
}

ordered_json PlusFilterMag::buildRequestData() const
{
    // An ineligible account still sends a complete filter block, built from the default config, so
    // the request keeps its shape.
    return isEligible() ? m_saved.toRequestData() : PlusFlashFilterConfig{}.toRequestData();
}

void PlusFilterMag::resetForTests()
{
    clearInMemory();
    lastTab = PlusFilterPanelTab::quick;
    resendFlashLogin = {};
}

// ---- bridge

namespace {
struct BridgeState {
    bool listening = false;
    bool syncing = false;
    std::optional<int> loginObserver;
};
BridgeState& bridge()
{
    static BridgeState s;
    return s;
}
} // namespace

// May be called repeatedly: the observer is added once, while the sync runs every time.
void PlusFilterBridge::init()
{
    BridgeState& b = bridge();
    if (!b.listening) {
        b.listening = true;
        // Membership changes come through onMembershipChanged, wired by the app.
        b.loginObserver = corekit::NotifyCenter::instance().addObserver(corekit::NotifyKey::strLoginSucces,
                                                                        [](const QVariant&) { syncWithAuth(); });
    }
    syncWithAuth();
    PlusFilterKinds::ensureLoaded();
}

void PlusFilterBridge::syncWithAuth()
{
    BridgeState& b = bridge();
    // The sync emits a signal and may post a notification, and a handler of either could call back
    // into this method. Such a nested call returns here, which prevents endless recursion.
    if (b.syncing)
        return;
    b.syncing = true;
    // The destructor lowers the flag on every way out, including an exception; a flag left raised
    // would block all later syncs.
    struct Clear {
        ~Clear() { bridge().syncing = false; }
    } clear;
    if (PlusFilterMag::instance().syncWithAuth())
        corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strPlusFilterChanged);
}

bool PlusFilterBridge::shouldShowInMainList(const NewsModel& item)
{
    const PlusFilterMag& mag = PlusFilterMag::instance();
    // Matches against the saved config, so a draft being edited does not affect the list until it
    // is saved.
    return !mag.isFiltering() || PlusFlashFilterMatcher::passes(mag.saved(), item);
}

void PlusFilterBridge::resetForTests()
{
    BridgeState& b = bridge();
    // The observer must be removed while b still holds its id. Resetting b afterwards lets the
    // next init register again.
    if (b.listening)
        corekit::NotifyCenter::instance().removeCallback(b.loginObserver);
    b = {};
    PlusFilterMag::instance().resetForTests();
}

void requestCustomizeFlashHistory(const QString& timeText, const QString& key, QObject* context,
                                  std::function<void(FlashReply)> reply)
{
    ordered_json d = PlusFilterBridge::buildRequestData();
    // The caller names the time field, which sits beside the filter fields: key "k" gives
    // {"data":{"k":timeText, ...}}. A key equal to a filter field's name would overwrite that
    // field.
    d[key.toStdString()] = timeText.toStdString();
    ordered_json body = ordered_json{{"data", std::move(d)}};
    // Logged before the call below, which moves body away.
    LogUtils::i(QStringLiteral("PLUS 定制快讯 body: ") + QString::fromUtf8(corekit::dumpJson(body)));
    // The success and failure handlers share this one callback object, so state kept inside it is
    // the same whichever of them runs.
    auto shared = std::make_shared<std::function<void(FlashReply)>>(std::move(reply));
    DioHttps::instance().call(
        {ServiceFamily::FlashFilter, "POST", QStringLiteral("/v2/customize/flash"), ordered_json::object(), std::move(body)},
        context, [shared](const ordered_json& data) { (*shared)(FlashReply{data, {}}); },
        [shared](const std::exception_ptr& e) { (*shared)(FlashReply::failed(e)); });
}

} // namespace app
