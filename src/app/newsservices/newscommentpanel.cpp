/*
 * Builds the side panel with one item's comments and the popup editor that writes them.
 * NewsCommentListMag holds the comments; its signals end in rebuild, which picks a page of the
 * stack and has syncRows bring the rows in line. Taps on a row come back to the panel, which asks
 * the list object to like or delete, or opens the editor for a reply. The editor posts by itself
 * and hands the sent comment to the panel, which puts a pending copy into the list. The count
 * label follows the shared notifier of NewsCommentMag, not the length of the list.
 */
#include "app/newsservices/newscommentpanel.h"

#include "app/account/loginpagerequest.h"
#include "app/core/session.h"
#include "app/newsservices/newscommentitem.h"
#include "app/newsservices/newscommentlistmag.h"
#include "uikit/controls/emojipicker.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/fonttable.h"
#include "uikit/myglobal.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/textlines.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/popuppanel.h"
#include "uikit/widgets/sidepanels.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace app {

namespace {

// The scroll value the list must exceed before the back-to-top button shows; at exactly 300 it
// stays hidden.
constexpr int kBackToTopPast = 300;

QLabel* panelPlainLabel(const QString& text, double size, int weight, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    // QLabel guesses the format by default and would render markup. Error texts pass through here
    // too, so the format is fixed to plain.
    l->setTextFormat(Qt::PlainText);
    l->setFont(FontTable::uiFont(size, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

// A picture from the assets, light or dark by the skin, a second one under the pointer.
class CommentPanelPicture : public HoverWidget {
public:
    CommentPanelPicture(QString light, QString lightHover, QString dark, QString darkHover, QSize size,
                        std::function<void()> onTap, QWidget* parent)
        : HoverWidget(parent), m_light(std::move(light)), m_lightHover(std::move(lightHover)), m_dark(std::move(dark)),
          m_darkHover(std::move(darkHover))
    {
        setFixedSize(size);
        // Without onTap the picture takes no taps, as in the empty hint.
        if (onTap)
            takeTaps(std::move(onTap));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const bool dark = SkinMgr::isDark();
        // Chosen anew at each paint, so a change of skin or hover needs no more than a repaint. An
        // empty hover path falls back to the plain picture of the same skin.
        const QString& path = dark ? (isHovered() && !m_darkHover.isEmpty() ? m_darkHover : m_dark)
                                   : (isHovered() && !m_lightHover.isEmpty() ? m_lightHover : m_light);
        if (path.endsWith(QLatin1String(".svg")))
            SvgIcon::paint(p, path, QRectF(rect()));
        else
            p.drawPixmap(rect(), QPixmap(SvgIcon::resourcePath(path)));
    }

private:
    QString m_light, m_lightHover, m_dark, m_darkHover;
};

// The headline: up to three lines, cut with an ellipsis.
class CommentHeadline : public QWidget {
public:
    CommentHeadline(QString text, std::function<QColor()> color, QWidget* parent)
        : QWidget(parent), m_text(std::move(text)), m_color(std::move(color))
    {
        setObjectName(QStringLiteral("commentHeadline"));
        // The text is painted by hand, so the accessible name is what gives assistive tools the
        // full, uncut headline.
        setAccessibleName(m_text);
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    bool hasHeightForWidth() const override { return true; }
    // Height is 24 per wrapped line, so two lines take 48 and the limit of three takes 72. The
    // width is held at 1 or more, since a layout may ask with 0.
    int heightForWidth(int w) const override { return int(wrapText(m_text, font16(), std::max(w, 1), 3).size()) * 24; }
    // Uses the current width once there is one, else 380, so the height is computed from a
    // plausible line length before the first layout.
    QSize sizeHint() const override { return {380, heightForWidth(width() > 0 ? width() : 380)}; }
    QSize minimumSizeHint() const override { return {0, heightForWidth(width() > 0 ? width() : 380)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font16());
        p.setPen(m_color());
        int y = 0;
        // Wraps with the same font and line limit as heightForWidth. If the two differed, lines
        // would be cut off or leave a gap.
        for (const QString& line : wrapText(m_text, font16(), width(), 3)) {
            p.drawText(QRect(0, y, width(), 24), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
            y += 24;
        }
    }

private:
    static QFont font16() { return FontTable::uiFont(16, 400); }
    QString m_text;
    std::function<QColor()> m_color;
};

// The field-like box of the input bar.
class CommentInputBox : public HoverWidget {
public:
    // Looks like a text field but takes no typing; a tap runs onTap, which opens the editor.
    CommentInputBox(std::function<void()> onTap, QWidget* parent) : HoverWidget(parent)
    {
        setObjectName(QStringLiteral("commentInputBox"));
        setFixedHeight(36);
        takeTaps(std::move(onTap));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The radius 18 is half the fixed height of 36, which makes the ends full half circles.
        // Change both together.
        path.addRoundedRect(QRectF(rect()), 18, 18);
        p.fillPath(path, SkinMgr::surfaceLight());
        if (isHovered())
            p.fillPath(path, SkinMgr::hoverColor());
        p.setFont(FontTable::uiFont(13));
        p.setPen(SkinMgr::onSurfaceLow());
        p.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("参与讨论，说说你的看法"));
    }
};

// A text that takes taps (the editor's send).
class CommentSendButton : public HoverWidget {
public:
    // Text and busy state are asked for at paint time, so the owner must call update() after
    // changing them. Busy only greys the text; the tap still arrives, and _send turns it away.
    CommentSendButton(std::function<QString()> text, std::function<bool()> busy, std::function<void()> onTap, QWidget* parent)
        : HoverWidget(parent), m_text(std::move(text)), m_busy(std::move(busy))
    {
        setObjectName(QStringLiteral("commentSend"));
        setFixedSize(56, 28);
        takeTaps(std::move(onTap));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(FontTable::uiFont(14, 600));
        p.setPen(m_busy() ? SkinMgr::onSurfaceLow() : SkinMgr::primary());
        p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, m_text());
    }

private:
    std::function<QString()> m_text;
    std::function<bool()> m_busy;
};

} // namespace

// --- the panel ---

RightSlidePopupPanel* NewsCommentPanel::open(QWidget* context, const NewsModel& item)
{
    if (!context)
        return nullptr;
    // The constructor already starts the first page and the count, before there is a panel to show
    // them.
    auto* body = new NewsCommentPanelBody(item);
    QWidget* title = RightSlidePopupPanel::title(QStringLiteral("评论"));
    RightSlidePopupPanel* panel = RightSlidePopupPanel::push(context, body, title, kWidth, nullptr, true, QStringLiteral("评论"));
    // Neither widget was given a parent, so without a panel to take them they are freed here.
    // Deleting the body also disposes its list object.
    if (!panel) { // no window to slide into
        delete body;
        delete title;
    }
    return panel;
}

// The first text that is left after shownText wins: title, then content, then the fixed word, so
// the headline is not blank.
QString NewsCommentPanelBody::_newsTitle(const NewsModel& item)
{
    if (const QString t = NewsModel::shownText(item.title); !t.isEmpty())
        return t;
    if (const QString c = NewsModel::shownText(item.content); !c.isEmpty())
        return c;
    return QStringLiteral("快讯");
}

// The vip colour comes before the important one: an item that is vip and has important 1 gets the
// vip colour.
QColor NewsCommentPanelBody::_newsTitleColor(const NewsModel& item)
{
    if (item.isVip)
        return SkinMgr::onzviplight();
    if (item.important >= 1)
        return SkinMgr::important();
    return SkinMgr::onSurface();
}

// m_listMag is built from m_item.id, as item itself has been moved from by then. Members are
// initialised in the order of their declaration, so m_item must stay declared before m_listMag.
NewsCommentPanelBody::NewsCommentPanelBody(NewsModel item, QWidget* parent)
    : QWidget(parent), m_item(std::move(item)), m_listMag(new NewsCommentListMag(m_item.id, this))
{
    setObjectName(QStringLiteral("newsCommentPanel"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 8);
    col->setSpacing(0);

    auto* head = new QVBoxLayout;
    head->setContentsMargins(16, 8, 16, 0);
    head->setSpacing(8);
    // The colour is passed as a function, so the headline asks for it at each paint and picks up
    // the current skin.
    head->addWidget(new CommentHeadline(_newsTitle(m_item), [this] { return _newsTitleColor(m_item); }, this));
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(panelPlainLabel(QStringLiteral("全部评论"), 14, 500, SkinMgr::onSurface(), this));
    m_count = panelPlainLabel(QStringLiteral("0"), 11, 500, SkinMgr::onSurfaceLow(), this);
    m_count->setObjectName(QStringLiteral("commentCountBadge"));
    m_count->setContentsMargins(6, 1, 6, 1);
    m_count->setAutoFillBackground(true);
    QPalette cp = m_count->palette();
    cp.setColor(QPalette::Window, SkinMgr::surfaceLight());
    m_count->setPalette(cp);
    header->addWidget(m_count);
    header->addStretch(1);
    auto* refresh = new HoverableSelectableThemeSvgIcon(QStringLiteral("assets/svg/refresh.svg"), QStringLiteral("assets/dark/dark_refresh.svg"),
                                                        QStringLiteral("assets/svg/refresh.svg"), QSize(16, 16), false, true,
                                                        QStringLiteral("刷新"), [this] { _onRefresh(); }, this);
    refresh->setObjectName(QStringLiteral("commentRefresh"));
    refresh->setToolTip(QStringLiteral("刷新"));
    m_refresh = refresh;
    header->addWidget(refresh);
    head->addLayout(header);
    col->addLayout(head);
    col->addSpacing(8);
    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dp = divider->palette();
    dp.setColor(QPalette::Window, SkinMgr::outLine());
    divider->setPalette(dp);
    col->addWidget(divider);

    // The order of the addWidget calls matters: 0 empty, 1 loading, 2 error, 3 list. rebuild,
    // listState and resizeEvent use these numbers, so a new page belongs at the end or all three
    // must change.
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("commentListArea"));
    // The empty hint.
    auto* empty = new QWidget(m_stack);
    empty->setObjectName(QStringLiteral("commentEmpty"));
    auto* ec = new QVBoxLayout(empty);
    ec->setContentsMargins(0, 36, 0, 0);
    ec->setSpacing(4);
    ec->addWidget(new CommentPanelPicture(QStringLiteral("assets/image/new_loadmore.png"), {},
                                          QStringLiteral("assets/image/dark_new_loadmore.png"), {}, QSize(180, 180), {}, empty),
                  0, Qt::AlignHCenter);
    auto* none = panelPlainLabel(QStringLiteral("暂无评论"), 15, 400, SkinMgr::onSurfaceLow(), empty);
    none->setAlignment(Qt::AlignCenter);
    ec->addWidget(none);
    ec->addStretch(1);
    m_stack->addWidget(empty);
    // Loading.
    auto* loading = new QWidget(m_stack);
    loading->setObjectName(QStringLiteral("commentLoading"));
    auto* lc = new QVBoxLayout(loading);
    auto* spin = new KitSpinner(loading);
    spin->setFixedSize(24, 24);
    lc->addWidget(spin, 0, Qt::AlignCenter);
    m_stack->addWidget(loading);
    // A failed first page.
    auto* error = new QWidget(m_stack);
    error->setObjectName(QStringLiteral("commentError"));
    auto* errc = new QVBoxLayout(error);
    errc->addStretch(1);
    m_errorText = panelPlainLabel(QString(), 13, 400, SkinMgr::onSurfaceLow(), error);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    errc->addWidget(m_errorText);
    auto* retry = new QPushButton(QStringLiteral("重试"), error);
    retry->setObjectName(QStringLiteral("commentRetry"));
    retry->setFlat(true);
    retry->setCursor(Qt::PointingHandCursor);
    // Retry asks for the first page alone; the count is left as it is, unlike with the refresh
    // button.
    connect(retry, &QPushButton::clicked, this, [this] { m_listMag->loadFirstPage(); });
    errc->addWidget(retry, 0, Qt::AlignHCenter);
    errc->addStretch(1);
    m_stack->addWidget(error);
    // The list.
    m_listPage = new QWidget(m_stack);
    m_listPage->setObjectName(QStringLiteral("commentListPage"));
    auto* footer = panelPlainLabel(QStringLiteral("没有更多了"), 12, 400, SkinMgr::onSurfaceLow(), nullptr);
    footer->setObjectName(QStringLiteral("commentNoMore"));
    footer->setAlignment(Qt::AlignCenter);
    // 12 for the text and 16 above and below make a height of 44.
    footer->setFixedHeight(12 + 16 * 2);
    // The view asks for a row's widget by key, which is the comment id. The function looks it up
    // in m_rows, so m_rows must hold the new comments before rows are inserted or updated in the
    // view.
    m_list = new InfiniteListView(
        [this](const QString& key) -> QWidget* {
            for (const NewsCommentModel& c : std::as_const(m_rows))
                if (c.id == key)
                    return new NewsCommentItem(
                        c, [this](const NewsCommentModel& x) { _onReplyPlaceholder(x); },
                        [this](const NewsCommentModel& x) { _onLikeTap(x); }, [this](const NewsCommentModel& x) { _onDeleteTap(x); });
            // For a key that is not in m_rows the view still gets a widget, an empty one, instead
            // of a null pointer.
            return new QWidget;
        },
        footer, m_listPage);
    m_list->setObjectName(QStringLiteral("commentList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setOnLoadMore([this](std::function<void()> done) {
        // A page is already on its way, so the view's request is ended at once and no second load
        // starts.
        if (m_listMag->isLoadingMore()) {
            done();
            return;
        }
        m_listMag->loadMore(std::move(done));
    });
    m_list->setOnRefresh([this](std::function<void()> done) { _onRefresh(std::move(done)); });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _handleScroll(); });
    auto* lp = new QVBoxLayout(m_listPage);
    lp->setContentsMargins(0, 12, 0, 0);
    lp->addWidget(m_list);
    // The button is in no layout, so that it can float above the list. placeBackToTop sets its
    // position.
    m_backToTop = new CommentPanelPicture(QStringLiteral("assets/image/upTop_01.png"), QStringLiteral("assets/image/upTop_02.png"),
                                          QStringLiteral("assets/dark/dark_onTop.png"), QStringLiteral("assets/dark/dark_onTop01.png"),
                                          QSize(30, 30), [this] { _scrollToTop(); }, m_listPage);
    m_backToTop->setObjectName(QStringLiteral("commentBackToTop"));
    m_backToTop->hide();
    m_stack->addWidget(m_listPage);
    col->addWidget(m_stack, 1);

    // The input bar.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("commentInputBar"));
    auto* bl = new QVBoxLayout(bar);
    bl->setContentsMargins(12, 8, 12, 8);
    m_inputBox = new CommentInputBox([this] { _onInputTap(); }, bar);
    bl->addWidget(m_inputBox);
    auto* barLine = new QWidget(bar);
    // The line lies outside the layout at the top edge of the bar. It is 4000 wide, far more than
    // the panel, and clipped by the bar, so it needs no resizing.
    barLine->setGeometry(0, 0, 4000, 1);
    barLine->setAutoFillBackground(true);
    barLine->setPalette(dp);
    col->addWidget(bar);

    m_scrollAnim = new QVariantAnimation(this);
    m_scrollAnim->setDuration(400);
    m_scrollAnim->setEasingCurve(QEasingCurve::OutCubic);
    // The animation moves the scroll bar itself, so _handleScroll runs on the way up and hides the
    // button when the value is down to 300.
    connect(m_scrollAnim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_list->verticalScrollBar()->setValue(v.toInt()); });

