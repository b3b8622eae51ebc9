#pragma once

#include "app/news/newsmodel.h"
#include "app/newsservices/newscommentmag.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace app {

class HoverableSelectableThemeSvgIcon;
class MyBadgeNumView;


// The row of item buttons at the bottom right of a news row: comment (while the comment
// service allows it, with its live count), copy, bookmark and share. While `liveComments`
// is on the row asks for the count once, a second after it was shown, and follows it.
class NewsItemBottomRightBtn : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPrefetchMs = 1000;
    static constexpr int kIcon = 16;
    static constexpr int kGap = 8;

    NewsItemBottomRightBtn(NewsModelPtr model, bool liveComments, QWidget* parent = nullptr);
    ~NewsItemBottomRightBtn() override;

    [[nodiscard]] bool liveComments() const { return m_live; }
    void setLiveComments(bool live);
    // The host reuses the row for another item.
    void setModel(NewsModelPtr model);
    [[nodiscard]] const NewsModelPtr& model() const { return m_model; }

    // "" below 1, the number up to 99, then "99+".
    [[nodiscard]] static QString _commentBadgeText(qint64 count);
    // How the share card opens (the feed's own card unless replaced).
    using ShareOpener = std::function<void(QWidget* context, const NewsModelPtr& item)>;
    static void setShareOpener(ShareOpener opener);

    void _onComment();
    void _onCopy();
    void _onBookmarkTap(bool isBookmarked);
    void _showShare();

    [[nodiscard]] bool commentAllowed() const { return m_commentAllowed; }
    [[nodiscard]] qint64 commentCount() const { return m_commentCount; }
    [[nodiscard]] bool isBookmarkBusy() const { return m_bookmarkBusy; }
    [[nodiscard]] bool isPrefetchPending() const { return m_prefetch.isActive(); }
    [[nodiscard]] bool isAttached() const { return m_notifier != nullptr; }
    [[nodiscard]] QWidget* commentButton() const;
    [[nodiscard]] QWidget* copyButton() const;
    [[nodiscard]] QWidget* bookmarkButton() const;
    [[nodiscard]] QWidget* shareButton() const;
    [[nodiscard]] MyBadgeNumView* badge() const { return m_badge; }
    [[nodiscard]] bool isBookmarked() const;

private:
    void rebuild();
    void _attachCommentListenable();
    void _detachCommentListenable();
    void _updateCommentPrefetchSchedule();
    void _loadCommentCountNow();
    void onCount();
    [[nodiscard]] QString itemId() const;

    NewsModelPtr m_model;
    bool m_live;
    bool m_bookmarkBusy = false;
    bool m_countRequested = false;
    bool m_commentAllowed = false;
    qint64 m_commentCount = 0;
    QTimer m_prefetch;
    QPointer<NewsCommentCountNotifier> m_notifier;
    QMetaObject::Connection m_listener;
    QList<HoverableSelectableThemeSvgIcon*> m_buttons; // comment (when shown), copy, bookmark, share
    MyBadgeNumView* m_badge = nullptr;
};

} // namespace app
