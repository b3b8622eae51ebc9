#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace app {

// Static helpers of the news records: HTML text, titles, image links, Beijing time.
class ModelUtiles {
public:
    // [href of the first <a>, src of the first <img>], empty texts for missing ones.
    [[nodiscard]] static QStringList getImgAndUrlByHTML(const QString& html);
    // Text content with tags dropped and character references decoded, in two passes.
    [[nodiscard]] static QString removeHtmlString(const QString& html);
    // The first 【...】 title without its brackets; empty when none.
    [[nodiscard]] static QString subTitle(const QString& content);
    // "yyyy-MM-dd HH:mm:ss" in Beijing time as a UTC instant (whole seconds); none or an
    // unparsable text gives the current time.
    [[nodiscard]] static QDateTime beiJingTimeToUtc(const std::optional<QString>& text);
    // The same parse without the fallback ("T" accepted between date and time, optional ms).
    [[nodiscard]] static std::optional<QDateTime> parseBeijingText(const QString& text);
    // The Beijing wall-clock text of an instant: "yyyy-MM-dd HH:mm:ss" (+ ".zzz").
    [[nodiscard]] static QString toBeijingText(const QDateTime& instant, bool withMs = false);
};

// Base addresses the records build links from (configuration: environment, then default).
class NewsUrls {
public:
    [[nodiscard]] static QString webBase();        // ORVANTA_WEB_BASE_URL: share and quote links
    // Reads ORVANTA_WEB_BASE_URL again; the web base is read once and kept (it is in every record).
    static void reloadWebBase();
    // The web base's flash detail page up to the item id ("<base>/flash/detail.html?id=").
    [[nodiscard]] static QString flashSharePrefix();
    [[nodiscard]] static QString articleBase();    // ORVANTA_ARTICLE_BASE_URL: topic links
    [[nodiscard]] static QString articlePagePrefix(); // ORVANTA_ARTICLE_PAGE_PREFIX: "news" remarks
    [[nodiscard]] static QString staticBase();     // ORVANTA_STATIC_BASE_URL: flag images
    [[nodiscard]] static QString flashSite();      // ORVANTA_FLASH_SITE_URL: flash detail pages
    [[nodiscard]] static QString newsSite();       // ORVANTA_NEWS_SITE_URL: article pages ("/webapp/details.html")
    // ORVANTA_MINIPRO_LINK_PREFIX: links of the mini-program host that slides may carry
    [[nodiscard]] static QString miniProgramLinkPrefix();
    // The web page that shows a mini-program path after its "#": the web base's "/minipro/index.html"
    [[nodiscard]] static QString miniProgramPage();
    // ORVANTA_APP_DOWNLOAD_URL: the app download page the share card's QR code leads to
    [[nodiscard]] static QString appDownloadPage();
    // ORVANTA_WEIBO_SHARE_HOST: the host of the Weibo web share page
    [[nodiscard]] static QString weiboShareHost();
};

} // namespace app