    // The five signals have the same signature, so one loop can connect them. One load can fire
    // several of them, so rebuild must stand being run repeatedly on the same state.
    for (auto signal : {&NewsCommentListMag::itemsChanged, &NewsCommentListMag::isLoadingChanged,
                        &NewsCommentListMag::isLoadingMoreChanged, &NewsCommentListMag::hasMoreChanged,
                        &NewsCommentListMag::errorTextChanged})
        connect(m_listMag, signal, this, [this] { rebuild(); });
    const QString id = _flashId();
    if (!id.isEmpty()) {
        auto* notifier = NewsCommentMag::instance().countListenable(id);
        // The notifier signals only when a value is set, so what it already holds is shown here
        // first.
        m_count->setText(QString::number(notifier->value().total));
        connect(notifier, &NewsCommentCountNotifier::changed, this,
                [this, notifier] { m_count->setText(QString::number(notifier->value().total)); });
    }
    rebuild();
    // Comes after the connections, so that signals sent during this call already reach rebuild.
    m_listMag->loadFirstPage();
    _refreshCommentCount();
}

// m_listMag is a child and is deleted only by the base class destructor. Disposing it here makes
// sure that an answer in between changes nothing.
NewsCommentPanelBody::~NewsCommentPanelBody() { m_listMag->dispose(); }

