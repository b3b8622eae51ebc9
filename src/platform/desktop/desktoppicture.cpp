/*
 * Reads and sets the desktop's background picture by running each desktop's own command-line tool
 * and checking what it answers. A DesktopKind chosen from XDG_CURRENT_DESKTOP selects one of three
 * roads: gsettings, xfconf-query, or a script evaluated inside plasmashell. Reading yields slots,
 * pairs of an id and a value, and writing takes slots with those same ids, so a read normally
 * comes first, as in applyDesktopPicture. Results arrive through callbacks, and the state of a
 * chain of calls lives in shared pointers that the callbacks hold. The launcher is carried as a
 * plain pointer, so it must outlive every chain started on it.
 */
#include "platform/desktop/desktoppicture.h"

#include "platform/processlauncher.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>
#include <QUrl>
#include <memory>

namespace platform::desktop {
namespace {

using Done = std::function<void(const DesktopPictureResult&)>;
// This limit is handed to each single tool call, not to a whole chain. Setting two GNOME keys
// takes up to four calls (set and get for each), and each of them gets its own 10000 ms.
constexpr int kDesktopCallMs = 10000;

const QString kGsettings = QStringLiteral("gsettings");
const QString kXfconf = QStringLiteral("xfconf-query");
const QString kXfceChannel = QStringLiteral("xfce4-desktop");

DesktopPictureResult failed(QString why) { return {false, std::move(why)}; }

// "" when the program ran and exited with 0.
QString failureOf(const QString& program, const ProcessResult& r)
{
    // A program that never started has no meaningful exit code, so this is tested first and the
    // launcher's error text is used instead of stderr.
    if (!r.started)
        return program + QStringLiteral(" could not be started")
               + (r.errorText.isEmpty() ? QString() : QStringLiteral(": ") + r.errorText);
    if (r.exitCode != 0) {
        QString why = program + QStringLiteral(" exited with ") + QString::number(r.exitCode);
        // The tool's own stderr goes into the reason, trimmed of its line end, so exit code 1 with
        // "No such schema" gives "gsettings exited with 1: No such schema".
        const QString err = QString::fromUtf8(r.standardError).trimmed();
        if (!err.isEmpty())
            why += QStringLiteral(": ") + err;
        return why;
    }
    return {};
}

// Without a session bus gsettings keeps the value in its own memory and exits with 0.
bool keptInMemoryOnly(const ProcessResult& r)
{
    return r.standardError.contains("'memory' GSettings backend") || r.standardError.contains("memory GSettings backend");
}

// Every tool call goes through here and so shares the same time limit. No context object is
// passed, so callbacks must own what they use, by value or by shared pointer, apart from the
// launcher.
void run(ProcessLauncher* processes, const QString& program, const QStringList& arguments,
         std::function<void(const ProcessResult&)> done)
{
    processes->run(program, arguments, nullptr, std::move(done), kDesktopCallMs);
}

using Read = std::function<void(const DesktopPictureReading&)>;
using Step = std::function<void(int i, std::function<void()> next)>;

// Runs step 0 .. n-1 one after another (each calls next to go on), then finish.
void inTurn(int n, Step step, std::function<void()> finish, int i = 0)
{
    // With n of 0 the finish callback runs at once, before inTurn returns.
    if (i >= n)
        return finish();
    // Everything is captured by copy because the step may finish long after this frame is gone. A
    // step must call next exactly once on each path: without it the chain stalls and finish is
    // never reached, and a second call would run the remaining steps twice.
    step(i, [n, step, finish, i] { inTurn(n, step, finish, i + 1); });
}

// Only the detail is set. The ok flag keeps its initial value, so callers that test ok depend on
// that initial value meaning failure.
DesktopPictureReading readFailed(QString why)
{
    DesktopPictureReading r;
    r.detail = std::move(why);
    return r;
}

// The GSettings keys of a desktop, the first one required; an older GNOME has no dark picture.
struct GsettingsKeys {
    QString schema;
    QStringList keys;
};

// Kinds that don't use GSettings get an empty schema and no keys. gsettingsRead would report that
// as a successful reading without pictures, so the dispatcher sends only the three kinds listed
// here.
GsettingsKeys gsettingsKeysOf(DesktopKind kind)
{
    switch (kind) {
    case DesktopKind::Gnome:
        return {QStringLiteral("org.gnome.desktop.background"), {QStringLiteral("picture-uri"), QStringLiteral("picture-uri-dark")}};
    case DesktopKind::Cinnamon:
        return {QStringLiteral("org.cinnamon.desktop.background"), {QStringLiteral("picture-uri")}};
    case DesktopKind::Mate:
        // This key holds a plain file path while the other two desktops store a URI;
        // pictureValueFor makes the same distinction and must stay in step with it.
        return {QStringLiteral("org.mate.background"), {QStringLiteral("picture-filename")}};
    default:
        return {};
    }
}

void gsettingsRead(ProcessLauncher* processes, const GsettingsKeys& g, Read done)
{
    // Shared by all steps and the finish callback, since the reading is filled in across several
    // process runs after this function has returned.
    auto reading = std::make_shared<DesktopPictureReading>();
    reading->ok = true;
    inTurn(
        int(g.keys.size()),
        [processes, g, reading](int i, std::function<void()> next) {
            // Once the required key has failed, the remaining steps only pass control on, so
            // finish still runs exactly once.
            if (!reading->ok)
                return next();
            const QString key = g.keys.at(i);
            run(processes, kGsettings, {QStringLiteral("get"), g.schema, key}, [g, key, i, reading, next](const ProcessResult& r) {
                QString why = failureOf(kGsettings, r);
                // The exit code is 0 in this case, so only the message on stderr shows that the
                // value is not the desktop's real setting.
                if (why.isEmpty() && keptInMemoryOnly(r))
                    why = QStringLiteral("no session bus: gsettings reads ") + g.schema + QStringLiteral(" from memory only");
                // The slot id is schema, space, key, for example "org.gnome.desktop.background
                // picture-uri", and gsettingsWrite splits it at that space. A failure of a later
                // key merely leaves its slot out, so a following write won't touch a key this
                // desktop lacks; a failure of the first key replaces the whole reading.
                if (why.isEmpty())
                    reading->pictures << PictureSlot{g.schema + u' ' + key, gvariantStringValue(r.standardOutput)};
                else if (i == 0)
                    *reading = readFailed(why);
                next();
            });
        },
        [reading, done] { done(*reading); });
}

// Sets or resets each slot in turn and reads every set value back. The first failure stops further
// changes, but slots written before it keep their new value.
void gsettingsWrite(ProcessLauncher* processes, const PictureSlots& values, Done done)
{
    auto failure = std::make_shared<QString>();
    inTurn(
        int(values.size()),
        [processes, values, failure](int i, std::function<void()> next) {
            if (!failure->isEmpty())
                return next();
            const PictureSlot slot = values.at(i);
            // Undoes the id built by gsettingsRead: the part before the first space is the schema,
            // the rest is the key.
            const QString schema = slot.id.section(u' ', 0, 0);
            const QString key = slot.id.section(u' ', 1);
            // An empty value means going back to the schema's default rather than storing an empty
            // string.
            const bool reset = slot.value.isEmpty();
            const QStringList setArgs = reset ? QStringList{QStringLiteral("reset"), schema, key}
                                              : QStringList{QStringLiteral("set"), schema, key, gvariantStringLiteral(slot.value)};
            run(processes, kGsettings, setArgs, [processes, slot, schema, key, reset, failure, next](const ProcessResult& r) {
                if (const QString why = failureOf(kGsettings, r); !why.isEmpty()) {
                    *failure = why;
                    return next();
                }
                if (keptInMemoryOnly(r)) {
                    *failure = QStringLiteral("no session bus: gsettings kept ") + schema + QStringLiteral(" in memory only");
                    return next();
                }
                // After a reset the value is whatever the schema defines, which isn't known here,
                // so there is nothing to compare a read-back with.
                if (reset)
                    return next();
                // An exit code of 0 from set is not taken as proof. The printed value is decoded
                // from its quoted form first, so the comparison is between plain strings and does
                // not depend on how gsettings quotes.
                run(processes, kGsettings, {QStringLiteral("get"), schema, key}, [slot, failure, next](const ProcessResult& got) {
                    if (const QString why = failureOf(kGsettings, got); !why.isEmpty())
                        *failure = QStringLiteral("cannot read back ") + slot.id + QStringLiteral(": ") + why;
                    else if (const QString shown = gvariantStringValue(got.standardOutput); shown != slot.value)
                        *failure = slot.id + QStringLiteral(" reads ") + shown + QStringLiteral(" after setting ") + slot.value;
                    next();
                });
            });
        },
        [failure, done] { done(failure->isEmpty() ? DesktopPictureResult{true, {}} : failed(*failure)); });
}

// Xfce keeps one "last-image" per monitor and workspace; one listing gives them all.
void xfceRead(ProcessLauncher* processes, Read done)
{
    run(processes, kXfconf, {QStringLiteral("-c"), kXfceChannel, QStringLiteral("-l"), QStringLiteral("-v")},
        [done](const ProcessResult& r) {
            if (const QString why = failureOf(kXfconf, r); !why.isEmpty())
                return done(readFailed(why));
            DesktopPictureReading reading;
            reading.ok = true;
            // Takes the property path and, after blanks, the rest of the line, so a picture path
            // with spaces stays whole: "/backdrop/screen0/monitor0/workspace0/last-image  /p/a
            // b.png" gives that property and "/p/a b.png". The value is optional, and a property
            // listed without one becomes a slot with an empty value. Properties with other endings
            // are passed over.
            static const QRegularExpression line(QStringLiteral("^(/\\S*/last-image)(?:\\s+(.*))?$"));
            for (const QString& text : QString::fromUtf8(r.standardOutput).split(u'\n', Qt::SkipEmptyParts)) {
                const auto m = line.match(text.trimmed());
                if (m.hasMatch())
                    reading.pictures << PictureSlot{m.captured(1), m.captured(2).trimmed()};
            }
            // A listing that ran well but names no picture counts as a failure, because a write
            // based on it would have no slots and would report success without changing anything.
            if (reading.pictures.isEmpty())
                return done(readFailed(QStringLiteral("xfce4-desktop lists no monitor's last-image")));
            // Sorting gives callers a stable order whatever order the tool lists in. The
            // comparison is by text, so workspace10 comes before workspace2.
            std::sort(reading.pictures.begin(), reading.pictures.end(),
                      [](const PictureSlot& a, const PictureSlot& b) { return a.id < b.id; });
            done(reading);
        });
}

// Works like gsettingsWrite: one slot at a time, stopping at the first failure, with a read-back
// after each set. The set call does not ask xfconf-query to create properties, so the ids should
// come from a fresh xfceRead.
void xfceWrite(ProcessLauncher* processes, const PictureSlots& values, Done done)
{
    auto failure = std::make_shared<QString>();
    inTurn(
        int(values.size()),
        [processes, values, failure](int i, std::function<void()> next) {
            if (!failure->isEmpty())
                return next();
            const PictureSlot slot = values.at(i);
            // The value is an absolute path, so it can never be read as an option.
            const QStringList setArgs =
                slot.value.isEmpty()
                    ? QStringList{QStringLiteral("-c"), kXfceChannel, QStringLiteral("-p"), slot.id, QStringLiteral("-r")}
                    : QStringList{QStringLiteral("-c"), kXfceChannel, QStringLiteral("-p"), slot.id, QStringLiteral("-s"), slot.value};
            run(processes, kXfconf, setArgs, [processes, slot, failure, next](const ProcessResult& set) {
                if (const QString why = failureOf(kXfconf, set); !why.isEmpty()) {
                    *failure = slot.id + QStringLiteral(": ") + why;
                    return next();
                }
                // A reset removes the stored property, so a read-back would have no value to
                // compare.
                if (slot.value.isEmpty())
                    return next();
                run(processes, kXfconf, {QStringLiteral("-c"), kXfceChannel, QStringLiteral("-p"), slot.id},
                    [slot, failure, next](const ProcessResult& got) {
                        const QString shown = QString::fromUtf8(got.standardOutput).trimmed();
                        // A read-back that fails and one that shows another value are both
                        // failures; the message quotes whatever was printed, which may be nothing.
                        if (!failureOf(kXfconf, got).isEmpty() || shown != slot.value)
                            *failure = slot.id + QStringLiteral(" reads ") + shown + QStringLiteral(" after setting ") + slot.value;
                        next();
                    });
            });
        },
        [failure, done] { done(failure->isEmpty() ? DesktopPictureResult{true, {}} : failed(*failure)); });
}

// Plasma's scripting call, through whichever D-Bus tool is installed: done gets the
// printed text, or the reason none ran.
void plasmaEvaluate(ProcessLauncher* processes, const QString& script, std::function<void(bool ok, QString text)> done)
{
    // One way to make the same call; the list built from these below is tried from front to back.
    struct Tool {
        QString program;
        QStringList arguments;
    };
    const QString method = QStringLiteral("org.kde.PlasmaShell.evaluateScript");
    const QStringList qdbusArgs{QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"), method, script};
    // dbus-send needs the script tagged with its type, hence the "string:" prefix, and needs
    // --print-reply to output the answer at all. The qdbus tools take the bare script.
    auto tools = std::make_shared<QList<Tool>>(QList<Tool>{
        {QStringLiteral("qdbus6"), qdbusArgs},
        {QStringLiteral("qdbus"), qdbusArgs},
        {QStringLiteral("dbus-send"),
         {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.kde.plasmashell"),
          QStringLiteral("/PlasmaShell"), method, QStringLiteral("string:") + script}}});
    // The function has to call itself from a later callback, so it lives on the heap. It captures
    // itself only weakly, since a strong capture would be a cycle that never frees it.
    auto first = std::make_shared<std::function<void(int)>>();
    *first = [processes, tools, done, weak = std::weak_ptr(first)](int i) {
        // The lock succeeds because whoever calls holds a strong reference: the local pointer for
        // the first attempt, the previous tool's callback for later ones. Passing this reference
        // into the next callback keeps the function alive while the tool runs.
        const auto attempt = weak.lock();
        if (i == tools->size())
            return done(false, QStringLiteral("none of qdbus6, qdbus or dbus-send could be started"));
        const Tool& tool = tools->at(i);
        run(processes, tool.program, tool.arguments, [tools, attempt, done, i](const ProcessResult& r) {
            // Only a tool that could not be started leads to the next one. A tool that ran and
            // failed ends the search, so a script that may already have been carried out is not
            // sent again.
            if (!r.started)
                return (*attempt)(i + 1);
            if (const QString why = failureOf(tools->at(i).program, r); !why.isEmpty())
                return done(false, why);
            done(true, QString::fromUtf8(r.standardOutput));
        });
    };
    (*first)(0);
}

// Marks a slot id as a Plasma desktop, so desktop 1 has the id "plasma:1". plasmaWriteScript cuts
// off this many characters without checking them, so ids given to it must carry the prefix.
const QString kPlasmaSlot = QStringLiteral("plasma:");

// Builds a script that prints a JSON list of [id, picture] pairs. Both parts go through String()
// because plasmaRead accepts only pairs of two strings, and a numeric id would be dropped there.
QString plasmaReadScript()
{
    return QStringLiteral("var all = desktops();\n"
                          "var seen = [];\n"
                          "for (var i = 0; i < all.length; ++i) {\n"
                          "    var d = all[i];\n"
                          "    d.currentConfigGroup = Array(\"Wallpaper\", \"org.kde.image\", \"General\");\n"
                          "    seen.push([String(d.id), String(d.readConfig(\"Image\"))]);\n"
                          "}\n"
                          "print(JSON.stringify(seen));\n");
}

void plasmaRead(ProcessLauncher* processes, Read done)
{
    plasmaEvaluate(processes, plasmaReadScript(), [done](bool ok, const QString& text) {
        if (!ok)
            return done(readFailed(text));
        // The reply may come wrapped by the tool; the list is the part in brackets.
        const qsizetype from = text.indexOf(u'[');
        const qsizetype to = text.lastIndexOf(u']');
        const QJsonDocument doc =
            from < 0 || to < from ? QJsonDocument() : QJsonDocument::fromJson(text.mid(from, to - from + 1).toUtf8());
        if (!doc.isArray())
            return done(readFailed(QStringLiteral("plasmashell listed no desktops: ") + text.trimmed()));
        DesktopPictureReading reading;
        reading.ok = true;
        // Entries that aren't a pair of strings are skipped rather than failing the whole reading;
        // only a list with no usable entry at all is an error.
        for (const QJsonValue& v : doc.array()) {
            const QJsonArray pair = v.toArray();
            if (pair.size() == 2 && pair.at(0).isString() && pair.at(1).isString())
                reading.pictures << PictureSlot{kPlasmaSlot + pair.at(0).toString(), pair.at(1).toString()};
        }
        if (reading.pictures.isEmpty())
            return done(readFailed(QStringLiteral("plasmashell listed no desktops")));
        done(reading);
    });
}

// Writes all slots with a single script and judges the outcome by the count it prints, since the
// tool's exit code tells only that the call went through.
void plasmaWrite(ProcessLauncher* processes, const PictureSlots& values, Done done)
{
    plasmaEvaluate(processes, plasmaWriteScript(values), [done](bool ok, const QString& text) {
        if (!ok)
            return done(failed(text));
        // The pattern isn't anchored, so the count is found even when the tool wraps the reply. It
        // must match the text printed at the end of plasmaWriteScript.
        static const QRegularExpression count(QStringLiteral("set (\\d+) of (\\d+)"));
        const auto m = count.match(text);
        if (!m.hasMatch())
            return done(failed(QStringLiteral("plasmashell gave no count: ") + text.trimmed()));
        const int shown = m.captured(1).toInt();
        const int all = m.captured(2).toInt();
        // "set 2 of 2" is a success and "set 1 of 2" a failure. "set 0 of 0" is a failure too:
        // none of the given ids belongs to a present desktop, so nothing was changed.
        if (all == 0 || shown != all)
            return done(failed(QStringLiteral("plasmashell shows the picture on %1 of %2 desktops").arg(shown).arg(all)));
        done({true, {}});
    });
}

} // namespace

DesktopKind desktopKindFrom(const QString& currentDesktop)
{
    // The variable is a colon-separated list, and the first name known here decides:
    // "ubuntu:GNOME" skips "ubuntu" and gives Gnome. Case and surrounding blanks don't matter, and
    // an empty or wholly unfamiliar list gives Unknown.
    for (const QString& raw : currentDesktop.split(u':', Qt::SkipEmptyParts)) {
        const QString name = raw.trimmed().toLower();
        if (name == QLatin1String("gnome") || name == QLatin1String("gnome-classic") || name == QLatin1String("gnome-flashback")
            || name == QLatin1String("budgie") || name == QLatin1String("budgie-desktop") || name == QLatin1String("unity"))
            return DesktopKind::Gnome;
        if (name == QLatin1String("x-cinnamon") || name == QLatin1String("cinnamon"))
            return DesktopKind::Cinnamon;
        if (name == QLatin1String("mate"))
            return DesktopKind::Mate;
        if (name == QLatin1String("xfce"))
            return DesktopKind::Xfce;
        if (name == QLatin1String("kde"))
            return DesktopKind::Plasma;
    }
    return DesktopKind::Unknown;
}

// The environment is read anew at each call and nothing is cached.
DesktopKind currentDesktopKind() { return desktopKindFrom(qEnvironmentVariable("XDG_CURRENT_DESKTOP")); }

QString desktopKindName(DesktopKind kind)
{
    // There is no default label, so a compiler that checks enum switches can point here when a
    // kind is added.
    switch (kind) {
    case DesktopKind::Gnome:
        return QStringLiteral("GNOME");
    case DesktopKind::Cinnamon:
        return QStringLiteral("Cinnamon");
    case DesktopKind::Mate:
        return QStringLiteral("MATE");
    case DesktopKind::Xfce:
        return QStringLiteral("Xfce");
    case DesktopKind::Plasma:
        return QStringLiteral("KDE Plasma");
    case DesktopKind::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// Quotes text for gsettings set, which parses its argument as GVariant text. The quote and the
// backslash must be escaped or the value would end early or change: it's becomes 'it\'s'.
// gvariantStringValue reverses this.
QString gvariantStringLiteral(const QString& text)
{
    QString out = QStringLiteral("'");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\'':
            out += QLatin1String("\\'");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + u'\'';
}

// Turns the printed form of a string back into plain text, accepting single or double quotes.
// Anything not enclosed in a matching pair is returned trimmed but otherwise unchanged.
QString gvariantStringValue(const QByteArray& printed)
{
    const QString s = QString::fromUtf8(printed).trimmed();
    if (s.size() < 2 || (s.front() != u'\'' && s.front() != u'"') || s.back() != s.front())
        return s;
    QString out;
    for (qsizetype i = 1; i + 1 < s.size(); ++i) {
        QChar c = s[i];
        // The bound keeps the closing quote from being taken as the escaped character; a backslash
        // right before it is copied literally.
        if (c == u'\\' && i + 2 < s.size()) {
            const QChar n = s[++i];
            switch (n.unicode()) {
            case 'n':
                c = u'\n';
                break;
            case 't':
                c = u'\t';
                break;
            case 'r':
                c = u'\r';
                break;
            case 'u':
                if (i + 4 < s.size()) {
                    c = QChar(s.mid(i + 1, 4).toUShort(nullptr, 16));
                    i += 4;
                }
                break;
            default:
                // Any other escaped character stands for itself, which covers the escaped quotes
                // and the doubled backslash.
                c = n;
            }
        }
        out += c;
    }
    return out;
}

// Makes a double-quoted literal that can be pasted into script source, so ids and picture values
// cannot end the string or break the syntax.
QString jsStringLiteral(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // U+2028 and U+2029 are escaped along with the control characters because older JavaScript
        // engines treat them as line ends, which are not allowed inside a string literal.
        if (u == '"' || u == '\\')
            out += u'\\' + QString(c);
        else if (u < 0x20 || u == 0x2028 || u == 0x2029 || u == 0x7f)
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + u'"';
}

// Builds a script with a map from desktop id to picture, in which each desktop named there is
// switched to the org.kde.image plugin, given its picture and read back. Desktops not in the map
// are left alone, and an id whose desktop no longer exists is counted in neither number. The
// config group must be selected before writeConfig and readConfig, as it decides where they act.
QString plasmaWriteScript(const PictureSlots& values)
{
    QStringList pairs;
    for (const PictureSlot& slot : values)
        pairs << jsStringLiteral(slot.id.mid(kPlasmaSlot.size())) + QStringLiteral(": ") + jsStringLiteral(slot.value);
    // The map goes in with a single arg call, and inserted text is not searched again. A second
    // chained arg would take sequences such as %20 in an encoded URL for place markers and damage
    // the value.
    return QStringLiteral("var uris = {%1};\n"
                          "var all = desktops();\n"
                          "var asked = 0;\n"
                          "var shown = 0;\n"
                          "for (var i = 0; i < all.length; ++i) {\n"
                          "    var d = all[i];\n"
                          "    var id = String(d.id);\n"
                          "    if (!uris.hasOwnProperty(id)) continue;\n"
                          "    ++asked;\n"
                          "    d.wallpaperPlugin = \"org.kde.image\";\n"
                          "    d.currentConfigGroup = Array(\"Wallpaper\", \"org.kde.image\", \"General\");\n"
                          "    d.writeConfig(\"Image\", uris[id]);\n"
                          "    if (d.readConfig(\"Image\") == uris[id]) ++shown;\n"
                          "}\n"
                          "print(\"set \" + shown + \" of \" + asked);\n")
        .arg(pairs.join(QStringLiteral(", ")));
}

QString pictureValueFor(DesktopKind kind, const QString& absolutePath)
{
    if (absolutePath.isEmpty() || kind == DesktopKind::Mate || kind == DesktopKind::Xfce)
        return absolutePath;
    return QUrl::fromLocalFile(absolutePath).toString(QUrl::FullyEncoded);
}

QString picturePathOf(const QString& value)
{
    if (value.startsWith(u'/'))
        return value;
    const QUrl url(value);
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

void readDesktopPictures(ProcessLauncher& processes, DesktopKind kind, std::function<void(const DesktopPictureReading&)> done)
{
    switch (kind) {
    case DesktopKind::Gnome:
    case DesktopKind::Cinnamon:
    case DesktopKind::Mate:
        return gsettingsRead(&processes, gsettingsKeysOf(kind), std::move(done));
    case DesktopKind::Xfce:
        return xfceRead(&processes, std::move(done));
    case DesktopKind::Plasma:
        return plasmaRead(&processes, std::move(done));
    case DesktopKind::Unknown:
        break;
    }
    // For an unknown desktop the callback runs before this function returns, so callers must not
    // count on it coming later.
    done(readFailed(QStringLiteral("this desktop (XDG_CURRENT_DESKTOP \"") + qEnvironmentVariable("XDG_CURRENT_DESKTOP")
                    + QStringLiteral("\") has no road for its picture")));
}

void writeDesktopPictures(ProcessLauncher& processes, DesktopKind kind, const PictureSlots& values,
                          std::function<void(const DesktopPictureResult&)> done)
{
    // No slots means nothing to do, and this is a success for every kind, even Unknown; no tool is
    // started.
    if (values.isEmpty())
        return done({true, {}});
    switch (kind) {
    case DesktopKind::Gnome:
    case DesktopKind::Cinnamon:
    case DesktopKind::Mate:
        return gsettingsWrite(&processes, values, std::move(done));
    case DesktopKind::Xfce:
        return xfceWrite(&processes, values, std::move(done));
    case DesktopKind::Plasma:
        return plasmaWrite(&processes, values, std::move(done));
    case DesktopKind::Unknown:
        break;
    }
    done(failed(QStringLiteral("this desktop (XDG_CURRENT_DESKTOP \"") + qEnvironmentVariable("XDG_CURRENT_DESKTOP")
                + QStringLiteral("\") has no road for its picture")));
}

// Puts one picture into every slot the desktop reports. Reading first finds out which slots exist,
// and their old values are dropped. With an empty path each slot gets an empty value, which resets
// it on the GSettings desktops and Xfce.
void applyDesktopPicture(ProcessLauncher& processes, DesktopKind kind, const QString& absolutePath,
                         std::function<void(const DesktopPictureResult&)> done)
{
    // The lambda runs after this function may have returned, so it takes a pointer to the launcher
    // instead of capturing the reference parameter.
    ProcessLauncher* launcher = &processes;
    readDesktopPictures(processes, kind, [launcher, kind, absolutePath, done](const DesktopPictureReading& reading) {
        if (!reading.ok)
            return done(failed(reading.detail));
        PictureSlots values;
        for (const PictureSlot& slot : reading.pictures)
            values << PictureSlot{slot.id, pictureValueFor(kind, absolutePath)};
        writeDesktopPictures(*launcher, kind, values, done);
    });
}

} // namespace platform::desktop
