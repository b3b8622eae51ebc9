#pragma once

#include "corekit/json.h"
#include "corekit/jsonflat.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace app {

enum class QuvioZhuType {
    eImageTextType, eQuoteType, eContentType, eMarketType, eVideoType, eLinkType,
    ePlusLinkType, eTopicType, eNewsType, eflashPis, eQuotes,
};
[[nodiscard]] QString quvioZhuTypeText(QuvioZhuType t);

// A small linked note under a flash item. Server remarks are mapped onto the stored key
// set first, so both forms pass through one reader.
struct RemarkModel {
    static inline const QString kDefaultIcon = QStringLiteral("assets/image/notesLink.png");

    std::optional<qint64> id;
    std::optional<QString> strLink;
    std::optional<QString> strTitle;
    std::optional<QString> strRemarkType;
    QString strContent = QStringLiteral("---");
    std::optional<QString> strID;
    QString strIcon = kDefaultIcon;
    std::optional<qint64> iVipLevel;
    QString strPicUrl;
    QStringList pics;
    std::optional<QuvioZhuType> eQuviozhuType;
    std::optional<QString> strSymbol;
    std::optional<QString> strNewsTitle;
    bool expanded = false;
    bool locked = false;

    [[nodiscard]] static ordered_json remarkFromServerMap(const ordered_json& server);
    // Reads the stored key set; a "pics" that is not an array is a format error.
    [[nodiscard]] static RemarkModel fromJson(const ordered_json& stored);
    // fromJson(remarkFromServerMap(server)), read without building the stored form.
    [[nodiscard]] static RemarkModel fromServer(const ordered_json& server);
    [[nodiscard]] static RemarkModel fromServer(const corekit::FlatValue& server);
    [[nodiscard]] ordered_json toJson() const;

    [[nodiscard]] static std::optional<QString> normalizeRemarkLink(const QString& link);
};

} // namespace app