QString NewsCommentPanelBody::countText() const { return m_count->text(); }

QString NewsCommentPanelBody::listState() const
{
    switch (m_stack->currentIndex()) {
    case 1: return QStringLiteral("loading");
    case 2: return QStringLiteral("error");
    case 3: return QStringLiteral("list");
    default: return QStringLiteral("empty");
    }
}

// Before the layout has run the viewport can be very narrow, and measuring with that width would
// give far too tall rows. A width of 50 or less is therefore replaced by the panel's kWidth.
int NewsCommentPanelBody::rowWidth() const
{
    const int w = m_list->viewport()->width();
    return w > 50 ? w : NewsCommentPanel::kWidth;
}

// Comments already loaded win over loading and error: with 10 rows on screen a failing reload
// leaves page 3 up and its error text is not shown. Loading and error pages appear only while the
// list is empty, and a blank item id stays on the empty page.
void NewsCommentPanelBody::rebuild()
{
    const auto& items = m_listMag->items();
    int page = 0;
    if (_flashId().isEmpty())
        page = 0;
    else if (m_listMag->isLoading() && items.isEmpty())
        page = 1;
    else if (m_listMag->errorText() && items.isEmpty())
        page = 2;
    else if (!items.isEmpty())
        page = 3;
    if (page == 2)
        m_errorText->setText(*m_listMag->errorText());
    // The rows are brought up to date before the page is switched, so the list does not come up
    // with its old rows.
    if (page == 3)
        syncRows();
    m_stack->setCurrentIndex(page);
    m_list->setHasMore(m_listMag->hasMore());
}

