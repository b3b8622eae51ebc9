#pragma once

#include <QString>

namespace candlegraph {

// A number with its fraction cut off, as the heads write periods and the volume axis its marks.
[[nodiscard]] inline QString whole(double v) { return QString::number(qint64(v)); }

} // namespace candlegraph
