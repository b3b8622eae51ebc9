#include "platform/desktop/desktoppicture.h"

#include "platform/processlauncher.h"

#include <QRegularExpression>
#include <QUrl>
#include <memory>

namespace platform::desktop {
namespace {

using Done = std::function<void(const DesktopPictureResult&)>;
constexpr int kDesktopCallMs = 10000;

const QString kGsettings = QStringLiteral("gsettings");
const QString kXfconf = QStringLiteral("xfconf-query");
const QString kXfceChannel = QStringLiteral("xfce4-desktop");

DesktopPictureResult failed(QString why) { return {false, std::move(why)}; }

// "" when the program ran and exited with 0.
QString failureOf(const QString& program, const ProcessResult& r)
{
    if (!r.started)
        return program + QStringLiteral(" could not be started")
               + (r.errorText.isEmpty() ? QString() : QStringLiteral(": ") + r.errorText);
    if (r.exitCode != 0) {
        QString why = program + QStringLiteral(" exited with ") + QString::number(r.exitCode);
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

void run(ProcessLauncher* processes, const QString& program, const QStringList& arguments,
         std::function<void(const ProcessResult&)> done)
{
    processes->run(program, arguments, nullptr, std::move(done), kDesktopCallMs);
}

// One GSettings key set and read back; `extraKeys` take the same value where the desktop
// has them (an older GNOME has no dark picture), without deciding the outcome.
void gsettingsRoad(ProcessLauncher* processes, const QString& schema, const QString& key, const QStringList& extraKeys,
                   const QString& value, Done done)
{
    const bool reset = value.isEmpty();
    const QStringList setArgs = reset ? QStringList{QStringLiteral("reset"), schema, key}
                                      : QStringList{QStringLiteral("set"), schema, key, gvariantStringLiteral(value)};
    run(processes, kGsettings, setArgs, [processes, schema, key, extraKeys, value, reset, done](const ProcessResult& r) {
        if (const QString why = failureOf(kGsettings, r); !why.isEmpty())
            return done(failed(why));
        if (keptInMemoryOnly(r))
            return done(failed(QStringLiteral("no session bus: gsettings kept ") + schema + QStringLiteral(" in memory only")));
        for (const QString& extra : extraKeys)
            run(processes, kGsettings,
                reset ? QStringList{QStringLiteral("reset"), schema, extra}
                      : QStringList{QStringLiteral("set"), schema, extra, gvariantStringLiteral(value)},
                [](const ProcessResult&) {});
        if (reset)
            return done({true, {}});
        run(processes, kGsettings, {QStringLiteral("get"), schema, key}, [schema, key, value, done](const ProcessResult& got) {
            if (const QString why = failureOf(kGsettings, got); !why.isEmpty())
                return done(failed(QStringLiteral("cannot read back ") + schema + u' ' + key + QStringLiteral(": ") + why));
            const QString shown = gvariantStringValue(got.standardOutput);
            if (shown != value)
                return done(failed(schema + u' ' + key + QStringLiteral(" reads ") + shown + QStringLiteral(" after setting ")
                                   + value));
            done({true, {}});
        });
    });
}

// Xfce keeps one "last-image" per monitor and workspace: every one is set and read back.
void xfceRoad(ProcessLauncher* processes, const QString& path, Done done)
{
    run(processes, kXfconf, {QStringLiteral("-c"), kXfceChannel, QStringLiteral("-l")},
        [processes, path, done](const ProcessResult& r) {
            if (const QString why = failureOf(kXfconf, r); !why.isEmpty())
                return done(failed(why));
            auto props = std::make_shared<QStringList>();
            for (const QString& line : QString::fromUtf8(r.standardOutput).split(u'\n', Qt::SkipEmptyParts)) {
                const QString p = line.trimmed();
                if (p.startsWith(u'/') && p.endsWith(QLatin1String("/last-image")))
                    *props << p;
            }
            if (props->isEmpty())
                return done(failed(QStringLiteral("xfce4-desktop lists no monitor's last-image")));
            // The step holds itself only weakly; each pending call keeps it alive.
            auto first = std::make_shared<std::function<void(int)>>();
            *first = [processes, path, done, props, weak = std::weak_ptr(first)](int i) {
                const auto step = weak.lock();
                if (i == props->size())
                    return done({true, {}});
                const QString prop = props->at(i);
                // The path is absolute, so it can never be read as an option.
                const QStringList setArgs = path.isEmpty()
                                                ? QStringList{QStringLiteral("-c"), kXfceChannel, QStringLiteral("-p"), prop,
                                                              QStringLiteral("-r")}
                                                : QStringList{QStringLiteral("-c"), kXfceChannel, QStringLiteral("-p"), prop,
                                                              QStringLiteral("-s"), path};
                run(processes, kXfconf, setArgs, [processes, path, done, prop, step, i](const ProcessResult& set) {
                    if (const QString why = failureOf(kXfconf, set); !why.isEmpty())
                        return done(failed(prop + QStringLiteral(": ") + why));
                    if (path.isEmpty())
                        return (*step)(i + 1);
                    run(processes, kXfconf, {QStringLiteral("-c"), kXfceChannel, QStringLiteral("-p"), prop},
                        [path, done, prop, step, i](const ProcessResult& got) {
                            const QString shown = QString::fromUtf8(got.standardOutput).trimmed();
                            if (!failureOf(kXfconf, got).isEmpty() || shown != path)
                                return done(failed(prop + QStringLiteral(" reads ") + shown + QStringLiteral(" after setting ")
                                                   + path));
                            (*step)(i + 1);
                        });
                });
            };
            (*first)(0);
        });
}

// Plasma's scripting call, through whichever D-Bus tool is installed.
void plasmaRoad(ProcessLauncher* processes, const QString& uri, Done done)
{
    const QString script = plasmaWallpaperScript(uri);
    struct Tool {
        QString program;
        QStringList arguments;
    };
    const QString method = QStringLiteral("org.kde.PlasmaShell.evaluateScript");
    const QStringList qdbusArgs{QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"), method, script};
    auto tools = std::make_shared<QList<Tool>>(QList<Tool>{
        {QStringLiteral("qdbus6"), qdbusArgs},
        {QStringLiteral("qdbus"), qdbusArgs},
        {QStringLiteral("dbus-send"),
         {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.kde.plasmashell"),
          QStringLiteral("/PlasmaShell"), method, QStringLiteral("string:") + script}}});
    auto first = std::make_shared<std::function<void(int)>>();
    *first = [processes, tools, done, weak = std::weak_ptr(first)](int i) {
        const auto attempt = weak.lock();
        if (i == tools->size())
            return done(failed(QStringLiteral("none of qdbus6, qdbus or dbus-send could be started")));
        const Tool& tool = tools->at(i);
        run(processes, tool.program, tool.arguments, [tools, attempt, done, i](const ProcessResult& r) {
            if (!r.started)
                return (*attempt)(i + 1);
            if (const QString why = failureOf(tools->at(i).program, r); !why.isEmpty())
                return done(failed(why));
            static const QRegularExpression count(QStringLiteral("set (\\d+) of (\\d+)"));
            const auto m = count.match(QString::fromUtf8(r.standardOutput));
            if (!m.hasMatch())
                return done(failed(QStringLiteral("plasmashell gave no count: ")
                                   + QString::fromUtf8(r.standardOutput).trimmed()));
            const int shown = m.captured(1).toInt();
            const int all = m.captured(2).toInt();
            if (all == 0 || shown != all)
                return done(failed(QStringLiteral("plasmashell shows the picture on %1 of %2 desktops").arg(shown).arg(all)));
            done({true, {}});
        });
    };
    (*first)(0);
}

} // namespace

DesktopKind desktopKindFrom(const QString& currentDesktop)
{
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

DesktopKind currentDesktopKind() { return desktopKindFrom(qEnvironmentVariable("XDG_CURRENT_DESKTOP")); }

QString desktopKindName(DesktopKind kind)
{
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

QString gvariantStringValue(const QByteArray& printed)
{
    const QString s = QString::fromUtf8(printed).trimmed();
    if (s.size() < 2 || (s.front() != u'\'' && s.front() != u'"') || s.back() != s.front())
        return s;
    QString out;
    for (qsizetype i = 1; i + 1 < s.size(); ++i) {
        QChar c = s[i];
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
                c = n;
            }
        }
        out += c;
    }
    return out;
}

QString jsStringLiteral(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '"' || u == '\\')
            out += u'\\' + QString(c);
        else if (u < 0x20 || u == 0x2028 || u == 0x2029 || u == 0x7f)
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + u'"';
}

QString plasmaWallpaperScript(const QString& imageUri)
{
    return QStringLiteral("var uri = %1;\n"
                          "var all = desktops();\n"
                          "var shown = 0;\n"
                          "for (var i = 0; i < all.length; ++i) {\n"
                          "    var d = all[i];\n"
                          "    d.wallpaperPlugin = \"org.kde.image\";\n"
                          "    d.currentConfigGroup = Array(\"Wallpaper\", \"org.kde.image\", \"General\");\n"
                          "    d.writeConfig(\"Image\", uri);\n"
                          "    if (d.readConfig(\"Image\") == uri) ++shown;\n"
                          "}\n"
                          "print(\"set \" + shown + \" of \" + all.length);\n")
        .arg(jsStringLiteral(imageUri));
}

void applyDesktopPicture(ProcessLauncher& processes, DesktopKind kind, const QString& absolutePath,
                         std::function<void(const DesktopPictureResult&)> done)
{
    const QString uri = absolutePath.isEmpty() ? QString() : QUrl::fromLocalFile(absolutePath).toString(QUrl::FullyEncoded);
    switch (kind) {
    case DesktopKind::Gnome:
        return gsettingsRoad(&processes, QStringLiteral("org.gnome.desktop.background"), QStringLiteral("picture-uri"),
                             {QStringLiteral("picture-uri-dark")}, uri, std::move(done));
    case DesktopKind::Cinnamon:
        return gsettingsRoad(&processes, QStringLiteral("org.cinnamon.desktop.background"), QStringLiteral("picture-uri"), {},
                             uri, std::move(done));
    case DesktopKind::Mate:
        return gsettingsRoad(&processes, QStringLiteral("org.mate.background"), QStringLiteral("picture-filename"), {},
                             absolutePath, std::move(done));
    case DesktopKind::Xfce:
        return xfceRoad(&processes, absolutePath, std::move(done));
    case DesktopKind::Plasma:
        return plasmaRoad(&processes, uri, std::move(done));
    case DesktopKind::Unknown:
        break;
    }
    done(failed(QStringLiteral("this desktop (XDG_CURRENT_DESKTOP \"") + qEnvironmentVariable("XDG_CURRENT_DESKTOP")
                + QStringLiteral("\") has no road for its picture")));
}

} // namespace platform::desktop
