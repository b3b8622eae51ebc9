/*
 * Keeps live items by id, as raw text or as a parsed document, keeps built records by id, and
 * converts top flash headlines to and from JSON. An incoming item first has its id and action
 * read, then one switch adds, replaces or removes its entry. A text entry becomes a document at
 * its first successful lookup, and the records returned here are built from that document.
 */
#include "app/news/newscaches.h"

#include "app/news/modelutiles.h"
#include "corekit/jsonfields.h"
#include "corekit/coreassert.h"
#include "corekit/jsonflat.h"

#include <QRegularExpression>
#include <memory>
#include <type_traits>

namespace app {

using namespace corekit::jsonfield;

namespace {

// Empties every container below `j`, deepest first, so that none of them still holds a
// container when it goes: the general release then has no work list to build. Below the
// depth bound the rest is left to the general release.
void emptyLeavesFirst(ordered_json& j, int depth)
{
    // The bound also limits the recursion, so a deeply nested document cannot exhaust the stack
    // here.
    if (depth == 0)
        return;
    if (j.is_object()) {
        auto& members = j.get_ref<ordered_json::object_t&>();
        for (auto& member : members)
            emptyLeavesFirst(member.second, depth - 1);
        members.clear();
    } else if (j.is_array()) {
        auto& elements = j.get_ref<ordered_json::array_t&>();
        for (ordered_json& e : elements)
            emptyLeavesFirst(e, depth - 1);
        elements.clear();
    }
}

// allocate_shared rebinds this allocator to its own control block type, hence the converting
// constructor. It destroys the document through destroy(), which is where the leaves-first
// emptying hooks in when the last owner lets go.
template <class T>
struct DocumentAllocator {
    using value_type = T;
    DocumentAllocator() = default;
    template <class U>
    DocumentAllocator(const DocumentAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, size_t n) noexcept { std::allocator<T>().deallocate(p, n); }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) { ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...); }
    template <class U>
    void destroy(U* p)
    {
        if constexpr (std::is_same_v<U, ordered_json>)
            emptyLeavesFirst(*p, 64);
        p->~U();
    }
    // There is no state, so memory taken through one copy can be given back through another.
    template <class U>
    bool operator==(const DocumentAllocator<U>&) const noexcept { return true; }
};

} // namespace

std::shared_ptr<ordered_json> NewsJsonCache::makeDocument(ordered_json&& item)
{
    return std::allocate_shared<ordered_json>(DocumentAllocator<ordered_json>(), std::move(item));
}

void NewsJsonCache::takeApart(ordered_json& item) { emptyLeavesFirst(item, 64); }

ordered_json* NewsJsonCache::lookup(const QString& id)
{
    Entry* e = m_map.find(id);
    if (!e)
        return nullptr;
    if (!e->doc) {
        // The text parsed once already, under the same limits.
        corekit::JsonParseResult r =
            corekit::parseJsonText(e->bytes.constData() + e->at, e->size, corekit::JsonLimits::network());
        // The entry stays after a failed parse: contains() still reports the id, and the next
        // lookup tries the text again.
        if (!r.ok())
            return nullptr;
        e->doc = makeDocument(std::move(r.value));
        // Lets go of the text, or of this entry's share of the whole frame, only once the document
        // exists.
        e->bytes.clear();
        e->at = e->size = 0;
    }
    // The pointer does not own the document: a later replacement, removal or eviction of this id
    // can leave it dangling.
    return e->doc.get();
}

NewsModelPtr NewsJsonCache::record(const QString& id)
{
    const ordered_json* cached = lookup(id);
    if (!cached)
        return nullptr;
    try {
        return makeNewsModel(*cached);
    } catch (const std::exception&) {
        return nullptr;
    }
}

NewsModelPtr NewsJsonCache::takeAsHotAdd(const QString& id, const QString& hot)
{
    ordered_json* cached = lookup(id);
    if (!cached)
        return nullptr;
    (*cached)["action"] = 1;
    (*cached)["hot"] = corekit::toStd(hot);
    // Both changes are already in the cached document at this point, so they remain even if
    // building the record throws.
    return makeNewsModel(*cached);
}

NewsJsonCache& NewsJsonCache::instance()
{
    static NewsJsonCache s;
    return s;
}

namespace {
// The item's text "id" and integer action, when both are there; `hasAction` tells a
// missing action from one of another kind.
template <class J>
std::optional<qint64> idAndAction(const J& item, QString* id, bool* hasAction)
{
    *hasAction = false;
    // Without a usable id, *id is left untouched, so callers pass in an empty string and test it
    // afterwards.
    const J* idJ = member(item, "id");
    if (!idJ || !idJ->is_string())
        return std::nullopt;
    QString text = stringValue(*idJ);
    if (text.isEmpty())
        return std::nullopt;
    *id = std::move(text);
    // The id is handed out before this check, so a caller learns it even when the item has no
    // action.
    const J* actionJ = member(item, "action");
    if (actionJ == nullptr)
        return std::nullopt;
    *hasAction = true;
    if (!actionJ->is_number_integer())
        return std::nullopt;
    return actionJ->template get<qint64>();
}
} // namespace

