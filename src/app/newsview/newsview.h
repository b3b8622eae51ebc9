#pragma once

#include "app/newsservices/bookmarkcachemag.h"
#include "app/newsview/newsitem.h"
#include "app/newsview/newslistmutation.h"
#include "uikit/widgets/basestate.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QDateTime>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;

class QPushButton;

namespace app {

class InfiniteListView;
class NetworkStatusBanner;
class NewsEditionSegment;
class NewsTopSlideList;
class NewTopPanel;
class ScrollShortcutsWidget;

// The strip that says the login has expired, with "重新登录"; takes no space otherwise.
class TokenExpiredBanner : public QWidget {
    Q_OBJECT
public:
    explicit TokenExpiredBanner(QWidget* parent = nullptr);
    void relogin();

private:
    void rebuild();
};

// Follows the VIP state and shows nothing.
class VipExpiredBanner : public QWidget {
    Q_OBJECT
public:
    explicit VipExpiredBanner(QWidget* parent = nullptr);
};

// A round image button of the list's page controls: one image at rest, one under the pointer.
class NewsPageButton : public QWidget {
    Q_OBJECT
public:
    NewsPageButton(QString normal, QString hover, QString darkNormal, QString darkHover, int size,
                   std::function<void()> onClick, QWidget* parent = nullptr);
    void click()
    {
        if (m_onClick)
            m_onClick();
    }
    [[nodiscard]] bool isLit() const { return m_hover; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QString m_normal, m_hoverImage, m_darkNormal, m_darkHover;
    std::function<void()> m_onClick;
    bool m_hover = false;
};

class NewTopWidget;

// The band over the bottom of the list that asks a signed-out reader to log in.
class LoginTipOverlay : public QWidget {
    Q_OBJECT
public:
    // Kept free at the band's bottom for the window's toasts.
    static constexpr int kToastRoom = 48;

    explicit LoginTipOverlay(std::function<void()> onClose, QWidget* parent = nullptr);
    void login();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void applySkin();

    std::function<void()> m_onClose;
    QLabel* m_pic = nullptr;
    QLabel* m_text = nullptr;
    QAbstractButton* m_button = nullptr;
};

// The live list of the flash feed of one category.
class NewsView : public QWidget {
    Q_OBJECT
public:
    explicit NewsView(QWidget* parent = nullptr);
    ~NewsView() override;

    // State read by tests and the page.
    [[nodiscard]] const QList<NewsModelPtr>& messages() const { return _messages; }
    [[nodiscard]] NewsCategoryPtr currentCategory() const { return _pCurCategModel; }
    [[nodiscard]] InfiniteListView* list() const { return m_list; }
    [[nodiscard]] bool isAwayFromTop() const { return _awayFromTop; }
    [[nodiscard]] bool autoLoadMore() const { return _autoLoadMore; }
    [[nodiscard]] bool isLoadingMore() const { return _loadingMore; }
    [[nodiscard]] LoginTipOverlay* loginTip() const { return m_loginTip; }
    [[nodiscard]] QWidget* footer() const { return m_footer; }
    [[nodiscard]] NewTopPanel* topPanel() const { return m_topPanel; }
    [[nodiscard]] NewTopWidget* topBar() const { return m_top; }
    // The mini-window layout's second row under the top bar: the edition switch and the slides.
    [[nodiscard]] QWidget* miniRow() const { return m_miniRow; }
    [[nodiscard]] NewsEditionSegment* miniEditionSegment() const { return m_miniEdition; }
    [[nodiscard]] NewsTopSlideList* miniSlideList() const { return m_miniSlides; }
    [[nodiscard]] NewsPageButton* pageUpButton() const { return m_pageUp; }
    [[nodiscard]] NewsPageButton* pageDownButton() const { return m_pageDown; }
    [[nodiscard]] NewsPageButton* backToTopButton() const { return m_toTop; }
    [[nodiscard]] QPushButton* newItemsNotice() const { return m_newNotice; }
    [[nodiscard]] TokenExpiredBanner* tokenBanner() const { return m_tokenBanner; }
    [[nodiscard]] ScrollShortcutsWidget* shortcuts() const { return m_shortcuts; }
    [[nodiscard]] QString footerText() const;
    [[nodiscard]] NewsScrollInsertBuffer& insertBuffer() { return *_scrollInsertBuffer; }
    [[nodiscard]] NewsEmptyFilterGuard& emptyFilterGuard() { return *_emptyFilterGuard; }
    // Keys of the rows shown, top first.
    [[nodiscard]] QStringList rowKeys() const;

    void _loadMoreMessages();
    void _requestHistoryData(bool forceClean = false);
    // A history page or a filter change keeps the rows made; `remakeRows` makes every row
    // again (font size, folding). Either way the row at the top of the view stays in place.
    void _reloadData(const QString& reason, bool remakeRows = false);
    void _historyUpdateListItem(const NewsCategoryPtr& category);
    void _syncBookmarkForModels(const QList<NewsModelPtr>& items);
    void _scrollUp();
    void _scrollDown();
    void _scrollToTop();
    void _showEmptyFilterDialog();

