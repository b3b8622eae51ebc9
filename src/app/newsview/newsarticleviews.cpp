/*
 * Builds the news rows that carry a picture, an article or a membership lock. The constructors
 * read the model and lay out child widgets once; the article row also measures its texts, cutting
 * title and summary to the space beside the picture. The group article and the lock keep the model
 * because they need it again on a click: one opens the record's link, the other logs the click and
 * then leads to the plus dialog or the VIP payment page.
 */
#include "app/newsview/newsarticleviews.h"

#include "app/account/accounthttp.h"
#include "app/account/openwebviewmag.h"
#include "app/core/collectdatamag.h"
#include "app/core/session.h"
#include "app/core/windowutil.h"
#include "app/news/newsettingmag.h"
#include "app/newsservices/plusmemberdialog.h"
#include "app/newsservices/pluswidgets.h"
#include "app/newsview/newsrowlooks.h"
#include "app/newsview/newsrowparts.h"
#include "app/newsview/newstextviews.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/images.h"

#include <algorithm>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QPainter>
#include <QPainterPath>
#include <QAbstractButton>
#include <QVBoxLayout>

namespace app {

namespace {

// The unlock button of a locked record, drawn in the skin's membership colours (a plain
// push button stays bright white on the dark skin).
class UnlockButton : public QAbstractButton {
public:
    UnlockButton(const QString& text, bool plus, QWidget* parent) : QAbstractButton(parent), m_plus(plus)
    {
        setText(text);
        // A repaint is enough on a skin change, since paintEvent asks SkinMgr for its colours each
        // time and none are stored.
        SkinMgr::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor fill = m_plus ? SkinMgr::onpluslight() : SkinMgr::zvip();
        const QColor ink = m_plus ? SkinMgr::blendOver(SkinMgr::onPrimary(), fill) : SkinMgr::blendOver(SkinMgr::onzvip(), fill);
        QPainterPath path;
        // A radius of half the height makes the ends full half circles, whatever fixed size the
        // owner sets.
        path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.fillPath(path, fill);
        p.setPen(ink);
        p.setFont(FontTable::uiFont(12, 600));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_plus;
};

} // namespace

NewsImageWidget::NewsImageWidget(const NewsModelPtr& model, const QColor& timeColor, const QString& hot,
                                 NewsItemType place, QWidget* parent, double pictureScale)
    : QWidget(parent)
{
    Q_UNUSED(place);
    setObjectName(QStringLiteral("newsImage"));
    setCursor(Qt::PointingHandCursor);
    auto* col = newsrow::column(this, 4);
    col->addWidget(new NewsTimeWidget(*model, timeColor, place, this));
    auto* img = new MyCachedNetworkImage(model->advImageUrl, {}, this);
    // The box is fixed before the picture arrives, so loading or failing doesn't change the row's
    // height.
    img->setFixedSize(newsrow::scaled(180, pictureScale), newsrow::scaled(120, pictureScale));
    col->addWidget(img);
    col->addWidget(new NewsRemarkWidget(model, {}, hot, NewsItemType::eNomalNews, this));
}

NewsArticlWidget::NewsArticlWidget(const NewsModelPtr& model, const QColor& textColor, std::function<void()> onOpen,
                                   int width, QWidget* parent, double pictureScale)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("newsArticle"));
    const int picW = newsrow::scaled(180, pictureScale);
    const int picH = newsrow::scaled(110, pictureScale);
    // As high as the picture beside it, taller when large type needs it: the text is never cut away.
    setMinimumHeight(picH + 7);
    auto* row = new QHBoxLayout(this);
    // The top margin of 7 is the same 7 that is added to picH in the minimum height; change them
    // together, or the picture and its margin no longer match that minimum.
    row->setContentsMargins(0, 7, 0, 0);
    row->setSpacing(12);
    auto* pic = new MyCachedNetworkImage(model->picUrl, {}, this);
    pic->setFixedSize(picW, picH);
    // The lambda holds its own copy of the model pointer, because the constructor's reference
    // parameter is gone by the time the state changes. Clearing the address alters the model
    // itself, so whoever shares the model sees it too.
    connect(pic, &MyCachedNetworkImage::stateChanged, this, [model](MyCachedNetworkImage::State s) {
        if (s == MyCachedNetworkImage::State::Error)
            model->picUrl.clear(); // later builds show the error form without a new request
    });
    row->addWidget(pic, 0, Qt::AlignTop);
    auto* right = new QWidget(this);
    auto* col = newsrow::column(right, 8);
    const QFont font = FontTable::uiFont(NewSettingMag::getFontSize(), 700);
    QString title = model->title.trimmed();
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    // The texts are cut to the box beside the picture.
    const int textW = std::max(40, width - picW - 12);
    int titleW = textW;
    if (!model->tag.isEmpty()) {
        // A tag that merely contains VIP is shortened to those letters and loses the red box,
        // which the other tags get.
        const bool vip = model->tag.contains(QStringLiteral("VIP"));
        auto* tag = newsrow::textLabel(vip ? QStringLiteral("VIP") : model->tag, FontTable::uiFont(11, 400),
                              vip ? SkinMgr::palette().onzviplight : QColor(Qt::white), right, false);
        tag->setObjectName(vip ? QStringLiteral("articleVip") : QStringLiteral("articleTag"));
        tag->setFixedHeight(16);
        tag->setStyleSheet(vip ? QString() : QStringLiteral("QLabel{background:%1;border-radius:2px;padding:0 6px;}").arg(newsrow::css(newsrow::kRed)));
        titleRow->addWidget(tag, 0, Qt::AlignTop);
        // The tag is measured after its text and style sheet are set, since the sheet adds 6 of
        // padding on both sides. The 4 is the spacing of titleRow: a tag 40 wide leaves 308 - 40 -
        // 4 = 264 for the title.
        titleW = std::max(40, textW - tag->sizeHint().width() - 4);
    }
    QLabel* titleLabel = newsrow::textLabel(elidedLines(title, font, titleW, 2), font, textColor, right);
    titleRow->addWidget(titleLabel, 1);
    col->addLayout(titleRow);
    auto* more = new NewsRemarkBtnWidget(RemarkModel::kDefaultIcon, QStringLiteral("查看更多"), true, 3, false,
                                         std::move(onOpen), right);
    more->setObjectName(QStringLiteral("articleMore"));
    const QFont sumFont = FontTable::uiFont(NewSettingMag::getFontSize(), 400);
    int summaryLines = 2;
    // At full scale the summary may use two lines and the row grows if they need more height than
    // the picture.
    if (pictureScale < 1.0) {
        // The summary takes the height the title and the button leave beside the picture.
        const int titleH = std::max(titleLabel->heightForWidth(titleW), 16);
        // Two spacings count: title to summary and summary to button. With 18 per line, 40 left
        // gives 2 lines, 30 gives 1 and 10 gives none; a tall title can make the rest negative,
        // which the clamp turns into 0.
        const int left = picH - titleH - more->sizeHint().height() - 2 * col->spacing();
        summaryLines = std::clamp(left / std::max(1, QFontMetrics(sumFont).lineSpacing()), 0, 2);
    }
    if (summaryLines > 0) {
        auto* summary = newsrow::textLabel(elidedLines(model->articl.value_or(QString()), sumFont, textW, summaryLines),
                                           sumFont, textColor, right);
        summary->setObjectName(QStringLiteral("articleSummary"));
        col->addWidget(summary, 1);
    } else {
        // Without a summary the stretch takes its place in the column, so the button still sits at
        // the bottom.
        col->addStretch(1);
    }
    col->addWidget(more, 0, Qt::AlignLeft);
    row->addWidget(right, 1);
}