std::optional<qint64> NewsJsonCache::cacheAction(ordered_json& item, bool bIsHistory, QString* id)
{
    bool hasAction = false;
    const std::optional<qint64> action = idAndAction(item, id, &hasAction);
    // Only a history item with an id and no action at all goes on to become an add. One whose
    // action is the text "1" has an action of the wrong kind and yields none.
    if (hasAction || id->isEmpty() || !bIsHistory)
        return action;
    item["action"] = 1;
    return 1;
}

// `keep` builds the entry and runs only when something is stored, so a repeated add or a removal
// costs no copy or allocation for the entry.
template <class Keep>
void NewsJsonCache::apply(const QString& id, qint64 action, Keep keep)
{
    switch (action) {
    case 1:
        // An add for a known id changes nothing; the stored entry stays until an action 2 or 3, or
        // its eviction.
        m_map.insertNew(id, keep);
        break;
    case 2:
        m_map.insert(id, keep()); // a known id is replaced in place and keeps its eviction turn
        break;
    case 3:
        m_map.remove(id);
        break;
    default:
        break;
    }
}

void NewsJsonCache::updateFromJson(ordered_json& item, bool bIsHistory)
{
    QString id;
    // The copy is taken after cacheAction, so it includes the "action": 1 given to a history item.
    if (const std::optional<qint64> action = cacheAction(item, bIsHistory, &id))
        apply(id, *action, [&] { return Entry::ofDocument(makeDocument(ordered_json(item))); });
}

void NewsJsonCache::updateFromJson(const std::shared_ptr<ordered_json>& item, bool bIsHistory, QString* textId)
{
    QString id;
    // The cache and the caller share one document, so a later change by either is seen by both.
    // The pointer must not be null.
    if (const std::optional<qint64> action = cacheAction(*item, bIsHistory, &id))
        apply(id, *action, [&] { return Entry::ofDocument(item); });
    if (textId)
        *textId = std::move(id);
}

void NewsJsonCache::updateFromText(ordered_json& item, QByteArrayView text, QString* textId)
{
    QString id;
    // Never handled as history: an action added to the item would not be in the text that is kept.
    if (const std::optional<qint64> action = cacheAction(item, false, &id))
        apply(id, *action, [&] { return Entry::ofText(text); });
    if (textId)
        *textId = std::move(id);
}

void NewsJsonCache::updateFromText(const corekit::FlatValue& item, QByteArrayView text, QString* textId,
                                   const QByteArray& frame)
{
    QString id;
    bool hasAction = false;
    if (const std::optional<qint64> action = idAndAction(item, &id, &hasAction)) {
        apply(id, *action, [&] {
            const char* f = frame.constData();
            // The text must lie wholly inside the frame. For a 100-byte frame with the text at
            // byte 20 and 30 bytes long, the entry holds at = 20 and size = 30, and keeps the
            // frame's buffer alive until the text is parsed or the entry goes.
            if (!frame.isEmpty() && text.data() >= f && text.data() + text.size() <= f + frame.size())
                return Entry{nullptr, frame, text.data() - f, text.size()}; // shares the frame: no copy
            return Entry::ofText(text);
        });
    }
    // Moved out only now, because apply() above still needs the id as its key.
    if (textId)
        *textId = std::move(id);
}

NewsModelCache& NewsModelCache::instance()
{
    static NewsModelCache s;
    return s;
}

void NewsModelCache::add(const NewsModelPtr& item)
{
    CORE_ASSERT(item, return);
    // Records with an empty id are skipped, since they would all share one key.
    if (!item->id.isEmpty())
        m_map.insertNew(item->id, [&] { return item; });
}

FlashActionModel FlashActionModel::fromJson(const ordered_json& j)
{
    if (!j.is_object())
        throw corekit::jsonfield::FormatError("top flash action is not an object");
    FlashActionModel m;
    if (const ordered_json* a = member(j, "action"); a && a->is_number_integer())
        m.action = a->get<qint64>();
    // Leaves `out` at its default, the epoch, when the key is absent, not text or does not parse.
    // An unreadable expiry therefore reads as 1970, long past.
    auto timeOf = [&](const char* key, QDateTime& out) {
        const ordered_json* v = member(j, key);
        if (v && v->is_string())
            if (auto t = ModelUtiles::parseBeijingText(corekit::fromStd(v->get<std::string>())))
                out = *t;
    };
    timeOf("display_time", m.displayTime);
    timeOf("expiration_time", m.expirationTime);
    if (const ordered_json* f = member(j, "flash_id"); !isNull(f))
        m.flashId = textForm(*f);
    if (const ordered_json* t = member(j, "title"); !isNull(t)) {
        // Only bare bold tags match, in either case: "<B>Gold</b> up" becomes "Gold up", while a
        // tag with attributes stays.
        static const QRegularExpression bold(QStringLiteral("</?b>"), QRegularExpression::CaseInsensitiveOption);
        m.title = textForm(*t).remove(bold);
    }
    return m;
}

ordered_json FlashActionModel::toJson() const
{
    // An unset time is written as the epoch in Beijing time, "1970-01-01 08:00:00.000", not left
    // out. The title goes out without the bold tags that fromJson removed.
    return ordered_json{{"action", action},
                        {"display_time", corekit::toStd(ModelUtiles::toBeijingText(displayTime, true))},
                        {"expiration_time", corekit::toStd(ModelUtiles::toBeijingText(expirationTime, true))},
                        {"flash_id", corekit::toStd(flashId)},
                        {"title", corekit::toStd(title)}};
}

} // namespace app
