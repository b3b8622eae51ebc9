#pragma once

#include "app/news/newsmodel.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace app {

// The comment panel of a flash item. Until the comment screens land it records each call.
class NewsCommentPanel {
public:
    static void open(QWidget* context, const NewsModel& item);
    struct Call {
        QPointer<QWidget> context;
        QString itemId;
    };
    [[nodiscard]] static QList<Call>& calls();
};

} // namespace app
