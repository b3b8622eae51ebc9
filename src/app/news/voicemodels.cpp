/*
 * Builds the voice models from parsed JSON or from a news item, and works out which audio URLs to
 * play. Missing or unusable fields become empty values or defaults here, so later code tests for
 * empty strings and not for JSON types. A flash item's voice is read into optional fields first;
 * fromNewsModel flattens those into the same model that fromJson fills from a message, and
 * resolvePlayUrls then treats both alike. The speaker catalogue at the end is separate and depends
 * only on the configured hosts.
 */
#include "app/news/voicemodels.h"

#include "corekit/jsonfields.h"
#include "app/news/newsmodel.h"
#include "corekit/jsonflat.h"
#include "corekit/localstorageutil.h"

#include <cmath>

namespace app {

using namespace corekit::jsonfield;

namespace {
// One template serves both JSON representations, so the two fromFlashJson overloads cannot drift
// apart in their rules.
template <class J>
std::optional<NewsFlashVoiceModel> readFlashVoice(const J& item)
{
    NewsFlashVoiceModel v;
    if (const J* voices = member(item, "voices"); voices && voices->is_object()) {
        // An empty URL is stored as absent, the same as a missing or null key. The null test must
        // come before the dereference, because member can hand back a null pointer.
        auto url = [&](const char* key) -> std::optional<QString> {
            const J* u = member(*voices, key);
            if (isNull(u))
                return std::nullopt;
            QString s = textForm(*u);
            return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
        };
        v.title = url("title");
        v.content = url("content");
    }
    // Unlike the URLs, a status is kept even when its text is empty. It sits outside the voices
    // object, so it is read even when that object is missing.
    if (const J* s = member(item, "voice_status"); !isNull(s))
        v.voiceStatus = textForm(*s);
    if (!v.title && !v.content && !v.voiceStatus)
        return std::nullopt;
    return v;
}
} // namespace

std::optional<NewsFlashVoiceModel> NewsFlashVoiceModel::fromFlashJson(const ordered_json& item) { return readFlashVoice(item); }
std::optional<NewsFlashVoiceModel> NewsFlashVoiceModel::fromFlashJson(const corekit::FlatValue& item) { return readFlashVoice(item); }

bool NewsFlashVoiceModel::isReady() const
{
    // Case is ignored, so "READY" passes. An absent status counts as not ready.
    return voiceStatus && voiceStatus->compare(QLatin1String("ready"), Qt::CaseInsensitive) == 0;
}

bool NewsFlashVoiceModel::hasPlayable() const
{
    // One non-empty URL is enough. The emptiness tests matter for models filled in other ways,
    // since the fields are public.
    return isReady() && ((content && !content->isEmpty()) || (title && !title->isEmpty()));
}

ServerVoiceModel ServerVoiceModel::fromJson(const ordered_json& j)
{
    ServerVoiceModel m;
    auto text = [&](const char* key) { return textFormOf(j, key).value_or(QString()); };
    // Only a JSON true counts: the number 1 and the string "true" both give false.
    auto boolTrue = [&](const char* key) {
        const ordered_json* v = member(j, key);
        return v && v->is_boolean() && v->get<bool>();
    };
    m.id = text("id");
    m.skip = boolTrue("skip");
    // The action may arrive as a number or as text. " 2 " becomes 2, while "2x", an out-of-range
    // number in text or any other JSON type leaves 0.
    if (const ordered_json* a = member(j, "action")) {
        if (a->is_number())
            m.action = lenientInt(a).value_or(0);
        else if (a->is_string()) {
            bool ok = false;
            const qint64 v = textForm(*a).trimmed().toLongLong(&ok);
            m.action = ok ? v : 0;
        }
    }
    m.contentVoice = text("content_voice");
    m.titleVoice = text("title_voice");
    m.speaker = text("speaker");
    m.isVip = boolTrue("is_vip");
    return m;
}

// Skip and action keep their defaults, as a news item has neither. The status is not checked here,
// so a caller that needs finished audio has to test isReady or hasPlayable itself. Without a
// flashVoice both URLs stay empty and resolvePlayUrls returns nothing.
ServerVoiceModel ServerVoiceModel::fromNewsModel(const NewsModel& item, const QString& speakerRole)
{
    ServerVoiceModel m;
    m.id = item.id;
    if (item.flashVoice) {
        m.contentVoice = item.flashVoice->content.value_or(QString());
        m.titleVoice = item.flashVoice->title.value_or(QString());
    }
    m.speaker = speakerRole;
    m.isVip = item.isVip;
    return m;
}

ordered_json ServerVoiceModel::toJson() const
{
    // The keys and value types match what fromJson reads, so a model can be written and read back.
    // A renamed key must change in both places.
    return ordered_json{{"id", corekit::toStd(id)}, {"skip", skip}, {"action", action},
                        {"content_voice", corekit::toStd(contentVoice)}, {"title_voice", corekit::toStd(titleVoice)},
                        {"speaker", corekit::toStd(speaker)}, {"is_vip", isVip}};
}

QStringList ServerVoiceModel::resolvePlayUrls(int contentSetting) const
{
    // Settings 1 and 2 do not fall back to the other audio: with setting 1 and only a body URL the
    // list is empty.
    if (contentSetting == 1)
        return titleVoice.isEmpty() ? QStringList() : QStringList{titleVoice};
    if (contentSetting == 2)
        return contentVoice.isEmpty() ? QStringList() : QStringList{contentVoice};
    QStringList urls;
    if (!titleVoice.isEmpty())
        urls << titleVoice;
    // The title plays before the body, and a shared URL is listed once. Title A and body B give A,
    // B; title A and body A give just A.
    if (!contentVoice.isEmpty() && contentVoice != titleVoice)
        urls << contentVoice;
    return urls;
}

namespace {
// Environment variable, then settings key, then the default.
QString voiceHost(const char* env, const char* key, const char* def)
{
    // An empty value counts as unset at both levels, so neither an empty variable nor an empty
    // stored setting can blank out the host.
    const QString v = qEnvironmentVariable(env);
    if (!v.isEmpty())
        return v;
    const QString stored = corekit::LocalStorageUtil::getString(QString::fromLatin1(key)).value_or(QString());
    return stored.isEmpty() ? QString::fromLatin1(def) : stored;
}
} // namespace

QList<VoiceBroadcastModel> VoiceBroadcastModel::catalogue()
{
    // Read each time: the hosts are configuration, and the list is four rows.
    const QString media = voiceHost("ORVANTA_MEDIA_BASE_URL", "news_media_base_url", "https://media.quvio.com");
    const QString image = voiceHost("ORVANTA_IMAGE_BASE_URL", "news_image_base_url", "https://img.quvio.com");
    // The paths start with a slash because they are appended directly to the host: wav to the
    // media host, a and s to the image host.
    struct Row { const char* role; const char* name; const char* desc; const char* wav; const char* a; const char* s; };
    static const Row rows[] = {
        {"xiaochen", "晓辰", "悦耳女声", "/assets/media/voice-xiaochen.wav", "/event/26/05/O90MGRfo_eg9EMN1nE1cb.png", "/event/26/05/PTw7YR_ozm1aZpcUNBhDt.png"},
        {"yunyang", "云扬", "爽朗男声", "/assets/media/voice-yunyang.wav", "/event/26/05/AAG80b9g12MF_0AitV-JW.png", "/event/26/05/x9Thh1e8J9gXpT7fYeHC1.png"},
        {"xiaotong", "晓彤", "上海话", "/assets/media/voice-xiaotong.wav", "/event/26/05/AHPfzY5OIMQ8ivwrQ86O0.png", "/event/26/05/dcqDLWRS7jRBm_POHeBOH.png"},
        {"yunlong", "云龙", "粤语", "/assets/media/voice-yunlong.wav", "/event/26/05/ch_QfirHpV2_07g989YI-.png", "/event/26/05/nUVFEwv3TjDWXyZIOEaTW.png"},
    };
    QList<VoiceBroadcastModel> out;
    for (const Row& r : rows)
        out.append({QString::fromUtf8(r.role), QString::fromUtf8(r.name), QString::fromUtf8(r.desc),
                    media + QLatin1String(r.wav), image + QLatin1String(r.a), image + QLatin1String(r.s)});
    return out;
}

} // namespace app
