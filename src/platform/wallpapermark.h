#pragma once

#include <QString>

class QImage;

namespace platform {

// The row of black and white pixels that marks a picture as one of our compositions: the
// bits of a fixed 10-character text, most significant first, in columns 0-79 of the bottom
// row (white is 1). Here rather than in the app, as the restore program reads it too.
class SimpleWatermark {
public:
    static constexpr const char* kMarkText = "QuvioPaper";
    static constexpr int kBits = 80;

    // The 80 digits "0"/"1" of the mark text.
    [[nodiscard]] static QString textToBinary();
    // Reads only the bottom row's mark strip where the format allows it, and keeps the
    // answer while the file is unchanged; safe on any thread. Throws std::runtime_error
    // when the file cannot be read or decoded.
    [[nodiscard]] static bool checkBinaryTagInLeftBottom(const QString& path);
    // False on any error, without a log line.
    [[nodiscard]] static bool containsSimpleWatermark(const QString& path);
    // The check on a decoded picture: a pixel reads as 1 when red, green and blue are each
    // above 200.
    [[nodiscard]] static bool imageCarriesMark(const QImage& image);
};

} // namespace platform
