/*
 * Keeps one shared list of slides, filled by a single request for a JSON array and then changed
 * slide by slide by hot events. Callers that ask before the list has loaded wait in m_waiters
 * until the request ends; later ones are answered at once. Both ways of changing the list end in
 * notifySlidesChanged. A failed load leaves m_loaded false, so the next request tries again.
 */
#include "app/news/topslides.h"

#include "app/core/net/diohttps.h"
#include "corekit/jsonfields.h"
#include "corekit/logutils.h"

namespace app {

using namespace corekit::jsonfield;
using corekit::LogUtils;

NewsTopSlideModel NewsTopSlideModel::fromJson(const ordered_json& j)
{
    NewsTopSlideModel m;
    if (const ordered_json* id = member(j, "id"); !isNull(id)) {
        // The id may also come as text, so "17" gives 17; a missing or null id leaves 0.
        if (id->is_number_integer())
            m.id = id->get<qint64>();
        else
            m.id = textForm(*id).toLongLong(); // 0 when it does not parse
    }
    m.title = textFormOf(j, "title").value_or(QString());
    m.webRedirectUrl = textFormOf(j, "web_redirect_url").value_or(QString());
    if (const ordered_json* nd = member(j, "ndata"); nd && nd->is_object())
        m.badge = textFormOf(*nd, "badge").value_or(QString());
    return m;
}

NewsTopSlideMag& NewsTopSlideMag::instance()
{
    static NewsTopSlideMag s;
    return s;
}

void NewsTopSlideMag::resetForTests()
{
    m_slides.clear();
    m_listeners.clear();
    m_loaded = false;
    m_loading = false;
    m_waiters.clear();
}

void NewsTopSlideMag::requestTopSlides(QObject* context, Reply reply)
{
    if (m_loaded) {
        reply(m_slides);
        return;
    }
    // Queued before the fetch, so that this caller is answered even if the request ends at once.
    m_waiters.append({QPointer<QObject>(context), std::move(reply)});
    if (!m_loading)
        fetch();
}

void NewsTopSlideMag::fetch()
{
    m_loading = true;
    auto arrived = [this](const ordered_json* body) {
        QList<NewsTopSlideModel> result;
        // Not an array: the slides stay and the next call loads again.
        if (body && body->is_array()) {
            QList<NewsTopSlideModel> list;
            for (const ordered_json& e : *body)
                if (e.is_object())
                    list << NewsTopSlideModel::fromJson(e);
            // Replaces the whole list, including slides that hot events added before the load.
            m_slides = list;
            m_loaded = true;
            notifySlidesChanged();
            result = m_slides;
        }
        m_loading = false;
        // Emptied first, with m_loading already false, so a reply that asks again after a failure
        // starts a new load and waits for that one. After a failure the waiters get an empty list,
        // even if m_slides holds some.
        const auto waiters = std::exchange(m_waiters, {});
        for (const Waiter& w : waiters)
            if (w.context)
                w.reply(result);
    };
    DioHttps::instance().call({ServiceFamily::FlashSlides, "GET", QStringLiteral("/json/index/slide_204.json")}, this,
                              [arrived](const ordered_json& body) { arrived(&body); },
                              [arrived](const std::exception_ptr&) { arrived(nullptr); });
}

void NewsTopSlideMag::addSlideListener(const void* owner, Listener listener)
{
    for (const auto& l : m_listeners)
        if (l.first == owner)
            return;
    m_listeners.append({owner, std::move(listener)});
}

void NewsTopSlideMag::removeSlideListener(const void* owner)
{
    m_listeners.removeIf([owner](const auto& l) { return l.first == owner; });
}

void NewsTopSlideMag::handleHotEvent(const QString& textIn)
{
    if (textIn.isEmpty()) {
        LogUtils::i(QStringLiteral("[NewsTopSlideMag] hot event eventId=5001, empty payload"));
        return;
    }
    try {
        const ordered_json j = corekit::parseJson(textIn.toUtf8(), corekit::JsonLimits::network());
        if (j.is_array()) {
            LogUtils::i(QStringLiteral("[NewsTopSlideMag] hot event eventId=5001, list payload (skip)"));
            return;
        }
        if (!j.is_object()) {
            LogUtils::i(QStringLiteral("[NewsTopSlideMag] hot event eventId=5001, non-object: ") + textIn.left(200));
            return;
        }
        const ordered_json* data = member(j, "data");
        if (data && data->is_object()) {
            upsertSlide(NewsTopSlideModel::fromJson(*data));
            return;
        }
        // Without a "data" object the event itself is the slide, but only if it has both keys.
        if (!j.contains("id") || !j.contains("title"))
            return;
        upsertSlide(NewsTopSlideModel::fromJson(j));
    } catch (const std::exception& e) {
        LogUtils::e(QStringLiteral("[NewsTopSlideMag] hot event parse fail eventId=5001: ") + QString::fromUtf8(e.what()));
    }
}

// A known id keeps its place and a new one goes first: with 3, 7 in the list, an event for 9 gives
// 9, 3, 7.
void NewsTopSlideMag::upsertSlide(const NewsTopSlideModel& slide)
{
    auto it = std::find_if(m_slides.begin(), m_slides.end(), [&](const NewsTopSlideModel& s) { return s.id == slide.id; });
    if (it != m_slides.end())
        *it = slide;
    else
        m_slides.prepend(slide);
    notifySlidesChanged();
}

void NewsTopSlideMag::notifySlidesChanged()
{
    // Both are copied so that a listener may change the slides or the listeners during the loop;
    // one removed meanwhile is still called this time.
    const QList<NewsTopSlideModel> copy = m_slides;
    const auto listeners = m_listeners;
    for (const auto& l : listeners) {
        try {
            l.second(copy);
        } catch (const std::exception& e) {
            LogUtils::e(QStringLiteral("[NewsTopSlideMag] slide listener error: ") + QString::fromUtf8(e.what()));
        }
    }
}

// "#1a2b3c" becomes "FF1A2B3C", so 0xFF1A2B3C. Text that is not hex, or exceeds 32 bits, gives 0,
// which is fully transparent.
QRgb NewsTopSlideMag::toColor(const QString& hex)
{
    QString t = hex;
    t.remove(QLatin1Char('#'));
    t = t.toUpper();
    if (t.size() == 6)
        t.prepend(QStringLiteral("FF"));
    bool ok = false;
    const uint v = t.toUInt(&ok, 16);
    return ok ? QRgb(v) : QRgb(0);
}

} // namespace app
