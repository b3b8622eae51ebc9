#pragma once

#include "app/newsview/newsitembottomrightbtn.h"
#include "app/newsview/newsitemviews.h"

#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

class QGraphicsOpacityEffect;

namespace app {

// One flash record as a row of a list.
class NewsItem : public QWidget {
    Q_OBJECT
public:
    struct Options {
        NewsItemType itemType = NewsItemType::eNomalNews;
        bool skipAnimation = true;
        bool isVoicing = false;
        bool liveComments = true;
        int width = 600;
        // The row's pictures at this share of their own size, keeping their aspect: a float
        // window too low for a whole card gives them less.
        double pictureScale = 1.0;
        std::function<void(bool)> onSlideInDone;
        // The row's content changed its height (a fold, a remark note); the list measures it again.
        std::function<void()> onLayoutChanged;
    };
    NewsItem(NewsModelPtr model, Options options, QWidget* parent = nullptr);
    ~NewsItem() override;

    // The row's height at the width it was built for.
    [[nodiscard]] int rowHeight() const;
    // What a row of `model` would take.
    [[nodiscard]] static int measureHeight(const NewsModelPtr& model, const Options& options);

    [[nodiscard]] const NewsRowColors& colors() const { return m_colors; }
    // Hover light, item buttons and copy apply to this row.
    [[nodiscard]] bool isHoverActive() const { return m_active; }
    [[nodiscard]] bool copies() const { return m_copies; }
    [[nodiscard]] bool isHovering() const { return m_isHovering; }
    // Made on first need (the pointer entering, or this call); none on rows without them.
    [[nodiscard]] NewsItemBottomRightBtn* buttons() const;
    [[nodiscard]] double buttonsOpacity() const;
    // Distance of the buttons' bottom from the row's bottom.
    [[nodiscard]] int buttonsLift() const { return m_buttonsLift; }
    [[nodiscard]] bool isSliding() const { return m_slide && m_slide->state() == QAbstractAnimation::Running; }
    [[nodiscard]] QWidget* contentView() const { return m_contentView; }

    void openArticl();
    void openArticlById(const QString& id);
    // The address the reference service is asked (the id percent-encoded).
    [[nodiscard]] static QString referenceUrl(const QString& id);

    // Pointer over the content (the 50 ms debounce applies).
    void _onContentBgHover(bool hovering);

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void build();
    void playAnimation();
    void placeButtons();
    void ensureButtons();

    NewsModelPtr m_model;
    Options m_o;
    NewsRowColors m_colors;
    QWidget* m_body = nullptr;
    QWidget* m_contentView = nullptr;
    NewsItemBottomRightBtn* m_buttons = nullptr;
    QGraphicsOpacityEffect* m_buttonsOpacity = nullptr;
    QVariantAnimation* m_fade = nullptr;
    bool m_hasButtons = false;
    QTimer m_hoverTimer;
    bool m_pendingHover = false;
    bool m_isHovering = false;
    bool m_active = false;
    bool m_copies = false;
    int m_buttonsLift = 0;
    QPointer<QVariantAnimation> m_slide;
};

} // namespace app
