#pragma once

#include "app/news/newsmodel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

namespace app {

// The file through which the main window hands its newest flash items to a floating news
// window it is about to open: {"items": [item.toJson(), ...]} in the app-support folder.
class SubWindowNewsHandoff {
public:
    static constexpr const char* kFileName = "sub_window_news_handoff.json";
    using Done = std::function<void(const QString& error)>; // empty = written

    [[nodiscard]] static QString filePath();
    [[nodiscard]] static ordered_json content(const QList<NewsModelPtr>& items);

    // Writes the file now and answers on the next turn of the event loop, while context lives.
    static void write(const QList<NewsModelPtr>& items, QObject* context, Done done);
    // The write itself: the error text, empty on success.
    [[nodiscard]] static QString writeNow(const QList<NewsModelPtr>& items);
    // The items of the file in its order; empty on any problem.
    [[nodiscard]] static QList<NewsModelPtr> read();
};

} // namespace app
