/*
 * Keeps downloaded bar history in per-symbol cache folders and plays the files of one page back as
 * bars. After start, each file goes from nextFile to decode, directly when the cached copy is
 * fresh and through fetch otherwise; onDecoded delivers its bars and calls nextFile again. The
 * page's place is held in members such as m_index, m_readPath and m_retried, so one file is
 * handled at a time. Each asynchronous answer first asks m_stillWanted, and a page that is not
 * given up ends through finish.
 */
#include "app/market/klinehistoryfiles.h"

#include "app/core/net/servicecall.h"
#include "corekit/apppaths.h"
#include "corekit/clock.h"
#include "corekit/logutils.h"
#include "corekit/net/bytebuffer.h"
#include "corekit/net/neterror.h"
#include "corekit/zinflate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>


namespace app {

namespace {

// A history file holds a few thousand bars; anything that inflates beyond this is refused
// rather than filling memory.
constexpr qsizetype kMaxContent = 64 * 1024 * 1024;

void logLine(const QString& text) { corekit::LogUtils::e(QStringLiteral("KLineHistoryFiles: ") + text); }

} // namespace

QString KLineHistoryFiles::rootDir() { return corekit::AppPaths::cacheDir() + QLatin1Char('/') + QLatin1String(kRootName); }

bool KLineHistoryFiles::isSafeName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0))
            return false;
    return true;
}

QString KLineHistoryFiles::symbolDir(const QString& fullCode)
{
    if (!isSafeName(fullCode))
        return {};
    return rootDir() + QLatin1Char('/') + fullCode;
}

QString KLineHistoryFiles::targetPath(const QString& fullCode, int timeType, const QString& fileName)
{
    const QString dir = symbolDir(fullCode);
    if (dir.isEmpty() || !isSafeName(fileName))
        return {};
    // The timeType prefix keeps equal server names apart: type 5 and "a.gz" give "5_a.gz".
    return dir + QLatin1Char('/') + QString::number(timeType) + QLatin1Char('_') + fileName;
}

bool KLineHistoryFiles::isFresh(const QString& path, qint64 nowMs)
{
    const QFileInfo fi(path);
    if (!fi.isFile())
        return false;
    // A modification time in the future gives a negative age and counts as fresh. At exactly
    // 3600000 ms the file is no longer fresh, yet cleanInvalidResource, which tests for more than
    // that, still leaves it.
    return nowMs - fi.lastModified().toMSecsSinceEpoch() < kValidMs;
}

std::optional<QByteArray> KLineHistoryFiles::gunzip(const QByteArray& bytes)
{
    return corekit::inflateBytes(bytes, corekit::ZFormat::Gzip, kMaxContent);
}

QList<KLineMo> KLineHistoryFiles::parseRecords(const QByteArray& content)
{
    QList<KLineMo> bars;
    // Integer division drops the tail: 100 bytes give 2 bars and leave 4 bytes unread.
    const qsizetype n = content.size() / KLineMo::kWireSize;
    bars.reserve(n);
    corekit::ByteBuffer r(content);
    for (qsizetype i = 0; i < n; ++i)
        bars << KLineMo::fromBuffer(r);
    return bars;
}

void KLineHistoryFiles::cleanInvalidResource(const QString& ownFullCode, qint64 nowMs, const QString& rootPath)
{
    const QDir root(rootPath);
    if (!root.exists())
        return;
    const QFileInfoList dirs = root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& d : dirs) {
        // Every name contains the empty string, so without the first test an empty own code would
        // skip all folders. The match is by part: own code "AB" also spares a folder "ABC".
        if (!ownFullCode.isEmpty() && d.fileName().contains(ownFullCode))
            continue;
        QDir dir(d.absoluteFilePath());
        const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo& f : files)
            if (nowMs - f.lastModified().toMSecsSinceEpoch() > kValidMs)
                QFile::remove(f.absoluteFilePath());
        // Hidden and system entries count here too, so a folder that still holds one stays.
        if (dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            root.rmdir(d.fileName());
    }
}

void KLineHistoryFiles::clearCacheFile(const QString& fullCode)
{
    const QString dir = symbolDir(fullCode);
    // An empty path must stop here: QDir reads it as the current directory, which
    // removeRecursively would then delete.
    if (dir.isEmpty() || !QDir(rootDir()).exists())
        return;
    QDir d(dir);
    if (d.exists())
        d.removeRecursively();
}

KLineHistoryPageReader::KLineHistoryPageReader(QString fullCode, int timeType, QList<KLineUrlMo> files, QObject* parent)
    : QObject(parent), m_fullCode(std::move(fullCode)), m_timeType(timeType), m_files(std::move(files))
{
}