NewsGroupArticleWidget::NewsGroupArticleWidget(const NewsModelPtr& model, NewsItemType place, QWidget* parent)
    : QWidget(parent), m_model(model), m_place(place)
{
    setObjectName(QStringLiteral("newsGroupArticle"));
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, SkinMgr::palette().surfaceLight);
    setPalette(pal);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 0, 8);
    row->setSpacing(14);
    auto* pic = new MyCachedNetworkImage(model->picUrl, {}, this);
    pic->setFixedSize(90, 55);
    row->addWidget(pic, 0, Qt::AlignTop);
    auto* right = new QWidget(this);
    auto* col = newsrow::column(right, 8);
    col->setContentsMargins(0, 0, 12, 12);
    const double size = NewSettingMag::getFontSize();
    col->addWidget(newsrow::textLabel(model->groupArticl.value_or(QString()).trimmed(), FontTable::uiFont(size, 500),
                             SkinMgr::palette().onSurface, right));
    const QFont f = FontTable::uiFont(size - 1, 400);
    const QString text = model->articl.value_or(QString());
    // A mini window gets the text cut to two lines measured at 400; elsewhere it is shown in full.
    // The mode is read only here, at construction.
    col->addWidget(newsrow::textLabel(WindowUtil::instance().isMiniWindow() ? elidedLines(text, f, 400, 2) : text, f,
                             SkinMgr::palette().onSurface, right));
    row->addWidget(right, 1);
}