// Has a cheap and a full way. With the same ids in the same order and the same width, only changed
// rows are replaced: a like on b in [a, b, c] measures b alone. A new, removed or moved comment,
// or another width, rebuilds the whole list.
void NewsCommentPanelBody::syncRows()
{
    const QList<NewsCommentModel>& items = m_listMag->items();
    const int width = rowWidth();
    bool sameKeys = m_rows.size() == items.size() && width == m_measuredWidth;
    // With different sizes sameKeys is already false and the loop does not start, so m_rows[i]
    // stays in range.
    for (int i = 0; sameKeys && i < items.size(); ++i)
        sameKeys = m_rows[i].id == items[i].id;
    if (sameKeys) {
        // Only the rows whose comment changed (a like, a reply) are made again.
        QStringList changed;
        // The changed ids are collected while m_rows still holds the old comments. After the
        // assignment below there would be nothing left to compare with.
        for (int i = 0; i < items.size(); ++i)
            if (!(m_rows[i] == items[i]))
                changed << items[i].id;
        // Must come before updateRow, so that the row function finds the new comment under the id.
        m_rows = items;
        for (int i = 0; i < items.size(); ++i)
            if (changed.contains(items[i].id))
                m_list->updateRow(items[i].id, NewsCommentItem::measure(items[i], width));
        return;
    }
    m_rows = items;
    m_measuredWidth = width;
    // Clearing the rows can throw the scroll position back, so it is remembered and set again
    // after the insert. The scroll bar limits the value to its new range if the list became
    // shorter.
    const int keep = m_list->verticalScrollBar()->value();
    m_list->clearRows();
    QList<ListRow> rows;
    for (const NewsCommentModel& c : items)
        rows << ListRow{c.id, NewsCommentItem::measure(c, width)};
    m_list->insertRows(0, rows);
    m_list->verticalScrollBar()->setValue(keep);
}