void KLineHistoryPageReader::start(StillWanted stillWanted, OnBar onBar, Done done, Recorder recordGzipError)
{
    m_stillWanted = std::move(stillWanted);
    m_onBar = std::move(onBar);
    m_done = std::move(done);
    m_record = std::move(recordGzipError);
    if (!m_stillWanted())
        return;
    const QString dir = KLineHistoryFiles::symbolDir(m_fullCode);
    if (dir.isEmpty()) {
        logLine(QStringLiteral("refused cache folder name: ") + m_fullCode);
        finish(false, QStringLiteral("invalid fullCode for the cache: ") + m_fullCode);
        return;
    }
    if (!QDir().mkpath(dir)) {
        finish(false, QStringLiteral("cannot create ") + dir);
        return;
    }
    nextFile();
}

void KLineHistoryPageReader::nextFile()
{
    // m_index starts at -1, so the first call takes file 0; an empty list finishes at once with
    // ok.
    ++m_index;
    if (m_index >= m_files.size()) {
        finish(true, {});
        return;
    }
    const KLineUrlMo& file = m_files[m_index];
    m_target = KLineHistoryFiles::targetPath(m_fullCode, m_timeType, file.fileName);
    if (m_target.isEmpty()) {
        logLine(QStringLiteral("refused history file name: ") + file.fileName);
        finish(false, QStringLiteral("invalid history file name: ") + file.fileName);
        return;
    }
    m_retried = false;
    if (KLineHistoryFiles::isFresh(m_target, corekit::Clock::nowMs())) {
        m_readPath = m_target;
        m_remote = false;
        decode(m_readPath);
        return;
    }
    // A first download gets a name of its own, such as "5_a.gz_4711", and takes the target name
    // only after it has been decoded; until then isFresh cannot pick it up.
    m_readPath = m_target + QLatin1Char('_') + QString::number(QRandomGenerator::global()->bounded(99999));
    m_remote = true;
    fetch(m_readPath, [this] { decode(m_readPath); });
}

void KLineHistoryPageReader::fetch(const QString& path, std::function<void()> then)
{
    const QString url =
        m_files[m_index].url + QStringLiteral("?t=") + QString::number(corekit::Clock::nowMs());
    ServiceCall::download(
        ServiceRequest{ServiceFamily::HistoryFiles, "GET", url}, path, this,
        [this, then = std::move(then)] {
            if (!m_stillWanted())
                return;
            then();
        },
        [this](const std::exception_ptr& error) {
            if (!m_stillWanted())
                return;
            QString text;
            // NetError has its own branch so that the result carries its toString text in place of
            // what().
            try {
                std::rethrow_exception(error);
            } catch (const corekit::NetError& e) {
                text = e.toString();
            } catch (const std::exception& e) {
                text = QString::fromUtf8(e.what());
            }
            finish(false, text);
        });
}

void KLineHistoryPageReader::decode(const QString& path)
{
    // The first function runs in the background, so it works from the copied path and a local
    // result and touches no member; the second passes the result on to onDecoded.
    m_guard.run(
        [path] {
            Decoded d;
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                return d;
            // Set before the unzip so that onDecoded can tell an unreadable file, which ends the
            // page, from bad gzip, which earns one more download.
            d.readOk = true;
            const std::optional<QByteArray> content = KLineHistoryFiles::gunzip(f.readAll());
            if (!content)
                return d;
            d.gzipOk = true;
            d.bars = KLineHistoryFiles::parseRecords(*content);
            return d;
        },
        [this](Decoded d) { onDecoded(d); });
}

void KLineHistoryPageReader::onDecoded(const Decoded& d)
{
    if (!m_stillWanted())
        return;
    if (!d.readOk) {
        finish(false, QStringLiteral("cannot read ") + m_readPath);
        return;
    }
    if (!d.gzipOk) {
        if (m_retried) {
            finish(false, QStringLiteral("not a gzip file: ") + m_files[m_index].fileName);
            return;
        }
        m_retried = true;
        // Must come before m_remote is set below, as the recorded flag tells whether the broken
        // copy came from the network.
        if (m_record)
            m_record(QStringLiteral("解析GZip异常, 从网络加载：") + (m_remote ? QStringLiteral("true") : QStringLiteral("false")));
        QFile::remove(m_readPath);
        m_remote = true;
        // The path stays the same: a bad temporary is fetched again beside the target, while a bad
        // cached copy is replaced at the target itself, which leaves onDecoded nothing to move.
        fetch(m_readPath, [this] { decode(m_readPath); });
        return;
    }
    for (const KLineMo& bar : d.bars)
        m_onBar(bar);
    // QFile::rename does not overwrite, so an old target has to go first. The bars are already
    // delivered by now: a failed move ends the page with ok false after onBar has seen them.
    if (m_readPath != m_target) {
        QFile::remove(m_target);
        if (!QFile::rename(m_readPath, m_target)) {
            finish(false, QStringLiteral("cannot move ") + m_readPath + QStringLiteral(" to ") + m_target);
            return;
        }
    }
    nextFile();
}

void KLineHistoryPageReader::finish(bool ok, const QString& error)
{
    if (!m_done)
        return;
    // The callback is taken out first, so a second finish finds m_done empty and returns, and the
    // call runs from a local even if it sets m_done anew through start.
    Done done = std::move(m_done);
    m_done = nullptr;
    done(Result{ok, m_remote, error});
}

} // namespace app