void NewsGroupArticleWidget::mouseReleaseEvent(QMouseEvent* e)
{
    // Other buttons do nothing here. The place decides whether the page is opened as from a
    // floating window.
    if (e->button() == Qt::LeftButton)
        OpenWebViewMag::instance().launchQuvioWebViewForNewsItem(isFloating(m_place), m_model->id, m_model->advLink);
}

// m_plus is settled once from the model and then drives the colours, the texts and what unlock
// does, so the look and the action can't disagree if the model changes later.
NewsVipWidget::NewsVipWidget(const NewsModelPtr& model, const QColor& timeColor, NewsItemType place, QWidget* parent)
    : QWidget(parent), m_model(model), m_place(place), m_plus(model->isPlusExclusive())
{
    setObjectName(QStringLiteral("newsLock"));
    const SkinPalette& p = SkinMgr::palette();
    auto* col = newsrow::column(this, 5);
    col->addWidget(new NewsTimeWidget(*model, m_plus ? timeColor : p.onSurfaceLow, place, this));
    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    row->setSpacing(8);
    QFont f = FontTable::uiFont(NewSettingMag::getFontSize() + 1, 700);
    // The weight has to be set before the titles are cut below, because elidedLines measures with
    // this font and heavier glyphs are usually wider.
    f.setWeight(QFont::Weight(newsrow::adaptiveTitleWeight(parent)));
    if (m_plus) {
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new NewsPlusWidget(line));
        auto* title = newsrow::textLabel(elidedLines(model->uiVipTitle(), f, 400, 2), f, p.onpluslight, line);
        title->setObjectName(QStringLiteral("lockTitle"));
        row->addWidget(title, 1);
    } else {
        row->setContentsMargins(16, 16, 16, 16);
        line->setAutoFillBackground(true);
        QPalette lp = line->palette();
        lp.setColor(QPalette::Window, p.zviplight);
        line->setPalette(lp);
        auto* title = newsrow::textLabel(QStringLiteral("VIP ") + elidedLines(model->uiVipTitle(), f, 400, 2), f, p.onzviplight, line);
        title->setObjectName(QStringLiteral("lockTitle"));
        row->addWidget(title, 1);
    }
    auto* btn = new UnlockButton(m_plus ? QStringLiteral("解锁 PLUS") : QStringLiteral("解锁 VIP"), m_plus, line);
    btn->setObjectName(QStringLiteral("unlockButton"));
    btn->setFixedSize(m_plus ? 125 : 91, m_plus ? 24 : 25);
    btn->setCursor(Qt::PointingHandCursor);
    // The button is no QPushButton; the connection works because clicked is declared in
    // QAbstractButton, the base of both. Its bool argument is dropped, as unlock takes none.
    connect(btn, &QPushButton::clicked, this, &NewsVipWidget::unlock);
    row->addWidget(btn);
    col->addWidget(line);
}

// Logs first, then opens the dialog or the page. The kind of lock is the stored one, while the
// viewer's membership is read at the moment of the click, so the event tells what the viewer was
// when asking to unlock.
void NewsVipWidget::unlock()
{
    static const std::string kEventUrl = "quvio://desktop/flash";
    ordered_json opp = ordered_json::object();
    opp["source_type"] = "flash";
    opp["id"] = m_model->id.toStdString();
    if (m_plus) {
        opp["exclusive_to"] = "plus";
        opp["url"] = kEventUrl;
        opp["is_plus"] = viewerIsPlusMember() ? 1 : 0;
    } else {
        opp["url"] = kEventUrl;
        opp["is_vip"] = Session::current().isVip() ? 1 : 0;
    }
    // The object is dumped and wrapped again, so the event carries one JSON string holding the
    // serialised fields instead of a nested object.
    CollectDataMag::instance().addEventDataForNewsItem(QStringLiteral("内容块"), isFloating(m_place), QStringLiteral("1"),
                                                       ordered_json(opp.dump()));
    if (m_plus) {
        PlusMemberDialog::show(this, QStringLiteral("解锁 PLUS"));
    } else {
        OpenWebViewMag::instance().launchQuvioWebViewForNewsItem(
            isFloating(m_place), m_model->id, AccountHosts::url(AccountHost::Web, QStringLiteral("/vip_payment/index.html#/pc?p=desktop")));
    }
}

} // namespace app