void NewsCommentPanelBody::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    placeBackToTop();
    // Row heights were measured for m_measuredWidth, so another width needs a new measuring. When
    // a different page is up this can wait, because rebuild runs syncRows before it shows the
    // list.
    if (m_stack->currentIndex() == 3 && rowWidth() != m_measuredWidth)
        syncRows();
}

void NewsCommentPanelBody::placeBackToTop()
{
    // The button is 30 wide and high and keeps 16 from the right and bottom edges: on a page of
    // 400 by 600 it goes to 354, 554.
    m_backToTop->move(m_listPage->width() - 30 - 16, m_listPage->height() - 30 - 16);
    m_backToTop->raise();
}

void NewsCommentPanelBody::_handleScroll()
{
    const bool show = m_list->verticalScrollBar()->value() > kBackToTopPast;
    // Scroll values come in quick succession, and only crossing the limit has work to do.
    if (show == m_showBackToTop)
        return;
    m_showBackToTop = show;
    // Placed again before it shows, as the page may have got its size since the last placing.
    placeBackToTop();
    m_backToTop->setVisible(show);
}

void NewsCommentPanelBody::_scrollToTop()
{
    // Stopped first, so that a second tap during the run starts over from the place reached by
    // then.
    m_scrollAnim->stop();
    m_scrollAnim->setStartValue(m_list->verticalScrollBar()->value());
    m_scrollAnim->setEndValue(0);
    m_scrollAnim->start();
}

