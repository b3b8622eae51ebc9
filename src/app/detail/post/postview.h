#pragma once

#include "app/detail/post/postmodels.h"

#include <QWidget>

namespace app::detail {

class ListTabScaffold;
class PostItem;
class PostMag;

// The "帖子" tab: the community posts of the chart session's symbol, 20 a page, over the
// shared list-tab frame. It takes its symbol once, after its first frame.
class PostView : public QWidget {
    Q_OBJECT
public:
    explicit PostView(QWidget* parent = nullptr, PostMag* mag = nullptr);
    ~PostView() override;

    [[nodiscard]] const QString& symbol() const { return m_symbol; }
    [[nodiscard]] ListTabScaffold* frame() const { return m_frame; }
    // The card of the i-th post while it is in view.
    [[nodiscard]] PostItem* card(int index) const;

    // The tab's actions, as the cards run them.
    void likePost(const PostModel& post);
    void deletePost(const PostModel& post);
    void openDetail(const PostModel& post);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startAfterFirstFrame();
    void syncRows();
    void showState();
    void remeasure();
    [[nodiscard]] int rowWidth() const;
    [[nodiscard]] int heightOf(int index);

    PostMag* m_mag;
    QString m_symbol;
    ListTabScaffold* m_frame = nullptr;
    QList<PostModel> m_shown;
    QHash<QString, int> m_heights; // "<index>" at m_measuredWidth
    int m_measuredWidth = 0;
};

} // namespace app::detail
