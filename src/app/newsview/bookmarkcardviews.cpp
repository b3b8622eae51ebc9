/*
 * Fills a table of callbacks and installs it in BookmarkCardViews, which can then reach the news
 * widgets without naming their classes. One pair of callbacks builds a view, another pair
 * refreshes an existing one and reports whether that worked, and the last opens the share card.
 */
#include "app/newsview/bookmarkcardviews.h"

#include "app/newsservices/bookmarkcard.h"
#include "app/newsview/newsitemviews.h"
#include "app/newsview/newsshareview.h"

namespace app {

void installBookmarkCardViews()
{
    BookmarkCardViews v;
    v.calendar = [](const NewsModelPtr& model, const QColor& timeColor, const QString& timeText, QWidget* parent) -> QWidget* {
        return new NewsCalendarWidget(model, timeColor, timeText, parent);
    };
    v.foldedText = [](const QString& text, const QFont& font, const QColor& color, int maxLines, int width,
                      std::function<void()> onExpand, QWidget* parent) -> QWidget* {
        return new HideText(text, font, color, maxLines, width, 0, std::move(onExpand), parent);
    };
    v.refoldText = [](QWidget* folded, const QString& text, const QFont& font, const QColor& color, int maxLines, int width) {
        // The cast turns a null or a widget of another type into false, with nothing changed on
        // it.
        auto* hide = qobject_cast<HideText*>(folded);
        if (!hide)
            return false;
        hide->setContent(text, font, color, maxLines, width, 0);
        return true;
    };
    v.refillCalendar = [](QWidget* view, const NewsModelPtr& model, const QColor& timeColor, const QString& timeText) {
        auto* calendar = qobject_cast<NewsCalendarWidget*>(view);
        // False also covers a calendar whose layout no longer suits the new model, since refill
        // refuses that.
        return calendar && calendar->refill(model, timeColor, timeText);
    };
    v.share = [](QWidget* context, const NewsModelPtr& model) { NewsShareView::open(context, model); };
    BookmarkCardViews::install(std::move(v));
}

} // namespace app
