#pragma once

#include "app/market/klinemo.h"
#include "app/market/marketrecords.h"
#include "corekit/backgroundguard.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace app {

// History bars come as gzip files of back-to-back 48-byte records, cached per symbol for an
// hour under "candlegraph/<fullCode>/<timeType>_<fileName>" in the app's cache folder.
class KLineHistoryFiles {
public:
    static constexpr qint64 kValidMs = 3600000;
    static constexpr const char* kRootName = "candlegraph";

    [[nodiscard]] static QString rootDir();
    // Names that come from the server become path parts: one that is empty, "." or "..", or
    // holds a separator or NUL could leave its folder, so it is refused.
    [[nodiscard]] static bool isSafeName(const QString& name);
    // Empty when the full code is no safe folder name.
    [[nodiscard]] static QString symbolDir(const QString& fullCode);
    [[nodiscard]] static QString targetPath(const QString& fullCode, int timeType, const QString& fileName);
    // A cached file is used while younger than an hour by its modification time.
    [[nodiscard]] static bool isFresh(const QString& path, qint64 nowMs);

    // The whole gunzipped content, or none when the stream is not valid gzip.
    [[nodiscard]] static std::optional<QByteArray> gunzip(const QByteArray& bytes);
    // Whole records only; a short tail is ignored. Prices are the integers times 1e-6.
    [[nodiscard]] static QList<KLineMo> parseRecords(const QByteArray& content);

    // Removes stale files (older than an hour) in the folders of other symbols, and such a
    // folder once it is empty. A folder whose name contains the own full code is skipped.
    // Takes the root as read on the UI thread, so it can run in the background.
    static void cleanInvalidResource(const QString& ownFullCode, qint64 nowMs, const QString& root = rootDir());
    // Removes the symbol's folder; never the root.
    static void clearCacheFile(const QString& fullCode);
};

// Reads the files of one history page, one after the other, on the UI event loop: each file
// is taken from the cache or downloaded beside its target, decoded in the background and,
// when downloaded, moved into place. A file that does not gunzip is fetched once more.
class KLineHistoryPageReader : public QObject {
    Q_OBJECT
public:
    struct Result {
        bool ok = false;
        bool fromRemote = false; // the last handled file came from the network
        QString error;
    };
    // Checked before the page starts and after every wait: false gives up silently.
    using StillWanted = std::function<bool()>;
    using OnBar = std::function<void(const KLineMo& bar)>;
    using Done = std::function<void(const Result& result)>;
    using Recorder = std::function<void(const QString& text)>;

    KLineHistoryPageReader(QString fullCode, int timeType, QList<KLineUrlMo> files, QObject* parent = nullptr);

    // Bars go to onBar in file and record order; done is called once unless the page was
    // given up. A gzip failure is reported to the recorder before the second download.
    void start(StillWanted stillWanted, OnBar onBar, Done done, Recorder recordGzipError);

private:
    struct Decoded {
        bool gzipOk = false;
        bool readOk = false;
        QList<KLineMo> bars;
    };
    void nextFile();
    void fetch(const QString& path, std::function<void()> then);
    void decode(const QString& path);
    void onDecoded(const Decoded& d);
    void finish(bool ok, const QString& error);

    QString m_fullCode;
    int m_timeType;
    QList<KLineUrlMo> m_files;
    int m_index = -1;
    QString m_target;
    QString m_readPath; // the target, or the temporary download beside it
    bool m_retried = false;
    bool m_remote = false;
    StillWanted m_stillWanted;
    OnBar m_onBar;
    Done m_done;
    Recorder m_record;
    corekit::BackgroundGuard m_guard{this};
};

} // namespace app
