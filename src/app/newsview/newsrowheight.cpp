#include "app/newsview/newsrowheight.h"

#include "app/core/windowutil.h"
#include "app/news/newsettingmag.h"
#include "app/news/plusedition.h"
#include "app/newsview/newsitemviews.h"
#include "app/newsview/newsrowparts.h"
#include "uikit/fonttable.h"

#include <QLabel>
#include <memory>

namespace app::newsrow {

namespace {
// Sizes the row views give their fixed parts.
constexpr int kMargin = 12;       // the content background's side margin
constexpr int kInnerTop = 6;
constexpr int kBottomStrip = 20;
constexpr int kBadge = 16;        // the plus badge and the VIP mark
constexpr int kHotChip = 25;
constexpr int kPicture = 120;
constexpr int kRemarkButton = 25;

// Labels used only to measure, set up as the rows set up theirs (rich text is measured
// as a label's document lays it out).
struct Probes {
    QLabel plainWrap;
    QLabel plainLine;
    Probes()
    {
        plainWrap.setWordWrap(true);
        plainWrap.setTextFormat(Qt::PlainText);
        plainLine.setTextFormat(Qt::PlainText);
        for (QLabel* l : {&plainWrap, &plainLine})
            l->ensurePolished();
    }
};

Probes& probes()
{
    static std::unique_ptr<Probes> p;
    if (!p)
        p = std::make_unique<Probes>();
    return *p;
}

int wrapped(QLabel& probe, const QString& text, const QFont& font, int width, const QMargins& margins = {})
{
    probe.setFont(font);
    probe.setContentsMargins(margins);
    probe.setText(text);
    return probe.heightForWidth(width);
}

// A wrapped rich-text label's height at `width`: its document laid out once at that width
// (the label itself lays it out at the width asked and again at the one it had).
int richWrapped(const QString& html, const QFont& font, int width)
{
    return wrappedTextHeight(html, true, font, width);
}

int lineHeight(const QString& text, const QFont& font)
{
    QLabel& probe = probes().plainLine;
    probe.setFont(font);
    probe.setText(text);
    return probe.sizeHint().height();
}

int titleWeight()
{
    return probes().plainLine.devicePixelRatioF() >= 1.5 ? 900 : 700;
}

int timeHeight(const NewsModel& m, NewsItemType place) { return lineHeight(newsTimeText(m), newsTimeFont(place)); }

// Time, title and content text at `w`, as the text rows stack them.
int textBlock(const NewsModel& m, const NewsRowColors& colors, NewsItemType place, int w)
{
    int h = timeHeight(m, place);
    if (!m.title.isEmpty()) {
        QFont f = newsTitleFont(place);
        f.setWeight(QFont::Weight(titleWeight()));
        const int lead = (m.isVip ? 32 + 4 : 0) + (m.isPlusExclusive() ? 40 + 4 : 0);
        // A selectable title keeps its text in a document and is measured as one; the row
        // then paints from the document measured here.
        int t = isFloating(place) ? wrapped(probes().plainWrap, m.title.trimmed(), f, std::max(0, w - lead))
                                  : wrappedTextHeight(m.title.trimmed(), false, f, std::max(0, w - lead));
        if (lead > 0)
            t = std::max(t, kBadge);
        h += t + 3;
    }
    const NewsContentTextWidget::Form form = NewsContentTextWidget::form(m, colors.text, w);
    int c = richWrapped(form.html, form.font, w - (form.badge ? 40 + 4 : 0));
    if (form.badge)
        c = std::max(c, kBadge);
    return h + c;
}

// The remark block: picture strip, button row and the unfolded note.
int remarks(const NewsModel& m, const QString& hot, NewsItemType place, int w)
{
    if (!m.remarkList || m.remarkList->isEmpty())
        return 0;
    const bool showPlusLinks = !viewerIsPlusMember() || PlusEditionMag::instance().uiShowEnhancedEdition();
    int buttons = 0;
    bool pics = false;
    for (const RemarkModel& r : *m.remarkList) {
        const QuvioZhuType kind = r.eQuviozhuType.value_or(QuvioZhuType::eLinkType);
        if (r.strTitle && !r.strTitle->isEmpty() && (kind != QuvioZhuType::ePlusLinkType || showPlusLinks))
            ++buttons;
        if (kind == QuvioZhuType::eflashPis && !r.pics.isEmpty())
            pics = true;
    }
    Q_UNUSED(place);
    int h = 4;
    if (pics)
        h += 7 + kPicture + (hot.isEmpty() ? 0 : 12);
    if (buttons > 0)
        h += kRemarkButton;
    for (const RemarkModel& r : *m.remarkList)
        if (r.expanded)
            h += wrapped(probes().plainWrap, r.strContent, FontTable::uiFont(14, 400), w, QMargins(8, 6, 8, 6));
    return h;
}

int groupCard(const NewsModel& m, int w)
{
    const double size = NewSettingMag::getFontSize();
    const int textW = std::max(0, w - 8 - 90 - 14 - 12);
    const QFont tf = FontTable::uiFont(size, 500);
    const QFont f = FontTable::uiFont(size - 1, 400);
    const QString text = m.articl.value_or(QString());
    const int title = wrapped(probes().plainWrap, m.groupArticl.value_or(QString()).trimmed(), tf, textW);
    const int body = wrapped(probes().plainWrap,
                             WindowUtil::instance().isMiniWindow() ? elidedLines(text, f, 400, 2) : text, f, textW);
    return 8 + std::max(55, title + 8 + body + 12) + 8;
}
} // namespace

std::optional<int> computeHeight(const NewsModel& m, NewsItemType place, int width)
{
    const bool floating = isFloating(place);
    const bool margins = !(floating || place == NewsItemType::eMarketNews);
    const bool plusLock = m.isPlusExclusive() && !viewerIsPlusMember();
    // An article's box grows with large type and narrow rows; the row measures it.
    if (plusLock || m.newsType == NewsType::eVpiLock || m.newsType == NewsType::eVDateHeader
        || m.newsType == NewsType::eDataContenType || m.newsType == NewsType::eArticlType)
        return std::nullopt;
    const int side = margins ? kMargin : 0;
    const int w = std::max(0, width - 2 * side - 24);
    const NewsRowColors colors = newsRowColors(m);
    const bool hasRemarks = m.remarkList && !m.remarkList->isEmpty();

    int content = 0;
    switch (m.newsType) {
    case NewsType::eNomalContenType: content = textBlock(m, colors, place, w) + remarks(m, m.hot, place, w); break;
    case NewsType::eImageAndContenType:
        content = textBlock(m, colors, place, w) + kPicture + remarks(m, m.hot, place, w);
        break;
    case NewsType::eImageType:
        // Time, picture and remarks, 4 apart.
        content = timeHeight(m, place) + 4 + kPicture + 4 + remarks(m, m.hot, NewsItemType::eNomalNews, w);
        break;
    case NewsType::eGroupArticlType:
        content = textBlock(m, colors, place, w) + 7 + groupCard(m, w) + remarks(m, m.hot, place, w);
        break;
    default: return std::nullopt;
    }
    int h = kInnerTop + content;
    if (!m.hot.isEmpty() && !hasRemarks)
        h += 4 + kHotChip;
    return h + kBottomStrip;
}

} // namespace app::newsrow
