/*
 * Builds the block of remarks under a news item and handles taps on its buttons. The
 * NewsRemarkWidget constructor walks the model's remark list once, gathering buttons and pictures,
 * then stacks the picture strip, the button bar and the unfolded note. A tap comes back to
 * _menuCallback(), which either opens a link or changes the expanded flags in the shared model.
 * The notes are laid out only in the constructor, so a changed flag shows once the widget is built
 * anew. computeHeight() in newsrowheight.cpp predicts the same layout in numbers, so sizes and
 * conditions have to change in both.
 */
#include "app/newsview/newsremarkviews.h"

#include "app/account/openwebviewmag.h"
#include "app/core/collectdatamag.h"
#include "app/core/session.h"
#include "app/news/newsettingmag.h"
#include "app/news/plusedition.h"
#include "app/newsview/newsrowlooks.h"
#include "app/newsview/newsrowparts.h"
#include "uikit/controls/imagescalingwidget.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/images.h"

#include <algorithm>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QVBoxLayout>

namespace app {

NewsRemarkBtnWidget::NewsRemarkBtnWidget(const QString& iconAsset, const QString& title, bool showIcon,
                                         int arrowQuarterTurns, bool isPlus, std::function<void()> onTap, QWidget* parent)
    : QLabel(parent), m_title(title), m_showIcon(showIcon), m_turns(arrowQuarterTurns), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("remarkButton"));
    const SkinPalette& p = SkinMgr::palette();
    const QColor fg = isPlus ? p.onpluslight : p.primary;
    const QColor bg = isPlus ? p.pluslight : p.primaryLight;
    QColor text = fg;
    // Only the title and arrow are softened to 80 %; the icon below takes fg at full strength.
    text.setAlphaF(0.8f);
    // The arrow is drawn as a mark in the foreground colour.
    const QString arrow = arrowQuarterTurns == 4 ? QStringLiteral("▾") : QStringLiteral("▸");
    setText(title + QLatin1Char(' ') + arrow);
    setFont(FontTable::uiFont(12, 400));
    setFixedHeight(25);
    setCursor(Qt::PointingHandCursor);
    // The kind's icon sits in the left padding: 6, the 18-wide icon, 3.
    int padLeft = 6;
    if (showIcon) {
        QWidget* icon = MyImage::asset(iconAsset, {QSize(18, 18), fg}, this);
        icon->setObjectName(QStringLiteral("remarkIcon"));
        // Without this a press on the icon would go to the icon and not to the button under it.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Needs the fixed height set above: (25 - 18) / 2 puts the icon 3 from the top.
        icon->move(6, (height() - 18) / 2);
        padLeft += 18 + 3;
    }
    // The two-argument arg() fills %1 and %2 together, which leaves %3 for the padding: 6 without
    // an icon, 6 + 18 + 3 = 27 with one.
    setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:2px;padding:0 6px 0 %3px;}")
                      .arg(newsrow::css(text), newsrow::css(bg))
                      .arg(padLeft));
}

void NewsRemarkBtnWidget::mouseReleaseEvent(QMouseEvent* e)
{
    // Letting go outside the button cancels the tap.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        click();
}

RemarkButtonList::RemarkButtonList(const QList<QWidget*>& buttons, QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("remarkButtonList"));
    setFrameShape(QFrame::NoFrame);
    // A hidden bar still keeps its range and value, which eventFilter() uses to scroll.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(25);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (QWidget* b : buttons) {
        b->setParent(strip);
        row->addWidget(b);
    }
    // The strip keeps the full width of its buttons whatever the row offers: two buttons 80 and
    // 100 wide make 80 + 8 + 100 = 188. What exceeds the viewport becomes the scroll range.
    strip->setFixedSize(row->sizeHint().width(), 25);
    // Takes ownership of the strip and turns its background fill on, so the fill can only be
    // switched off after this call.
    setWidget(strip);
    // The row's own ground shows through.
    strip->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    viewport()->installEventFilter(this);
}

