/*
 * Passes news items between windows through one JSON file: the writing side turns the list into a
 * document and replaces the file, the reading side turns it back into models. Both take the path
 * from filePath() and meet at the "items" array, so the two must change together. A failure comes
 * back as an error text from the writer and as an empty list from the reader.
 */
#include "app/windows/subwindownewshandoff.h"

#include "corekit/apppaths.h"
#include "corekit/atomicfile.h"

#include <QDir>
#include <QFile>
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
        // Null entries are skipped, so the array can be shorter than the list.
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
    // The write is already over here; only the answer is put off, so done does not run inside the
    // caller's own call.
    QTimer::singleShot(0, context, [error, done = std::move(done)] {
        if (done)
            done(error);
    });
}

QList<NewsModelPtr> SubWindowNewsHandoff::read()
{
    QList<NewsModelPtr> out;
    try {
        QFile file(filePath());
        if (!file.open(QIODevice::ReadOnly))
            return out;
        const auto parsed = corekit::parseJsonText(file.readAll());
        if (!parsed.ok() || !parsed.value.is_object())
            return out;
        auto items = parsed.value.find("items");
        if (items == parsed.value.end() || !items->is_array())
            return out;
        for (const auto& e : *items) {
            if (!e.is_object())
                continue;
            if (auto item = NewsModel::fromJsonForBroadcast(e))
                out.push_back(std::make_shared<NewsModel>(std::move(*item)));
        }
    } catch (const std::exception&) {
        // An exception midway drops the items already read, so no list cut short by it gets out.
        out.clear();
    }
    return out;
}

} // namespace app