// Forces a new request past the cache. The value is not used here: the label changes through the
// notifier, as does every other listener of this item.
void NewsCommentPanelBody::_refreshCommentCount(std::function<void()> done)
{
    const QString id = _flashId();
    if (id.isEmpty()) {
        // done also runs for a blank id; _onRefresh waits for it and would otherwise not finish.
        if (done)
            done();
        return;
    }
    NewsCommentMag::instance().fetchCommentCountCached(id, this, [done](NewsCommentCountModel) {
        if (done)
            done();
    }, true);
}

void NewsCommentPanelBody::_onRefresh(std::function<void()> done)
{
    // Both start together; done once both have ended.
    auto left = std::make_shared<int>(2);
    // Both copies of this function share the counter, which goes from 2 to 1 to 0, and the call
    // that reaches 0 runs done. The order in which the two end does not matter.
    auto one = [left, done] {
        if (--*left == 0 && done)
            done();
    };
    m_listMag->loadFirstPage(one);
    _refreshCommentCount(one);
}

void NewsCommentPanelBody::_onInputTap()
{
    const QString id = _flashId();
    if (id.isEmpty())
        return;
    // The editor is a popup of its own and may report after the panel is gone, so the callback
    // checks a QPointer instead of relying on this.
    QPointer<NewsCommentPanelBody> self(this);
    NewsCommentPopup::open(this, id, [self](const NewsCommentModel& sent) {
        if (self)
            self->_onCommentSent(sent, std::nullopt);
    });
}

void NewsCommentPanelBody::_onReplyPlaceholder(const NewsCommentModel& comment)
{
    const QString id = _flashId();
    if (id.isEmpty())
        return;
    QPointer<NewsCommentPanelBody> self(this);
    NewsCommentPopup::open(
        this, id,
        [self, comment](const NewsCommentModel& sent) {
            if (self)
                self->_onCommentSent(sent, comment);
        },
        comment.id, comment.nick);
}

// Shows the sent comment without reloading the list: a new one goes to the front, a reply below
// its thread. The number beside the headline is not raised locally but asked for again.
void NewsCommentPanelBody::_onCommentSent(const NewsCommentModel& sent, const std::optional<NewsCommentModel>& replyTo)
{
    const NewsCommentModel pending = sent.forPendingAfterSend(replyTo ? &*replyTo : nullptr);
    if (!replyTo)
        m_listMag->prependComment(pending);
    else
        m_listMag->appendPendingReply(_topLevelParentIdFor(*replyTo), pending);
    _refreshCommentCount();
}

// Replies are shown below a top-level comment, so a reply to a reply has to go to that one: with
// comment 7 holding reply 9, an answer to 9 gives 7. The post itself still names 9. If the comment
// is no longer in the list, its own id comes back.
QString NewsCommentPanelBody::_topLevelParentIdFor(const NewsCommentModel& comment) const
{
    const QString id = comment.id.trimmed();
    for (const NewsCommentModel& top : m_listMag->items()) {
        if (top.id == id)
            return top.id;
        for (const NewsCommentModel& r : top.subItems)
            if (r.id == id)
                return top.id;
    }
    return id;
}

void NewsCommentPanelBody::_onLikeTap(const NewsCommentModel& comment)
{
    if (!NewsCommentPopup::isSignedIn()) {
        LoginPageRequest::show(this);
        return;
    }
    // The callback captures nothing of the panel, so the message can appear even after the panel
    // was closed.
    m_listMag->toggleLike(comment, [](std::optional<NewsCommentError> e) {
        if (e)
            MyGlobal::showInfo(e->description());
    });
}

void NewsCommentPanelBody::_onDeleteTap(const NewsCommentModel& comment)
{
    if (!NewsCommentPopup::isSignedIn()) {
        LoginPageRequest::show(this);
        return;
    }
    QPointer<NewsCommentPanelBody> self(this);
    // The message needs no panel and is shown in either case; only the new count depends on the
    // panel still being there.
    m_listMag->deleteComment(comment, [self](std::optional<NewsCommentError> e) {
        if (e) {
            MyGlobal::showInfo(e->description());
            return;
        }
        if (self)
            self->_refreshCommentCount();
    });
}

// --- the editor ---

bool NewsCommentPopup::isSignedIn()
{
    const Session& s = Session::current();
    // Both parts are needed: a token with a blank user id counts as signed out.
    return !s.token().isEmpty() && !s.userId().trimmed().isEmpty();
}

