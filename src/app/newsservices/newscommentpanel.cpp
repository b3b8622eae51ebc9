#include "app/newsservices/newscommentpanel.h"

namespace app {

QList<NewsCommentPanel::Call>& NewsCommentPanel::calls()
{
    static QList<Call> c;
    return c;
}

void NewsCommentPanel::open(QWidget* context, const NewsModel& item) { calls().append({context, item.id}); }

} // namespace app
