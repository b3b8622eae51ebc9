#pragma once

#include "app/core/net/servicecall.h"
#include "app/detail/listtab.h"
#include "app/news/newsmodel.h"
#include "corekit/json.h"

#include <QList>
#include <QObject>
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

struct FlashNewsResponse {
    QList<NewsModelPtr> items;
    std::optional<qint64> nextOffset;
};

class FlashNewsRepository {
public:
    // fail gets a failed request and a reply that is not JSON or not an object.
    static void fetchFlashNews(qint64 offset, const QString& symbol, QObject* context,
                               std::function<void(FlashNewsResponse)> done,
                               std::function<void(const QString& error)> fail);
    [[nodiscard]] static ServiceRequest flashNewsRequest(qint64 offset, const QString& symbol);
    // Throws what fetchFlashNews hands to fail.
    [[nodiscard]] static FlashNewsResponse readFlashNews(const std::optional<ordered_json>& body);
    // One reply element in the flash feed's server form.
    [[nodiscard]] static ordered_json _convertToNewsModelFormat(const ordered_json& element);
};

// The flash items of the symbol of the chart session around it, paged back by offset.
class FlashNewsView : public QWidget {
    Q_OBJECT
public:
    using Fetch = std::function<void(qint64 offset, const QString& symbol, QObject* context,
                                     std::function<void(FlashNewsResponse)> done,
                                     std::function<void(const QString& error)> fail)>;

    explicit FlashNewsView(QWidget* parent = nullptr, Fetch fetch = {});

    [[nodiscard]] const QList<NewsModelPtr>& items() const { return m_items; }
    [[nodiscard]] qint64 offset() const { return m_paging.next(); }
    [[nodiscard]] bool hasMore() const { return m_paging.hasMore(); }
    [[nodiscard]] const std::optional<QString>& error() const { return m_paging.error(); }
    [[nodiscard]] InfiniteListView* list() const;
    [[nodiscard]] QToolButton* topButton() const;
    [[nodiscard]] QToolButton* refreshButton() const;
    [[nodiscard]] QPushButton* retryButton() const;
    [[nodiscard]] QLabel* emptyLabel() const;
    [[nodiscard]] QLabel* errorLabel() const;

    void _initSymbolAndLoad();
    void _loadMore(std::function<void()> finished = {});
    void _refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void append(const QList<NewsModelPtr>& items);
    void showState();
    [[nodiscard]] int rowWidth() const;

    Fetch m_fetch;
    QString m_code;
    QList<NewsModelPtr> m_items;
    // Paged back by the offset of the last item.
    using Paging = ListTabPaging<qint64, FlashNewsResponse>;
    Paging m_paging;
    int m_measuredWidth = 0;

    ListTabScaffold* m_frame = nullptr;
};

} // namespace app::detail