NewsCommentPopup* NewsCommentPopup::open(QWidget* context, const QString& itemId, Sent onSent,
                                         const std::optional<QString>& replyId, const std::optional<QString>& replyNick)
{
    // The caller gets null both here, where the login page opens instead, and further down when no
    // popup could be shown.
    if (!isSignedIn()) {
        LoginPageRequest::show(context);
        return nullptr;
    }
    // The nick decides the title and the placeholder alone. Whether the text is posted as a reply
    // depends on replyId.
    const bool reply = replyNick && !replyNick->trimmed().isEmpty();
    auto* body = new NewsCommentPopup(itemId, replyId, replyNick, std::move(onSent));
    CommonPopupPanel::Options o;
    o.title = reply ? QStringLiteral("回复") : QStringLiteral("评论");
    o.fWidth = kWidth;
    o.shrinkWrap = true;
    CommonPopupPanel* panel = CommonPopupPanel::push(context, body, o);
    // The body was made without a parent, so it is deleted here when no panel took it.
    if (!panel) {
        delete body;
        return nullptr;
    }
    // The panel exists only after the push, so the body learns of it afterwards. Until then
    // panel() has nothing to give, which is why its callers check for null.
    body->setPanel(panel);
    body->input()->setFocus();
    return body;
}

NewsCommentPopup::NewsCommentPopup(QString itemId, std::optional<QString> replyId, std::optional<QString> replyNick, Sent onSent,
                                   QWidget* parent)
    : QWidget(parent), m_itemId(std::move(itemId)), m_replyId(std::move(replyId)), m_replyNick(std::move(replyNick)),
      m_onSent(std::move(onSent))
{
    setObjectName(QStringLiteral("newsCommentEditor"));
    setMaximumHeight(520);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 12, 16, 8);
    col->setSpacing(12);

    // Local to this constructor and without Q_OBJECT, which a local class cannot have. It draws
    // the rounded ground behind both the field and the emoji picker.
    class RoundBox : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 10, 10);
            p.fillPath(path, SkinMgr::surfaceLight());
        }
    };
    auto* box = new RoundBox(this);
    box->setObjectName(QStringLiteral("commentEditorBox"));
    auto* bc = new QVBoxLayout(box);
    bc->setContentsMargins(12, 10, 12, 8);
    bc->setSpacing(8);
    m_input = new QPlainTextEdit(box);
    m_input->setObjectName(QStringLiteral("commentInput"));
    m_input->setFrameShape(QFrame::NoFrame);
    m_input->setFont(FontTable::uiFont(14));
    m_input->setTabChangesFocus(true);
    const QString nick = m_replyNick.value_or(QString()).trimmed();
    m_input->setPlaceholderText(nick.isEmpty() ? QStringLiteral("参与讨论，说说你的看法") : QStringLiteral("回复：") + nick);
    const int lines = 3;
    // Three text lines, the document's margin above and below, and 4 spare. With a line spacing of
    // 17 and a margin of 4 that is 51 + 8 + 4 = 63.
    m_input->setFixedHeight(QFontMetrics(m_input->font()).lineSpacing() * lines + int(m_input->document()->documentMargin() * 2) + 4);
    m_input->viewport()->setAutoFillBackground(false);
    bc->addWidget(m_input);
    auto* divider = new QWidget(box);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    bc->addWidget(divider);
    auto* row = new QHBoxLayout;
    m_toggle = new HoverableSelectableThemeSvgIcon(QStringLiteral("assets/svg/emoji_icon.svg"), QStringLiteral("assets/dark/dark_emoji_icon.svg"),
                                                   QStringLiteral("assets/svg/keyboard_icon.svg"), QSize(20, 20), false, true,
                                                   QStringLiteral("表情"), [this] { _toggleEmojiPanel(); }, box);
    m_toggle->setObjectName(QStringLiteral("commentEmojiToggle"));
    row->addWidget(m_toggle);
    row->addStretch(1);
    m_send = new CommentSendButton([this] { return sendText(); }, [this] { return m_isSending; }, [this] { _send(); }, box);
    row->addWidget(m_send);
    bc->addLayout(row);
    col->addWidget(box);

    m_emojiBox = new RoundBox(this);
    m_emojiBox->setObjectName(QStringLiteral("commentEmojiBox"));
    auto* ec = new QVBoxLayout(m_emojiBox);
    ec->setContentsMargins(10, 10, 10, 10);
    EmojiPicker::Config pc;
    // The box around the picker is 280 high and its layout takes 10 above and below, which leaves
    // 260.
    pc.height = 280 - 20;
    pc.searchHint = QStringLiteral("搜索表情");
    pc.noRecentsText = QStringLiteral("暂无最近使用的表情"); // the picker's own default is English
    m_picker = new EmojiPicker(pc, m_emojiBox);
    m_picker->setTarget(m_input);
    ec->addWidget(m_picker);
    m_emojiBox->setFixedHeight(280);
    m_emojiBox->hide();
    // The filter is how the editor learns that the picker has hidden itself; eventFilter then
    // takes the box away.
    m_picker->installEventFilter(this);
    col->addWidget(m_emojiBox);
    col->addSpacing(-4); // 8 below in all

    SkinMgr::follow(this, [this, divider] {
        QPalette dp = divider->palette();
        dp.setColor(QPalette::Window, SkinMgr::outLine());
        divider->setPalette(dp);
        QPalette ip = m_input->palette();
        ip.setColor(QPalette::Text, SkinMgr::onSurface());
        ip.setColor(QPalette::PlaceholderText, SkinMgr::onSurfaceLow());
        // A transparent base lets the rounded box show through the field, whose viewport fills no
        // background either.
        ip.setColor(QPalette::Base, Qt::transparent);
        m_input->setPalette(ip);
        update();
    });
}

