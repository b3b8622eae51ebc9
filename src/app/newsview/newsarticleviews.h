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
                    QWidget* parent = nullptr);
};

class NewsArticlWidget : public QWidget {
    Q_OBJECT
public:
    // `width`: the row's text width; the picture and its gap take 192 of it.
    NewsArticlWidget(const NewsModelPtr& model, const QColor& textColor, std::function<void()> onOpen, int width,
                     QWidget* parent = nullptr);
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
