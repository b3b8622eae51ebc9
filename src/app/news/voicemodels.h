#pragma once

#include "corekit/json.h"
#include "corekit/jsonflat.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace app {

struct NewsModel;

// The voice information a flash item's own JSON carries.
struct NewsFlashVoiceModel {
    std::optional<QString> title;       // URL of the title audio
    std::optional<QString> content;     // URL of the body audio
    std::optional<QString> voiceStatus;

    // None when the item carries no voice information at all.
    [[nodiscard]] static std::optional<NewsFlashVoiceModel> fromFlashJson(const ordered_json& item);
    [[nodiscard]] static std::optional<NewsFlashVoiceModel> fromFlashJson(const corekit::FlatValue& item);
    [[nodiscard]] bool isReady() const;
    [[nodiscard]] bool hasPlayable() const;
};

// The voice of one item as message 1006 delivers it.
struct ServerVoiceModel {
    QString id;
    bool skip = false;
    qint64 action = 0;
    QString contentVoice;
    QString titleVoice;
    QString speaker;
    bool isVip = false;

    [[nodiscard]] static ServerVoiceModel fromJson(const ordered_json& j);
    [[nodiscard]] static ServerVoiceModel fromNewsModel(const NewsModel& item, const QString& speakerRole);
    [[nodiscard]] ordered_json toJson() const;
    // Content setting 1 title only, 2 body only, anything else full text.
    [[nodiscard]] QStringList resolvePlayUrls(int contentSetting) const;
};

// One selectable speaker of the fixed catalogue.
struct VoiceBroadcastModel {
    QString role, name, desc, sampleUrl, avatarUrl, selectedAvatarUrl;
    // The catalogue in "voiceType" order; paths are joined to the configured media and image hosts.
    [[nodiscard]] static QList<VoiceBroadcastModel> catalogue();
};

} // namespace app