void NewsCommentPopup::setPanel(CommonPopupPanel* panel) { m_panel = panel; }

CommonPopupPanel* NewsCommentPopup::panel() const { return static_cast<CommonPopupPanel*>(m_panel.data()); }

QString NewsCommentPopup::sendText() const { return m_isSending ? QStringLiteral("发送中") : QStringLiteral("发送"); }

bool NewsCommentPopup::eventFilter(QObject* watched, QEvent* event)
{
    // The picker hides itself at the end of its fade-out; its box follows then.
    if (watched == m_picker && event->type() == QEvent::Hide && !m_showEmojiPanel && m_emojiBox->isVisible()) {
        m_emojiBox->hide();
        if (CommonPopupPanel* p = panel())
            p->relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void NewsCommentPopup::_toggleEmojiPanel()
{
    // Flipped before closePanel, because eventFilter reads the flag when the picker hides and
    // would otherwise leave the box standing.
    m_showEmojiPanel = !m_showEmojiPanel;
    static_cast<HoverableSelectableThemeSvgIcon*>(m_toggle)->setSelected(m_showEmojiPanel);
    if (m_showEmojiPanel) {
        // The box is shown before the picker opens, since a child cannot become visible inside a
        // hidden parent.
        m_emojiBox->show();
        m_picker->setCurrentTab(EmojiPicker::kRecentsTab);
        m_picker->openPanel(); // takes the focus from the field
    } else {
        m_picker->closePanel(); // gives it back; the box goes once the picker has faded out
        m_input->setFocus();
    }
    // The popup wraps its content, so it must be laid out again when the box comes. On closing,
    // the box is still there during the fade, and eventFilter asks for the layout that shrinks the
    // popup.
    if (CommonPopupPanel* p = panel())
        p->relayout();
}

void NewsCommentPopup::_send()
{
    // One post at a time: a second tap while the first is under way would send the text twice.
    if (m_isSending)
        return;
    const QString text = m_input->toPlainText().trimmed();
    if (text.isEmpty()) {
        MyGlobal::showInfo(QStringLiteral("请输入评论内容"));
        return;
    }
    // Set before the post, because postComment can fail inside the call, for example without a
    // token. Its callback clears the flag, and setting it afterwards would block the button for
    // good.
    m_isSending = true;
    m_send->update();
    NewsCommentRequestMag::postComment(m_itemId, m_replyId, text, this,
                                       [this](std::optional<NewsCommentModel> comment, std::optional<NewsCommentError> error) {
                                           if (comment) {
                                               // The panel gets the comment first, while the editor
                                               // still exists, and the popup closes after that.
                                               if (m_onSent)
                                                   m_onSent(*comment);
                                               m_isSending = false;
                                               if (CommonPopupPanel* p = panel())
                                                   p->hidePanel();
                                               return;
                                           }
                                           // On failure the editor stays open with its text, so
                                           // the user can send again. The message carries the
                                           // prefix of description(), as in "Exception: 未登录".
                                           if (error)
                                               MyGlobal::showInfo(error->description());
                                           m_isSending = false;
                                           m_send->update();
                                       });
}

} // namespace app
