#pragma once

#include "routetable.h"

#include <QHash>
#include <QList>
#include <QString>

namespace sim {

// The remote configuration's wallpaper styles: GET "/configuration/getById" with "id" "1612"
// answers {"data": {"data": {"formData": {"wallpaper": {"styles": [...]}}}}}. The seeded
// styles' pictures and thumbnails are JPEGs under "/files/wallpaper/styles/".
// Controls: POST "/__sim/wallpaper/styles" with {"mode": ...} ("seeded", "empty", "nonObject",
// "noFormData", "duplicates", or "custom" with "styles"), "missing" (a picture file name that
// answers 404) and "hold" / "holdMs" (one answered late); GET "/__sim/wallpaper/calls".
// The route table keeps the calls of kListRoute and kPictureRoute.
class WallpaperStyleService {
public:
    enum class Mode { Seeded, Empty, NonObject, NoFormData, Duplicates, Custom };
    static constexpr const char* kListRoute = "/configuration/getById";
    static constexpr const char* kPictureRoute = "/files/wallpaper/styles/";

    void install(RouteTable& routes);
    // Where the files host is: the simulator sets it once its port is known.
    QString filesBase;

    Mode mode = Mode::Seeded;
    ordered_json customStyles = ordered_json::array();
    QString missingPicture; // a file name under wallpaper/styles/ answering 404
    QString heldPicture;    // a file name answered holdMs late
    int holdMs = 0;

    [[nodiscard]] ordered_json seededStyles() const;
    // The seeded list also holds "ws_plain", a style with a picture and no thumbnail (the
    // settings view then draws the tile itself); the binary serves it, tests ask for it.
    bool withThumbnailLess = false;
    // The picture served for a file name ("ws_aurora.jpg"), empty when unknown.
    [[nodiscard]] QByteArray pictureBytes(const QString& fileName) const;
    [[nodiscard]] static QStringList seededIds();

private:
    HttpReply list(const HttpCall& call);
    HttpReply picture(const HttpCall& call);
    HttpReply control(const HttpCall& call);
    [[nodiscard]] static HttpReply callCounts(const RouteTable& routes);
    mutable QHash<QString, QByteArray> m_pictures;
};

} // namespace sim