bool RemarkButtonList::eventFilter(QObject* watched, QEvent* event)
{
    // Shift and the wheel move the buttons sideways, as in any horizontal list; a plain
    // wheel turn is left to the feed around the row.
    if (watched == viewport() && event->type() == QEvent::Wheel) {
        const auto* w = static_cast<QWheelEvent*>(event);
        const int dy = w->angleDelta().y();
        QScrollBar* bar = horizontalScrollBar();
        // A maximum of 0 means that all the buttons fit, and the event then goes on as usual.
        // Otherwise a notch of 120 moves the strip by 60: from 30, turning up gives -30, clamped
        // to 0. The event is consumed even at either end, so the feed does not start moving there.
        if ((w->modifiers() & Qt::ShiftModifier) && dy != 0 && bar->maximum() > 0) {
            bar->setValue(std::clamp(bar->value() - dy / 2, bar->minimum(), bar->maximum()));
            return true;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

QLabel* makeHotChip(const QString& hot, QWidget* parent)
{
    auto* chip = new QLabel(hot, parent);
    chip->setObjectName(QStringLiteral("hotChip"));
    chip->setFixedSize(25, 25);
    chip->setAlignment(Qt::AlignCenter);
    chip->setFont(FontTable::uiFont(12, 600));
    // The colours are read once, for the skin in force when the chip is made.
    chip->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:2px;}")
                            .arg(newsrow::css(NewSettingMag::getHotColor(hot, SkinMgr::isDark())),
                                 newsrow::css(NewSettingMag::getHotBgColor(hot, SkinMgr::isDark()))));
    return chip;
}

NewsRemarkWidget::NewsRemarkWidget(const NewsModelPtr& model, std::function<void(bool)> onExpandChanged,
                                   const QString& hot, NewsItemType place, QWidget* parent, double pictureScale)
    : QWidget(parent), m_model(model), m_onExpandChanged(std::move(onExpandChanged)), m_place(place)
{
    setObjectName(QStringLiteral("newsRemarks"));
    auto* col = newsrow::column(this, 0);
    // With no remarks the widget stays empty and shows no hot chip either; computeHeight() counts
    // the chip separately in that case.
    if (!model->remarkList || model->remarkList->isEmpty())
        return;
    col->setContentsMargins(0, 4, 0, 0);
    const bool isPlus = model->isPlusExclusive();
    // Plus links are shown to viewers who aren't plus members, and to members only while the
    // enhanced edition is on. The height calculation tests the same condition.
    const bool showPlusLinks = !viewerIsPlusMember() || PlusEditionMag::instance().uiShowEnhancedEdition();
    QList<RemarkModel>& remarks = *model->remarkList;
    QStringList pics;
    QList<QWidget*> chips; // in the order shown: the list reversed
    for (RemarkModel& r : remarks) {
        const QuvioZhuType kind = r.eQuviozhuType.value_or(QuvioZhuType::eLinkType);
        if (r.strTitle && !r.strTitle->isEmpty()) {
            // Points at the element inside the model's list, because the tap has to change that
            // remark and not a copy. The list must therefore keep its storage for as long as the
            // buttons can be tapped.
            RemarkModel* rp = &r;
            if (kind == QuvioZhuType::ePlusLinkType) {
                if (showPlusLinks) {
                    auto* b = new NewsPlusLinkRemarkBtnWidget(*r.strTitle, [this, rp] { _menuCallback(*rp); }, this);
                    // Prepending reverses the order: remarks A, B, C appear as C, B, A. Plus links
                    // and plain buttons also share the chips list, so their mixed order survives.
                    m_plusLinks.prepend(b);
                    chips.prepend(b);
                }
            } else {
                // Only a content remark that has text gets 4 quarter turns, the downward arrow of
                // something that unfolds; the others get 3 and point sideways.
                const bool note = kind == QuvioZhuType::eContentType && !r.strContent.isEmpty();
                auto* b = new NewsRemarkBtnWidget(r.strIcon, *r.strTitle, kind != QuvioZhuType::eTopicType, note ? 4 : 3,
                                                  isPlus, [this, rp] { _menuCallback(*rp); }, this);
                m_buttons.prepend(b);
                chips.prepend(b);
            }
        }
        // Pictures are taken whether or not the remark has a title, and keep the list's order.
        if (kind == QuvioZhuType::eflashPis)
            pics += r.pics;
    }
    if (!pics.isEmpty()) {
        auto* strip = new QWidget(this);
        auto* row = new QHBoxLayout(strip);
        // At scale 1 with a hot level the strip counts as 7 + 120 + 12 = 139 in the height
        // calculation.
        row->setContentsMargins(0, 7, 0, hot.isEmpty() ? 0 : 12);
        row->setSpacing(12);
        for (const QString& pic : pics) {
            auto* img = new ImageScalingWidget(pic, newsrow::scaled(180, pictureScale), newsrow::scaled(120, pictureScale), strip);
            img->setCursor(Qt::PointingHandCursor);
            row->addWidget(img);
            ++m_pictures;
        }
        row->addStretch(1);
        col->addWidget(strip);
    }
    if (!chips.isEmpty()) {
        auto* bar = new QWidget(this);
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(0, 0, isFloating(place) ? 0 : 132, 0);
        row->setSpacing(8);
        // The chip sits beside the scrolling list, not in it, so it stays put while the buttons
        // move.
        if (!hot.isEmpty())
            row->addWidget(makeHotChip(hot, bar));
        // The buttons keep their whole width and scroll sideways: squeezed into the row
        // they would cut their titles through the middle of a glyph.
        m_buttonList = new RemarkButtonList(chips, bar);
        row->addWidget(m_buttonList, 1);
        col->addWidget(bar);
    }
    const SkinPalette& p = SkinMgr::palette();
    // Goes by the flag alone, whatever the remark's kind; _menuCallback() sees to it that at most
    // one is left set.
    for (const RemarkModel& r : remarks) {
        if (!r.expanded)
            continue;
        m_notes << r.strContent;
        auto* note = newsrow::textLabel(r.strContent, FontTable::uiFont(14, 400), isPlus ? p.onpluslight : p.onSurface, this);
        note->setObjectName(QStringLiteral("remarkNote"));
        // The same margins and font are used to measure the note in newsrowheight.cpp.
        note->setContentsMargins(8, 6, 8, 6);
        note->setAutoFillBackground(true);
        QPalette np = note->palette();
        np.setColor(QPalette::Window, isPlus ? p.pluslight : p.newTopColor);
        note->setPalette(np);
        col->addWidget(note);
    }
}

// Runs for a tap on either sort of button. A missing kind counts as a link, as in the constructor.
void NewsRemarkWidget::_menuCallback(RemarkModel& remark)
{
    const QuvioZhuType kind = remark.eQuviozhuType.value_or(QuvioZhuType::eLinkType);
    switch (kind) {
    case QuvioZhuType::eLinkType:
    case QuvioZhuType::ePlusLinkType:
    case QuvioZhuType::eTopicType:
    case QuvioZhuType::eQuotes: {
        const QString title = remark.strTitle.value_or(QString());
        // A title containing "相关链接" (related links) says nothing about the page, so the news title
        // is used instead.
        const QString pageTitle = title.contains(QStringLiteral("相关链接")) ? m_model->title : title;
        const QString link = remark.strLink.value_or(QString());
        // Without a link nothing is recorded and nothing opens.
        if (link.isEmpty())
            return;
        // A missing id becomes an empty string for the web view but null in the event data.
        const QString id = remark.id ? QString::number(*remark.id) : QString();
        ordered_json opp = ordered_json::object();
        opp["id"] = remark.id ? ordered_json(*remark.id) : ordered_json(nullptr);
        opp["source_type"] = "flash";
        opp["url"] = link.toStdString();
        opp["is_vip"] = Session::current().isVip();
        CollectDataMag::instance().addEventDataForNewsItem(pageTitle, isFloating(m_place), QStringLiteral("1"), opp,
                                                           QStringLiteral("注类型"));
        OpenWebViewMag::instance().launchQuvioWebViewForNewsItem(isFloating(m_place), id, link, pageTitle);
        return;
    }
    case QuvioZhuType::eContentType: {
        if (remark.strContent.isEmpty())
            return;
        // Has to be read before the loop, which clears this remark's flag too. Tapping an open
        // note gives false and leaves all closed; tapping a closed one gives true and leaves it
        // the only one open.
        const bool open = !remark.expanded;
        for (RemarkModel& r : *m_model->remarkList)
            r.expanded = false;
        remark.expanded = open;
        // Tells the owner that the flags, and with them the row's height, have changed.
        if (m_onExpandChanged)
            m_onExpandChanged(open);
        return;
    }
    // Other kinds, such as eflashPis, may have a button, but a tap on it does nothing.
    default: return;
    }
}

} // namespace app
