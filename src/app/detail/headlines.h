#pragma once

#include "app/core/net/servicecall.h"
#include "app/detail/listtab.h"
#include "corekit/json.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace app {
class InfiniteListView;
}

namespace app::detail {

// The "data" object of one search-reply element.
struct SearchNewsDataBean {
    std::optional<QString> pic, content, title, source, name;
    std::optional<qint64> vipLevel;

    [[nodiscard]] static SearchNewsDataBean fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

// One article of the search service.
struct SearchNewsItemMo {
    QString id;
    std::optional<SearchNewsDataBean> data;
    QString title, content, time;
    std::optional<QString> source;
    std::optional<qint64> offset, vip, eliteVip;
    std::optional<QStringList> revealTags, webThumbs, mobileThumbs;
    std::optional<QString> webRedirectUrl;

    [[nodiscard]] static SearchNewsItemMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
    // Tags removed, then trimmed.
    [[nodiscard]] static QString _stripHtmlIfNeeded(const QString& text);
    // The stripped text, cut at 50 characters with "...".
    [[nodiscard]] static QString _extractTitleFromContent(const QString& text);
};

struct SearchNewsListResponse {
    QList<SearchNewsItemMo> items;
    // A text that is not JSON throws; anything but an object (or no body) is no articles.
    [[nodiscard]] static SearchNewsListResponse fromJson(const std::optional<ordered_json>& body);
};
using HeadlinesResponse = SearchNewsListResponse;

class HeadlinesRepository {
public:
    static void fetchHeadlines(const QString& symbol, QObject* context, std::function<void(HeadlinesResponse)> done,
                               std::function<void(const QString& error)> fail);
    [[nodiscard]] static ServiceRequest headlinesRequest(const QString& symbol);
};

// One article card: a badge, the title, a summary, the source and time, and a thumbnail.
// A click opens the article in the web mini window.
class HeadlinesItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 16; // below each card

    HeadlinesItem(SearchNewsItemMo item, int width, QWidget* parent = nullptr);

    // The row's height at a width, the gap below included.
    [[nodiscard]] static int measureHeight(const SearchNewsItemMo& item, int width);
    // "精英", "vip" (the image) or the first reveal tag; empty for none.
    [[nodiscard]] static QString badgeOf(const SearchNewsItemMo& item);
    [[nodiscard]] static QString _pickThumb(const SearchNewsItemMo& item);
    // The address a click opens.
    [[nodiscard]] static QString articleUrl(const SearchNewsItemMo& item);
    void open() const;

    [[nodiscard]] const SearchNewsItemMo& item() const { return m_item; }

private:
    SearchNewsItemMo m_item;
};

// The symbol's reference articles from the search service: one page of cards.
class HeadlinesView : public QWidget {
    Q_OBJECT
public:
    using Fetch = std::function<void(const QString& symbol, QObject* context, std::function<void(HeadlinesResponse)> done,
                                     std::function<void(const QString& error)> fail)>;

    explicit HeadlinesView(QWidget* parent = nullptr, Fetch fetch = {});

    [[nodiscard]] const QList<SearchNewsItemMo>& items() const { return m_items; }
    [[nodiscard]] bool hasMore() const { return m_paging.hasMore(); }
    [[nodiscard]] const std::optional<QString>& error() const { return m_paging.error(); }
    [[nodiscard]] InfiniteListView* list() const;
    [[nodiscard]] ListTabScaffold* frame() const { return m_frame; }

    void _initSymbolAndLoad();
    void _loadMore(std::function<void()> finished = {});
    void _refresh(std::function<void()> finished = {});

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showState();
    [[nodiscard]] int rowWidth() const;

    Fetch m_fetch;
    QString m_code;
    QList<SearchNewsItemMo> m_items;
    // The tab holds one page: no cursor.
    using Paging = ListTabPaging<bool, HeadlinesResponse>;
    Paging m_paging;
    int m_measuredWidth = 0;

    ListTabScaffold* m_frame = nullptr;
};

} // namespace app::detail