    // The bookmark batch check's key list for some items (at most 100 "flash:" keys).
    [[nodiscard]] static QStringList bookmarkKeys(const QList<NewsModelPtr>& items);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void rebuild();
    // The list's ground, the rows in view and the footer in the colours of the skin now.
    void applySkin();
    void syncMiniRow();
    void syncRows();
    // The records put in at the head of the feed since the last sync, each with whether it
    // shows (none when the records are those of the last sync), when nothing else changed;
    // nothing otherwise.
    [[nodiscard]] std::optional<QList<bool>> headInserts() const;
    // Whether the visibility rule shows every record as things stand, whatever the record.
    [[nodiscard]] static bool everyRecordShows();
    void _checkContentHeight();
    void _onScrollInsertIdle(const QList<NewsModelPtr>& items);
    void onSettingsChanged();
    void onScroll();
    void setLoginTip(bool shown);
    void placePageButtons();
    void updateNewNotice();
    void onVoicePlay();
    void animateScrollTo(int offset, int ms);
    [[nodiscard]] int rowWidth() const;
    [[nodiscard]] int heightOf(const NewsModelPtr& m);
    // Heights kept were measured at one row width; at another they go.
    void keepHeightsForRowWidth();
    // Rows laid out for another width or window form are made again, once the list has
    // taken its new size (a mini-window switch and its resize come in either order).
    void queueRelayRows();
    [[nodiscard]] static QString keyOf(const NewsModel& m);
    // The row at the top of the view and how far above the view's top it starts; none at
    // the list's top, where new rows are meant to show.
    struct Anchor {
        QString key;
        int above = 0;
    };
    [[nodiscard]] std::optional<Anchor> readingAnchor() const;
    bool restoreAnchor(const Anchor& anchor);
    QWidget* makeRow(const QString& key);
    [[nodiscard]] NewsItem::Options rowOptions(const QString& key, const NewsModelPtr& m);

    BaseState m_state;
    QList<NewsModelPtr> _messages;
    QSet<QString> _knownIds;
    QSet<QString> _settledIds;
    std::unique_ptr<NewsScrollInsertBuffer> _scrollInsertBuffer;
    std::unique_ptr<NewsListMutationHandler> _listMutationHandler;
    std::unique_ptr<NewsEmptyFilterGuard> _emptyFilterGuard;
    NewsCategoryPtr _pCurCategModel;
    bool _awayFromTop = false;
    bool m_settlingRows = false; // rows are being inserted or the reader's place restored
    bool _autoLoadMore = true;
    bool _loadingMore = false;
    bool _showLoginTip = false;
    std::optional<int> _loginTipOffset;
    bool _importantOnly = false, _articleOnly = false;
    bool _importantJustOn = false, _articleJustOn = false;
    bool _bookmarkSyncBusy = false;

    ScrollShortcutsWidget* m_shortcuts = nullptr;
    NetworkStatusBanner* m_netBanner = nullptr;
    TokenExpiredBanner* m_tokenBanner = nullptr;
    VipExpiredBanner* m_vipBanner = nullptr;
    NewsPageButton* m_pageUp = nullptr;
    NewsPageButton* m_pageDown = nullptr;
    NewsPageButton* m_toTop = nullptr;
    // Over the list's top while the reader is away from it: how many items came meanwhile.
    QPushButton* m_newNotice = nullptr;
    int m_unseenNew = 0;
    QString m_voicingId;
    NewTopWidget* m_top = nullptr;
    QWidget* m_miniRow = nullptr;
    NewsEditionSegment* m_miniEdition = nullptr;
    NewsTopSlideList* m_miniSlides = nullptr;
    NewTopPanel* m_topPanel = nullptr;
    InfiniteListView* m_list = nullptr;
    QWidget* m_footer = nullptr;
    QLabel* m_footerText = nullptr;
    QLabel* m_footerHint = nullptr;
    LoginTipOverlay* m_loginTip = nullptr;
    QHash<QString, NewsModelPtr> m_rowModels; // rows in the list by key
    // Rows made while their height was measured, for the list to take when it shows them.
    QHash<QString, NewsItem*> m_premade;
    // The feed as the rows were last made from it: each record and whether it showed.
    struct SyncedRecord {
        NewsModelPtr record;
        bool shown = false;
    };
    std::deque<SyncedRecord> m_synced;
    qsizetype m_syncedHidden = 0; // records in m_synced that did not show
    qsizetype m_syncedRows = 0;
    // A row's form follows the row width and the mini-window flag (a calendar row's, for one).
    struct RowLayout {
        int width = 0;
        bool mini = false;
        bool operator==(const RowLayout&) const = default;
    };
    [[nodiscard]] RowLayout rowLayout() const;
    QHash<const NewsModel*, int> m_heights; // measured at m_heightLayout
    RowLayout m_heightLayout;
    // What the list's rows were laid out for; only relayRows moves it while rows are listed.
    RowLayout m_rowsLayout;
    bool m_relayQueued = false;
    bool m_rebuildQueued = false;
    int m_loadGeneration = 0;
    // The cursor of the plain page asked last, and one whose page brought nothing.
    std::optional<QDateTime> m_pagingFrom;
    std::optional<QDateTime> m_exhaustedFrom;
};

} // namespace app
