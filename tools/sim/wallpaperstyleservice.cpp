/*
 * Serves the list of wallpaper styles, the JPEG pictures the list links to, and control routes
 * that change both. The control handler writes the public mode and fault fields, and the list and
 * picture handlers read them on each request, so a change takes effect with the next call. Links
 * are built from filesBase at that moment, so it must be set before a client asks for the list.
 * install() binds the handlers to this object, which therefore has to outlive their use by the
 * route table.
 */
#include "wallpaperstyleservice.h"

#include "corekit/jsonfields.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

using corekit::jsonfield::intOf;
using corekit::jsonfield::stringOf;

namespace sim {
namespace {

// For 640 by 480 the stripe covers rows 160 to 207, for 96 by 54 rows 18 to 22. If nothing gets
// encoded the result is empty, which pictureBytes() takes as no picture.
QByteArray solidJpeg(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the fill must come before the stripe.
    image.fill(colour);
    // A stripe, so a stretch is visible in the result: a lighter tone of the picture's own
    // colour, as a photo's sky would be, on which the calendar's white texts still read.
    const QRgb stripe = QColor(colour).lighter(135).rgb();
    for (int y = h / 3; y < h / 3 + h / 10; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, stripe);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// The id is read as Latin-1 and becomes part of file names; the title goes into JSON unchanged and
// so must be UTF-8. The colour is 0xAARRGGBB.
struct SeededStyle {
    const char* id;
    const char* title;
    QRgb colour;
};
constexpr SeededStyle kSeeded[] = {
    {"ws_aurora", "极光", 0xFF2B6C8F},
    {"ws_harbor", "港湾", 0xFF8F5A2B},
    {"ws_dunes", "沙丘", 0xFF6A8F2B},
};

} // namespace

QStringList WallpaperStyleService::seededIds()
{
    QStringList ids;
    for (const SeededStyle& s : kSeeded)
        ids << QString::fromLatin1(s.id);
    return ids;
}

ordered_json WallpaperStyleService::seededStyles() const
{
    ordered_json out = ordered_json::array();
    // kPictureRoute starts with "/files", which is not added here, so filesBase has to supply that
    // part for the links to reach picture().
    const std::string base = (filesBase + QStringLiteral("/wallpaper/styles/")).toStdString();
    int n = 0;
    for (const SeededStyle& s : kSeeded) {
        ordered_json j = ordered_json::object();
        j["id"] = s.id;
        j["title"] = s.title;
        const std::string image = base + s.id + ".jpg";
        // The last one names its picture the array way, after an empty text.
        j["imageUrl"] = n == 2 ? ordered_json::array({"", image}) : ordered_json(image);
        j["thumbUrl"] = base + s.id + "_thumb.jpg";
        out.push_back(j);
        ++n;
    }
    return out;
}

// Draws a picture on its first request and keeps it in m_pictures, which is mutable for that
// reason. Unknown names give an empty result and are not stored.
QByteArray WallpaperStyleService::pictureBytes(const QString& fileName) const
{
    if (auto it = m_pictures.constFind(fileName); it != m_pictures.constEnd())
        return it.value();
    for (const SeededStyle& s : kSeeded) {
        const QString id = QString::fromLatin1(s.id);
        QByteArray bytes;
        if (fileName == id + QStringLiteral(".jpg"))
            bytes = solidJpeg(640, 480, s.colour);
        else if (fileName == id + QStringLiteral("_thumb.jpg"))
            bytes = solidJpeg(96, 54, s.colour);
        if (!bytes.isEmpty()) {
            m_pictures.insert(fileName, bytes);
            return bytes;
        }
    }
    return {};
}

void WallpaperStyleService::install(RouteTable& routes)
{
    routes.add("GET", QString::fromLatin1(kListRoute), [this](const HttpCall& c) { return list(c); });
    routes.addPrefix("GET", QString::fromLatin1(kPictureRoute), [this](const HttpCall& c) { return picture(c); });
    routes.add("POST", QStringLiteral("/__sim/wallpaper/styles"), [this](const HttpCall& c) { return control(c); });
    routes.add("GET", QStringLiteral("/__sim/wallpaper/calls"), [&routes](const HttpCall&) { return callCounts(routes); });
}

HttpReply WallpaperStyleService::callCounts(const RouteTable& routes)
{
    ordered_json out = ordered_json::object();
    out["list"] = routes.calls(QString::fromLatin1(kListRoute)).size();
    out["pictures"] = routes.calls(QString::fromLatin1(kPictureRoute)).size();
    return HttpReply::json(out);
}

HttpReply WallpaperStyleService::list(const HttpCall& call)
{
    // Any other id, or none, gets {"data": null} whatever the mode is.
    if (call.query.queryItemValue(QStringLiteral("id")) != QLatin1String("1612"))
        return HttpReply::json(ordered_json{{"data", nullptr}});
    ordered_json styles;
    switch (mode) {
    case Mode::Seeded:
        styles = seededStyles();
        // ws_plain borrows the harbour picture because pictureBytes() draws files only for the ids
        // in kSeeded.
        if (withThumbnailLess) {
            ordered_json plain = ordered_json::object();
            plain["id"] = "ws_plain";
            plain["title"] = "素色";
            plain["imageUrl"] = (filesBase + QStringLiteral("/wallpaper/styles/ws_harbor.jpg")).toStdString();
            styles.push_back(plain);
        }
        break;
    case Mode::Empty: styles = ordered_json::array(); break;
    case Mode::Custom: styles = customStyles; break;
    // Both entries keep the id "ws_aurora" and differ only in their title.
    case Mode::Duplicates: {
        const ordered_json seeded = seededStyles();
        styles = ordered_json::array({seeded[0], seeded[0]});
        styles[1]["title"] = "重复";
        break;
    }
    // This mode and the next return directly, since their replies must not get the usual wrapping
    // below.
    case Mode::NonObject: return HttpReply::json(ordered_json::array({1, 2, 3}));
    case Mode::NoFormData:
        return HttpReply::json(ordered_json{{"data", {{"data", {{"wallpaper", {{"styles", seededStyles()}}}}}}}});
    }
    return HttpReply::json(ordered_json{{"data", {{"data", {{"formData", {{"wallpaper", {{"styles", styles}}}}}}}}}});
}

HttpReply WallpaperStyleService::picture(const HttpCall& call)
{
    const QString name = call.rest;
    if (name == missingPicture)
        return HttpReply::notFound();
    const QByteArray bytes = pictureBytes(name);
    if (bytes.isEmpty())
        return HttpReply::notFound();
    HttpReply r = HttpReply::text(bytes, 200, "image/jpeg");
    // The bytes are the usual ones; only the delay is added to the reply.
    if (!heldPicture.isEmpty() && name == heldPicture)
        r.delayMs = holdMs;
    return r;
}

// A field left out of the body goes back to its default: the mode to seeded, the missing and held
// names to empty, the delay to 0. An unknown mode name leaves the mode as it was.
HttpReply WallpaperStyleService::control(const HttpCall& call)
{
    const ordered_json j = call.json();
    if (!j.is_object())
        return HttpReply::json(ordered_json{{"ok", false}}, 400);
    const std::string m = stringOf(j, "mode").value_or(QStringLiteral("seeded")).toStdString();
    static const std::pair<const char*, Mode> modes[] = {{"seeded", Mode::Seeded},       {"empty", Mode::Empty},
                                                         {"nonObject", Mode::NonObject}, {"noFormData", Mode::NoFormData},
                                                         {"duplicates", Mode::Duplicates}, {"custom", Mode::Custom}};
    for (const auto& [name, value] : modes)
        if (m == name)
            mode = value;
    // customStyles is the exception: {"missing": "ws_dunes.jpg"} returns to seeded mode but keeps
    // the earlier custom list.
    if (j.contains("styles"))
        customStyles = j["styles"];
    missingPicture = stringOf(j, "missing").value_or(QString());
    heldPicture = stringOf(j, "hold").value_or(QString());
    holdMs = int(intOf(j, "holdMs").value_or(0));
    return HttpReply::json(ordered_json{{"ok", true}});
}

} // namespace sim
