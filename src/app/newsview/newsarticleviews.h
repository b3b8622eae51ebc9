#pragma once

#include "app/news/newsmodel.h"

#include <QColor>
#include <QWidget>
#include <functional>

namespace app {

class NewsImageWidget : public QWidget {
    Q_OBJECT
public:
    NewsImageWidget(const NewsModelPtr& model, const QColor& timeColor, const QString& hot, NewsItemType place,
                    QWidget* parent = nullptr, double pictureScale = 1.0);
};

class NewsArticlWidget : public QWidget {
    Q_OBJECT
public:
    // `width`: the row's text width; the picture and its gap take 192 of it. Below a scale of
    // 1 the row is as high as its smaller picture where it can be: the summary keeps the lines
    // that fit beside it, the title and "查看更多" stay whole.
    NewsArticlWidget(const NewsModelPtr& model, const QColor& textColor, std::function<void()> onOpen, int width,
                     QWidget* parent = nullptr, double pictureScale = 1.0);
};

class NewsGroupArticleWidget : public QWidget {
    Q_OBJECT
public:
    NewsGroupArticleWidget(const NewsModelPtr& model, NewsItemType place, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    NewsModelPtr m_model;
    NewsItemType m_place;
};

// The plus lock (plus-exclusive records seen without membership) or the VIP lock.
class NewsVipWidget : public QWidget {
    Q_OBJECT
public:
    NewsVipWidget(const NewsModelPtr& model, const QColor& timeColor, NewsItemType place, QWidget* parent = nullptr);
    [[nodiscard]] bool isPlusLock() const { return m_plus; }
    void unlock();

private:
    NewsModelPtr m_model;
    NewsItemType m_place;
    bool m_plus = false;
};

} // namespace app
