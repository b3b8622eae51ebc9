#include "app/windows/subwindownewshandoff.h"

#include "corekit/apppaths.h"
#include "corekit/atomicfile.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace app {

QString SubWindowNewsHandoff::filePath()
{
    return corekit::AppPaths::supportDir() + QLatin1Char('/') + QLatin1String(kFileName);
}

ordered_json SubWindowNewsHandoff::content(const QList<NewsModelPtr>& items)
{
    ordered_json list = ordered_json::array();
    for (const NewsModelPtr& item : items) {
        if (item)
            list.push_back(item->toJson());
    }
    ordered_json doc = ordered_json::object();
    doc["items"] = std::move(list);
    return doc;
}

QString SubWindowNewsHandoff::writeNow(const QList<NewsModelPtr>& items)
{
    try {
        const QString path = filePath();
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return QStringLiteral("cannot create ") + QFileInfo(path).absolutePath();
        QString error;
        if (!corekit::writeFileReplacing(path, corekit::dumpJson(content(items)), &error))
            return path + QStringLiteral(": ") + error;
        return {};
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

void SubWindowNewsHandoff::write(const QList<NewsModelPtr>& items, QObject* context, Done done)
{
    const QString error = writeNow(items);
    QTimer::singleShot(0, context, [error, done = std::move(done)] {
        if (done)
            done(error);
    });
}

} // namespace app
